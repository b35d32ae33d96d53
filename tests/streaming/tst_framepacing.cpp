#include "streaming/FramePacing.h"
#include "streaming/FramePacingGate.h"

#include <QtTest>

class TestFramePacing : public QObject
{
    Q_OBJECT
private slots:
    void delay_data();
    void delay();
    void gate_data();
    void gate();
};

namespace {
// One look of the gate: the server's pending count at that moment and the virtual time; a
// frame sent at a look restarts the wait. `report`: the count has just come from the server.
struct Look
{
    int pendingFrames;
    qint64 atMs;
    bool report = false;
};
using Looks = QList<Look>;
constexpr qint64 Ms = 1'000'000;
} // namespace
Q_DECLARE_METATYPE(Look)

void TestFramePacing::gate_data()
{
    QTest::addColumn<Looks>("looks");
    QTest::addColumn<QList<int>>("decisions");  // 0 send now, 1 wait, 2 hold
    QTest::addColumn<QList<qint64>>("untilMs"); // for waits

    QTest::newRow("no excess: at once") << Looks{{0, 0}, {2, 5}} << QList<int>{0, 0} << QList<qint64>{0, 0};
    QTest::newRow("pending 5: 2 x 60 ms from the first look")
        << Looks{{5, 100}, {5, 150}, {5, 219}, {5, 220}} << QList<int>{1, 1, 1, 0}
        << QList<qint64>{220, 220, 220, 0};
    QTest::newRow("caught up during the wait: at once")
        << Looks{{5, 100}, {0, 130}} << QList<int>{1, 0} << QList<qint64>{220, 0};
    QTest::newRow("more pending during the wait: longer")
        << Looks{{5, 100}, {10, 130}, {10, 419}, {10, 420}} << QList<int>{1, 1, 1, 0}
        << QList<qint64>{220, 420, 420, 0};
    QTest::newRow("27 pending: the longest wait, one second")
        << Looks{{27, 0}, {27, 999}, {27, 1000}} << QList<int>{1, 1, 0} << QList<qint64>{1000, 1000, 0};
    QTest::newRow("held, then released: the wait counts from the release")
        << Looks{{28, 0}, {28, 500}, {5, 600}, {5, 719}, {5, 720}} << QList<int>{2, 2, 1, 1, 0}
        << QList<qint64>{0, 0, 720, 720, 0};
    // A server that kept up and then read several frames in one go.
    const Looks calm{{1, 0, true}, {1, 16, true}, {1, 33, true}, {1, 50, true}};
    QTest::newRow("excess after a calm server: one frame at once, then the wait")
        << (calm + Looks{{5, 66, true}, {5, 83}, {5, 202}, {5, 203}}) << QList<int>{0, 0, 0, 0, 0, 1, 1, 0}
        << QList<qint64>{0, 0, 0, 0, 0, 203, 203, 0};
    QTest::newRow("still behind after the frame at once: the full wait")
        << (calm + Looks{{5, 66, true}, {6, 70, true}, {6, 229}, {6, 230}})
        << QList<int>{0, 0, 0, 0, 0, 1, 1, 0} << QList<qint64>{0, 0, 0, 0, 0, 230, 230, 0};
    QTest::newRow("three calm reports are not enough")
        << Looks{{1, 0, true}, {1, 16, true}, {1, 33, true}, {5, 50, true}, {5, 169}, {5, 170}}
        << QList<int>{0, 0, 0, 1, 1, 0} << QList<qint64>{0, 0, 0, 170, 170, 0};
    QTest::newRow("a paced server (2, 3, 2, 3): every excess waits")
        << Looks{{2, 0, true},  {3, 10, true}, {3, 49}, {3, 50},
                 {2, 55, true}, {3, 60, true}, {3, 99}, {3, 100}}
        << QList<int>{0, 1, 1, 0, 0, 1, 1, 0} << QList<qint64>{0, 50, 50, 0, 0, 100, 100, 0};
    QTest::newRow("held after a calm server: still held")
        << (calm + Looks{{28, 66, true}, {28, 500}, {5, 600, true}, {5, 719}, {5, 720}})
        << QList<int>{0, 0, 0, 0, 2, 2, 1, 1, 0} << QList<qint64>{0, 0, 0, 0, 0, 0, 720, 720, 0};
}

void TestFramePacing::gate()
{
    QFETCH(Looks, looks);
    QFETCH(QList<int>, decisions);
    QFETCH(QList<qint64>, untilMs);
    QCOMPARE(decisions.size(), looks.size());
    FramePacingGate gate;
    for (int i = 0; i < looks.size(); ++i) {
        const PacingState state{false, 0, looks.at(i).pendingFrames};
        if (looks.at(i).report)
            gate.reported(state);
        const FramePacingGate::Result result = gate.look(state, looks.at(i).atMs * Ms);
        QVERIFY2(int(result.decision) == decisions.at(i), qPrintable(QStringLiteral("look %1").arg(i)));
        if (result.decision == FramePacingGate::Decision::WaitUntil)
            QCOMPARE(result.untilNs, untilMs.at(i) * Ms);
        if (result.decision == FramePacingGate::Decision::SendNow)
            gate.frameSent();
    }
}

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
