#include "streaming/FramePacing.h"

#include <QtTest>

class TestFramePacing : public QObject
{
    Q_OBJECT
private slots:
    void delay_data();
    void delay();
};

void TestFramePacing::delay_data()
{
    QTest::addColumn<bool>("returnDataMode");
    QTest::addColumn<int>("framesInFlight");
    QTest::addColumn<int>("pendingFrames");
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("delayMs");

    QTest::newRow("no feedback") << false << 0 << 0 << false << 0;
    QTest::newRow("pending 2") << false << 0 << 2 << false << 0;
    QTest::newRow("pending 5") << false << 0 << 5 << false << 60;
    QTest::newRow("pending 27") << false << 0 << 27 << false << 500;
    QTest::newRow("pending 28 held") << false << 0 << 28 << true << 0;
    QTest::newRow("pending -3") << false << 0 << -3 << false << 0;
    QTest::newRow("frames in flight ignored without return data") << false << 40 << 0 << false << 0;
    QTest::newRow("return data, 12 in flight") << true << 12 << 0 << false << 40;
    QTest::newRow("return data ignores pending count") << true << 10 << 28 << false << 0;
    QTest::newRow("return data, 36 in flight held") << true << 36 << 0 << true << 0;
    QTest::newRow("huge pending count held") << false << 0 << 2147483647 << true << 0;
}

void TestFramePacing::delay()
{
    QFETCH(bool, returnDataMode);
    QFETCH(int, framesInFlight);
    QFETCH(int, pendingFrames);
    QFETCH(bool, held);
    QFETCH(int, delayMs);
    const std::optional<int> delay = framePacingDelayMs({returnDataMode, framesInFlight, pendingFrames});
    QCOMPARE(!delay.has_value(), held);
    if (!held)
        QCOMPARE(*delay, delayMs);
}

QTEST_APPLESS_MAIN(TestFramePacing)
#include "tst_framepacing.moc"
