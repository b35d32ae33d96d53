// One file transfer on its own connection, against a raw room on loopback that a thread of the
// test serves: the messages byte for byte, the chunks, and how each failure ends the transfer.
#include "meeting/FileTransfer.h"

#include "RawRoom.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using FileTransfer::Outcome;

namespace {

// How the room behaves on each connection.
enum class Room
{
    Acknowledges,     // opening and whole file
    NeverOpens,       // takes the connection and says nothing
    ClosesAfterBytes, // acknowledges the opening, closes after some data
    NeverAcknowledges // takes the whole file, never acknowledges it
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
        if (behaviour == Room::NeverOpens) {
            connection->socket().waitForDisconnected(10000);
            continue;
        }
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
    QTest::newRow("opening never acknowledged: three tries")
        << int(Room::NeverOpens) << 3 << false << int(Outcome::NoConnection);
    QTest::newRow("room closes midway") << int(Room::ClosesAfterBytes) << 1 << false << int(Outcome::Cut);
    QTest::newRow("whole file never acknowledged")
        << int(Room::NeverAcknowledges) << 1 << false << int(Outcome::NoAcknowledgement);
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
    FileTransfer::Limits limits;
    limits.openingAckTimeoutMs = 300;
    limits.finalAckTimeoutMs = 300;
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
    QVERIFY2(timer.elapsed() < 8000, "every wait has its end");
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
