// One file transfer on its own connection, against a raw room on loopback that a thread of the
// test serves: the messages byte for byte, the chunks, and how each failure ends the transfer. The
// time limits run on a virtual clock that the test moves: each is checked at its millisecond.
#include "meeting/FileTransfer.h"

#include "RawRoom.h"
#include "support/VirtualClock.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using FileTransfer::Outcome;

namespace {

// How the room behaves on each connection.
enum class Room
{
    Acknowledges,     // opening and whole file
    ClosesAfterBytes, // acknowledges the opening, closes after some data
};

struct Served
{
    int connections = 0;
    QByteArray opening;
    QList<QByteArray> bodies; // after the opening, in order
};

// Serves the room on its own thread until the client's last connection ends.
Served serve(RawRoom& room, Room behaviour, int expectedConnections)
{
    Served served;
    for (int i = 0; i < expectedConnections; ++i) {
        auto connection = room.acceptConnection(10000);
        if (!connection)
            return served;
        ++served.connections;
        served.opening = connection->readBody();
        connection->sendBody("OK");
        for (;;) {
            const QByteArray body = connection->readBody(3000, false);
            if (!connection->gotFrame())
                break;
            served.bodies << body;
            if (behaviour == Room::ClosesAfterBytes && served.bodies.size() == 2) {
                connection->socket().abort();
                break;
            }
        }
    }
    return served;
}

// A device that says it holds more than it gives.
class ShrunkDevice : public QBuffer
{
public:
    explicit ShrunkDevice(const QByteArray& content) : bytes(content) { setBuffer(&bytes); }

private:
    QByteArray bytes;
};

// A transfer on a thread of its own whose limits run on the test's clock. Its end is read with
// isDone() and outcome().
class TransferThread
{
public:
    TransferThread(RawRoom& room, std::shared_ptr<VirtualClock> time, const QByteArray& content) : time(time)
    {
        device.setData(content);
        FileTransfer::Limits limits;
        limits.clock = time;
        device.open(QIODevice::ReadOnly);
        thread = std::thread([this, target = FileTransfer::Room{room.address(), room.port()}, limits] {
            ended = FileTransfer::sendDevice(target, 9, device, device.size(), limits);
            done = true;
        });
    }
    ~TransferThread()
    {
        // A test that failed half-way leaves no wait behind: every limit is over.
        time->setMs(time->ms() + 24 * 3600 * 1000);
        thread.join();
    }
    bool isDone() const { return done; }
    Outcome outcome() const { return done ? ended : Outcome::Cancelled; }

private:
    const std::shared_ptr<VirtualClock> time = std::make_shared<VirtualClock>();
    QBuffer device;
    Outcome ended = Outcome::Cancelled;
    std::atomic<bool> done{false};
    std::thread thread;
};

// Takes the client's data up to the announced size; false when it stopped coming.
bool readWholeFile(RawConnection& connection)
{
    const QByteArray size = connection.readBody();
    if (size.size() != 8)
        return false;
    qint64 missing = qFromLittleEndian<qint32>(size.constData() + 4);
    do {
        const QByteArray data = connection.readBody(5000, false);
        if (!connection.gotFrame())
            return false;
        missing -= data.size() - 4;
    } while (missing > 0);
    return true;
}

QString hexLengths(const QList<QByteArray>& bodies)
{
    QStringList shown;
    for (const QByteArray& body : bodies)
        shown << QStringLiteral("%1:%2").arg(body.left(4).toHex().constData()).arg(body.size() - 4);
    return shown.join(' ');
}

} // namespace

class TestFileTransfer : public QObject
{
    Q_OBJECT

private slots:
    void chunks_data();
    void chunks();
    void failures_data();
    void failures();
    void openingAcknowledgementWaitsThirtySecondsATry();
    void finalAcknowledgementWaitsSixtySeconds_data();
    void finalAcknowledgementWaitsSixtySeconds();
    void roomThatStopsReadingCutsTheTransfer();
    void sizeOf2GiBIsRefusedBeforeConnecting();
};

void TestFileTransfer::chunks_data()
{
    QTest::addColumn<int>("fileBytes");
    QTest::addColumn<QByteArray>("fileSize"); // the FileSize body, in hex
    QTest::addColumn<QString>("bodies");      // type in hex, then the payload's length
    QTest::newRow("empty: size 0, one FileData without bytes")
        << 0 << QByteArray("0100000000000000") << "01000000:4 02000000:0";
    QTest::newRow("one byte") << 1 << QByteArray("0100000001000000") << "01000000:4 02000000:1";
    QTest::newRow("50000: one FileData")
        << 50000 << QByteArray("0100000050c30000") << "01000000:4 02000000:50000";
    QTest::newRow("50001: two FileData")
        << 50001 << QByteArray("0100000051c30000") << "01000000:4 02000000:50000 02000000:1";
}

void TestFileTransfer::chunks()
{
    QFETCH(int, fileBytes);
    QFETCH(QByteArray, fileSize);
    QFETCH(QString, bodies);
    QTemporaryDir folder;
    QFile file(folder.path() + "/f.bin");
    QVERIFY(file.open(QIODevice::WriteOnly));
    QByteArray content(fileBytes, '\0');
    for (int i = 0; i < fileBytes; ++i)
        content[i] = char(i % 251);
    file.write(content);
    file.close();

    RawRoom room;
    QVERIFY(room.listen("127.0.0.4"));
    Outcome outcome = Outcome::Cancelled;
    std::thread client([&] {
        outcome = FileTransfer::sendFile({room.address(), room.port()}, 4000000000u, file.fileName(),
                                         FileTransfer::Limits());
    });
    auto connection = room.acceptConnection(5000);
    QVERIFY(connection);
    QCOMPARE(connection->readBody(),
             QByteArray(R"({ "connection_type" : "FILE_TRANSFER", "transfer_id" : 4000000000 })"));
    connection->sendBody("OK");
    QList<QByteArray> received;
    QByteArray data;
    do {
        received << connection->readBody(5000, false);
        QVERIFY(connection->gotFrame());
        if (received.size() > 1)
            data += received.last().mid(4);
    } while (data.size() < fileBytes || received.size() < 2);
    connection->sendBody("OK");
    client.join();
    QCOMPARE(outcome, Outcome::Sent);
    QCOMPARE(hexLengths(received), bodies);
    QCOMPARE(received.first().toHex(), fileSize);
    QCOMPARE(data, content);
}

void TestFileTransfer::failures_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("connections");
    QTest::addColumn<bool>("shrunk");
    QTest::addColumn<int>("outcome");
    QTest::newRow("room closes midway") << int(Room::ClosesAfterBytes) << 1 << false << int(Outcome::Cut);
    QTest::newRow("file yields less than announced")
        << int(Room::Acknowledges) << 1 << true << int(Outcome::FileUnreadable);
}

void TestFileTransfer::failures()
{
    QFETCH(int, room);
    QFETCH(int, connections);
    QFETCH(bool, shrunk);
    QFETCH(int, outcome);
    RawRoom raw;
    QVERIFY(raw.listen("127.0.0.4"));
    const FileTransfer::Limits limits;
    ShrunkDevice device(QByteArray(120000, 'x'));
    QVERIFY(device.open(QIODevice::ReadOnly));
    // Three chunks' worth, or twice what the device holds.
    const qint64 announced = shrunk ? 240000 : 120000;
    Outcome ended = Outcome::Cancelled;
    QElapsedTimer timer;
    timer.start();
    std::thread client([&] {
        ended = FileTransfer::sendDevice({raw.address(), raw.port()}, 5, device, announced, limits);
    });
    const Served served = serve(raw, Room(room), connections);
    client.join();
    QCOMPARE(int(ended), outcome);
    QCOMPARE(served.connections, connections);
    QVERIFY2(timer.elapsed() < 8000, "no limit is waited for");
}

void TestFileTransfer::openingAcknowledgementWaitsThirtySecondsATry()
{
    RawRoom room;
    QVERIFY(room.listen("127.0.0.4"));
    const std::shared_ptr<VirtualClock> time = std::make_shared<VirtualClock>();
    TransferThread transfer(room, time, "file");
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto connection = room.acceptConnection(5000);
        QVERIFY2(connection, "a try");
        QCOMPARE(connection->readBody(),
                 QByteArray(R"({ "connection_type" : "FILE_TRANSFER", "transfer_id" : 9 })"));
        // The room says nothing; the try started at the time the clock stands at.
        const qint64 started = time->ms();
        time->setMs(started + 29999);
        QVERIFY(time->seen());
        QVERIFY(!room.acceptConnection(20));
        QVERIFY(!transfer.isDone());
        time->setMs(started + 30000);
    }
    QTRY_VERIFY(transfer.isDone());
    QCOMPARE(transfer.outcome(), Outcome::NoConnection);
    QVERIFY(!room.acceptConnection(20)); // three tries, no fourth
}

void TestFileTransfer::finalAcknowledgementWaitsSixtySeconds_data()
{
    QTest::addColumn<int>("replyBeginsAtMs"); // the room's reply that never completes; -1: none
    QTest::addColumn<int>("emptyFrames");     // sent by the room as the wait begins
    QTest::addColumn<int>("endsAtMs");
    QTest::addColumn<int>("outcome");
    QTest::newRow("never acknowledged") << -1 << 0 << 60000 << int(Outcome::NoAcknowledgement);
    QTest::newRow("reply begun, never completed: 10 s from its first byte")
        << 5000 << 0 << 15000 << int(Outcome::Cut);
    QTest::newRow("reply begun just before the limit gets its 10 s")
        << 55000 << 0 << 65000 << int(Outcome::Cut);
    // Taken one per poll, they would last minutes of real time beyond the limit.
    QTest::newRow("a flood of empty frames ends at the limit")
        << -1 << 100000 << 60000 << int(Outcome::NoAcknowledgement);
}

void TestFileTransfer::finalAcknowledgementWaitsSixtySeconds()
{
    QFETCH(int, replyBeginsAtMs);
    QFETCH(int, emptyFrames);
    QFETCH(int, endsAtMs);
    QFETCH(int, outcome);
    RawRoom room;
    QVERIFY(room.listen("127.0.0.4"));
    const std::shared_ptr<VirtualClock> time = std::make_shared<VirtualClock>();
    TransferThread transfer(room, time, QByteArray(120000, 'f'));
    auto connection = room.acceptConnection(5000);
    QVERIFY(connection);
    QVERIFY(!connection->readBody().isEmpty());
    connection->sendBody("OK");
    QVERIFY(readWholeFile(*connection));
    QVERIFY(time->seen()); // the wait has begun at 0
    if (emptyFrames > 0) {
        connection->socket().write(QByteArray(4 * emptyFrames, '\0'));
        QVERIFY(connection->socket().waitForBytesWritten(5000));
        QVERIFY(time->seen());
    }
    if (replyBeginsAtMs >= 0) {
        time->setMs(replyBeginsAtMs);
        QByteArray partial(4, '\0');
        qToLittleEndian<qint32>(10, partial.data());
        connection->socket().write(partial + "OK");
        QVERIFY(connection->socket().waitForBytesWritten(5000));
        QVERIFY(time->seen());
    }
    time->setMs(endsAtMs - 1);
    QVERIFY(time->seen());
    QVERIFY(!transfer.isDone());
    time->setMs(endsAtMs);
    QTRY_VERIFY(transfer.isDone());
    QCOMPARE(int(transfer.outcome()), outcome);
}

void TestFileTransfer::roomThatStopsReadingCutsTheTransfer()
{
    RawRoom room;
    QVERIFY(room.listen("127.0.0.4"));
    const std::shared_ptr<VirtualClock> time = std::make_shared<VirtualClock>();
    // Far more than the system's buffers hold while the room reads nothing.
    TransferThread transfer(room, time, QByteArray(64 * 1024 * 1024, 'f'));
    auto connection = room.acceptConnection(5000);
    QVERIFY(connection);
    QVERIFY(!connection->readBody().isEmpty());
    connection->sendBody("OK");
    // Each write waits up to 1 s for its bytes, and the drain gives up after 2.5 s without
    // progress. Moved on half a second at a time, the transfer ends within virtual minutes (about
    // 55 s here: the system's buffers take some bytes now and then).
    for (int step = 0; step < 1000 && !transfer.isDone(); ++step) {
        time->seen(); // paces the moves only: the transfer may end meanwhile and read no more
        time->setMs(time->ms() + 500);
    }
    QVERIFY2(time->ms() < 300000, qPrintable(QStringLiteral("ended at %1 ms").arg(time->ms())));
    QTRY_VERIFY(transfer.isDone());
    QCOMPARE(transfer.outcome(), Outcome::Cut);
}

void TestFileTransfer::sizeOf2GiBIsRefusedBeforeConnecting()
{
    QBuffer device;
    QVERIFY(device.open(QIODevice::ReadOnly));
    // Nobody listens there: a connection try would be NoConnection.
    QCOMPARE(FileTransfer::sendDevice({QHostAddress("127.0.0.4"), 1}, 1, device, qint64(1) << 31,
                                      FileTransfer::Limits()),
             Outcome::FileTooLarge);
}

QTEST_GUILESS_MAIN(TestFileTransfer)
#include "tst_filetransfer.moc"
