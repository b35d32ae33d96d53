/*
 * Table tests for frame pacing. framePacingDelayMs maps one PacingState (return-data mode, frames
 * in flight, server pending count) to a delay in ms, or to no value when frames must be held.
 * FramePacingGate is looked at with a state and a time in ns across successive looks, and answers
 * send now, wait until a time, or hold.
 */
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
// One look of the gate: the server's pending count at that moment, the virtual time, and
// whether the frame went out then (sent looks restart the wait).
struct Look
{
    // The server's pending-frames count, and the time of the look in ms.
    int pendingFrames;
    qint64 atMs;
};
using Looks = QList<Look>;
// Nanoseconds per millisecond: the gate takes and returns times in ns.
constexpr qint64 Ms = 1'000'000;
} // namespace
// Lets Look travel in QTest data columns.
Q_DECLARE_METATYPE(Look)

void TestFramePacing::gate_data()
{
    QTest::addColumn<Looks>("looks");
    QTest::addColumn<QList<int>>("decisions");  // 0 send now, 1 wait, 2 hold
    QTest::addColumn<QList<qint64>>("untilMs"); // for waits

    // The "pending 5" row waits until 220, 2 × 60 ms after the first look at 100, and looks at 150
    // and 219 keep that deadline. In the "more pending" row, pending 10 at 130 moves the deadline
    // to 420, still counted from the look at 100.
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
    // Pending 28 holds. The first look after the hold, at 600, starts a new wait: 600 + 120 = 720.
    QTest::newRow("held, then released: the wait counts from the release")
        << Looks{{28, 0}, {28, 500}, {5, 600}, {5, 719}, {5, 720}} << QList<int>{2, 2, 1, 1, 0}
        << QList<qint64>{0, 0, 720, 720, 0};
}

void TestFramePacing::gate()
{
    QFETCH(Looks, looks);
    QFETCH(QList<int>, decisions);
    QFETCH(QList<qint64>, untilMs);
    FramePacingGate gate;
    for (int i = 0; i < looks.size(); ++i) {
        const FramePacingGate::Result result =
            gate.look(PacingState{false, 0, looks.at(i).pendingFrames}, looks.at(i).atMs * Ms);
        QCOMPARE(int(result.decision), decisions.at(i));
        // untilMs is compared only for WaitUntil; the entries of other rows are not read.
        if (result.decision == FramePacingGate::Decision::WaitUntil)
            QCOMPARE(result.untilNs, untilMs.at(i) * Ms);
    }
}

void TestFramePacing::delay_data()
{
    QTest::addColumn<bool>("returnDataMode");
    QTest::addColumn<int>("framesInFlight");
    QTest::addColumn<int>("pendingFrames");
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("delayMs");

    // Without return data: pending 2 or less, and negative counts, give 0; 5 gives 60, 27 gives
    // 500, and 28 up to INT_MAX hold. With return data the pending count is ignored and frames in
    // flight decide: 12 gives 40, 10 gives 0, 36 holds.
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
    // A hold is an empty optional; the delay is only read when a value is present.
    QCOMPARE(!delay.has_value(), held);
    if (!held)
        QCOMPARE(*delay, delayMs);
}

// No application object is needed; only the pure functions and the gate are tested.
QTEST_APPLESS_MAIN(TestFramePacing)
#include "tst_framepacing.moc"
