#include "streaming/JustInTimeStart.h"

#include <QtTest>

class TestJustInTimeStart : public QObject
{
    Q_OBJECT
private slots:
    void delay_data();
    void delay();
    void waitsBoundedInTotal();
    void forgetStartsAfresh();
    void eagerConsumerKeepsTheStagesRate_data();
    void eagerConsumerKeepsTheStagesRate();
    void pacingLearnedAfresh();
};

namespace {
constexpr qint64 Ms = 1'000'000;

// A stage whose paced consumer took a result every 120 ms, nine times from 0 on (eight intervals,
// enough to wait on), and whose own work took 5 ms.
JustInTimeStart pacedEvery120Ms()
{
    JustInTimeStart start;
    start.setConsumerPaced(true);
    for (int i = 0; i <= 8; ++i)
        start.recordTaken(i * 120 * Ms);
    start.recordWork(5 * Ms);
    return start;
}
} // namespace

void TestJustInTimeStart::delay_data()
{
    QTest::addColumn<QList<qint64>>("takenMs");
    QTest::addColumn<QList<qint64>>("workMs");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<qint64>("expectedDelayNs");
    QTest::addColumn<bool>("paced");

    const QList<qint64> every20Ms{0, 20, 40, 60, 80, 100, 120, 140, 160};
    // Taken last at 160, every 20 ms: the next take at 180; 5 ms of work and 3 of margin.
    QTest::newRow("steady consumer") << every20Ms << QList<qint64>{5} << qint64(161) << 11 * Ms << true;
    QTest::newRow("longest recent work counts")
        << every20Ms << QList<qint64>{5, 9, 4} << qint64(161) << 7 * Ms << true;
    QTest::newRow("shortest recent interval counts") << QList<qint64>{0, 20, 40, 75, 95, 115, 135, 155, 175}
                                                     << QList<qint64>{5} << qint64(176) << 11 * Ms << true;
    QTest::newRow("start time already passed")
        << every20Ms << QList<qint64>{5} << qint64(175) << qint64(0) << true;
    QTest::newRow("work longer than the interval")
        << every20Ms << QList<qint64>{30} << qint64(161) << qint64(0) << true;
    QTest::newRow("long interval capped at 20 ms") << QList<qint64>{0, 100, 200, 300, 400, 500, 600, 700, 800}
                                                   << QList<qint64>{1} << qint64(800) << 20 * Ms << true;
    QTest::newRow("too few takes known") << QList<qint64>{0, 20, 40, 60, 80, 100, 120, 140}
                                         << QList<qint64>{5} << qint64(141) << qint64(0) << true;
    QTest::newRow("no work known") << every20Ms << QList<qint64>{} << qint64(161) << qint64(0) << true;
    QTest::newRow("a take at the same time adds no interval")
        << QList<qint64>{0, 20, 40, 60, 80, 100, 120, 140, 160, 160} << QList<qint64>{5} << qint64(161)
        << 11 * Ms << true;
    // The same takes from a consumer that nothing holds back are this stage's own pace.
    QTest::newRow("consumer not paced") << every20Ms << QList<qint64>{5} << qint64(161) << qint64(0) << false;
}

void TestJustInTimeStart::delay()
{
    QFETCH(QList<qint64>, takenMs);
    QFETCH(QList<qint64>, workMs);
    QFETCH(qint64, nowMs);
    QFETCH(qint64, expectedDelayNs);
    QFETCH(bool, paced);
    JustInTimeStart start;
    start.setConsumerPaced(paced);
    for (const qint64 taken : takenMs)
        start.recordTaken(taken * Ms);
    for (const qint64 work : workMs)
        start.recordWork(work * Ms);
    QCOMPARE(start.delayNs(nowMs * Ms), expectedDelayNs);
}

void TestJustInTimeStart::waitsBoundedInTotal()
{
    // A consumer held back by pacing: takes every 120 ms, so each check asks for the full cap;
    // the stage checking again and again must still start within 20 ms of its first check.
    JustInTimeStart start = pacedEvery120Ms();
    QCOMPARE(start.delayNs(961 * Ms), 20 * Ms);
    QCOMPARE(start.delayNs(975 * Ms), 6 * Ms);
    QCOMPARE(start.delayNs(981 * Ms), qint64(0));
    QCOMPARE(start.delayNs(990 * Ms), qint64(0));
    // The next piece of work has its own 20 ms.
    start.recordWork(5 * Ms);
    QCOMPARE(start.delayNs(1000 * Ms), 20 * Ms);
    start.recordTaken(1080 * Ms);
    QCOMPARE(start.delayNs(1081 * Ms), 20 * Ms);
}

void TestJustInTimeStart::forgetStartsAfresh()
{
    JustInTimeStart start = pacedEvery120Ms();
    QVERIFY(start.delayNs(961 * Ms) > 0);
    start.forget();
    QCOMPARE(start.delayNs(962 * Ms), qint64(0));
    // Learning starts again from nothing: eight intervals are needed before any wait.
    for (int i = 0; i < 8; ++i)
        start.recordTaken((1000 + i * 20) * Ms);
    start.recordWork(5 * Ms);
    QCOMPARE(start.delayNs(1141 * Ms), qint64(0));
}

void TestJustInTimeStart::eagerConsumerKeepsTheStagesRate_data()
{
    QTest::addColumn<qint64>("oversleepMs");
    QTest::addColumn<qint64>("wakeupMs");
    QTest::newRow("idle computer") << qint64(0) << qint64(0);
    QTest::newRow("loaded computer") << qint64(4) << qint64(2);
}

void TestJustInTimeStart::eagerConsumerKeepsTheStagesRate()
{
    // A stage held to a start every 16 ms (the grabber's cap), 5 ms of work, and a consumer
    // that takes each result as soon as it is told (wakeupMs later). Each wait of the stage
    // ends oversleepMs late. The consumer's pace is the stage's, and must stay so.
    QFETCH(qint64, oversleepMs);
    QFETCH(qint64, wakeupMs);
    constexpr qint64 CapMs = 16;
    constexpr qint64 WorkMs = 5;
    JustInTimeStart start;
    start.setConsumerPaced(false);
    qint64 nowNs = 0;
    qint64 lastStartNs = -CapMs * Ms;
    qint64 lastTakenNs = 0;
    qint64 longestLateIntervalNs = 0;
    for (int frame = 0; frame < 100; ++frame) {
        while (const qint64 delayNs = start.delayNs(nowNs))
            nowNs += delayNs + oversleepMs * Ms;
        nowNs = std::max(nowNs, lastStartNs + CapMs * Ms);
        lastStartNs = nowNs;
        nowNs += WorkMs * Ms;
        start.recordWork(WorkMs * Ms);
        const qint64 takenNs = nowNs + wakeupMs * Ms;
        start.recordTaken(takenNs);
        if (frame >= 50)
            longestLateIntervalNs = std::max(longestLateIntervalNs, takenNs - lastTakenNs);
        lastTakenNs = takenNs;
    }
    QCOMPARE(longestLateIntervalNs, CapMs * Ms);
}

void TestJustInTimeStart::pacingLearnedAfresh()
{
    // Takes seen under one rule say nothing under the other: a consumer that becomes paced
    // is learned from its own takes, eight of them, before the stage waits.
    JustInTimeStart start = pacedEvery120Ms();
    QVERIFY(start.delayNs(961 * Ms) > 0);
    start.setConsumerPaced(false);
    QCOMPARE(start.delayNs(962 * Ms), qint64(0));
    start.setConsumerPaced(true);
    QCOMPARE(start.delayNs(963 * Ms), qint64(0));
    for (int i = 0; i <= 8; ++i)
        start.recordTaken((1000 + i * 120) * Ms);
    start.recordWork(5 * Ms);
    QCOMPARE(start.delayNs(1961 * Ms), 20 * Ms);
}

QTEST_APPLESS_MAIN(TestJustInTimeStart)
#include "tst_justintimestart.moc"
