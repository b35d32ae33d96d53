/*
 * Tests CaptureTrigger, which on each look decides from a virtual clock's time and whether the
 * screen changed to capture, refresh an unchanged screen, or wait a given number of nanoseconds.
 * decide replays earlier captures, optionally forgets them, and checks one decision. Two tests
 * follow the trigger's own waits over simulated time, for a still screen and for pictures drawn
 * slightly off a 60-a-second beat. wokenByChanges checks the mode where the caller is woken by
 * changes instead of looking every period.
 */
#include "../support/VirtualClock.h"
#include "streaming/CaptureTrigger.h"

#include <QtTest>

class TestCaptureTrigger : public QObject
{
    Q_OBJECT
private slots:
    void decide_data();
    void decide();
    void stillScreenLooksOncePerPeriodAndRefreshesOnceASecond();
    void lateDrawnPicturesAreNotMerged();
    void wokenByChanges_data();
    void wokenByChanges();
};

namespace {
constexpr qint64 Ms = 1'000'000;
// Waits are checked against the rate cap's own interval, so no fixed period is written here.
constexpr qint64 Interval = CaptureRateCap::kIntervalNs;
using Action = CaptureTrigger::Action;
} // namespace

// Lets Action be a column type in the data tables.
Q_DECLARE_METATYPE(Action)

void TestCaptureTrigger::decide_data()
{
    QTest::addColumn<QList<qint64>>("capturesMs"); // captures that happened
    QTest::addColumn<bool>("lastRefresh");         // the last of them was a refresh, no change
    QTest::addColumn<bool>("forgotten");           // forget() after them
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<Action>("expectedAction");
    QTest::addColumn<qint64>("expectedWaitNs");

    QTest::newRow("first look captures, changed or not")
        << QList<qint64>{} << false << false << qint64(5) << false << Action::Capture << qint64(0);
    QTest::newRow("no change: next look after one period")
        << QList<qint64>{0} << false << false << qint64(100) << false << Action::Wait << Interval;
    // At 999 ms the wait is 1 ms, so the next look lands on the refresh at 1000 ms instead of a
    // period later.
    QTest::newRow("no change: just before the refresh")
        << QList<qint64>{0} << false << false << qint64(999) << false << Action::Wait << Ms;
    QTest::newRow("no change: refresh at one second")
        << QList<qint64>{0} << false << false << qint64(1000) << false << Action::Refresh << qint64(0);
    QTest::newRow("no change: refresh late is still a refresh")
        << QList<qint64>{0} << false << false << qint64(1500) << false << Action::Refresh << qint64(0);
    QTest::newRow("change: captured at once")
        << QList<qint64>{0} << false << false << qint64(100) << true << Action::Capture << qint64(0);
    QTest::newRow("change: held by the rate cap")
        << QList<qint64>{0} << false << false << qint64(10) << true << Action::Wait << Interval - 10 * Ms;
    // Five ms after a capture at 995, the wait is the rest of the cap's interval, Interval - 5 ms.
    QTest::newRow("refresh held by the rate cap too")
        << QList<qint64>{0, 995} << false << false << qint64(1000) << false << Action::Wait
        << Interval - 5 * Ms;
    // The capture at 400 ms restarts the one-second count, so at 1000 ms nothing is due and the
    // still screen waits one more period; the next row shows the refresh at 1400 ms.
    QTest::newRow("a capture moves the refresh")
        << QList<qint64>{0, 400} << false << false << qint64(1000) << false << Action::Wait << Interval;
    QTest::newRow("refresh one second after the last capture")
        << QList<qint64>{0, 400} << false << false << qint64(1400) << false << Action::Refresh << qint64(0);
    // The capture at 1000 was the refresh itself; at 1990 ms the next refresh is 10 ms away, the
    // wait expected.
    QTest::newRow("after a refresh the next is a second later")
        << QList<qint64>{0, 1000} << true << false << qint64(1990) << false << Action::Wait << 10 * Ms;
    QTest::newRow("forgotten: captures at once without a change")
        << QList<qint64>{0} << false << true << qint64(100) << false << Action::Capture << qint64(0);
    QTest::newRow("forgotten: the rate cap still holds")
        << QList<qint64>{0} << false << true << qint64(10) << false << Action::Wait << Interval - 10 * Ms;
    // At 17 ms the cap already allows a capture but no change is seen, so the trigger looks again
    // after kQuickLookNs; these rows bound that span: quick looks at 17 and 33 ms, a full period
    // at 34.
    QTest::newRow("moving: no change yet when the cap allows, look again soon")
        << QList<qint64>{0} << false << false << qint64(17) << false << Action::Wait
        << CaptureTrigger::kQuickLookNs;
    QTest::newRow("moving: quick looks for one period after the cap allows")
        << QList<qint64>{0} << false << false << qint64(33) << false << Action::Wait
        << CaptureTrigger::kQuickLookNs;
    QTest::newRow("moving: then one look per period again")
        << QList<qint64>{0} << false << false << qint64(34) << false << Action::Wait << Interval;
    // The capture at 1000 was a refresh, so 17 ms later, where a changed capture would bring quick
    // looks, the wait is a full period.
    QTest::newRow("after a refresh: one look per period")
        << QList<qint64>{0, 1000} << true << false << qint64(1017) << false << Action::Wait << Interval;
}

void TestCaptureTrigger::decide()
{
    QFETCH(QList<qint64>, capturesMs);
    QFETCH(bool, lastRefresh);
    QFETCH(bool, forgotten);
    QFETCH(qint64, nowMs);
    QFETCH(bool, changed);
    QFETCH(Action, expectedAction);
    QFETCH(qint64, expectedWaitNs);
    auto clock = std::make_shared<VirtualClock>();
    CaptureTrigger trigger(clock);
    for (int i = 0; i < capturesMs.size(); ++i) {
        clock->setMs(capturesMs.at(i));
        // Only the last replayed capture may be a refresh; captureStarted gets false for it and
        // true for the others.
        const bool refresh = lastRefresh && i == capturesMs.size() - 1;
        trigger.captureStarted(!refresh);
    }
    // Forgotten after the replay, before the clock moves on to the time of the decision.
    if (forgotten)
        trigger.forget();
    clock->setMs(nowMs);
    const CaptureTrigger::Decision decision = trigger.decide(changed);
    QCOMPARE(int(decision.action), int(expectedAction));
    QCOMPARE(decision.waitNs, expectedWaitNs);
}

// Follows the trigger's own waits for ten seconds of a still screen: a look per capture period,
// a capture only at each refresh.
void TestCaptureTrigger::stillScreenLooksOncePerPeriodAndRefreshesOnceASecond()
{
    auto clock = std::make_shared<VirtualClock>();
    CaptureTrigger trigger(clock);
    QList<qint64> capturesMs;
    int looks = 0;
    while (clock->ms() < 10'000) {
        ++looks;
        const CaptureTrigger::Decision decision = trigger.decide(false);
        if (decision.action == Action::Wait) {
            QVERIFY(decision.waitNs > 0);
            // The clock moves only by the trigger's own waits; a zero wait would leave it still
            // and the loop would never end, hence the check above.
            clock->setNs(clock->nowNs() + decision.waitNs);
            continue;
        }
        capturesMs.append(clock->ms());
        // False marks a refresh: the screen did not change.
        trigger.captureStarted(false);
    }
    // The first look always captures, at 0; after that only the refresh every 1000 ms does.
    QCOMPARE(capturesMs, (QList<qint64>{0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}));
    // 60 looks a second at most, and not far fewer: a change waits one period at most.
    QVERIFY2(looks <= 10 * 61 && looks >= 10 * 59, qPrintable(QString::number(looks)));
}

// A program draws 60 pictures a second, each up to 3 ms off its beat (a loaded computer). Followed
// on the trigger's own waits for one second: each picture is captured by itself, none merged
// with the next one because it came just after a look, and none waits long for its capture.
void TestCaptureTrigger::lateDrawnPicturesAreNotMerged()
{
    // Microseconds, reused every ten pictures, all within 3 ms of the beat.
    const qint64 offsetsUs[] = {1000, -1000, 2500, 300, -2800, 200, 3000, -300, 1500, -2000};
    QList<qint64> drawnNs;
    // Pictures 1 to 59; e.g. picture 4 is drawn at 4 * Interval - 2.8 ms.
    for (int k = 1; k < 60; ++k)
        drawnNs.append(k * Interval + offsetsUs[k % 10] * 1000);
    auto clock = std::make_shared<VirtualClock>();
    CaptureTrigger trigger(clock);
    int captured = 0; // pictures drawn and captured so far
    int captures = 0;
    qint64 longestWaitNs = 0;
    while (clock->nowNs() < 1000 * Ms) {
        // Counts the pictures drawn by now; a change is any drawn but not yet captured.
        int drawn = 0;
        while (drawn < drawnNs.size() && drawnNs.at(drawn) <= clock->nowNs())
            ++drawn;
        const bool changed = drawn > captured;
        const CaptureTrigger::Decision decision = trigger.decide(changed);
        if (decision.action == Action::Wait) {
            clock->setNs(clock->nowNs() + decision.waitNs);
            continue;
        }
        // A refresh, with no change, captures no picture and is not counted.
        if (changed) {
            ++captures;
            // Measured from the oldest picture not yet captured; captured then jumps to all drawn,
            // so two pictures taken in one capture would leave captures short below.
            longestWaitNs = std::max(longestWaitNs, clock->nowNs() - drawnNs.at(captured));
            captured = drawn;
        }
        trigger.captureStarted(changed);
    }
    // Every picture was captured, and with the next check each capture took exactly one.
    QCOMPARE(captured, int(drawnNs.size()));
    QCOMPARE(captures, int(drawnNs.size()));
    QVERIFY2(longestWaitNs <= 6 * Ms, qPrintable(QString::number(longestWaitNs)));
}

void TestCaptureTrigger::wokenByChanges_data()
{
    QTest::addColumn<qint64>("nowMs"); // after a capture at 0
    QTest::addColumn<bool>("changed");
    QTest::addColumn<Action>("expectedAction");
    QTest::addColumn<qint64>("expectedWaitNs");

    // Woken by changes, a still screen 100 ms after a capture waits straight for the refresh at
    // 1000 ms, with no looks per period.
    QTest::newRow("no change: waits for the refresh") << qint64(100) << false << Action::Wait << 900 * Ms;
    // Within the period the cap's wait comes first, even without a change.
    QTest::newRow("no change within the period: the rate cap first")
        << qint64(5) << false << Action::Wait << Interval - 5 * Ms;
    QTest::newRow("no change: refresh at one second")
        << qint64(1000) << false << Action::Refresh << qint64(0);
    QTest::newRow("change: captured at once") << qint64(100) << true << Action::Capture << qint64(0);
    QTest::newRow("change: held by the rate cap") << qint64(10) << true << Action::Wait << Interval - 10 * Ms;
}

// A caller woken by the screen's changes does not look while the screen is still.
void TestCaptureTrigger::wokenByChanges()
{
    QFETCH(qint64, nowMs);
    QFETCH(bool, changed);
    QFETCH(Action, expectedAction);
    QFETCH(qint64, expectedWaitNs);
    auto clock = std::make_shared<VirtualClock>();
    // WhenWoken: the caller is woken by changes, so the trigger needs no periodic looks.
    CaptureTrigger trigger(clock, CaptureTrigger::Looking::WhenWoken);
    // The capture at 0 was of a change, so the one-second count for the refresh starts there.
    trigger.captureStarted(true);
    clock->setMs(nowMs);
    const CaptureTrigger::Decision decision = trigger.decide(changed);
    QCOMPARE(int(decision.action), int(expectedAction));
    QCOMPARE(decision.waitNs, expectedWaitNs);
}

QTEST_GUILESS_MAIN(TestCaptureTrigger)
#include "tst_capturetrigger.moc"
