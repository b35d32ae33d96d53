/*
 * Checks the finder's server list on fakes in virtual time. FinderRun drives a ServerFinder for a
 * given network.json, number of cycles and per-cycle queued replies, and answers code validations
 * with bodies queued in order. After run(), describe() renders the list relative to the clock's
 * start, and the result is compared with the expected rows alongside the count of list-changed
 * callbacks. The flood test also compares the recorded send events against a quiet run. The last
 * two tests build a ServerFinderEnvironment by hand so that a validation can be held open while
 * the code changes or the finder is destroyed.
 */
#include "FinderRun.h"

#include <QtTest>

using namespace Kov::Network;

using Replies = QList<RecordingTransport::QueuedReply>;
// Lets a list of queued replies, each a cycle, a sender and a datagram, serve as a QTest data
// column.
Q_DECLARE_METATYPE(Replies)

namespace {

// A 288-byte discovery reply: id, name, code, then port, type, users, maximum users.
QByteArray reply(const QByteArray& id, const QByteArray& name, const QByteArray& code,
                 const QByteArray& numbersHex, int size = 288)
{
    // Always starts from 288 zero bytes, so size can only shorten the reply; a size of 287 gives a
    // datagram one byte too short to parse.
    QByteArray datagram(288, '\0');
    datagram.replace(0, id.size(), id);
    datagram.replace(16, name.size(), name);
    datagram.replace(271, code.size(), code);
    const QByteArray numbers = QByteArray::fromHex(numbersHex);
    datagram.replace(276, numbers.size(), numbers);
    return datagram.left(size);
}

// "name|ip|port|type|id|users/max|discovered at (ms from start, or null)|last seen (ms)"
QStringList describe(const QList<ServerItem>& items, const QDateTime& start)
{
    QStringList texts;
    for (const ServerItem& item : items) {
        // An item known only from a code validation has a null discovery time, shown as "null";
        // last seen is always printed as an offset.
        const QString discovered = item.discoveredAt.isNull()
                                       ? QStringLiteral("null")
                                       : QString::number(start.msecsTo(item.discoveredAt));
        texts.append(QStringLiteral("%1|%2|%3|%4|%5|%6/%7|%8|%9")
                         .arg(item.name, item.ipAddress)
                         .arg(item.port)
                         .arg(item.type)
                         .arg(item.id)
                         .arg(item.usersCount)
                         .arg(item.maxUsersCount)
                         .arg(discovered)
                         .arg(start.msecsTo(item.lastSeen)));
    }
    return texts;
}

const QHostAddress kRoom("127.6.1.5");

} // namespace

// The server list on fakes: replies, code validations and expiry in virtual time.
class FinderListTest : public QObject
{
    Q_OBJECT

private slots:
    void acceptsMatchingReplies_data();
    void acceptsMatchingReplies();
    void validationsUpdateTheList_data();
    void validationsUpdateTheList();
    void expiresSilentServers_data();
    void expiresSilentServers();
    void findsARoomBehindAFlood_data();
    void findsARoomBehindAFlood();
    void codeChangesClearTheList_data();
    void codeChangesClearTheList();
    void validationOfAnEarlierCodeIsDropped();
    void destructionWaitsForValidations();
};

void FinderListTest::acceptsMatchingReplies_data()
{
    QTest::addColumn<Replies>("replies");
    QTest::addColumn<int>("typeToFind");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("callbacks");
    const QByteArray numbers("ed47020003000000"
                             "0a000000"); // port 18413, type 2, 3 of 10 users
    // A reply queued for cycle 1 is read 100 ms after the start, so its discovery and last-seen
    // times both read 100, and one callback follows.
    QTest::newRow("matching reply") << Replies{{1, kRoom, reply("17", "Room 12", "AB12C", numbers)}} << -1
                                    << QStringList{"Room 12|127.6.1.5|18413|2|17|3/10|100|100"} << 1;
    // Code matching is case-sensitive: a lower-case code in the reply is ignored and no callback
    // happens.
    QTest::newRow("code in another letter case")
        << Replies{{1, kRoom, reply("17", "Room", "ab12c", numbers)}} << -1 << QStringList() << 0;
    QTest::newRow("another code") << Replies{{1, kRoom, reply("17", "Room", "AB12D", numbers)}} << -1
                                  << QStringList() << 0;
    QTest::newRow("287 bytes") << Replies{{1, kRoom, reply("17", "Room", "AB12C", numbers, 287)}} << -1
                               << QStringList() << 0;
    // typeToFind -1 accepts any kind. A value of 3 rejects this reply of kind 2, while 2 accepts
    // it.
    QTest::newRow("kind filtered out")
        << Replies{{1, kRoom, reply("17", "Room", "AB12C", numbers)}} << 3 << QStringList() << 0;
    QTest::newRow("kind asked for") << Replies{{1, kRoom, reply("17", "Room", "AB12C", numbers)}} << 2
                                    << QStringList{"Room|127.6.1.5|18413|2|17|3/10|100|100"} << 1;
    // Items are told apart by address, port and id together. Two ids on one address and port each
    // give their own item, and so do two ports for one id; items are listed in arrival order.
    QTest::newRow("two ids on one address and port")
        << Replies{{0, kRoom, reply("1", "A", "AB12C", numbers)},
                   {1, kRoom, reply("2", "B", "AB12C", numbers)}}
        << -1 << QStringList{"A|127.6.1.5|18413|2|1|3/10|0|0", "B|127.6.1.5|18413|2|2|3/10|100|100"} << 2;
    QTest::newRow("two ports on one address")
        << Replies{{0, kRoom, reply("1", "A", "AB12C", numbers)},
                   {1, kRoom,
                    reply("1", "A", "AB12C",
                          "ee47020003000000"
                          "0a000000")}}
        << -1 << QStringList{"A|127.6.1.5|18413|2|1|3/10|0|0", "A|127.6.1.5|18414|2|1|3/10|100|100"} << 2;
    // The second reply, in cycle 2, brings another name, kind 5 and 7 of 12 users. The item keeps
    // its first name, kind 2 and discovery at 0, but takes the new counts and last seen 200. Each
    // of the two replies calls back.
    QTest::newRow("refresh keeps name, kind and discovery time")
        << Replies{{0, kRoom, reply("1", "First", "AB12C", numbers)},
                   {2, kRoom,
                    reply("1", "Second", "AB12C",
                          "ed47050007000000"
                          "0c000000")}}
        << -1 << QStringList{"First|127.6.1.5|18413|2|1|7/12|0|200"} << 2;
    // A sender given as an IPv4-mapped IPv6 address is listed in plain dotted form.
    QTest::newRow("IPv4-mapped sender")
        << Replies{{1, QHostAddress("::ffff:127.6.1.6"), reply("1", "R", "AB12C", numbers)}} << -1
        << QStringList{"R|127.6.1.6|18413|2|1|3/10|100|100"} << 1;
}

void FinderListTest::acceptsMatchingReplies()
{
    QFETCH(Replies, replies);
    QFETCH(int, typeToFind);
    // Four cycles with multicast on; every reply above arrives in cycle 0, 1 or 2.
    FinderRun run(R"({"multicast": true})", 4, replies);
    // The cast to short keeps -1 as the any-kind value.
    run.finder->setTypeToFind(static_cast<short>(typeToFind));
    run.finder->setCodeToFind("AB12C");
    QVERIFY(run.run());
    // Times are offsets from the clock's start, so the rows need no real timestamps.
    QTEST(describe(run.finder->getServerItems(), run.clock->startTime()), "items");
    QTEST(run.callbacks.load(), "callbacks");
}

void FinderListTest::validationsUpdateTheList_data()
{
    QTest::addColumn<QByteArray>("networkJson");
    QTest::addColumn<Replies>("replies");
    QTest::addColumn<QByteArrayList>("bodies");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("callbacks");
    const QByteArray valid(R"({"is_valid": true, "id": "7", "name": "Room", "type": 2, "users_count": 4,
                               "max_users_count": 12})");
    const QByteArray servers(R"({"servers": ["127.6.1.5:9000"]})");
    // Validation only: the port comes from the configured entry 9000 and the rest from the JSON.
    // Discovery stays null, and last seen is cycle 0, at 0 ms.
    QTest::newRow("valid reply adds the server") << servers << Replies() << QByteArrayList{valid}
                                                 << QStringList{"Room|127.6.1.5|9000|2|7|4/12|null|0"} << 1;
    // Only a JSON boolean is_valid equal to true adds a server. These rows, and the non-JSON and
    // empty-body rows after them, all leave the list empty with no callback.
    QTest::newRow("is_valid false") << servers << Replies()
                                    << QByteArrayList{R"({"is_valid": false, "id": "7", "name": "Room"})"}
                                    << QStringList() << 0;
    QTest::newRow("is_valid missing")
        << servers << Replies() << QByteArrayList{R"({"id": "7", "name": "Room"})"} << QStringList() << 0;
    QTest::newRow("is_valid as text")
        << servers << Replies() << QByteArrayList{R"({"is_valid": "true", "id": "7"})"} << QStringList() << 0;
    QTest::newRow("not JSON") << servers << Replies() << QByteArrayList{"is_valid"} << QStringList() << 0;
    QTest::newRow("failed validation")
        << servers << Replies() << QByteArrayList{QByteArray()} << QStringList() << 0;
    // Fields left out, or given as strings where numbers are expected, read as empty text and
    // zero.
    QTest::newRow("missing fields read as empty and zero")
        << servers << Replies() << QByteArrayList{R"({"is_valid": true, "type": "2", "users_count": "4"})"}
        << QStringList{"|127.6.1.5|9000|0||0/0|null|0"} << 1;
    // Listing the same server twice runs two validations in cycle 0, which take the two queued
    // bodies in turn; their different ids make two items.
    QTest::newRow("two ids from one server")
        << QByteArray(R"({"servers": ["127.6.1.5:9000", "127.6.1.5:9000"]})") << Replies()
        << QByteArrayList{R"({"is_valid": true, "id": "1", "name": "A"})",
                          R"({"is_valid": true, "id": "2", "name": "B"})"}
        << QStringList{"A|127.6.1.5|9000|0|1|0/0|null|0", "B|127.6.1.5|9000|0|2|0/0|null|0"} << 2;
    // Validated in cycles 0 and 10: one item, under the dotted form of the address.
    QTest::newRow("configured address with leading zeros")
        << QByteArray(R"({"servers": ["127.006.001.005:9000"]})") << Replies() << QByteArrayList{valid, valid}
        << QStringList{"Room|127.6.1.5|9000|2|7|4/12|null|1000"} << 2;
    // Discovered in cycle 0 with port 9000 in its reply; the validation of cycle 10 refreshes it.
    QTest::newRow("validation refreshes a discovered server")
        << QByteArray(R"({"multicast": true, "servers": ["127.6.1.5:9000"]})")
        << Replies{{0, kRoom,
                    reply("7", "Discovered", "AB12C",
                          "2823010001000000"
                          "0a000000")}}
        << QByteArrayList{QByteArray(), valid} << QStringList{"Discovered|127.6.1.5|9000|1|7|4/12|0|1000"}
        << 2;
}

void FinderListTest::validationsUpdateTheList()
{
    QFETCH(QByteArray, networkJson);
    QFETCH(Replies, replies);
    QFETCH(QByteArrayList, bodies);
    // Eleven cycles, 0 to 10, so the validations of cycle 0 and of cycle 10 both run.
    FinderRun run(networkJson, 11, replies);
    // Bodies answer the validations in the order they are queued.
    for (const QByteArray& body : bodies)
        run.queueValidationBody(body);
    run.finder->setCodeToFind("AB12C");
    QVERIFY(run.run());
    // Validations of one cycle run side by side: their items come in any order.
    QStringList items = describe(run.finder->getServerItems(), run.clock->startTime());
    items.sort();
    QTEST(items, "items");
    QTEST(run.callbacks.load(), "callbacks");
}

// A reply in cycle 3 (0.3 s); expiry is checked every 10 cycles (and when the counter wraps,
// in cycle 51), after the validations of stale items (only while broadcast is off) have started.
void FinderListTest::expiresSilentServers_data()
{
    QTest::addColumn<QByteArray>("networkJson");
    QTest::addColumn<bool>("validationsSucceed");
    QTest::addColumn<int>("firstCycleWithout");
    QTest::addColumn<QStringList>("validations");
    const QString tcp("tcp AB12C 127.6.1.5:18413");
    // The reply lands at 0.3 s. The check at cycle 20 finds it 1.7 s old and keeps it; the one at
    // cycle 30 finds it 2.7 s old and removes it.
    QTest::newRow("broadcast: removed at the check 2.7 s after")
        << QByteArray(R"({"broadcast": true})") << true << 30 << QStringList();
    // With multicast, the stale item is validated over TCP at the port from its reply, in cycles
    // 10, 20 and 30. Failed answers do not refresh it, so it still goes at cycle 30, after that
    // cycle's validation has started.
    QTest::newRow("multicast, validations fail") << QByteArray(R"({"multicast": true})") << false << 30
                                                 << QStringList{"10:" + tcp, "20:" + tcp, "30:" + tcp};
    // Successful validations refresh it every ten cycles, so it never drops out (-1) and is
    // validated at 10 through 50.
    QTest::newRow("multicast, validations keep it")
        << QByteArray(R"({"multicast": true})") << true << -1
        << QStringList{"10:" + tcp, "20:" + tcp, "30:" + tcp, "40:" + tcp, "50:" + tcp};
}

void FinderListTest::expiresSilentServers()
{
    QFETCH(QByteArray, networkJson);
    QFETCH(bool, validationsSucceed);
    QFETCH(int, firstCycleWithout);
    QFETCH(QStringList, validations);
    const QByteArray numbers("ed47020003000000"
                             "0a000000");
    // Sixty cycles with a single reply from the room in cycle 3.
    FinderRun run(networkJson, 60, {{3, kRoom, reply("17", "Room", "AB12C", numbers)}});
    // Ten bodies, more than the validations these rows expect; empty bodies make every validation
    // fail.
    for (int i = 0; i < 10; ++i)
        run.queueValidationBody(validationsSucceed ? QByteArray(R"({"is_valid": true, "id": "17"})")
                                                   : QByteArray());
    QList<int> itemCounts;
    // Records the list size after each cycle, one entry per cycle, which the index checks below
    // rely on.
    run.clock->onCycleEnd = [&](int) { itemCounts.append(run.finder->getServerItems().size()); };
    run.finder->setCodeToFind("AB12C");
    QVERIFY(run.run());
    QCOMPARE(itemCounts.size(), 60);
    const int found = itemCounts.indexOf(1);
    QCOMPARE(found, 3);
    // Searching for 0 from the found index gives the first cycle after discovery with an empty
    // list, or -1 if the list never empties.
    QCOMPARE(itemCounts.indexOf(0, found), firstCycleWithout);
    // Validation events read "cycle:tcp code address:port", as the expected rows show.
    QStringList tcpEvents = run.events().filter("tcp");
    QCOMPARE(tcpEvents, validations);
}

// One host floods the finder with junk; the room's reply is queued behind the junk of its cycle.
// Every waiting datagram is read in a cycle, up to 256, and the requests keep their schedule.
void FinderListTest::findsARoomBehindAFlood_data()
{
    QTest::addColumn<int>("junkPerCycle");
    QTest::addColumn<int>("junkAtOnce");
    QTest::addColumn<int>("foundInCycle");
    QTest::newRow("no flood") << 0 << 0 << 5;
    QTest::newRow("40 junk datagrams every cycle") << 40 << 0 << 5;
    // Up to 255 junk datagrams per cycle leave room within the 256-datagram read for the room's
    // reply, so it is still found in its own cycle 5.
    QTest::newRow("255 junk datagrams every cycle") << 255 << 0 << 5;
    // 256 read in each of cycles 0, 1 and 2; the reply is the 1001st datagram.
    QTest::newRow("1000 junk datagrams at once") << 0 << 1000 << 3;
}

void FinderListTest::findsARoomBehindAFlood()
{
    QFETCH(int, junkPerCycle);
    QFETCH(int, junkAtOnce);
    const int cycles = 12;
    // With a burst, the room replies in cycle 0 right behind all 1000 junk datagrams; otherwise it
    // replies in cycle 5.
    const int roomCycle = junkAtOnce > 0 ? 0 : 5;
    const QHostAddress flooder("127.6.1.9");
    // 100 bytes, far short of a 288-byte reply, so every junk datagram is dropped.
    const QByteArray junk(100, 'x');
    Replies replies;
    for (int i = 0; i < junkAtOnce; ++i)
        replies.append({0, flooder, junk});
    for (int cycle = 0; cycle < cycles; ++cycle) {
        for (int i = 0; i < junkPerCycle; ++i)
            replies.append({cycle, flooder, junk});
        // Appended after the junk of the same cycle, so it is the last datagram read in that
        // cycle.
        if (cycle == roomCycle)
            replies.append({cycle, kRoom, reply("17", "Room", "AB12C", "ed470200030000000a000000")});
    }
    const QByteArray networkJson(R"({"broadcast": true, "multicast": true})");
    FinderRun run(networkJson, cycles, replies);
    QList<int> itemCounts;
    run.clock->onCycleEnd = [&](int) { itemCounts.append(run.finder->getServerItems().size()); };
    run.finder->setCodeToFind("AB12C");
    QVERIFY(run.run());
    QTEST(static_cast<int>(itemCounts.indexOf(1)), "foundInCycle");
    // Exactly one item: no junk datagram ever becomes a server.
    QCOMPARE(run.finder->getServerItems().size(), 1);

    // The same configuration without replies gives the reference send schedule.
    FinderRun quiet(networkJson, cycles);
    quiet.finder->setCodeToFind("AB12C");
    QVERIFY(quiet.run());
    // Equal lists of udp and broadcast events mean the flood neither delayed nor dropped a
    // request.
    QCOMPARE(run.events().filter("udp") + run.events().filter("broadcast"),
             quiet.events().filter("udp") + quiet.events().filter("broadcast"));
}

void FinderListTest::codeChangesClearTheList_data()
{
    QTest::addColumn<QString>("newCode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("items");
    // Setting the same code again, or one with an underscore, keeps the code and the list. Any
    // other code, including one that differs only in letter case, replaces the code and empties
    // the list.
    QTest::newRow("same code keeps the list") << "AB12C"
                                              << "AB12C" << 1;
    QTest::newRow("incomplete code keeps the search") << "AB12_"
                                                      << "AB12C" << 1;
    QTest::newRow("new code clears the list") << "XY34Z"
                                              << "XY34Z" << 0;
    QTest::newRow("other letter case is a new code") << "ab12c"
                                                     << "ab12c" << 0;
}

void FinderListTest::codeChangesClearTheList()
{
    QFETCH(QString, newCode);
    const QByteArray numbers("ed47020003000000"
                             "0a000000");
    // Two cycles with the room's reply in cycle 0, enough to list the room before the code
    // changes.
    FinderRun run(R"({"multicast": true})", 2, {{0, kRoom, reply("17", "Room", "AB12C", numbers)}});
    run.finder->setCodeToFind("AB12C");
    QVERIFY(run.run());
    QCOMPARE(run.finder->getServerItems().size(), 1);
    const int callbacks = run.callbacks.load();
    run.finder->setCodeToFind(newCode);
    QTEST(run.finder->getCode(), "code");
    QTEST(run.finder->getServerItems().size(), "items");
    // Clearing the list on a code change does not fire the callback.
    QCOMPARE(run.callbacks.load(), callbacks);
}

// A validation still running when the finder goes keeps the destructor waiting until it has
// updated the list and called back.
// A validation still running when another code is set answers for the earlier code: its room
// must not join the new search's list.
void FinderListTest::validationOfAnEarlierCodeIsDropped()
{
    QTemporaryDir folder;
    QFile file(folder.path() + "/network.json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"servers": ["127.6.1.5:9000"]})");
    file.close();
    std::atomic<bool> released{false};
    std::atomic<int> callbacks{0};
    auto clock = std::make_shared<SteppingClock>(3, SteppingClock::Validations::RunOn);
    ServerFinderEnvironment environment;
    // network.json is written to folder.path(); the other locations name a folder that does not
    // exist.
    environment.locations = {folder.path(), {folder.path() + "/none"}, folder.path() + "/none"};
    clock->install(environment);
    // A silent transport delivers no UDP replies, so only the validation could add the room.
    environment.createTransport = [] { return std::make_unique<RecordingTransport::Silent>(); };
    // Holds the validation of AB12C open for up to 5 s until it is released, so it is still
    // running when the code changes; any other code gets no answer.
    environment.validationExchange = [&](const QString& code, const QString&, quint16,
                                         const std::atomic<bool>&) -> std::optional<QByteArray> {
        if (code != "AB12C")
            return std::nullopt;
        QElapsedTimer waited;
        waited.start();
        while (!released && waited.elapsed() < 5000)
            QThread::msleep(1);
        return QByteArray(R"({"is_valid": true, "id": "7", "name": "Old"})");
    };
    auto finder = std::make_unique<ServerFinder>(environment);
    clock->attach(finder.get());
    finder->setCallbackOnServersListChanged([&](ServerFinder*) { ++callbacks; });
    // At the end of cycle 0 the code changes first and only then is the held validation released,
    // so its answer comes back under the new code.
    clock->onCycleEnd = [&](int cycle) {
        if (cycle != 0)
            return;
        finder->setCodeToFind("XY34Z"); // while the validation of AB12C waits for its reply
        released = true;
    };
    finder->setCodeToFind("AB12C");
    finder->init();
    // Gives the finder up to 20 s to finish.
    QVERIFY(finder->wait(20000));
    // The released validation may still be finishing, so the checks below wait until none is
    // pending.
    QTRY_COMPARE_WITH_TIMEOUT(finder->pendingValidationCount(), 0, 5000);
    QCOMPARE(finder->getCode(), QString("XY34Z"));
    QCOMPARE(finder->getServerItems().size(), 0);
    // No callback: the earlier code's answer is dropped, and the code change itself calls back
    // nothing.
    QCOMPARE(callbacks.load(), 0);
}

void FinderListTest::destructionWaitsForValidations()
{
    QTemporaryDir folder;
    QFile file(folder.path() + "/network.json");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"servers": ["127.6.1.5:9000"]})");
    file.close();
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<int> callbacks{0};
    // No clock is installed here, so the finder runs in real time.
    ServerFinderEnvironment environment;
    environment.locations = {folder.path(), {folder.path() + "/none"}, folder.path() + "/none"};
    environment.createTransport = [] { return std::make_unique<RecordingTransport::Silent>(); };
    // Takes 300 ms and flags its start and end, so the test can destroy the finder in the middle
    // of a validation.
    environment.validationExchange = [&](const QString&, const QString&, quint16, const std::atomic<bool>&) {
        started = true;
        QThread::msleep(300);
        finished = true;
        return std::optional<QByteArray>(R"({"is_valid": true, "id": "7"})");
    };
    auto finder = std::make_unique<ServerFinder>(environment);
    finder->setCallbackOnServersListChanged([&](ServerFinder*) { ++callbacks; });
    finder->init();
    finder->setCodeToFind("AB12C");
    // The finder is destroyed only once a validation is under way.
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), 3000);
    // Destroying the finder must block until the 300 ms validation returns.
    finder.reset();
    QVERIFY(finished.load());
    // The validation still lands: it updates the list and calls back once, into a counter declared
    // before the finder so that the counter outlives it.
    QCOMPARE(callbacks.load(), 1);
}

QTEST_GUILESS_MAIN(FinderListTest)
#include "tst_finderlist.moc"
