/*
 * Checks the code-validation exchange with a room: the request frame, the parsing of reply bodies,
 * and exchangeCodeTest against a RoomEmulator that runs on its own EmulatorThread, because the
 * exchange blocks the calling thread until it ends. Frames are a four-byte length, low byte first,
 * followed by the body, as frame() builds them. Room faults are set through Misbehaviour, or the
 * reply is replaced by a scripted handler that writes Pieces on timers, and each data row bounds
 * how long the exchange may take. A full listen queue and a just-closed port supply endpoints that
 * never answer or refuse at once.
 */
#include "EmulatorThread.h"
#include "network/CodeValidation.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

using namespace Kov::Network;

// Registers Misbehaviour with the meta-type system so data rows can hold it, as the later
// declaration does for QList<Piece>.
Q_DECLARE_METATYPE(Misbehaviour)

namespace {

const QHostAddress kRoomAddress("127.6.2.1");

RoomSettings room()
{
    RoomSettings settings;
    settings.address = kRoomAddress;
    // Port 0 here; every test takes the port in use from the emulator's tcpPort(). The id, name
    // and counts reappear in the expected "7|Room 12|2|3/10".
    settings.tcpPort = 0;
    settings.code = "AB12C";
    settings.name = "Room 12";
    settings.id = 7;
    settings.usersCount = 3;
    settings.maxUsersCount = 10;
    return settings;
}

// One piece of a scripted reply: bytes written delayMs after the request arrived.
struct Piece
{
    int delayMs;
    QByteArray bytes;
};

// Writes the body length as four bytes, low byte first, before the body: a 300-byte body gets the
// header 2C 01 00 00.
QByteArray frame(const QByteArray& body)
{
    const qint32 length = body.size();
    QByteArray header(4, '\0');
    for (int i = 0; i < 4; ++i)
        header[i] = static_cast<char>((length >> (8 * i)) & 0xff);
    return header + body;
}

// A listening socket whose queue of one connection is taken: further connection attempts get
// no answer, so they wait until their time-out.
class FullListenQueue
{
public:
    // Binding to port 0 lets the system choose a port, which getsockname reads back. If any call
    // fails, port stays 0 and filled stays false, which givesUpWhenCancelled checks. The
    // descriptor never accepts, so the filler's connection keeps the queue's one place.
    FullListenQueue()
    {
        descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(kRoomAddress.toIPv4Address());
        socklen_t length = sizeof address;
        if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(descriptor, 0) != 0 ||
            ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        filler.connectToHost(kRoomAddress, port);
        filled = filler.waitForConnected(2000);
    }
    ~FullListenQueue()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }

    bool filled = false;
    quint16 port = 0;

private:
    int descriptor = -1;
    QTcpSocket filler;
};

} // namespace

Q_DECLARE_METATYPE(QList<Piece>)

// Code validation against a room emulator on loopback, run on its own thread.
class CodeValidationTest : public QObject
{
    Q_OBJECT

private slots:
    void buildsTheRequest();
    void readsReplyFields_data();
    void readsReplyFields();
    void asksTheRoom_data();
    void asksTheRoom();
    void readsRepliesInPieces_data();
    void readsRepliesInPieces();
    void failsWithoutServer();
    void givesUpWhenCancelled_data();
    void givesUpWhenCancelled();
};

void CodeValidationTest::buildsTheRequest()
{
    // The header 61 00 00 00 is the body length, 97 bytes, low byte first: 2 for the opening brace
    // line, 29 and 29 for the next two lines, 35 for the last field line and 2 for the closing
    // brace.
    const QByteArray expected = QByteArray::fromHex("61000000") + "{\n"
                                                                  "    \"client_type\": \"CLIENT\",\n"
                                                                  "    \"code_to_test\": \"AB12C\",\n"
                                                                  "    \"connection_type\": \"CODE_TEST\"\n"
                                                                  "}\n";
    QCOMPARE(codeTestRequestFrame("AB12C"), expected);
}

void CodeValidationTest::readsReplyFields_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("fields");
    // Fields are joined as id|name|type|users/max; an empty string means that no reply was parsed.
    QTest::newRow("every field")
        << QByteArray(
               R"({"is_valid": true, "id": "7", "name": "Room", "type": 2, "users_count": 3, "max_users_count": 9})")
        << "7|Room|2|3/9";
    // 65538 is 65536 + 2, so keeping the low 16 bits gives the expected 2; absent fields read as
    // empty and 0.
    QTest::newRow("kind kept in 16 bits") << QByteArray(R"({"is_valid": true, "type": 65538})") << "||2|0/0";
    // Fields of the wrong JSON type read as their defaults, not converted: the number id and the
    // array name give empty, the string count gives 0.
    QTest::newRow("mistyped fields")
        << QByteArray(R"({"is_valid": true, "id": 7, "name": ["Room"], "users_count": "3"})") << "||0|0/0";
    // A reply is given only when is_valid is the boolean true; false, the number 1 and a top-level
    // array all give none.
    QTest::newRow("not valid") << QByteArray(R"({"is_valid": false, "id": "7"})") << "";
    QTest::newRow("is_valid as number") << QByteArray(R"({"is_valid": 1, "id": "7"})") << "";
    QTest::newRow("array") << QByteArray(R"([{"is_valid": true}])") << "";
}

void CodeValidationTest::readsReplyFields()
{
    QFETCH(QByteArray, body);
    const std::optional<CodeValidationReply> reply = parseCodeValidationReply(body);
    const QString fields = reply ? QStringLiteral("%1|%2|%3|%4/%5")
                                       .arg(reply->id, reply->name)
                                       .arg(reply->type)
                                       .arg(reply->usersCount)
                                       .arg(reply->maxUsersCount)
                                 : QString();
    QTEST(fields, "fields");
}

void CodeValidationTest::asksTheRoom_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<Misbehaviour>("faults");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");
    const Misbehaviour none;
    Misbehaviour silent;
    silent.codeTestTiming = CodeTestTiming::Never;
    Misbehaviour late;
    late.codeTestTiming = CodeTestTiming::Late;
    late.codeTestDelayMs = 2600;
    Misbehaviour slow;
    slow.codeTestTiming = CodeTestTiming::Late;
    slow.codeTestDelayMs = 400;
    Misbehaviour emptyFirst;
    emptyFirst.emptyFrameBeforeCodeTestReply = true;
    Misbehaviour negative;
    negative.codeTestFraming = CodeTestFraming::NegativeLength;
    Misbehaviour huge;
    huge.codeTestFraming = CodeTestFraming::HugeLength;
    Misbehaviour shortBody;
    shortBody.codeTestFraming = CodeTestFraming::LengthBeyondBody;
    Misbehaviour closed;
    closed.closeAfterAccept = true;
    const QString valid("7|Room 12|2|3/10");
    QTest::newRow("current code") << "AB12C" << none << valid << 0 << 1500;
    // The room answers, but with a body that does not parse as a valid reply, so the letter case
    // of the code matters.
    QTest::newRow("code in another letter case") << "ab12c" << none << "not valid" << 0 << 1500;
    QTest::newRow("empty frame before the reply") << "AB12C" << emptyFirst << valid << 0 << 1500;
    // minMs and maxMs bound the exchange: the 400 ms reply must take at least 300 ms, and failures
    // that wait out the 2 s limit take at least 1990 ms.
    QTest::newRow("reply within the limit") << "AB12C" << slow << valid << 300 << 1900;
    QTest::newRow("silent server") << "AB12C" << silent << "" << 1990 << 3500;
    // The reply comes at 2600 ms, so the exchange must have given up before it, by 2590 ms at
    // most.
    QTest::newRow("reply after the limit") << "AB12C" << late << "" << 1990 << 2590;
    QTest::newRow("body shorter than announced") << "AB12C" << shortBody << "" << 1990 << 3500;
    QTest::newRow("negative length") << "AB12C" << negative << "" << 0 << 1500;
    QTest::newRow("length above 64 KiB") << "AB12C" << huge << "" << 0 << 1500;
    QTest::newRow("closed after accepting") << "AB12C" << closed << "" << 0 << 1500;
}

void CodeValidationTest::asksTheRoom()
{
    QFETCH(QString, code);
    QFETCH(Misbehaviour, faults);
    EmulatorThread emulator(room());
    QVERIFY(emulator.isStarted());
    emulator.call([&] { emulator.room().setMisbehaviour(faults); });

    QElapsedTimer timer;
    timer.start();
    const std::optional<QByteArray> body =
        exchangeCodeTest(code, kRoomAddress.toString(), emulator.tcpPort());
    const qint64 elapsedMs = timer.elapsed();

    // fields stays empty when no body came back and reads "not valid" when a body came but did not
    // parse as a valid reply, which keeps the two failures apart.
    QString fields;
    if (body) {
        const std::optional<CodeValidationReply> reply = parseCodeValidationReply(*body);
        fields = reply ? QStringLiteral("%1|%2|%3|%4/%5")
                             .arg(reply->id, reply->name)
                             .arg(reply->type)
                             .arg(reply->usersCount)
                             .arg(reply->maxUsersCount)
                       : QStringLiteral("not valid");
    }
    QTEST(fields, "fields");
    QFETCH(int, minMs);
    QFETCH(int, maxMs);
    QVERIFY2(elapsedMs >= minMs && elapsedMs <= maxMs, qPrintable(QString::number(elapsedMs)));
}

void CodeValidationTest::readsRepliesInPieces_data()
{
    QTest::addColumn<QList<Piece>>("pieces");
    QTest::addColumn<bool>("answered");
    const QByteArray body(R"({"is_valid": true, "id": "9"})");
    const QByteArray whole = frame(body);
    // The header arrives one byte every 60 ms and the body at 240 ms, so the reader must gather a
    // length split across reads.
    QTest::newRow("header one byte at a time") << QList<Piece>{{0, whole.mid(0, 1)},
                                                               {60, whole.mid(1, 1)},
                                                               {120, whole.mid(2, 1)},
                                                               {180, whole.mid(3, 1)},
                                                               {240, body}}
                                               << true;
    // The first piece is the 4-byte header and 6 body bytes; the rest follows 300 ms later.
    QTest::newRow("body in two pieces") << QList<Piece>{{0, whole.left(10)}, {300, whole.mid(10)}} << true;
    QTest::newRow("empty frames first") << QList<Piece>{{0, frame({})}, {100, frame({}) + whole}} << true;
    // The body is finished only at 2400 ms, past the 2 s limit, so nothing is returned.
    QTest::newRow("body completed after the limit")
        << QList<Piece>{{0, whole.left(10)}, {2400, whole.mid(10)}} << false;
    // Padding brings the body to exactly 65536 bytes, which is still read; one byte more is
    // refused.
    QTest::newRow("reply of 64 KiB") << QList<Piece>{{0, frame(body + QByteArray(65536 - body.size(), ' '))}}
                                     << true;
    QTest::newRow("reply above 64 KiB")
        << QList<Piece>{{0, frame(body + QByteArray(65537 - body.size(), ' '))}} << false;
}

// The room answers with a script of pieces instead of its own reply.
void CodeValidationTest::readsRepliesInPieces()
{
    QFETCH(QList<Piece>, pieces);
    QFETCH(bool, answered);
    EmulatorThread emulator(room());
    QVERIFY(emulator.isStarted());
    emulator.call([&] {
        // The handler replaces the room's own reply on CODE_TEST connections; it copies pieces
        // because it runs on the emulator thread after the blocking call() has returned.
        emulator.room().setConnectionHandler("CODE_TEST", [pieces](const OpenedConnection& connection) {
            QPointer<QTcpSocket> socket(connection.socket);
            for (const Piece& piece : pieces) {
                // Each timer has the socket as its context, so it is dropped if the socket goes
                // first, and the QPointer check skips the write in the same case.
                QTimer::singleShot(piece.delayMs, connection.socket, [socket, piece] {
                    if (socket)
                        socket->write(piece.bytes);
                });
            }
        });
    });
    const std::optional<QByteArray> body =
        exchangeCodeTest("AB12C", kRoomAddress.toString(), emulator.tcpPort());
    QCOMPARE(body.has_value(), answered);
    if (answered)
        QCOMPARE(parseCodeValidationReply(*body)->id, QString("9"));
}

void CodeValidationTest::failsWithoutServer()
{
    // Listening on port 0 finds a free port; closing at once leaves nothing listening there, so
    // the connection is refused and the exchange must fail well under 1500 ms.
    QTcpServer placeholder;
    QVERIFY(placeholder.listen(kRoomAddress, 0));
    const quint16 freePort = placeholder.serverPort();
    placeholder.close();
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!exchangeCodeTest("AB12C", kRoomAddress.toString(), freePort).has_value());
    QVERIFY(timer.elapsed() < 1500);
}

// Cancelled 200 ms in, the exchange ends within a wait step instead of at its 2 s limit.
void CodeValidationTest::givesUpWhenCancelled_data()
{
    QTest::addColumn<bool>("connects");
    QTest::newRow("connection never completes") << false;
    QTest::newRow("reply never comes") << true;
}

void CodeValidationTest::givesUpWhenCancelled()
{
    QFETCH(bool, connects);
    FullListenQueue fullQueue;
    Misbehaviour silent;
    silent.codeTestTiming = CodeTestTiming::Never;
    EmulatorThread emulator(room());
    QVERIFY(emulator.isStarted());
    emulator.call([&] { emulator.room().setMisbehaviour(silent); });
    QVERIFY(fullQueue.filled);
    // false picks the full queue, where the connection never completes; true picks the silent
    // emulator, which accepts but never replies.
    const quint16 port = connects ? emulator.tcpPort() : fullQueue.port;

    std::atomic<bool> cancelled{false};
    QElapsedTimer timer;
    timer.start();
    // The exchange runs on another thread because it blocks, while this thread sets the flag it
    // checks.
    auto exchange = std::async(std::launch::async, [&] {
        return exchangeCodeTest("AB12C", kRoomAddress.toString(), port, CodeValidationLimits{}, &cancelled);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancelled = true;
    // Five seconds leaves room for the 2 s limit, so a missed cancellation shows in the
    // elapsed-time check below rather than as a wait failing here.
    QCOMPARE(exchange.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const qint64 elapsedMs = timer.elapsed();
    QVERIFY(!exchange.get().has_value());
    // 200 ms before the flag plus one wait step stays under 1000 ms, far below the 2 s limit.
    QVERIFY2(elapsedMs < 1000, qPrintable(QString::number(elapsedMs)));
}

QTEST_GUILESS_MAIN(CodeValidationTest)
#include "tst_codevalidation.moc"
