#include "RawStreamPeer.h"
#include "streaming/TcpSocket.h"
#include "support/VirtualClock.h"

#include <QtTest>

namespace {

const QByteArray OpeningFor42 =
    QByteArray::fromHex("30000000") + QByteArray("{ \"connection_type\" : \"STREAM_VIDEO\", \"ID\" : 42}");
const QByteArray IdHeader = QByteArray::fromHex("4944202020202020202007000000");
const QByteArray VideoHeader = QByteArray::fromHex("53545245414d54595045564944454f");
const QByteArray Disconnect = QByteArray::fromHex("444953434f4e4e454354");

void configure(TcpSocket& socket, const RawStreamPeer& peer, bool advanced)
{
    socket.setHost(QHostAddress(QHostAddress::LocalHost), peer.port());
    socket.setDistantId(42);
    socket.setAdvancedMode(advanced ? 1 : 0);
}

} // namespace

class TestStreamTcpSocket : public QObject
{
    Q_OBJECT
private slots:
    void queueForPriority_data();
    void queueForPriority();
    void waitsForServerBeforeHeaders();
    void keepAlivesWhenIdle();
    void receivesFrames_data();
    void receivesFrames();
    void closesOnBadLength_data();
    void closesOnBadLength();
    void disconnectIsLastAfterStop();
    void silenceClosesWithoutDisconnect();
    void closedPortFinishes();
    void peerClosingDuringOpeningWait();
    void stopWithoutStart();
    void failedThreadStartEndsAtOnce();
    void stopEndsWithinItsLimit_data();
    void stopEndsWithinItsLimit();
    void holdsBatchesWhileServerDoesNotRead();
    void idleSocketWaitsInsteadOfPolling();
    void queuedPacketAndStopWakeTheWait();
};

void TestStreamTcpSocket::queueForPriority_data()
{
    QTest::addColumn<unsigned int>("priorityQueues");
    QTest::addColumn<unsigned int>("sentWith");
    QTest::addColumn<unsigned int>("countedWith");
    QTest::addColumn<int>("count");

    QTest::newRow("n=2, priority 0 alone") << 2u << 0u << 0u << 1;
    QTest::newRow("n=2, priority 0 not in 1") << 2u << 0u << 1u << 0;
    QTest::newRow("n=2, priority 2 shares queue of 1") << 2u << 2u << 1u << 1;
    QTest::newRow("n=0, priority 0 in header queue") << 0u << 0u << 0u << 1;
}

void TestStreamTcpSocket::queueForPriority()
{
    QFETCH(unsigned int, priorityQueues);
    QFETCH(unsigned int, sentWith);
    QFETCH(unsigned int, countedWith);
    QFETCH(int, count);
    TcpSocket socket(priorityQueues);
    socket.send("PACKET", sentWith);
    QCOMPARE(socket.getPacketToSendCount(countedWith), count);
}

void TestStreamTcpSocket::waitsForServerBeforeHeaders()
{
    RawStreamPeer peer;
    TcpSocket socket(2);
    configure(socket, peer, true);
    socket.addHeaderPacket(IdHeader);
    socket.addHeaderPacket(VideoHeader);
    socket.start();
    QTRY_COMPARE(peer.connectionCount(), 1);
    RawStreamPeer::Connection& link = peer.connection(0);
    QTRY_COMPARE(link.bytes.size(), OpeningFor42.size());
    QCOMPARE(link.bytes.toHex(), OpeningFor42.toHex());

    // Queued before the answer: discarded by the reset that follows it.
    socket.send("FRAME     early", 0);
    socket.send("MOUSEPOS  early", 1);
    // Keep-alives are not an answer; an idle client would send its own keep-alive after
    // 200 ms, so this wait shows that nothing leaves before the answer.
    peer.send(0, QByteArray::fromHex("00000000"));
    QTest::qWait(500);
    QCOMPARE(link.bytes.size(), OpeningFor42.size());
    QVERIFY(!socket.hasPendingMessage());

    peer.send(0, QByteArray::fromHex("05000000") + "HELLO");
    QTRY_VERIFY(socket.hasPendingMessage());
    QCOMPARE(socket.getMessage(), QByteArray("HELLO"));
    QTRY_VERIFY(link.frames.size() >= 4);
    QCOMPARE(link.frames.at(0), OpeningFor42.mid(4));
    QCOMPARE(link.frames.at(1).toHex(), IdHeader.toHex());
    QCOMPARE(link.frames.at(2).toHex(), VideoHeader.toHex());
    QCOMPARE(link.frames.at(3), QByteArray()); // next is a keep-alive, not the early packets
    socket.stop();
    QVERIFY(!link.bytes.contains("early"));
}

void TestStreamTcpSocket::keepAlivesWhenIdle()
{
    // An idle connection sends a keep-alive at once, then one whenever more than 200 ms passed
    // since it last sent anything. Virtual time: the socket's worker reads it in its loop.
    auto clock = std::make_shared<VirtualClock>();
    VirtualClock& time = *clock;
    RawStreamPeer peer;
    TcpSocket socket(2);
    configure(socket, peer, false);
    socket.setClock(clock);
    socket.start();
    QTRY_COMPARE(peer.connectionCount(), 1);
    RawStreamPeer::Connection& link = peer.connection(0);
    QTRY_COMPARE(link.frames.size(), 1);
    QCOMPARE(link.frames.at(0), QByteArray());
    const auto framesAfterMs = [&](qint64 ms) {
        time.setMs(ms);
        if (!time.seen())
            return -1;
        QTest::qWait(50); // what the worker wrote after seeing the time reaches the peer
        return int(link.frames.size());
    };
    QCOMPARE(framesAfterMs(200), 1);
    QCOMPARE(framesAfterMs(201), 2);
    QCOMPARE(framesAfterMs(401), 2);
    QCOMPARE(framesAfterMs(402), 3);
    QCOMPARE(link.frames.last(), QByteArray());
    socket.stop();
}

void TestStreamTcpSocket::receivesFrames_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<QByteArray>>("packets");

    QTest::newRow("two frames around a keep-alive in one write")
        << QList<QByteArray>{QByteArray::fromHex("03000000414243000000000200000058 59")}
        << QList<QByteArray>{"ABC", "XY"};
    QTest::newRow("length prefix split")
        << QList<QByteArray>{QByteArray::fromHex("0300"), QByteArray::fromHex("0000414243")}
        << QList<QByteArray>{"ABC"};
    QTest::newRow("payload split") << QList<QByteArray>{QByteArray::fromHex("030000004142"),
                                                        QByteArray::fromHex("43")}
                                   << QList<QByteArray>{"ABC"};
}

void TestStreamTcpSocket::receivesFrames()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<QByteArray>, packets);
    RawStreamPeer peer;
    TcpSocket socket(0);
    configure(socket, peer, false);
    socket.start();
    QTRY_COMPARE(peer.connectionCount(), 1);
    for (const QByteArray& piece : pieces) {
        peer.send(0, piece);
        QTest::qWait(30); // lets each piece arrive on its own
    }
    QList<QByteArray> received;
    QTRY_VERIFY((received +=
                 socket.hasPendingMessage() ? QList<QByteArray>{socket.getMessage()} : QList<QByteArray>{},
                 received.size() == packets.size()));
    QCOMPARE(received, packets);
    QVERIFY(socket.isConnected());
    socket.stop();
}

void TestStreamTcpSocket::closesOnBadLength_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("negative length") << QByteArray::fromHex("feffffff");
    QTest::newRow("length above 16 MiB") << QByteArray::fromHex("01000001");
}

void TestStreamTcpSocket::closesOnBadLength()
{
    QFETCH(QByteArray, bytes);
    RawStreamPeer peer;
    TcpSocket socket(2);
    configure(socket, peer, false);
    socket.start();
    QTRY_COMPARE(peer.connectionCount(), 1);
    peer.send(0, bytes);
    QTRY_VERIFY(!socket.isConnected());
    QTRY_VERIFY(peer.connection(0).closed);
    QVERIFY(!peer.connection(0).frames.contains(Disconnect));
}

void TestStreamTcpSocket::disconnectIsLastAfterStop()
{
    RawStreamPeer peer;
    TcpSocket socket(2);
    configure(socket, peer, false);
    socket.addHeaderPacket(IdHeader);
    socket.start();
    QTRY_COMPARE(peer.connectionCount(), 1);
    RawStreamPeer::Connection& link = peer.connection(0);
    socket.send("FRAME     1", 0);
    QTRY_VERIFY(link.frames.contains("FRAME     1"));
    socket.stop();
    QVERIFY(!socket.isConnected());
    QTRY_VERIFY(link.closed);
    QCOMPARE(link.frames.last().toHex(), Disconnect.toHex());
    QCOMPARE(link.frames.count(Disconnect), 1);
}

void TestStreamTcpSocket::silenceClosesWithoutDisconnect()
{
    // The server may stay silent for less than 20 s; then the connection is given up without a
    // "DISCONNECT". The client's own keep-alives do not count as word from the server.
    auto clock = std::make_shared<VirtualClock>();
    VirtualClock& time = *clock;
    RawStreamPeer peer;
    TcpSocket socket(2);
    configure(socket, peer, false);
    socket.setClock(clock);
    socket.start();
    QTRY_COMPARE(peer.connectionCount(), 1);
    time.setMs(10000);
    peer.send(0, QByteArray::fromHex("05000000") + "HELLO");
    QTRY_VERIFY(socket.hasPendingMessage());
    QVERIFY(time.seen()); // the worker has noted when the packet came
    time.setMs(29999);
    QVERIFY(time.seen());
    QVERIFY(socket.isConnected());
    time.setMs(30000);
    QTRY_VERIFY(!socket.isConnected());
    QTRY_VERIFY(peer.connection(0).closed);
    QVERIFY(!peer.connection(0).frames.contains(Disconnect));
}

void TestStreamTcpSocket::closedPortFinishes()
{
    quint16 closedPort = 0;
    {
        RawStreamPeer peer;
        closedPort = peer.port();
    }
    TcpSocket socket(2);
    socket.setHost(QHostAddress(QHostAddress::LocalHost), closedPort);
    // The refusal may come before the worker has even been looked at: only the end is checked.
    socket.start();
    QTRY_VERIFY_WITH_TIMEOUT(!socket.isConnected(), 4000);
    QVERIFY(!socket.hasConnected());
}

void TestStreamTcpSocket::peerClosingDuringOpeningWait()
{
    RawStreamPeer peer;
    TcpSocket socket(2);
    configure(socket, peer, true);
    socket.start();
    QTRY_COMPARE(peer.connectionCount(), 1);
    QTRY_VERIFY(!peer.connection(0).bytes.isEmpty());
    peer.connection(0).socket->close();
    QTRY_VERIFY(!socket.isConnected());
}

void TestStreamTcpSocket::stopWithoutStart()
{
    TcpSocket socket(2);
    QElapsedTimer timer;
    timer.start();
    socket.stop();
    socket.stop();
    QVERIFY(timer.elapsed() < 100);
    QVERIFY(!socket.isConnected());
}

void TestStreamTcpSocket::failedThreadStartEndsAtOnce()
{
    // A stack size the system refuses makes QThread::start() fail the way it does when no thread
    // is left: nothing runs, nothing has finished.
    RawStreamPeer peer;
    TcpSocket socket(2);
    configure(socket, peer, true);
    socket.setSocketName("VIDEO");
    socket.setThreadStarter([](QThread& worker) {
        worker.setStackSize(1);
        worker.start();
    });
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^QThread::start: "));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("VIDEO.* not made: no thread could be started"));
    QElapsedTimer timer;
    timer.start();
    socket.start();
    // At once, not eventually: the stream manager drops a connection that reads so.
    QVERIFY(!socket.isConnected());
    QVERIFY(!socket.hasConnected());
    QVERIFY(!socket.isStreamOpen());
    socket.stop();
    socket.stop();
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(peer.connectionCount(), 0);
}

void TestStreamTcpSocket::stopEndsWithinItsLimit_data()
{
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<int>("limitMs"); // what the worker's bounded steps allow, below kStopWaitMs

    QTest::newRow("silent peer: the opening never answered") << true << "silent" << 1000;
    QTest::newRow("live peer: frames both ways") << false << "live" << 1000;
    // A batch's write and then the disconnection's, each given up after 1 s.
    QTest::newRow("peer that stopped reading, a batch unsent") << false << "not reading" << 2500;
}

void TestStreamTcpSocket::stopEndsWithinItsLimit()
{
    QFETCH(bool, advanced);
    QFETCH(QString, peer);
    QFETCH(int, limitMs);
    QVERIFY(limitMs < TcpSocket::kStopWaitMs);
    RawStreamPeer room;
    TcpSocket socket(2);
    configure(socket, room, advanced);
    socket.start();
    QTRY_COMPARE(room.connectionCount(), 1);
    RawStreamPeer::Connection& link = room.connection(0);
    if (peer == "silent") {
        QTRY_COMPARE(link.bytes.size(), OpeningFor42.size());
    } else if (peer == "live") {
        room.send(0, QByteArray::fromHex("05000000") + "HELLO");
        socket.send("FRAME     1", 0);
        QTRY_VERIFY(link.frames.contains("FRAME     1"));
        QTRY_VERIFY(socket.hasPendingMessage());
    } else {
        room.setReading(0, false);
        int queued = 0;
        while (!socket.isBackedUp() && queued < 64) {
            socket.send(QByteArray("FRAME     ") + QByteArray(1024 * 1024, 'x'), 0);
            ++queued;
            QTRY_VERIFY(socket.getPacketToSendCount(0) == 0 || socket.isBackedUp());
        }
        QVERIFY(socket.isBackedUp());
    }
    QVERIFY(socket.isConnected());
    QElapsedTimer timer;
    timer.start();
    socket.stop();
    QVERIFY2(timer.elapsed() < limitMs, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!socket.isConnected());
    if (link.paused)
        room.setReading(0, true); // a peer sees the end only behind what it has not read
    QTRY_VERIFY(link.closed);
}

void TestStreamTcpSocket::holdsBatchesWhileServerDoesNotRead()
{
    RawStreamPeer peer;
    TcpSocket socket(2);
    configure(socket, peer, false);
    socket.start();
    QTRY_COMPARE(peer.connectionCount(), 1);
    peer.setReading(0, false);
    constexpr int PacketBytes = 1024 * 1024;
    auto packet = [](int number) {
        return QByteArray("FRAME     ") + QByteArray::number(number).rightJustified(4, '0') +
               QByteArray(PacketBytes, 'x');
    };
    // One packet at a time, as a stream connection queues its frames, until the socket holds
    // back: the kernel's buffers are soon full.
    int queued = 0;
    while (!socket.isBackedUp() && queued < 64) {
        socket.send(packet(queued++), 0);
        QTRY_VERIFY(socket.getPacketToSendCount(0) == 0 || socket.isBackedUp());
    }
    QVERIFY(socket.isBackedUp());
    const int alreadyWaiting = socket.getPacketToSendCount(0);
    // Packets queued now wait in the queue; what waits unsent stays below the bound plus the
    // batch that crossed it.
    for (int i = 0; i < 8; ++i)
        socket.send(packet(queued++), 0);
    // Longer than a batch's write wait (1 s): a socket without the bound takes them meanwhile.
    QTest::qWait(2500);
    QCOMPARE(socket.getPacketToSendCount(0), alreadyWaiting + 8);
    QVERIFY2(socket.unsentBytes() < TcpSocket::kMaxUnsentBytes + PacketBytes + 100,
             qPrintable(QString::number(socket.unsentBytes())));
    // Read again: everything arrives, in order, and the socket takes batches again.
    peer.setReading(0, true);
    QTRY_COMPARE_WITH_TIMEOUT(
        peer.connection(0).frames.count() - peer.connection(0).frames.count(QByteArray()), queued, 10000);
    int number = 0;
    for (const QByteArray& frame : qAsConst(peer.connection(0).frames)) {
        if (!frame.isEmpty())
            QCOMPARE(frame.mid(10, 4).toInt(), number++);
    }
    QTRY_VERIFY(!socket.isBackedUp());
    socket.stop();
}

// The worker of an idle socket sleeps until its next keep-alive is due (the virtual clock stands
// still, so that is one interval of real time), not in a loop of short sleeps. Measures a real rate.
void TestStreamTcpSocket::idleSocketWaitsInsteadOfPolling()
{
    auto clock = std::make_shared<VirtualClock>();
    VirtualClock& time = *clock;
    RawStreamPeer peer;
    TcpSocket socket(2);
    configure(socket, peer, false);
    socket.setClock(clock);
    socket.start();
    QTRY_COMPARE(peer.connectionCount(), 1);
    QTRY_COMPARE(peer.connection(0).frames.size(), 1); // the first keep-alive
    // About five passes a second of a few reads each; a pass every few ms reads it hundreds of times.
    QVERIFY(!time.seen(100, 1000));
    QVERIFY(socket.isConnected());
    socket.stop();
}

// A packet queued while the worker waits leaves at once, and a stop ends the wait: both wake it
// rather than being seen at its end (a keep-alive interval later, each time).
void TestStreamTcpSocket::queuedPacketAndStopWakeTheWait()
{
    auto clock = std::make_shared<VirtualClock>();
    RawStreamPeer peer;
    TcpSocket socket(2);
    configure(socket, peer, false);
    socket.setClock(clock);
    socket.start();
    QTRY_COMPARE(peer.connectionCount(), 1);
    RawStreamPeer::Connection& link = peer.connection(0);
    QTRY_COMPARE(link.frames.size(), 1); // the first keep-alive
    QElapsedTimer elapsed;
    elapsed.start();
    for (int i = 1; i <= 10; ++i) {
        socket.send("FRAME     " + QByteArray::number(i), 0);
        QDeadlineTimer deadline(5000);
        while (link.frames.size() < 1 + i && !deadline.hasExpired())
            QTest::qWait(1); // finer than QTRY's steps of 50 ms
        QCOMPARE(link.frames.size(), 1 + i);
    }
    socket.stop();
    QVERIFY(link.frames.contains("FRAME     10"));
    // Ten waits cut short take a few ms; ten waited out would take about two seconds.
    QVERIFY2(elapsed.elapsed() < 1000, qPrintable(QString::number(elapsed.elapsed())));
}

QTEST_GUILESS_MAIN(TestStreamTcpSocket)
#include "tst_streamtcpsocket.moc"
