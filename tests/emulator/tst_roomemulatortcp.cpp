/*
 * Drives the room emulator's TCP side over a real loopback socket. Each test starts a
 * RoomEmulator, connects a Client that collects every received byte and notes the close, sends
 * framed requests, and compares the exact reply bytes. The room and the client share the test
 * thread, so every wait goes through QSignalSpy::wait, QTest::qWaitFor or a QTRY_ macro, which
 * keep the event loop running. The tests cover code-test answers, injected misbehaviour (framing
 * faults, late or missing replies, closing on accept), refused openings, the opening timeout,
 * handing a connection to a registered handler, and stop().
 */
#include "KnownRoom.h"
#include "emulator/ConnectionTypes.h"
#include "emulator/FrameCodec.h"
#include "emulator/RoomEmulator.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// A code test request as the client writes it.
QByteArray codeTestRequest(const QString& code)
{
    // The code is spliced in raw, not JSON-escaped, so only codes without quotes or backslashes
    // make a well-formed request.
    return "{\n    \"client_type\": \"CLIENT\",\n    \"code_to_test\": \"" + code.toUtf8() +
           "\",\n    \"connection_type\": \"CODE_TEST\"\n}\n";
}

// The known room's reply body, as the emulator writes it.
QByteArray knownReplyBody(bool valid, int usersCount = 3)
{
    // The reply is compared byte for byte, so key order, compact formatting and the non-ASCII
    // UTF-8 bytes in the name all have to match. "false" is one byte longer than "true", which is
    // why the invalid rows use a length header one higher than the valid rows.
    return "{\"id\":\"305419896\",\"is_valid\":" + QByteArray(valid ? "true" : "false") +
           ",\"max_users_count\":12,\"name\":\"Salle \xc3\x89t\xc3\xa9\",\"type\":2,\"users_count\":" +
           QByteArray::number(usersCount) + "}";
}

// Turns hex into raw bytes for little-endian 32-bit frame length prefixes, as refusedOpenings
// shows by reading "feffffff" as -2. One call can hold several headers, such as
// "0000000065000000".
QByteArray lengthHeader(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// One connection to the room, recording what arrives; the room runs on this thread, so every wait
// runs the event loop.
class Client
{
public:
    // The handlers are connected before connectToHost, so no readyRead or disconnected can slip
    // past. The connect itself finishes later, in the event loop.
    explicit Client(const RoomEmulator& room)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        // This flag is also set when the client closes the socket itself, so it only means "closed
        // by the room" in tests where the client never disconnects.
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closedByRoom = true; });
        socket.connectToHost(room.settings().address, room.tcpPort());
    }
    bool waitConnected()
    {
        QSignalSpy connected(&socket, &QTcpSocket::connected);
        // The state is checked first because connected may already have fired before the spy
        // existed. Otherwise the wait is up to 5 s.
        return socket.state() == QAbstractSocket::ConnectedState || connected.wait(5000);
    }
    // Only buffers the bytes; they leave when the event loop runs, even if the socket is still
    // connecting.
    void send(const QByteArray& bytes) { socket.write(bytes); }

    QTcpSocket socket;
    QByteArray received;
    bool closedByRoom = false;
};

// Both ports are 0, and clients connect to whatever room.tcpPort() reports after start().
RoomSettings roomForTcp()
{
    RoomSettings room = knownRoom();
    room.address = QHostAddress("127.0.5.10");
    room.tcpPort = 0;
    room.discoveryPort = 0; // these tests need no fixed UDP port
    return room;
}

} // namespace

class TestRoomEmulatorTcp : public QObject
{
    Q_OBJECT

private slots:
    // An empty codeSetWhileRunning and a usersSetWhileRunning of -1 mean "change nothing" in
    // codeTestAnswer.
    void codeTestAnswer_data()
    {
        QTest::addColumn<QByteArray>("clientBytes");
        QTest::addColumn<QString>("codeSetWhileRunning");
        QTest::addColumn<int>("usersSetWhileRunning");
        QTest::addColumn<QByteArray>("expectedReply");
        const QByteArray valid = knownReplyBody(true);
        const QByteArray invalid = knownReplyBody(false);
        QTest::newRow("valid code") << FrameCodec::encode(codeTestRequest("K7Q2M")) << QString() << -1
                                    << lengthHeader("65000000") + valid;
        QTest::newRow("wrong code") << FrameCodec::encode(codeTestRequest("AAAAA")) << QString() << -1
                                    << lengthHeader("66000000") + invalid;
        // The code match is case-sensitive: the known code in lower case is answered as invalid.
        QTest::newRow("code in lower case") << FrameCodec::encode(codeTestRequest("k7q2m")) << QString() << -1
                                            << lengthHeader("66000000") + invalid;
        // A request with no code_to_test is still answered, as an invalid code, rather than
        // refused.
        QTest::newRow("no code_to_test") << FrameCodec::encode("{\"connection_type\": \"CODE_TEST\"}")
                                         << QString() << -1 << lengthHeader("66000000") + invalid;
        // A zero-length frame before the request is skipped, and the answer is the same as for the
        // request alone.
        QTest::newRow("empty frame, then the request")
            << lengthHeader("00000000") + FrameCodec::encode(codeTestRequest("K7Q2M")) << QString() << -1
            << lengthHeader("65000000") + valid;
        // setCode replaces the code, so the code that worked before start() is now answered as
        // invalid.
        QTest::newRow("old code after a change") << FrameCodec::encode(codeTestRequest("K7Q2M")) << "NEW01"
                                                 << -1 << lengthHeader("66000000") + invalid;
        QTest::newRow("new code after a change") << FrameCodec::encode(codeTestRequest("NEW01")) << "NEW01"
                                                 << -1 << lengthHeader("65000000") + valid;
        // The header stays the same because 3 and 7 are both one digit; only the users_count value
        // in the body changes.
        QTest::newRow("users count changed") << FrameCodec::encode(codeTestRequest("K7Q2M")) << QString() << 7
                                             << lengthHeader("65000000") + knownReplyBody(true, 7);
    }
    void codeTestAnswer()
    {
        QFETCH(QByteArray, clientBytes);
        QFETCH(QString, codeSetWhileRunning);
        QFETCH(int, usersSetWhileRunning);
        QFETCH(QByteArray, expectedReply);
        // A fresh room per row, so setCode and setUsersCount never carry over into later rows.
        RoomEmulator room(roomForTcp());
        QVERIFY2(room.start(), qPrintable(room.errorString()));
        // The changes are made after start() but before the client connects.
        if (!codeSetWhileRunning.isEmpty())
            room.setCode(codeSetWhileRunning);
        if (usersSetWhileRunning >= 0)
            room.setUsersCount(usersSetWhileRunning);

        Client client(room);
        QVERIFY(client.waitConnected());
        client.send(clientBytes);
        // The room closes after its one reply.
        QTRY_VERIFY(client.closedByRoom);
        QCOMPARE(client.received, expectedReply);
    }

    // Each fault as the client sees it: the bytes that arrive, and whether the room then closes.
    void codeTestFaults_data()
    {
        QTest::addColumn<int>("framing");
        QTest::addColumn<bool>("emptyFrameFirst");
        QTest::addColumn<QByteArray>("expectedBytes");
        QTest::addColumn<bool>("roomCloses");
        const QByteArray body = knownReplyBody(true);
        // The injected zero-length frame comes first, then the usual header and body, and the room
        // still closes.
        QTest::newRow("empty frame before the reply")
            << int(CodeTestFraming::Exact) << true << lengthHeader("0000000065000000") + body << true;
        // The header claims more bytes than the body holds, and the room leaves the socket open,
        // presumably waiting for the rest.
        QTest::newRow("length beyond the body")
            << int(CodeTestFraming::LengthBeyondBody) << false << lengthHeader("c9000000") + body << false;
        // Only the header arrives, which reads as -1 like "feffffff" reads as -2; no body follows
        // and the room closes.
        QTest::newRow("negative length")
            << int(CodeTestFraming::NegativeLength) << false << lengthHeader("ffffffff") << true;
        // "ffffff7f" is the largest positive 32-bit length (2147483647, see refusedOpenings); the
        // body follows and the socket stays open.
        QTest::newRow("huge length") << int(CodeTestFraming::HugeLength) << false
                                     << lengthHeader("ffffff7f") + body << false;
        QTest::newRow("empty frame, then a negative length")
            << int(CodeTestFraming::NegativeLength) << true << lengthHeader("00000000ffffffff") << true;
    }
    void codeTestFaults()
    {
        QFETCH(int, framing);
        QFETCH(bool, emptyFrameFirst);
        QFETCH(QByteArray, expectedBytes);
        QFETCH(bool, roomCloses);
        RoomEmulator room(roomForTcp());
        QVERIFY2(room.start(), qPrintable(room.errorString()));
        Misbehaviour faults;
        // The framing travels through the data table as an int and is cast back here. The faults
        // are set after start() but before the client connects.
        faults.codeTestFraming = static_cast<CodeTestFraming>(framing);
        faults.emptyFrameBeforeCodeTestReply = emptyFrameFirst;
        room.setMisbehaviour(faults);
        // The spy is created before connecting, so a fast answer cannot be missed.
        QSignalSpy answered(&room, &RoomEmulator::codeTestAnswered);

        Client client(room);
        QVERIFY(client.waitConnected());
        client.send(FrameCodec::encode(codeTestRequest("K7Q2M")));
        QVERIFY(answered.wait(5000));
        // Compared as hex so a mismatch prints readable bytes.
        QTRY_COMPARE(client.received.toHex(), expectedBytes.toHex());
        if (roomCloses) {
            QTRY_VERIFY(client.closedByRoom);
        } else {
            // The reply was written before codeTestAnswered; the room left the socket open.
            QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);
            QVERIFY(!client.closedByRoom);
        }
    }

    void lateCodeTestReply()
    {
        RoomEmulator room(roomForTcp());
        QVERIFY2(room.start(), qPrintable(room.errorString()));
        Misbehaviour faults;
        faults.codeTestTiming = CodeTestTiming::Late;
        // A 400 ms hold on the reply; the check below allows 50 ms of slack.
        faults.codeTestDelayMs = 400;
        room.setMisbehaviour(faults);
        QSignalSpy requested(&room, &RoomEmulator::codeTestRequested);

        Client client(room);
        QVERIFY(client.waitConnected());
        client.send(FrameCodec::encode(codeTestRequest("K7Q2M")));
        QVERIFY(requested.wait(5000));
        // The timer starts only once codeTestRequested has been seen, a little after the room
        // began its delay. The measured time is therefore slightly under 400 ms, hence the 350
        // bound.
        QElapsedTimer sinceRequest;
        sinceRequest.start();
        QTRY_VERIFY(client.closedByRoom);
        QVERIFY2(sinceRequest.elapsed() >= 350, qPrintable(QString::number(sinceRequest.elapsed())));
        // A late reply carries the same bytes as a prompt one.
        QCOMPARE(client.received, lengthHeader("65000000") + knownReplyBody(true));
    }

    void unansweredCodeTestStaysOpen()
    {
        RoomEmulator room(roomForTcp());
        QVERIFY2(room.start(), qPrintable(room.errorString()));
        Misbehaviour faults;
        // With Never the room parses the request but never replies and keeps the socket open.
        faults.codeTestTiming = CodeTestTiming::Never;
        room.setMisbehaviour(faults);
        QSignalSpy requested(&room, &RoomEmulator::codeTestRequested);
        QSignalSpy answered(&room, &RoomEmulator::codeTestAnswered);
        // connectionClosed comes from the dispatcher, not the room, so the spy watches
        // room.dispatcher().
        QSignalSpy closed(&room.dispatcher(), &ConnectionDispatcher::connectionClosed);

        Client client(room);
        QVERIFY(client.waitConnected());
        client.send(FrameCodec::encode(codeTestRequest("K7Q2M")));
        QVERIFY(requested.wait(5000));
        // The first argument of codeTestRequested is true here, where the known code was sent.
        QCOMPARE(requested.first().at(0).toBool(), true);
        QCOMPARE(client.socket.state(), QAbstractSocket::ConnectedState);

        // The client gives up; the room saw the connection end without ever answering.
        client.socket.disconnectFromHost();
        QVERIFY(closed.wait(5000));
        // connectionClosed carries the connection type, CODE_TEST in this case.
        QCOMPARE(closed.first().at(0).toString(), ConnectionTypes::codeTest);
        QCOMPARE(answered.size(), 0);
        QVERIFY(client.received.isEmpty());
    }

    void closeAfterAccept()
    {
        RoomEmulator room(roomForTcp());
        QVERIFY2(room.start(), qPrintable(room.errorString()));
        Misbehaviour faults;
        faults.closeAfterAccept = true;
        room.setMisbehaviour(faults);
        QSignalSpy requested(&room, &RoomEmulator::codeTestRequested);

        Client client(room);
        // There is no waitConnected; the write is buffered, and the room closes straight after
        // accepting.
        client.send(FrameCodec::encode(codeTestRequest("K7Q2M")));
        QTRY_VERIFY(client.closedByRoom);
        QVERIFY(client.received.isEmpty());
        // The request was never read, so codeTestRequested never fired.
        QCOMPARE(requested.size(), 0);

        // Switched off again, the next connection is answered.
        room.setMisbehaviour(Misbehaviour());
        Client next(room);
        next.send(FrameCodec::encode(codeTestRequest("K7Q2M")));
        QTRY_VERIFY(next.closedByRoom);
        QCOMPARE(next.received, lengthHeader("65000000") + knownReplyBody(true));
    }

    // First frames that no handler takes: the room closes without sending a byte.
    void refusedOpenings_data()
    {
        QTest::addColumn<QByteArray>("clientBytes");
        QTest::addColumn<QString>("reasonPart");
        // CLIENT has no handler in a default room, so it is refused just like an unknown type.
        QTest::newRow("type without a handler yet")
            << FrameCodec::encode("{ \"connection_type\" : \"CLIENT\"}")
            << "unknown connection type \"CLIENT\"";
        QTest::newRow("unknown type")
            << FrameCodec::encode("{\"connection_type\":\"BOGUS\"}") << "unknown connection type \"BOGUS\"";
        // Type matching is case-sensitive.
        QTest::newRow("type in lower case")
            << FrameCodec::encode("{\"connection_type\":\"code_test\"}") << "unknown connection type";
        QTest::newRow("no type") << FrameCodec::encode("{\"code_to_test\":\"K7Q2M\"}")
                                 << "unknown connection type";
        QTest::newRow("not JSON") << FrameCodec::encode("hello") << "not a JSON object";
        QTest::newRow("JSON array") << FrameCodec::encode("[\"CODE_TEST\"]") << "not a JSON object";
        // The length header alone is enough to refuse; no body is sent.
        QTest::newRow("negative length") << lengthHeader("feffffff") << "frame length -2";
        // A length of 65537 is refused from the header, before any body arrives.
        QTest::newRow("length above the bound") << lengthHeader("01000100") << "frame length 65537";
        QTest::newRow("largest length") << lengthHeader("ffffff7f") << "frame length 2147483647";
    }
    void refusedOpenings()
    {
        QFETCH(QByteArray, clientBytes);
        QFETCH(QString, reasonPart);
        RoomEmulator room(roomForTcp());
        QVERIFY2(room.start(), qPrintable(room.errorString()));
        QSignalSpy refused(&room.dispatcher(), &ConnectionDispatcher::connectionRefused);

        Client client(room);
        QVERIFY(client.waitConnected());
        client.send(clientBytes);
        QTRY_VERIFY(client.closedByRoom);
        QVERIFY(client.received.isEmpty());
        // Exactly one refusal, and its reason text is the signal's first argument.
        QCOMPARE(refused.size(), 1);
        QVERIFY2(refused.first().at(0).toString().contains(reasonPart),
                 qPrintable(refused.first().at(0).toString()));
    }

    void silentConnectionIsClosed_data()
    {
        QTest::addColumn<QByteArray>("clientBytes");
        QTest::newRow("nothing sent") << QByteArray();
        // Two zero-length frames in a row still don't count as a first frame.
        QTest::newRow("only empty frames") << lengthHeader("0000000000000000");
        // The header announces more bytes than the six that follow, so the first frame never
        // completes.
        QTest::newRow("first frame incomplete") << lengthHeader("0a000000") + "{\"conn";
    }
    void silentConnectionIsClosed()
    {
        QFETCH(QByteArray, clientBytes);
        RoomEmulator room(roomForTcp());
        // The timeout is set before start(); the 200 ms value shows up in the refusal text checked
        // below.
        room.dispatcher().setOpeningTimeoutMs(200);
        QVERIFY2(room.start(), qPrintable(room.errorString()));
        QSignalSpy refused(&room.dispatcher(), &ConnectionDispatcher::connectionRefused);

        Client client(room);
        QVERIFY(client.waitConnected());
        client.send(clientBytes);
        QVERIFY(refused.wait(5000));
        QVERIFY2(refused.first().at(0).toString().contains("no first frame within 200 ms"),
                 qPrintable(refused.first().at(0).toString()));
        QTRY_VERIFY(client.closedByRoom);
        QVERIFY(client.received.isEmpty());
    }

    // A handler registered for a type gets the connection, its first frame and whatever followed it.
    void registeredHandlerTakesConnection_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("expectedUnread");
        const QByteArray opening =
            FrameCodec::encode("{ \"connection_type\" : \"FILE_TRANSFER\", \"transfer_id\" : 77 }");
        QTest::newRow("opening alone") << QList<QByteArray>{opening} << QByteArray();
        // The split at 2 and 11 cuts the 4-byte length header in half, so the room has to
        // reassemble it across reads.
        QTest::newRow("opening in pieces")
            << QList<QByteArray>{opening.left(2), opening.mid(2, 9), opening.mid(11)} << QByteArray();
        // Bytes after the opening frame are passed on untouched as unreadBytes, not consumed by
        // the room.
        QTest::newRow("bytes after the opening")
            << QList<QByteArray>{opening + lengthHeader("0300000061")} << lengthHeader("0300000061");
        // Leading empty frames are dropped and don't appear in unreadBytes.
        QTest::newRow("empty frames first")
            << QList<QByteArray>{lengthHeader("0000000000000000") + opening} << QByteArray();
    }
    void registeredHandlerTakesConnection()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, expectedUnread);
        RoomEmulator room(roomForTcp());
        QVERIFY2(room.start(), qPrintable(room.errorString()));
        QList<OpenedConnection> taken;
        // The handler runs on this thread, so it can append to the test's local list by reference.
        // Its "ok" frame shows that it writes to the socket itself.
        room.setConnectionHandler(ConnectionTypes::fileTransfer,
                                  [&taken](const OpenedConnection& connection) {
                                      taken.append(connection);
                                      connection.socket->write(FrameCodec::encode("ok"));
                                  });

        Client client(room);
        QVERIFY(client.waitConnected());
        for (const QByteArray& piece : pieces) {
            client.send(piece);
            // Each piece is pushed out before the next one is written.
            QVERIFY(client.socket.waitForBytesWritten(5000));
        }
        QTRY_COMPARE(taken.size(), 1);
        QCOMPARE(taken.first().connectionType, ConnectionTypes::fileTransfer);
        // opening is the parsed first frame, so its extra fields, such as transfer_id, can be
        // read.
        QCOMPARE(taken.first().opening.value("transfer_id").toInt(), 77);
        QCOMPARE(taken.first().unreadBytes.toHex(), expectedUnread.toHex());
        // The handler owns the conversation from here: the room neither answers nor closes.
        QTRY_COMPARE(client.received.toHex(), lengthHeader("020000006f6b").toHex());
        QVERIFY(!client.closedByRoom);
    }

    void stopClosesOpenConnections()
    {
        RoomEmulator room(roomForTcp());
        QVERIFY2(room.start(), qPrintable(room.errorString()));
        Misbehaviour faults;
        // With Never the code-test connection stays open until stop() ends it.
        faults.codeTestTiming = CodeTestTiming::Never;
        room.setMisbehaviour(faults);
        QSignalSpy requested(&room, &RoomEmulator::codeTestRequested);
        Client client(room);
        client.send(FrameCodec::encode(codeTestRequest("K7Q2M")));
        QVERIFY(requested.wait(5000));

        room.stop();
        QTRY_VERIFY(client.closedByRoom);
        // After stop() the room reports port 0.
        QCOMPARE(room.tcpPort(), quint16(0));
    }
};

// QTEST_GUILESS_MAIN gives the sockets an event loop without a GUI.
QTEST_GUILESS_MAIN(TestRoomEmulatorTcp)
#include "tst_roomemulatortcp.moc"
