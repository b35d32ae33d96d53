/*
 * Checks the byte layout of the room-discovery datagrams: the 288-byte reply built from
 * RoomSettings and a TCP port, and the 14-byte client request that can be built from a code and
 * parsed back into one. Each data-driven slot feeds its rows through QFETCH into one
 * DiscoveryDatagram call and compares hex dumps, so a failure shows the bytes that differ. The
 * known room and its reply from KnownRoom.h anchor every comparison: a test changes one field and
 * requires the rest of the reply to match the known bytes.
 */
#include "KnownRoom.h"
#include "emulator/DiscoveryDatagram.h"

#include <QtTest>

class TestDiscoveryDatagram : public QObject
{
    Q_OBJECT

private slots:
    void replyOfKnownRoom()
    {
        const QByteArray reply = DiscoveryDatagram::buildReply(knownRoom(), 18413);
        // The 288 bytes are a 16-byte head, a 255-byte name at 16, a 5-byte code at 271, then
        // port, kind, users and max users from 276.
        QCOMPARE(reply.size(), 288);
        QCOMPARE(reply.toHex(), knownRoomReply().toHex());
    }

    void replyTextFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("expectedNameField");
        const QByteArray a254(254, 'a');
        // An empty name leaves its field all zero; 255 bytes fill it with no terminating zero, and
        // anything longer is cut to 255.
        QTest::newRow("empty") << QString() << QByteArray(255, '\0');
        QTest::newRow("fills the field, no terminator") << QString(255, 'b') << QByteArray(255, 'b');
        QTest::newRow("too long is cut") << QString(300, 'c') << QByteArray(255, 'c');
        // The name is UTF-8: 254 'a' take 254 bytes and 'é' needs two, which would end at byte
        // 256, so the whole character is dropped and the last byte stays zero.
        QTest::newRow("two-byte character across the end is left out")
            << QString::fromLatin1(a254) + QStringLiteral("é") << a254 + QByteArray(1, '\0');
    }
    void replyTextFields()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, expectedNameField);
        RoomSettings room = knownRoom();
        room.name = name;
        const QByteArray reply = DiscoveryDatagram::buildReply(room, 18413);
        QCOMPARE(reply.size(), 288);
        QCOMPARE(reply.mid(16, 255).toHex(), expectedNameField.toHex());
        // The fields after the name stay in place.
        QCOMPARE(reply.mid(271).toHex(), knownRoomReply().mid(271).toHex());
    }

    void replyNumbers_data()
    {
        QTest::addColumn<quint16>("port");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("users");
        QTest::addColumn<int>("maxUsers");
        QTest::addColumn<QByteArray>("expectedTail"); // bytes 276..287
        // Bytes 276-277 hold the port, 278-279 the kind, 280-283 users and 284-287 max users, all
        // little-endian; "largest" shows the kind kept as 16 bits and the counts as signed 32
        // bits.
        QTest::newRow("zeros") << quint16(0) << 0 << 0 << 0
                               << QByteArray::fromHex("000000000000000000000000");
        QTest::newRow("largest") << quint16(65535) << 65535 << 2147483647 << 2147483647
                                 << QByteArray::fromHex("ffffffffffffff7fffffff7f");
        // Negative counts are written in two's complement, -1 as ffffffff and -2 as feffffff, with
        // no clamping.
        QTest::newRow("negative counts")
            << quint16(1) << 1 << -1 << -2 << QByteArray::fromHex("01000100fffffffffeffffff");
    }
    void replyNumbers()
    {
        QFETCH(quint16, port);
        QFETCH(int, kind);
        QFETCH(int, users);
        QFETCH(int, maxUsers);
        QFETCH(QByteArray, expectedTail);
        RoomSettings room = knownRoom();
        room.kind = kind;
        room.usersCount = users;
        room.maxUsersCount = maxUsers;
        QCOMPARE(DiscoveryDatagram::buildReply(room, port).mid(276).toHex(), expectedTail.toHex());
    }

    void requestParsing_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("isRequest");
        QTest::addColumn<QByteArray>("expectedCode");
        // A request is exactly 14 bytes: two leading bytes, five code bytes, a six-byte marker and
        // one last byte.
        QTest::newRow("client request")
            << QByteArray::fromHex("00004b3751324d434c49454e5400") << true << QByteArray("K7Q2M");
        // The two leading bytes and the last byte are not checked; only the length, the marker and
        // the code position count.
        QTest::newRow("bytes without meaning set")
            << QByteArray::fromHex("ffff6162636465434c49454e54ff") << true << QByteArray("abcde");
        QTest::newRow("one byte short")
            << QByteArray::fromHex("00004b3751324d434c49454e54") << false << QByteArray();
        QTest::newRow("one byte more")
            << QByteArray::fromHex("00004b3751324d434c49454e540000") << false << QByteArray();
        // The marker is compared byte for byte, so letter case matters.
        QTest::newRow("marker in lower case")
            << QByteArray::fromHex("00004b3751324d636c69656e7400") << false << QByteArray();
        QTest::newRow("empty") << QByteArray() << false << QByteArray();
        // Empty input and a 288-byte reply both fail the 14-byte length check.
        QTest::newRow("a reply is no request") << knownRoomReply() << false << QByteArray();
    }
    void requestParsing()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, isRequest);
        QFETCH(QByteArray, expectedCode);
        const auto code = DiscoveryDatagram::requestedCode(datagram);
        QCOMPARE(code.has_value(), isRequest);
        if (isRequest)
            QCOMPARE(*code, expectedCode);
    }

    void requestOfClient_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("five letters") << "K7Q2M" << QByteArray::fromHex("00004b3751324d434c49454e5400");
        // A shorter code is padded with zero bytes up to the marker.
        QTest::newRow("short code is zero-padded")
            << "AB" << QByteArray::fromHex("00004142000000434c49454e5400");
        // The code is cut to five bytes after UTF-8 encoding: each 'É' takes two, so the third is
        // split and only its first byte is kept.
        QTest::newRow("first five UTF-8 bytes")
            << QStringLiteral("ÉÉÉ") << QByteArray::fromHex("0000c389c389c3434c49454e5400");
    }
    void requestOfClient()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, expected);
        QCOMPARE(DiscoveryDatagram::buildRequest(code).toHex(), expected.toHex());
    }
};

QTEST_GUILESS_MAIN(TestDiscoveryDatagram)
#include "tst_discoverydatagram.moc"
