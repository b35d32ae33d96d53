/*
 * Checks the discovery datagram format without any socket. Requests built for a code are compared
 * as hex. Replies assembled field by field by reply() are parsed back and checked field by field.
 * Datagrams under 288 bytes, including an echoed request, must parse to no value.
 */
#include "network/DiscoveryDatagram.h"

#include <QtTest>

using namespace Kov::Network;

namespace {

// A reply laid out field by field: id at 0 (16), name at 16 (255), code at 271 (5), then port,
// type, users and maximum users at 276, 278, 280 and 284.
QByteArray reply(const QByteArray& id, const QByteArray& name, const QByteArray& code,
                 const QByteArray& numbersHex, int size = 288)
{
    // Starts from size zero bytes. Writing past the end grows the array, so left(size) cuts it
    // back, which the 287-byte row needs when its last number runs over the end.
    QByteArray datagram(size, '\0');
    // Fields are written in offset order, so a field too long for its slot spills into the next
    // one and is then overwritten by it. The no-terminator row uses this to fill id and name to
    // their full widths with no zero byte after them.
    datagram.replace(0, id.size(), id);
    datagram.replace(16, name.size(), name);
    datagram.replace(271, code.size(), code);
    // Numbers are little-endian: "ed470200 03000000 0a000000" gives port 0x47ed = 18413, type 2,
    // then 3 and 10 users.
    const QByteArray numbers = QByteArray::fromHex(numbersHex);
    datagram.replace(276, numbers.size(), numbers);
    return datagram.left(size);
}

} // namespace

class DiscoveryDatagramTest : public QObject
{
    Q_OBJECT

private slots:
    void buildsRequests_data();
    void buildsRequests();
    void readsReplies_data();
    void readsReplies();
    void dropsShortReplies_data();
    void dropsShortReplies();
};

void DiscoveryDatagramTest::buildsRequests_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QByteArray>("hex");
    // A request is two zero bytes, the five code bytes, a fixed six-byte tail and a final zero
    // byte: 14 bytes in all.
    QTest::newRow("complete code") << "AB12C"
                                   << QByteArray("00004142313243"
                                                 "434c49454e54"
                                                 "00");
    // Codes shorter than five bytes are padded with zero bytes.
    QTest::newRow("short code is zero-filled") << "AB" << QByteArray("00004142000000434c49454e5400");
    // é takes two UTF-8 bytes, c3 a9, so the five-byte cut falls after "3" and drops the "4".
    QTest::newRow("first five UTF-8 bytes")
        << QString::fromUtf8("é1234") << QByteArray("0000c3a9313233434c49454e5400");
}

void DiscoveryDatagramTest::buildsRequests()
{
    QFETCH(QString, code);
    QFETCH(QByteArray, hex);
    QCOMPARE(discoveryRequest(code).toHex(), hex);
}

void DiscoveryDatagramTest::readsReplies_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("usersCount");
    QTest::addColumn<int>("maxUsersCount");
    QTest::newRow("room") << reply("17", "Room 12", "AB12C",
                                   "ed47020003000000"
                                   "0a000000")
                          << "17"
                          << "Room 12"
                          << "AB12C" << 18413 << 2 << 3 << 10;
    // Name and code lose surrounding whitespace while the id keeps it; ffffffff in the users field
    // reads as -1.
    QTest::newRow("name and code trimmed, id not")
        << reply(" 7 ", "  Salle \t", " AB1 ", "01000100ffffffff00000000") << " 7 "
        << "Salle"
        << "AB1" << 1 << 1 << -1 << 0;
    // Extremes: port and type both read 65535, users 0x80000000 reads as the most negative int,
    // and the largest positive int comes back as maximum users.
    QTest::newRow("fields without terminator")
        << reply("0123456789abcdefXX", QByteArray(255, 'n') + "XX", "ABCDE", "ffffffff00000080ffffff7f")
        << "0123456789abcdef" << QString(255, 'n') << "ABCDE" << 65535 << 65535 << int(0x80000000)
        << 0x7fffffff;
    QTest::newRow("UTF-8 name") << reply("1", "Réunion", "AB12C", "ed4702000000000000000000") << "1"
                                << QString::fromUtf8("Réunion") << "AB12C" << 18413 << 2 << 0 << 0;
    // Bytes past the 288th are ignored.
    QTest::newRow("longer datagram") << reply("1", "R", "AB12C", "ed4702000100000002000000", 1000) << "1"
                                     << "R"
                                     << "AB12C" << 18413 << 2 << 1 << 2;
}

void DiscoveryDatagramTest::readsReplies()
{
    QFETCH(QByteArray, datagram);
    const std::optional<DiscoveryReply> parsed = parseDiscoveryReply(datagram);
    // Checked before any field is read through parsed.
    QVERIFY(parsed.has_value());
    QTEST(parsed->id, "id");
    QTEST(parsed->name, "name");
    QTEST(parsed->code, "code");
    // The casts let each field compare against the int columns.
    QTEST(int(parsed->port), "port");
    QTEST(int(parsed->type), "type");
    QTEST(int(parsed->usersCount), "usersCount");
    QTEST(int(parsed->maxUsersCount), "maxUsersCount");
}

void DiscoveryDatagramTest::dropsShortReplies_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::newRow("empty") << QByteArray();
    // One byte short of the 288 that a reply needs.
    QTest::newRow("287 bytes") << reply("17", "Room 12", "AB12C",
                                        "ed47020003000000"
                                        "0a000000",
                                        287);
    // An echoed 14-byte request is far too short to be taken for a reply.
    QTest::newRow("request echoed") << QByteArray::fromHex("00004142313243434c49454e5400");
}

void DiscoveryDatagramTest::dropsShortReplies()
{
    QFETCH(QByteArray, datagram);
    QVERIFY(!parseDiscoveryReply(datagram).has_value());
}

QTEST_GUILESS_MAIN(DiscoveryDatagramTest)
#include "tst_finderdatagram.moc"
