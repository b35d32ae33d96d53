// The blocking connection of file transfers against a raw peer on loopback: replies however the
// peer cuts them, and every wait ending at its limit. The limits are measured on a virtual clock
// that the test moves, so each is checked at its millisecond without being waited for.
#include "network/TcpSocketSync.h"

#include "support/VirtualClock.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <sys/ioctl.h>

using Kov::Network::TcpSocketSync;

namespace {

const QHostAddress kLoopback(QStringLiteral("127.0.0.5"));

QByteArray frame(const QByteArray& body)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(body.size(), bytes.data());
    return bytes + body;
}

QByteArray lengthOnly(qint32 length)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(length, bytes.data());
    return bytes;
}

// Bytes the system holds for the peer, which reads nothing.
int queuedAt(QTcpSocket& peer)
{
    int bytes = -1;
    ::ioctl(int(peer.socketDescriptor()), FIONREAD, &bytes);
    return bytes;
}

void writeAll(QTcpSocket& peer, const QByteArray& bytes)
{
    peer.write(bytes);
    while (peer.bytesToWrite() > 0 && peer.waitForBytesWritten(5000)) {
    }
}

// A socket on a thread of its own, where it is created, used and destroyed, as file transfers use
// it; `work` runs once it is connected. Its limits run on the test's virtual clock.
class ClientThread
{
public:
    ClientThread(QTcpServer& server, const TcpSocketSync::Limits& limits, std::shared_ptr<VirtualClock> time,
                 std::function<void(TcpSocketSync&)> work)
        : time(time)
    {
        thread = std::thread([this, address = server.serverAddress(), port = server.serverPort(), limits,
                              work = std::move(work)] {
            TcpSocketSync socket(limits, this->time, &cancelled);
            socket.connectToHost(address, port);
            if (socket.waitForConnected(5000))
                work(socket);
            done = true;
        });
        if (server.waitForNewConnection(5000))
            peer.reset(server.nextPendingConnection());
    }
    ~ClientThread()
    {
        // A test that failed half-way leaves no wait behind: every limit is over.
        time->setMs(time->ms() + 24 * 3600 * 1000);
        thread.join();
    }

    QTcpSocket* connection() const { return peer.get(); }
    void cancel() { cancelled = true; }
    bool isDone() const { return done; }
    bool waitDone(int timeoutMs = 5000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!done && !deadline.hasExpired())
            QThread::msleep(1);
        return done;
    }

private:
    const std::shared_ptr<VirtualClock> time = std::make_shared<VirtualClock>();
    std::unique_ptr<QTcpSocket> peer;
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    std::thread thread;
};

} // namespace

class TestTcpSocketSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void repliesInAnyPieces_data();
    void repliesInAnyPieces();
    void noReplyWaitEndsAtItsLimit_data();
    void noReplyWaitEndsAtItsLimit();
    void incompleteReplyEndsTenSecondsAfterItsFirstByte();
    void readFrameEndsAtAStall_data();
    void readFrameEndsAtAStall();
    void stalledWriteEndsWithinItsBound();
    void refusedLengthEndsAtOnce_data();
    void refusedLengthEndsAtOnce();
    void peerClosingMidFrameEndsTheRead();
    void cancellationEndsEveryWait_data();
    void cancellationEndsEveryWait();

private:
    QTcpServer server;
};

void TestTcpSocketSync::init()
{
    if (!server.isListening())
        QVERIFY(server.listen(kLoopback, 0));
}

void TestTcpSocketSync::repliesInAnyPieces_data()
{
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QList<int>>("pieces"); // bytes of each write of the peer, the rest in the last
    const QByteArray ok("OK, file taken");
    QList<int> single;
    for (int i = 0; i < 4 + ok.size(); ++i)
        single << 1;
    QTest::newRow("every byte alone") << QList<QByteArray>{ok} << single;
    QTest::newRow("length byte by byte, body whole") << QList<QByteArray>{ok} << QList<int>{1, 1, 1, 1};
    QTest::newRow("length cut after three bytes") << QList<QByteArray>{ok} << QList<int>{3, 2};
    QTest::newRow("two replies in one write") << QList<QByteArray>{"first", "second"} << QList<int>{};
    QTest::newRow("second reply's length split over the first's end")
        << QList<QByteArray>{"first", "second"} << QList<int>{4 + 5 + 2, 2};
    QTest::newRow("empty frame read as no reply, then a reply")
        << QList<QByteArray>{"", ok} << QList<int>{1, 1, 1, 1, 1, 1};
}

void TestTcpSocketSync::repliesInAnyPieces()
{
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QList<int>, pieces);
    // Peer and reader take turns on the test's thread: each piece is read before the next is
    // written, so it arrives on its own. Time is real here: the pieces, not the limits, are tested.
    TcpSocketSync socket;
    socket.connectToHost(server.serverAddress(), server.serverPort());
    QVERIFY(socket.waitForConnected(5000));
    QVERIFY(server.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());

    QByteArray wire;
    for (const QByteArray& reply : replies)
        wire += frame(reply);
    QList<QByteArray> read;
    int offset = 0;
    for (int i = 0; i <= pieces.size(); ++i) {
        const int bytes = i < pieces.size() ? pieces.at(i) : wire.size() - offset;
        writeAll(*peer, wire.mid(offset, bytes));
        offset += bytes;
        const QByteArray body = socket.readMessage(30);
        if (!body.isEmpty())
            read << body;
    }
    for (QByteArray body; !(body = socket.readMessage(30)).isEmpty();)
        read << body;
    QList<QByteArray> expected = replies;
    expected.removeAll(QByteArray());
    QCOMPARE(read, expected);
    QVERIFY(!socket.isReplyBegun());
    QVERIFY(!socket.isDisconnected());
}

void TestTcpSocketSync::noReplyWaitEndsAtItsLimit_data()
{
    QTest::addColumn<int>("waitMs"); // -1: readMessage() without a wait of its own
    QTest::addColumn<int>("limitMs");
    QTest::newRow("readMessage(): 30 s") << -1 << 30000;
    QTest::newRow("readMessage(250)") << 250 << 250;
}

void TestTcpSocketSync::noReplyWaitEndsAtItsLimit()
{
    QFETCH(int, waitMs);
    QFETCH(int, limitMs);
    const std::shared_ptr<VirtualClock> time = std::make_shared<VirtualClock>();
    QByteArray reply("unset");
    bool disconnected = true;
    ClientThread client(server, TcpSocketSync::Limits(), time, [&](TcpSocketSync& socket) {
        reply = waitMs < 0 ? socket.readMessage() : socket.readMessage(waitMs);
        disconnected = socket.isDisconnected();
    });
    QVERIFY(client.connection());
    QVERIFY(time->seen());
    time->setMs(limitMs - 1);
    QVERIFY(time->seen());
    QVERIFY(!client.isDone());
    time->setMs(limitMs);
    QVERIFY(client.waitDone());
    QCOMPARE(reply, QByteArray());
    QVERIFY(!disconnected); // silence is no fault of the stream
}

void TestTcpSocketSync::incompleteReplyEndsTenSecondsAfterItsFirstByte()
{
    const std::shared_ptr<VirtualClock> time = std::make_shared<VirtualClock>();
    QByteArray reply("unset");
    bool disconnected = false;
    ClientThread client(server, TcpSocketSync::Limits(), time, [&](TcpSocketSync& socket) {
        reply = socket.readMessage();
        disconnected = socket.isDisconnected();
    });
    QVERIFY(client.connection());
    time->setMs(1000);
    writeAll(*client.connection(), lengthOnly(10) + "abc");
    QVERIFY(time->seen());
    time->setMs(10999);
    QVERIFY(time->seen());
    QVERIFY(!client.isDone());
    time->setMs(11000);
    QVERIFY(client.waitDone());
    QCOMPARE(reply, QByteArray());
    QVERIFY(disconnected); // the rest of the stream cannot be read as frames
}

// readFrame() with a stall limit of 500 ms: the peer writes each piece at its virtual time; the
// read is still waiting at stillWaitingAtMs (-1: not looked at) and over at endsAtMs.
void TestTcpSocketSync::readFrameEndsAtAStall_data()
{
    QTest::addColumn<QList<int>>("writeAtMs");
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<int>("stillWaitingAtMs");
    QTest::addColumn<int>("endsAtMs");
    QTest::addColumn<bool>("whole"); // a frame came (else nullopt)
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("keep-alive: an empty frame, not none")
        << QList<int>{0} << QList<QByteArray>{lengthOnly(0)} << -1 << 0 << true << QByteArray();
    QTest::newRow("a byte within the limit keeps the frame going")
        << QList<int>{0, 400} << QList<QByteArray>{lengthOnly(4) + "ab", "cd"} << -1 << 400 << true
        << QByteArray("abcd");
    QTest::newRow("nothing at all") << QList<int>{} << QList<QByteArray>{} << 499 << 500 << false
                                    << QByteArray();
    QTest::newRow("no byte for 500 ms in a frame")
        << QList<int>{0} << QList<QByteArray>{lengthOnly(4) + "ab"} << 499 << 500 << false << QByteArray();
    QTest::newRow("the stall counts from the last byte")
        << QList<int>{0, 400} << QList<QByteArray>{lengthOnly(6) + "ab", "cd"} << 899 << 900 << false
        << QByteArray();
}

void TestTcpSocketSync::readFrameEndsAtAStall()
{
    QFETCH(QList<int>, writeAtMs);
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, stillWaitingAtMs);
    QFETCH(int, endsAtMs);
    QFETCH(bool, whole);
    QFETCH(QByteArray, body);
    const std::shared_ptr<VirtualClock> time = std::make_shared<VirtualClock>();
    std::optional<QByteArray> read = QByteArray("unset");
    bool disconnected = true;
    ClientThread client(server, TcpSocketSync::Limits(), time, [&](TcpSocketSync& socket) {
        read = socket.readFrame(60000, 500);
        disconnected = socket.isDisconnected();
    });
    QVERIFY(client.connection());
    QVERIFY(time->seen()); // the read has begun at 0
    for (int i = 0; i < pieces.size(); ++i) {
        time->setMs(writeAtMs.at(i));
        QVERIFY(time->seen());
        writeAll(*client.connection(), pieces.at(i));
        QTRY_VERIFY(client.isDone() || time->seen(5, 200)); // the piece was read at this time
    }
    if (stillWaitingAtMs >= 0) {
        time->setMs(stillWaitingAtMs);
        QVERIFY(time->seen());
        QVERIFY(!client.isDone());
    }
    time->setMs(endsAtMs);
    QVERIFY(client.waitDone());
    QCOMPARE(read.has_value(), whole);
    QCOMPARE(read.value_or(QByteArray("none")), whole ? body : QByteArray("none"));
    QVERIFY(!disconnected); // a stall is no fault of the stream
}

void TestTcpSocketSync::stalledWriteEndsWithinItsBound()
{
    const std::shared_ptr<VirtualClock> time = std::make_shared<VirtualClock>();
    std::atomic<int> step{0};
    std::atomic<bool> drained{true};
    ClientThread client(server, TcpSocketSync::Limits(), time, [&](TcpSocketSync& socket) {
        // Far more than the system's buffers take while the peer reads nothing.
        socket.sendMessage(QByteArray(64 * 1024 * 1024, 'x'));
        step = 1;
        drained = socket.flushAll();
        step = 2;
    });
    QVERIFY(client.connection());
    // The system's buffers fill while the clock stands still; a byte taken later would restart
    // the drain's limit after the clock moved.
    // Stable means unchanged over five looks 20 ms apart: a loaded machine moves bytes late.
    for (int stable = 0; stable < 5;) {
        const auto queued = queuedAt(*client.connection());
        QThread::msleep(20);
        QVERIFY(time->seen(50));
        stable = queued == queuedAt(*client.connection()) ? stable + 1 : 0;
    }
    time->setMs(999);
    QVERIFY(time->seen());
    QCOMPARE(step.load(), 0); // sendMessage() waits 1 s for its bytes
    time->setMs(1000);
    QTRY_COMPARE(step.load(), 1);
    QVERIFY(time->seen(20));
    time->setMs(3499);
    QVERIFY(time->seen());
    QCOMPARE(step.load(), 1); // no byte taken for 2.5 s ends the drain
    time->setMs(3500);
    // A byte that the system takes late (a loaded machine) restarts the 2.5 s, as it should:
    // follow it, 2.5 s of the clock at a time, a bounded number of times.
    for (int ms = 3500; !client.waitDone(300) && ms < 3500 + 8 * 2500;) {
        ms += 2500;
        time->setMs(ms);
    }
    QVERIFY(client.isDone());
    QVERIFY(!drained);
}

void TestTcpSocketSync::refusedLengthEndsAtOnce_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("disconnected");
    QTest::newRow("at the cap: read") << frame(QByteArray(1024, 'r')) << QByteArray(1024, 'r') << false;
    QTest::newRow("one above the cap") << lengthOnly(1025) << QByteArray() << true;
    QTest::newRow("2 GiB less one") << lengthOnly(0x7fffffff) << QByteArray() << true;
    QTest::newRow("negative") << lengthOnly(-1) << QByteArray() << true;
}

void TestTcpSocketSync::refusedLengthEndsAtOnce()
{
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, reply);
    QFETCH(bool, disconnected);
    TcpSocketSync::Limits limits;
    limits.maxReplyBytes = 1024;
    const std::shared_ptr<VirtualClock> time =
        std::make_shared<VirtualClock>(); // stands still: a read that waited for the body would never end
    QByteArray read("unset");
    bool ended = !disconnected;
    ClientThread client(server, limits, time, [&](TcpSocketSync& socket) {
        read = socket.readMessage();
        ended = socket.isDisconnected();
    });
    QVERIFY(client.connection());
    writeAll(*client.connection(), sent);
    QVERIFY(client.waitDone());
    QCOMPARE(time->ms(), qint64(0));
    QCOMPARE(read, reply);
    QCOMPARE(ended, disconnected);
}

void TestTcpSocketSync::peerClosingMidFrameEndsTheRead()
{
    const std::shared_ptr<VirtualClock> time =
        std::make_shared<VirtualClock>(); // stands still: only the close can end the read
    QByteArray read("unset");
    bool disconnected = false;
    ClientThread client(server, TcpSocketSync::Limits(), time, [&](TcpSocketSync& socket) {
        read = socket.readMessage();
        disconnected = socket.isDisconnected();
    });
    QVERIFY(client.connection());
    writeAll(*client.connection(), lengthOnly(10) + "abc");
    client.connection()->disconnectFromHost();
    QVERIFY(client.waitDone());
    QCOMPARE(time->ms(), qint64(0));
    QCOMPARE(read, QByteArray());
    QVERIFY(disconnected);
}

void TestTcpSocketSync::cancellationEndsEveryWait_data()
{
    QTest::addColumn<bool>("writing"); // else reading
    QTest::newRow("read without reply") << false;
    QTest::newRow("write that stalls") << true;
}

void TestTcpSocketSync::cancellationEndsEveryWait()
{
    QFETCH(bool, writing);
    const std::shared_ptr<VirtualClock> time =
        std::make_shared<VirtualClock>(); // stands still: only the cancellation can end the wait
    bool disconnected = true;
    ClientThread client(server, TcpSocketSync::Limits(), time, [&](TcpSocketSync& socket) {
        if (writing) {
            socket.sendMessage(QByteArray(64 * 1024 * 1024, 'x'));
            socket.flushAll();
        } else {
            socket.readMessage();
        }
        disconnected = socket.isDisconnected();
    });
    QVERIFY(client.connection());
    QVERIFY(time->seen());
    QVERIFY(!client.isDone());
    client.cancel();
    QVERIFY(client.waitDone());
    QCOMPARE(time->ms(), qint64(0));
    QVERIFY(!disconnected); // closing is the caller's choice
}

QTEST_GUILESS_MAIN(TestTcpSocketSync)
#include "tst_tcpsocketsync.moc"
