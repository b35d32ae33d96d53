/*
 * Runs RoomEmulator in the test process and talks to its discovery socket over loopback UDP,
 * checking which requests it answers and what each reply holds. Each emulator gets its own
 * 127.0.x.y address and, through roomOn, ports chosen by the system unless a test asks for the
 * fixed discovery port. The emulator and the client share one thread, so the client waits through
 * QSignalSpy to keep the event loop running and let the emulator answer. The
 * discoveryRequestHandled signal tells in its second argument whether a request was answered,
 * which lets the tests notice requests that produce no datagram.
 */
#include "KnownRoom.h"
#include "emulator/DiscoveryDatagram.h"
#include "emulator/RoomEmulator.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>

namespace {

// The answers that reach one client socket, in order of arrival.
class DiscoveryClient
{
public:
    // Bound to loopback on a system-chosen port so the replies come back to this socket.
    DiscoveryClient() { socket.bind(QHostAddress(QHostAddress::LocalHost), 0); }

    void ask(const QString& code, const QHostAddress& room, quint16 port)
    {
        socket.writeDatagram(DiscoveryDatagram::buildRequest(code), room, port);
    }
    // The next datagram, waiting for it as long as the test allows.
    QNetworkDatagram nextAnswer()
    {
        // The room runs on this thread: wait with the event loop running, never blocked.
        QSignalSpy ready(&socket, &QUdpSocket::readyRead);
        // A datagram already queued raises no new readyRead, so it is taken without waiting; on
        // timeout an empty datagram makes the caller's comparisons fail instead of blocking.
        if (!socket.hasPendingDatagrams() && !ready.wait(5000))
            return QNetworkDatagram();
        return socket.receiveDatagram();
    }

private:
    QUdpSocket socket;
};

RoomSettings roomOn(const char* address, quint16 discoveryPort = 0)
{
    RoomSettings room = knownRoom();
    room.address = QHostAddress(QString::fromLatin1(address));
    // Port 0 lets the system pick the TCP port; the discovery port is picked the same way unless a
    // test passes 48504.
    room.tcpPort = 0;
    room.discoveryPort = discoveryPort;
    return room;
}

} // namespace

class TestRoomEmulatorDiscovery : public QObject
{
    Q_OBJECT

private slots:
    // Requests that must stay unanswered are followed by one that is answered: replies go out in
    // order, so the first datagram that arrives tells whether the earlier request was answered.
    void answersOnlyItsCode_data()
    {
        QTest::addColumn<QString>("askedCode");
        QTest::addColumn<bool>("answered");
        // Codes are matched exactly: case and length both count, so lower-case letters or a
        // four-character prefix go unanswered.
        QTest::newRow("same code") << "K7Q2M" << true;
        QTest::newRow("code in lower case") << "k7q2m" << false;
        QTest::newRow("one letter in lower case") << "K7q2M" << false;
        QTest::newRow("other code") << "AAAAA" << false;
        QTest::newRow("first four characters") << "K7Q2" << false;
    }
    void answersOnlyItsCode()
    {
        QFETCH(QString, askedCode);
        QFETCH(bool, answered);
        RoomEmulator emulator(roomOn("127.0.5.1"));
        QVERIFY2(emulator.start(), qPrintable(emulator.errorString()));
        QSignalSpy handled(&emulator, &RoomEmulator::discoveryRequestHandled);
        DiscoveryClient client;

        client.ask(askedCode, emulator.settings().address, emulator.discoveryPort());
        QVERIFY(handled.wait(5000));
        // Argument 1 of the signal is whether the request was answered.
        QCOMPARE(handled.first().at(1).toBool(), answered);

        emulator.setUsersCount(4); // marks the reply to the second request
        client.ask("K7Q2M", emulator.settings().address, emulator.discoveryPort());
        // The known room has 3 users, so an answered first request brings 03000000 first; if the
        // first request was ignored, the first datagram answers the second request and carries
        // 04000000.
        const QNetworkDatagram first = client.nextAnswer();
        QCOMPARE(first.data().size(), 288);
        QCOMPARE(first.data().mid(280, 4).toHex(), QByteArray(answered ? "03000000" : "04000000"));
        // The reply is sent from the room's own address.
        QCOMPARE(first.senderAddress(), QHostAddress("127.0.5.1"));
    }

    void replyCarriesBoundTcpPort()
    {
        RoomEmulator emulator(roomOn("127.0.5.1"));
        QVERIFY2(emulator.start(), qPrintable(emulator.errorString()));
        // With port 0 asked for, tcpPort reports the port actually bound.
        QVERIFY(emulator.tcpPort() != 0);
        DiscoveryClient client;
        client.ask("K7Q2M", emulator.settings().address, emulator.discoveryPort());
        const QByteArray reply = client.nextAnswer().data();
        QCOMPARE(reply.size(), 288);
        // Bytes 276-277 carry that bound port little-endian in place of the known reply's port.
        QCOMPARE(qFromLittleEndian<quint16>(reply.constData() + 276), emulator.tcpPort());
        // Everything else is the known room's reply.
        QCOMPARE(reply.left(276).toHex(), knownRoomReply().left(276).toHex());
        QCOMPARE(reply.mid(278).toHex(), knownRoomReply().mid(278).toHex());
    }

    void changesWhileRunning_data()
    {
        QTest::addColumn<QString>("newCode");
        QTest::addColumn<int>("newUsers");
        QTest::addColumn<QByteArray>("expectedCodeAndTail"); // bytes 271..275 and 278..287
        // In both rows the kind and max-users bytes stay those of the known room; only the code
        // and the users count change.
        QTest::newRow("new code") << "ZZ9ZZ" << 3
                                  << QByteArray::fromHex("5a5a395a5a"
                                                         "0200"
                                                         "03000000"
                                                         "0c000000");
        QTest::newRow("new users count") << "K7Q2M" << 11
                                         << QByteArray::fromHex("4b3751324d"
                                                                "0200"
                                                                "0b000000"
                                                                "0c000000");
    }
    void changesWhileRunning()
    {
        QFETCH(QString, newCode);
        QFETCH(int, newUsers);
        QFETCH(QByteArray, expectedCodeAndTail);
        RoomEmulator emulator(roomOn("127.0.5.1"));
        QVERIFY2(emulator.start(), qPrintable(emulator.errorString()));
        // Both setters act on the running emulator; the next reply shows them without a restart.
        emulator.setCode(newCode);
        emulator.setUsersCount(newUsers);
        DiscoveryClient client;
        // The request carries the new code, so it is answered only if setCode took effect.
        client.ask(newCode, emulator.settings().address, emulator.discoveryPort());
        const QByteArray reply = client.nextAnswer().data();
        QCOMPARE(reply.size(), 288);
        QCOMPARE((reply.mid(271, 5) + reply.mid(278)).toHex(), expectedCodeAndTail.toHex());
    }

    void replyLengthOnDemand_data()
    {
        QTest::addColumn<int>("replyBytes");
        QTest::addColumn<QByteArray>("expected");
        // discoveryReplyBytes cuts the built 288-byte reply or pads it with zero bytes: 300 gives
        // the full reply plus 12 zeros.
        QTest::newRow("cut to the id") << 16 << knownRoomReply().left(16);
        QTest::newRow("cut before the counts") << 280 << knownRoomReply().left(280);
        QTest::newRow("padded with zeros") << 300 << knownRoomReply() + QByteArray(12, '\0');
    }
    void replyLengthOnDemand()
    {
        QFETCH(int, replyBytes);
        QFETCH(QByteArray, expected);
        RoomSettings room = roomOn("127.0.5.1");
        room.tcpPort = 18413; // the port of the known reply; nothing else binds it on 127.0.5.1
        RoomEmulator emulator(room);
        QVERIFY2(emulator.start(), qPrintable(emulator.errorString()));
        Misbehaviour faults;
        faults.discoveryReplyBytes = replyBytes;
        // The faults apply to the emulator that is already running.
        emulator.setMisbehaviour(faults);
        DiscoveryClient client;
        client.ask("K7Q2M", emulator.settings().address, emulator.discoveryPort());
        QCOMPARE(client.nextAnswer().data().toHex(), expected.toHex());
    }

    void silentDiscoveryAnswersNothing()
    {
        RoomEmulator emulator(roomOn("127.0.5.1"));
        QVERIFY2(emulator.start(), qPrintable(emulator.errorString()));
        Misbehaviour faults;
        faults.silentDiscovery = true;
        emulator.setMisbehaviour(faults);
        QSignalSpy handled(&emulator, &RoomEmulator::discoveryRequestHandled);
        DiscoveryClient client;
        client.ask("K7Q2M", emulator.settings().address, emulator.discoveryPort());
        QVERIFY(handled.wait(5000));
        // A silent room still reports the request as handled, with answered false, and sends
        // nothing.
        QCOMPARE(handled.first().at(1).toBool(), false);

        // A default Misbehaviour answers again; the count of 5 shows that the datagram answers
        // this second request.
        emulator.setMisbehaviour(Misbehaviour());
        emulator.setUsersCount(5);
        client.ask("K7Q2M", emulator.settings().address, emulator.discoveryPort());
        QCOMPARE(client.nextAnswer().data().mid(280, 4).toHex(), QByteArray("05000000"));
    }

    // The rooms listen on the fixed discovery port, each on its own loopback address.
    void twoRoomsAnswerIndependently()
    {
        // Both rooms share discovery port 48504 and differ only by address, so each must receive
        // only datagrams sent to its own address.
        RoomSettings first = roomOn("127.0.0.2", 48504);
        first.code = "AAAA2";
        first.id = 2;
        RoomSettings second = roomOn("127.0.0.3", 48504);
        second.code = "BBBB3";
        second.id = 3;
        RoomEmulator roomA(first);
        RoomEmulator roomB(second);
        // Other test programs may hold these addresses for a moment: wait for them to be free.
        QTRY_VERIFY_WITH_TIMEOUT(roomA.start(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(roomB.start(), 30000);
        QSignalSpy handledA(&roomA, &RoomEmulator::discoveryRequestHandled);
        QSignalSpy handledB(&roomB, &RoomEmulator::discoveryRequestHandled);
        DiscoveryClient client;

        // Room A gets room B's code at its own address and must ignore it.
        client.ask("BBBB3", QHostAddress("127.0.0.2"), 48504); // the other room's code
        QVERIFY(handledA.wait(5000));
        QCOMPARE(handledA.first().at(1).toBool(), false);

        client.ask("BBBB3", QHostAddress("127.0.0.3"), 48504);
        const QNetworkDatagram fromB = client.nextAnswer();
        QCOMPARE(fromB.senderAddress(), QHostAddress("127.0.0.3"));
        // For these one-digit ids the reply starts with the id's digit and a zero byte, which
        // tells the two rooms apart.
        QCOMPARE(fromB.data().left(2), QByteArray("3\0", 2));

        client.ask("AAAA2", QHostAddress("127.0.0.2"), 48504);
        const QNetworkDatagram fromA = client.nextAnswer();
        QCOMPARE(fromA.senderAddress(), QHostAddress("127.0.0.2"));
        QCOMPARE(fromA.data().left(2), QByteArray("2\0", 2));
        QCOMPARE(fromA.data().mid(271, 5), QByteArray("AAAA2"));

        // Room A saw two requests and room B one: no datagram reached the room at the other
        // address.
        QCOMPARE(handledA.size(), 2);
        QCOMPARE(handledB.size(), 1);
    }

    void secondRoomOnSameAddressFailsToStart()
    {
        RoomEmulator first(roomOn("127.0.5.2", 0));
        QVERIFY2(first.start(), qPrintable(first.errorString()));
        // The second room asks for the very discovery port the first one holds on the same
        // address.
        RoomSettings same = roomOn("127.0.5.2", first.discoveryPort());
        RoomEmulator second(same);
        // A failed start must leave the room stopped and holding no TCP port, and its error names
        // the busy port.
        QVERIFY(!second.start());
        QVERIFY(!second.isRunning());
        QVERIFY2(second.errorString().contains(QString::number(first.discoveryPort())),
                 qPrintable(second.errorString()));
        QCOMPARE(second.tcpPort(), quint16(0));
    }

    void stopReleasesThePorts()
    {
        RoomEmulator emulator(roomOn("127.0.5.3"));
        QVERIFY(emulator.start());
        const quint16 udpPort = emulator.discoveryPort();
        emulator.stop();
        // After stop the port reads 0, and binding it without sharing shows that the socket was
        // closed.
        QCOMPARE(emulator.discoveryPort(), quint16(0));
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress("127.0.5.3"), udpPort, QAbstractSocket::DontShareAddress));
    }
};

QTEST_GUILESS_MAIN(TestRoomEmulatorDiscovery)
#include "tst_roomemulatordiscovery.moc"
