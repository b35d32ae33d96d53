/*
 * Runs the finder on its real network code against RoomEmulator instances on loopback addresses,
 * in real time. Each test starts an emulator from roomAt(), writes a network.json naming it into a
 * temporary folder through finderWith(), starts the finder and polls its list for up to a few
 * seconds. Signal spies and connections on the emulator show which discovery requests and code
 * tests it saw and answered.
 */
#include "emulator/RoomEmulator.h"
#include "network/ServerFinder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace Kov::Network;

namespace {

RoomSettings roomAt(const QString& address)
{
    // Rooms differ only in their loopback address; the rest matches what findsTheRoom expects,
    // with id 7 listed as "7".
    RoomSettings settings;
    settings.address = QHostAddress(address);
    // The tests read the listening port from tcpPort() rather than from these settings.
    settings.tcpPort = 0;
    settings.code = "AB12C";
    settings.name = "Room 12";
    settings.id = 7;
    settings.usersCount = 3;
    settings.maxUsersCount = 10;
    return settings;
}

// A finder on the real network code, reading the given network.json; only loopback addresses
// are ever configured here.
std::unique_ptr<ServerFinder> finderWith(const QTemporaryDir& folder, const QByteArray& networkJson)
{
    QFile file(folder.path() + "/network.json");
    if (!file.open(QIODevice::WriteOnly))
        return nullptr;
    file.write(networkJson);
    file.close();
    ServerFinderEnvironment environment;
    environment.locations = {folder.path(), {folder.path() + "/none"}, folder.path() + "/none"};
    // Host lookups are replaced by a no-op; the configured entries here are literal addresses.
    environment.lookupHost = [](const QString&, QObject*, const char*) {};
    return std::make_unique<ServerFinder>(environment);
}

// "udpUnicast": the configured TCP port is closed, so only the UDP reply can find the room.
// "servers": no UDP at all, the code validation finds it.
QByteArray configFor(const QString& mode, const RoomEmulator& room)
{
    const QString address = room.settings().address.toString();
    if (mode == "udpUnicast")
        return QStringLiteral(R"({"udpUnicast": true, "servers": ["%1:1"]})").arg(address).toUtf8();
    return QStringLiteral(R"({"servers": ["%1:%2"]})").arg(address).arg(room.tcpPort()).toUtf8();
}

} // namespace

// The finder against room emulators on loopback, in real time. The emulators work from this
// thread's event loop, which the QTRY_ macros keep running.
class FinderRoomsTest : public QObject
{
    Q_OBJECT

private slots:
    void findsTheRoom_data();
    void findsTheRoom();
    void ignoresCodeInAnotherCase();
    void dropsRoomThatStopsAnswering();
    void followsCodeAndUserChanges();
};

void FinderRoomsTest::findsTheRoom_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("discovered");
    // Only the UDP path sets a discovery time; an item found by validation alone keeps it null.
    QTest::newRow("udpUnicast") << "udpUnicast"
                                << "127.6.3.2" << true;
    QTest::newRow("servers") << "servers"
                             << "127.6.3.3" << false;
}

void FinderRoomsTest::findsTheRoom()
{
    QFETCH(QString, mode);
    QFETCH(QString, address);
    QFETCH(bool, discovered);
    RoomEmulator room(roomAt(address));
    QVERIFY2(room.start(), qPrintable(room.errorString()));
    QTemporaryDir folder;
    std::atomic<int> callbacks{0}; // outlives the finder, whose callback counts into it
    const std::unique_ptr<ServerFinder> finder = finderWith(folder, configFor(mode, room));
    finder->setCallbackOnServersListChanged([&callbacks](ServerFinder*) { ++callbacks; });
    finder->init();
    finder->setCodeToFind("AB12C");
    QTRY_COMPARE_WITH_TIMEOUT(finder->getServerItems().size(), 1, 3000);
    QVERIFY(callbacks.load() >= 1);
    const ServerItem item = finder->getServerItems().constFirst();
    QCOMPARE(item.name, QString("Room 12"));
    QCOMPARE(item.ipAddress, address);
    // Even in udpUnicast mode, where the configured port is 1, the item's port is the room's real
    // TCP port, taken from its reply.
    QCOMPARE(item.port, room.tcpPort());
    QCOMPARE(item.type, quint16(2));
    QCOMPARE(item.id, QString("7"));
    QCOMPARE(item.usersCount, 3);
    QCOMPARE(item.maxUsersCount, 10);
    QCOMPARE(item.discoveredAt.isValid(), discovered);
}

void FinderRoomsTest::ignoresCodeInAnotherCase()
{
    RoomEmulator room(roomAt("127.6.3.4"));
    QVERIFY2(room.start(), qPrintable(room.errorString()));
    // The spies count every discovery request and code test the room handled, whether answered or
    // not.
    QSignalSpy discoveryRequests(&room, &RoomEmulator::discoveryRequestHandled);
    QSignalSpy codeTests(&room, &RoomEmulator::codeTestAnswered);
    QTemporaryDir folder;
    const QByteArray config =
        QStringLiteral(R"({"udpUnicast": true, "servers": ["127.6.3.4:%1"]})").arg(room.tcpPort()).toUtf8();
    const std::unique_ptr<ServerFinder> finder = finderWith(folder, config);
    finder->init();
    finder->setCodeToFind("ab12c");
    // Waits until both paths have run: at least two UDP requests and one code test.
    QTRY_VERIFY_WITH_TIMEOUT(discoveryRequests.size() >= 2 && codeTests.size() >= 1, 3000);
    // The second argument of each request says whether the room answered; with the lower-case code
    // it never did.
    for (const QList<QVariant>& request : qAsConst(discoveryRequests))
        QCOMPARE(request.at(1).toBool(), false);
    // The code test reports the code as invalid.
    QCOMPARE(codeTests.constFirst().at(0).toBool(), false);
    QVERIFY(finder->getServerItems().isEmpty());
}

// Found by UDP and kept by code validations; once the room is gone, the item goes at the first
// expiry check (every 10 cycles, about a second apart) 2 whole seconds after its last reply.
void FinderRoomsTest::dropsRoomThatStopsAnswering()
{
    RoomEmulator room(roomAt("127.6.3.5"));
    QVERIFY2(room.start(), qPrintable(room.errorString()));
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> lastAnswerMs{0};
    // Either a UDP answer or a valid code test counts as the room's last sign of life.
    connect(&room, &RoomEmulator::discoveryRequestHandled, this, [&](const QString&, bool answered) {
        if (answered)
            lastAnswerMs = clock.elapsed();
    });
    connect(&room, &RoomEmulator::codeTestAnswered, this, [&](bool valid) {
        if (valid)
            lastAnswerMs = clock.elapsed();
    });
    QTemporaryDir folder;
    std::atomic<qint64> emptiedMs{-1};
    const std::unique_ptr<ServerFinder> finder = finderWith(folder, configFor("udpUnicast", room));
    // Records the time whenever a callback sees the list empty.
    finder->setCallbackOnServersListChanged([&](ServerFinder* changed) {
        if (changed->getServerItems().isEmpty())
            emptiedMs = clock.elapsed();
    });
    finder->init();
    finder->setCodeToFind("AB12C");
    QTRY_COMPARE_WITH_TIMEOUT(finder->getServerItems().size(), 1, 3000);
    room.stop();
    const qint64 stoppedMs = clock.elapsed();
    QTRY_VERIFY_WITH_TIMEOUT(emptiedMs.load() >= 0, 5000);
    // No answer can come after stop(), so the silence is measured from a moment when the room was
    // still up.
    QVERIFY(lastAnswerMs.load() <= stoppedMs);
    const qint64 silentMs = emptiedMs.load() - lastAnswerMs.load();
    // The 2 s limit is the lower bound; the 4 s upper bound leaves room for the ten-cycle spacing
    // of the checks.
    QVERIFY2(silentMs >= 2000 && silentMs < 4000, qPrintable(QString::number(silentMs)));
}

void FinderRoomsTest::followsCodeAndUserChanges()
{
    RoomEmulator room(roomAt("127.6.3.6"));
    QVERIFY2(room.start(), qPrintable(room.errorString()));
    QTemporaryDir folder;
    const std::unique_ptr<ServerFinder> finder = finderWith(folder, configFor("servers", room));
    finder->init();
    finder->setCodeToFind("AB12C");
    QTRY_COMPARE_WITH_TIMEOUT(finder->getServerItems().size(), 1, 3000);

    // Setting the same code again leaves the list as it is.
    finder->setCodeToFind("AB12C");
    QCOMPARE(finder->getServerItems().size(), 1);
    // An underscore marks an incomplete code: it is ignored, keeping AB12C and its item.
    finder->setCodeToFind("AB12_");
    QCOMPARE(finder->getCode(), QString("AB12C"));
    QCOMPARE(finder->getServerItems().size(), 1);

    // The search goes on: validations bring the new user counts.
    room.setUsersCount(5);
    room.setMaxUsersCount(12);
    // value(0) gives a default item while the list is empty, so polling never fails on an index.
    QTRY_COMPARE_WITH_TIMEOUT(finder->getServerItems().value(0).usersCount, 5, 3000);
    QCOMPARE(finder->getServerItems().value(0).maxUsersCount, 12);

    // The room takes the new code first. The finder's list empties at once on the change, and the
    // room comes back through a later validation.
    room.setCode("XY34Z");
    finder->setCodeToFind("XY34Z");
    QVERIFY(finder->getServerItems().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(finder->getServerItems().size(), 1, 3000);

    // setCode with an all-underscore code leaves the found item listed.
    finder->setCode("_____");
    QCOMPARE(finder->getServerItems().size(), 1);
}

QTEST_GUILESS_MAIN(FinderRoomsTest)
#include "tst_finderrooms.moc"
