#include "streaming/JustInTimeStart.h"

#include <QtTest>

class TestJustInTimeStart : public QObject
{
    Q_OBJECT
private slots:
    void delay_data();
    void delay();
};

namespace {
constexpr qint64 Ms = 1'000'000;
}

void TestJustInTimeStart::delay_data()
{
    QTest::addColumn<QList<qint64>>("takenMs");
    QTest::addColumn<QList<qint64>>("workMs");
    QTest::addColumn<qint64>("nowMs");
    QTest::addColumn<qint64>("expectedDelayNs");

    const QList<qint64> every20Ms{0, 20, 40, 60, 80, 100, 120, 140, 160};
    // Taken last at 160, every 20 ms: the next take at 180; 5 ms of work and 3 of margin.
    QTest::newRow("steady consumer") << every20Ms << QList<qint64>{5} << qint64(161) << 11 * Ms;
    QTest::newRow("longest recent work counts")
        << every20Ms << QList<qint64>{5, 9, 4} << qint64(161) << 7 * Ms;
    QTest::newRow("shortest recent interval counts")
        << QList<qint64>{0, 20, 40, 75, 95, 115, 135, 155, 175} << QList<qint64>{5} << qint64(176) << 11 * Ms;
    QTest::newRow("start time already passed") << every20Ms << QList<qint64>{5} << qint64(175) << qint64(0);
    QTest::newRow("work longer than the interval")
        << every20Ms << QList<qint64>{30} << qint64(161) << qint64(0);
    QTest::newRow("long interval capped at 20 ms") << QList<qint64>{0, 100, 200, 300, 400, 500, 600, 700, 800}
                                                   << QList<qint64>{1} << qint64(800) << 20 * Ms;
    QTest::newRow("too few takes known")
        << QList<qint64>{0, 20, 40, 60, 80, 100, 120, 140} << QList<qint64>{5} << qint64(141) << qint64(0);
    QTest::newRow("no work known") << every20Ms << QList<qint64>{} << qint64(161) << qint64(0);
    QTest::newRow("a take at the same time adds no interval")
        << QList<qint64>{0, 20, 40, 60, 80, 100, 120, 140, 160, 160} << QList<qint64>{5} << qint64(161)
        << 11 * Ms;
}

void TestJustInTimeStart::delay()
{
    QFETCH(QList<qint64>, takenMs);
    QFETCH(QList<qint64>, workMs);
    QFETCH(qint64, nowMs);
    QFETCH(qint64, expectedDelayNs);
    JustInTimeStart start;
    for (const qint64 taken : takenMs)
        start.recordTaken(taken * Ms);
    for (const qint64 work : workMs)
        start.recordWork(work * Ms);
    QCOMPARE(start.delayNs(nowMs * Ms), expectedDelayNs);
}

QTEST_APPLESS_MAIN(TestJustInTimeStart)
#include "tst_justintimestart.moc"
