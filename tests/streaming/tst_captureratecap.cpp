/*
 * Tests CaptureRateCap: one table checks the wait it asks for after given capture starts, and a
 * simulation runs one second of a capture loop on a nanosecond counter for grabbers of different
 * speeds and waits that end late.
 */
#include "streaming/CaptureRateCap.h"

#include <QtTest>

class TestCaptureRateCap : public QObject
{
    Q_OBJECT
private slots:
    void delay_data();
    void delay();
    void sixtyASecondWhateverTheGrabberSpeed_data();
    void sixtyASecondWhateverTheGrabberSpeed();
};

namespace {
// One millisecond in nanoseconds, the unit of all times here.
constexpr qint64 Ms = 1'000'000;
constexpr qint64 Interval = CaptureRateCap::kIntervalNs;
} // namespace

void TestCaptureRateCap::delay_data()
{
    QTest::addColumn<QList<qint64>>("startsNs");
    QTest::addColumn<qint64>("nowNs");
    QTest::addColumn<qint64>("expectedDelayNs");

    QTest::newRow("first capture at once") << QList<qint64>{} << 5 * Ms << qint64(0);
    // Started at 0 and asked at 5 ms, it waits the rest of the interval.
    QTest::newRow("one interval after the start") << QList<qint64>{0} << 5 * Ms << Interval - 5 * Ms;
    QTest::newRow("interval over") << QList<qint64>{0} << Interval << qint64(0);
    // Started 4 ms late: the next start stays on the schedule, 4 ms sooner.
    QTest::newRow("a late start keeps the schedule")
        << QList<qint64>{0, Interval + 4 * Ms} << Interval + 5 * Ms << Interval - 5 * Ms;
    // More than one interval behind: a new schedule from the late start, no burst.
    QTest::newRow("far behind starts a new schedule")
        << QList<qint64>{0, 3 * Interval} << 3 * Interval + Ms << Interval - Ms;
}

void TestCaptureRateCap::delay()
{
    QFETCH(QList<qint64>, startsNs);
    QFETCH(qint64, nowNs);
    QFETCH(qint64, expectedDelayNs);
    CaptureRateCap cap;
    for (const qint64 start : startsNs)
        cap.captureStarted(start);
    QCOMPARE(cap.delayNs(nowNs), expectedDelayNs);
}

void TestCaptureRateCap::sixtyASecondWhateverTheGrabberSpeed_data()
{
    QTest::addColumn<qint64>("workNs");
    QTest::addColumn<qint64>("lateNs"); // how late each wait ends (a loaded computer)
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");

    QTest::newRow("fast grabber") << 2 * Ms << qint64(0) << 60 << 60;
    QTest::newRow("waits end late") << 2 * Ms << 3 * Ms << 59 << 60;
    QTest::newRow("work of almost an interval") << 16 * Ms << 0 * Ms << 59 << 60;
    QTest::newRow("slower than the cap") << 25 * Ms << qint64(0) << 40 << 40;
}

void TestCaptureRateCap::sixtyASecondWhateverTheGrabberSpeed()
{
    QFETCH(qint64, workNs);
    QFETCH(qint64, lateNs);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    CaptureRateCap cap;
    int captures = 0;
    // One interval before zero, so the first capture at 0 passes the spacing check.
    qint64 previousStart = -Interval;
    for (qint64 now = 0; now < 1000 * Ms;) {
        // A nonzero delay advances time by the delay plus the lateness, and the loop asks again
        // instead of capturing.
        if (const qint64 delay = cap.delayNs(now)) {
            now += delay + lateNs;
            continue;
        }
        // A capture catching up after a late wait may come early, but never within half an
        // interval of the previous start.
        QVERIFY2(now - previousStart >= Interval / 2, "two captures closer than half an interval");
        previousStart = now;
        cap.captureStarted(now);
        ++captures;
        // The grabber's work passes before the next question; at 25 ms, longer than an interval,
        // each capture starts straight after the previous work, so 1000 / 25 = 40 fit in the
        // second.
        now += workNs;
    }
    QVERIFY2(captures >= minimum && captures <= maximum, qPrintable(QString::number(captures)));
}

QTEST_APPLESS_MAIN(TestCaptureRateCap)
#include "tst_captureratecap.moc"
