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
    void wokenByChanges_data();
    void wokenByChanges();
};

namespace {
constexpr qint64 Ms = 1'000'000;
constexpr qint64 Interval = CaptureRateCap::kIntervalNs;
using Action = CaptureTrigger::Action;
} // namespace

Q_DECLARE_METATYPE(Action)

void TestCaptureTrigger::decide_data()
{
    QTest::addColumn<QList<qint64>>("capturesMs"); // captures that happened
    QTest::addColumn<bool>("forgotten");           // forget() after them
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<Action>("expectedAction");
    QTest::addColumn<qint64>("expectedWaitNs");

    QTest::newRow("first look captures, changed or not")
        << QList<qint64>{} << false << qint64(5) << false << Action::Capture << qint64(0);
    QTest::newRow("no change: next look after one period")
        << QList<qint64>{0} << false << qint64(100) << false << Action::Wait << Interval;
    QTest::newRow("no change: just before the refresh")
        << QList<qint64>{0} << false << qint64(999) << false << Action::Wait << Ms;
    QTest::newRow("no change: refresh at one second")
        << QList<qint64>{0} << false << qint64(1000) << false << Action::Refresh << qint64(0);
    QTest::newRow("no change: refresh late is still a refresh")
        << QList<qint64>{0} << false << qint64(1500) << false << Action::Refresh << qint64(0);
    QTest::newRow("change: captured at once")
        << QList<qint64>{0} << false << qint64(100) << true << Action::Capture << qint64(0);
    QTest::newRow("change: held by the rate cap")
        << QList<qint64>{0} << false << qint64(10) << true << Action::Wait << Interval - 10 * Ms;
    QTest::newRow("refresh held by the rate cap too")
        << QList<qint64>{0, 995} << false << qint64(1000) << false << Action::Wait << Interval - 5 * Ms;
    QTest::newRow("a capture moves the refresh")
        << QList<qint64>{0, 400} << false << qint64(1000) << false << Action::Wait << Interval;
    QTest::newRow("refresh one second after the last capture")
        << QList<qint64>{0, 400} << false << qint64(1400) << false << Action::Refresh << qint64(0);
    QTest::newRow("after a refresh the next is a second later")
        << QList<qint64>{0, 1000} << false << qint64(1990) << false << Action::Wait << 10 * Ms;
    QTest::newRow("forgotten: captures at once without a change")
        << QList<qint64>{0} << true << qint64(100) << false << Action::Capture << qint64(0);
    QTest::newRow("forgotten: the rate cap still holds")
        << QList<qint64>{0} << true << qint64(10) << false << Action::Wait << Interval - 10 * Ms;
}

void TestCaptureTrigger::decide()
{
    QFETCH(QList<qint64>, capturesMs);
    QFETCH(bool, forgotten);
    QFETCH(qint64, nowMs);
    QFETCH(bool, changed);
    QFETCH(Action, expectedAction);
    QFETCH(qint64, expectedWaitNs);
    auto clock = std::make_shared<VirtualClock>();
    CaptureTrigger trigger(clock);
    for (const qint64 atMs : capturesMs) {
        clock->setMs(atMs);
        trigger.captureStarted();
    }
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
            clock->setNs(clock->nowNs() + decision.waitNs);
            continue;
        }
        capturesMs.append(clock->ms());
        trigger.captureStarted();
    }
    QCOMPARE(capturesMs, (QList<qint64>{0, 1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}));
    // 60 looks a second at most, and not far fewer: a change waits one period at most.
    QVERIFY2(looks <= 10 * 61 && looks >= 10 * 59, qPrintable(QString::number(looks)));
}

void TestCaptureTrigger::wokenByChanges_data()
{
    QTest::addColumn<qint64>("nowMs"); // after a capture at 0
    QTest::addColumn<bool>("changed");
    QTest::addColumn<Action>("expectedAction");
    QTest::addColumn<qint64>("expectedWaitNs");

    QTest::newRow("no change: waits for the refresh") << qint64(100) << false << Action::Wait << 900 * Ms;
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
    CaptureTrigger trigger(clock, CaptureTrigger::Looking::WhenWoken);
    trigger.captureStarted();
    clock->setMs(nowMs);
    const CaptureTrigger::Decision decision = trigger.decide(changed);
    QCOMPARE(int(decision.action), int(expectedAction));
    QCOMPARE(decision.waitNs, expectedWaitNs);
}

QTEST_GUILESS_MAIN(TestCaptureTrigger)
#include "tst_capturetrigger.moc"
