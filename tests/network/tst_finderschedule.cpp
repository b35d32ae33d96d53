/*
 * Checks when the server finder sends each kind of discovery request across a fixed number of
 * cycles. A FinderRun harness records every send as a "cycle:what" line. Helper functions build
 * the expected lines for a list of cycles, and the data-driven test compares the sorted recordings
 * against them for each mix of broadcast, multicast, UDP unicast and configured servers. A second
 * test changes the code mid-run and expects the schedule to restart. The last test builds a finder
 * by hand on a clock that never advances, to check that stop() promptly ends the wait between
 * cycles.
 */
#include "FinderRun.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace Kov::Network;

namespace {

// Builds one expected line per cycle in the "cycle:what" form compared against run.events(); for
// example, cycles {0, 10} with "x" give "0:x" and "10:x".
QStringList at(const QList<int>& cycles, const QString& what)
{
    QStringList lines;
    for (int cycle : cycles)
        lines.append(QStringLiteral("%1:%2").arg(cycle).arg(what));
    return lines;
}

// Returns 0 to count-1, so allCycles(kCycles) lists every cycle of a run.
QList<int> allCycles(int count)
{
    QList<int> cycles;
    for (int cycle = 0; cycle < count; ++cycle)
        cycles.append(cycle);
    return cycles;
}

// The expected lists are concatenated kind by kind, not ordered by cycle, so both sides are sorted
// to make the comparison ignore order.
QStringList sorted(QStringList lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Counted from a new code, the cycle counter runs 0..51, then wraps to 1..51.
const QList<int> kDirectCycles{0, 1, 2, 3, 52, 53, 54};
// Validations fall where the counter is a multiple of 10. Cycle 61 is counter 10 of the second
// lap, because cycle 52 maps to counter 1, and counter 0 never comes round again.
const QList<int> kValidationCycles{0, 10, 20, 30, 40, 50, 61};
// When broadcast shares the run with another method, it goes out only at counters 0, 1, 10, 11, up
// to 50, 51. After the wrap, cycles 52, 61 and 62 are counters 1, 10 and 11.
const QList<int> kBroadcastCycles{0, 1, 10, 11, 20, 21, 30, 31, 40, 41, 50, 51, 52, 61, 62};
// 64 cycles cover the 52 counter values of the first lap plus 12 cycles of the next, so the wrap
// shows up in every list.
constexpr int kCycles = 64;

} // namespace

// The discovery cycle schedule, on a recording transport and virtual time: nothing is sent.
class FinderScheduleTest : public QObject
{
    Q_OBJECT

private slots:
    void sendsOnSchedule_data();
    void sendsOnSchedule();
    void newCodeRestartsTheSchedule();
    void stopEndsTheWaitBetweenCycles_data();
    void stopEndsTheWaitBetweenCycles();
};

void FinderScheduleTest::sendsOnSchedule_data()
{
    QTest::addColumn<QByteArray>("networkJson");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<QStringList>("expected");
    const QString tcp1("tcp AB12C 127.6.1.1:9000");
    // The second server has no port, so its validation is expected on 18413, while UDP lines still
    // use 48504.
    const QString tcp2("tcp AB12C 127.6.1.2:18413");
    // With no other method enabled, broadcast goes out in every cycle instead of only on
    // kBroadcastCycles.
    QTest::newRow("broadcast alone: every cycle")
        << QByteArray(R"({"broadcast": true})") << false << at(allCycles(kCycles), "broadcast:48504");
    QTest::newRow("broadcast and multicast")
        << QByteArray(R"({"broadcast": true, "multicast": true})") << false
        << at(kBroadcastCycles, "broadcast:48504") + at(kDirectCycles, "udp 239.42.33.63:48504");
    QTest::newRow("broadcast with configured servers")
        << QByteArray(R"({"broadcast": true, "servers": ["127.6.1.1:9000"]})") << false
        << at(kBroadcastCycles, "broadcast:48504") + at(kValidationCycles, tcp1);
    QTest::newRow("multicast alone") << QByteArray(R"({"multicast": true, "multicastAddress": "239.1.2.3"})")
                                     << false << at(kDirectCycles, "udp 239.1.2.3:48504");
    // UDP unicast targets 48504 on each server even though the first entry names port 9000;
    // validations keep that port.
    QTest::newRow("udpUnicast with two servers")
        << QByteArray(R"({"udpUnicast": true, "servers": ["127.6.1.1:9000", "127.6.1.2"]})") << false
        << at(kDirectCycles, "udp 127.6.1.1:48504") + at(kDirectCycles, "udp 127.6.1.2:48504") +
               at(kValidationCycles, tcp1) + at(kValidationCycles, tcp2);
    QTest::newRow("servers alone: validations only")
        << QByteArray(R"({"servers": ["127.6.1.1:9000"]})") << false << at(kValidationCycles, tcp1);
    // With no servers there is nobody to unicast to, so no event is expected.
    QTest::newRow("udpUnicast without servers")
        << QByteArray(R"({"udpUnicast": true})") << false << QStringList();
    // An empty payload enables no method and must record nothing.
    QTest::newRow("no configuration") << QByteArray() << false << QStringList();
    QTest::newRow("every method")
        << QByteArray(
               R"({"broadcast": true, "multicast": true, "udpUnicast": true, "servers": ["127.6.1.1:9000"]})")
        << false
        << at(kBroadcastCycles, "broadcast:48504") + at(kDirectCycles, "udp 239.42.33.63:48504") +
               at(kDirectCycles, "udp 127.6.1.1:48504") + at(kValidationCycles, tcp1);
    // Pause overrides every enabled method.
    QTest::newRow("paused sends nothing")
        << QByteArray(
               R"({"broadcast": true, "multicast": true, "udpUnicast": true, "servers": ["127.6.1.1:9000"]})")
        << true << QStringList();
}

void FinderScheduleTest::sendsOnSchedule()
{
    QFETCH(QByteArray, networkJson);
    QFETCH(bool, paused);
    QFETCH(QStringList, expected);
    FinderRun run(networkJson, kCycles);
    run.finder->setPause(paused);
    run.finder->setCodeToFind("AB12C");
    QVERIFY(run.run());
    QCOMPARE(sorted(run.events()), sorted(expected));
    // The datagram bytes are only checked when a UDP line was recorded; broadcast-only and
    // validation-only rows have no "udp" event.
    if (!run.events().isEmpty() && run.events().join(' ').contains("udp"))
        QCOMPARE(run.log.lastDatagram().toHex(), QByteArray("00004142313243434c49454e5400"));
    // The callback counter must stay at zero in every row, paused or not.
    QCOMPARE(run.callbacks.load(), 0);
}

// A code typed while a search runs starts again at cycle 0, so configured servers are asked at
// once rather than up to a second later.
void FinderScheduleTest::newCodeRestartsTheSchedule()
{
    FinderRun run(R"({"servers": ["127.6.1.1:9000"]})", 20);
    // The hook runs after cycle 5, so the new code takes effect in cycle 6 as counter 0. Its
    // validations then come at 6 and 16, and the old code's cycle 10 never happens.
    run.clock->onCycleEnd = [&run](int cycle) {
        if (cycle == 5)
            run.finder->setCodeToFind("XY34Z");
    };
    run.finder->setCodeToFind("AB12C");
    QVERIFY(run.run());
    QCOMPARE(run.events(), QStringList({"0:tcp AB12C 127.6.1.1:9000", "6:tcp XY34Z 127.6.1.1:9000",
                                        "16:tcp XY34Z 127.6.1.1:9000"}));
    QCOMPARE(run.finder->getCode(), QString("XY34Z"));
}

void FinderScheduleTest::stopEndsTheWaitBetweenCycles_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("paused");
    QTest::newRow("searching") << "AB12C" << false;
    // Each row puts the finder in a different state when the stop arrives: searching, holding the
    // code "_____", or paused.
    QTest::newRow("idle") << "_____" << false;
    QTest::newRow("paused") << "AB12C" << true;
}

void FinderScheduleTest::stopEndsTheWaitBetweenCycles()
{
    QFETCH(QString, code);
    QFETCH(bool, paused);
    QTemporaryDir folder;
    const auto time = std::make_shared<VirtualClock>(); // stands still: only the stop ends a wait
    ServerFinderEnvironment environment;
    environment.locations = {folder.path(), {folder.path() + "/none"}, folder.path() + "/none"};
    environment.clock = time;
    environment.createTransport = [] { return std::make_unique<RecordingTransport::Silent>(); };
    // Neither host lookups nor validations ever answer, so only the clock wait can hold the
    // thread.
    environment.lookupHost = [](const QString&, QObject*, const char*) {};
    environment.validationExchange = [](const QString&, const QString&, quint16, const std::atomic<bool>&) {
        return std::optional<QByteArray>();
    };
    ServerFinder finder(environment);
    finder.setCodeToFind(code);
    finder.setPause(paused);
    finder.init();
    // Waits until the finder thread is blocked in the clock once, so the stop lands between cycles
    // rather than before the first one.
    QVERIFY(time->waitForWaiting(1));
    QElapsedTimer stopping;
    stopping.start();
    finder.stop();
    QVERIFY(finder.wait(5000));
    // wait(5000) only bounds the join; the 1000 ms check requires that stop() itself ended the
    // wait, since the clock would never have done so.
    QVERIFY2(stopping.elapsed() < 1000, qPrintable(QString::number(stopping.elapsed())));
}

QTEST_GUILESS_MAIN(FinderScheduleTest)
#include "tst_finderschedule.moc"
