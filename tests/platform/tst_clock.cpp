// The clock's waits: on the steady clock and on the tests' virtual clock, a wait ends at its
// deadline or when woken, and a notification that comes before the wait is not lost.
#include "platform/Clock.h"
#include "support/VirtualClock.h"

#include <QElapsedTimer>
#include <QtTest>

#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The three ways a wait is expected to end: at its deadline, by a notify() during the wait, or by
// a notify() that came before the wait began.
enum class Ending
{
    Deadline,
    Woken,
    WokenBefore
};

} // namespace

// Registers Ending with Qt's meta-type system, which QTest::addColumn and QFETCH need for a column
// of a custom type.
Q_DECLARE_METATYPE(Ending)

class TestClock : public QObject
{
    Q_OBJECT

private slots:
    void systemWaitEnds_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("deadline") << Ending::Deadline;
        QTest::newRow("woken while waiting") << Ending::Woken;
        QTest::newRow("woken before the wait") << Ending::WokenBefore;
    }
    // With Deadline the limit is 100 ms, and the wait must return false no earlier than its
    // deadline. Otherwise the limit is 5000 ms, and the wait must return true in under 4000 ms of
    // real time, so a missed wake that runs on to the deadline fails the test.
    void systemWaitEnds()
    {
        QFETCH(Ending, ending);
        SystemClock clock;
        Wakeup wakeup;
        if (ending == Ending::WokenBefore)
            wakeup.notify();
        // In the Woken case a second thread notifies after 50 ms, while this thread is expected to
        // be blocked in waitUntil.
        std::thread notifier;
        if (ending == Ending::Woken)
            notifier = std::thread([&] {
                std::this_thread::sleep_for(50ms);
                wakeup.notify();
            });
        QElapsedTimer real;
        real.start();
        const qint64 waitMs = ending == Ending::Deadline ? 100 : 5000;
        const Clock::TimePoint deadline = clock.now() + std::chrono::milliseconds(waitMs);
        const bool woken = clock.waitUntil(deadline, wakeup);
        // Joined before any check: a failing QCOMPARE returns from the function, and destroying a
        // still-joinable std::thread calls std::terminate.
        if (notifier.joinable())
            notifier.join();
        QCOMPARE(woken, ending != Ending::Deadline);
        if (ending == Ending::Deadline)
            QVERIFY(clock.now() >= deadline);
        else
            QVERIFY(real.elapsed() < 4000);
    }

    // Two notifications before any wait leave one pending wake, not two: the first wait returns
    // true at once, and the second runs out its 10 ms and returns false.
    void notificationIsConsumedByOneWait()
    {
        SystemClock clock;
        Wakeup wakeup;
        wakeup.notify();
        wakeup.notify();
        QVERIFY(clock.waitForMs(5000, wakeup));
        QVERIFY(!clock.waitForMs(10, wakeup));
    }

    void virtualWaitEndsOnlyWhenTimeReachesTheDeadline_data()
    {
        QTest::addColumn<qint64>("movedToMs");
        QTest::addColumn<bool>("ends");
        QTest::newRow("one ms short") << qint64(99) << false;
        QTest::newRow("at the deadline") << qint64(100) << true;
        QTest::newRow("past it") << qint64(250) << true;
    }
    // The virtual clock starts at 0, so waitForMs(100) has its deadline at 100 ms. Moved to 99,
    // the wait must still be pending after 200 ms; moved to 100 or 250, it must end and return
    // false, meaning it ended by time rather than by a wake.
    void virtualWaitEndsOnlyWhenTimeReachesTheDeadline()
    {
        QFETCH(qint64, movedToMs);
        QFETCH(bool, ends);
        VirtualClock clock;
        Wakeup wakeup;
        auto woken = std::async(std::launch::async, [&] { return clock.waitForMs(100, wakeup); });
        // Moves the time only once the other thread is registered as waiting, so the move meets a
        // wait in progress.
        QVERIFY(clock.waitForWaiting(1));
        clock.setMs(movedToMs);
        QCOMPARE(woken.wait_for(ends ? 5s : 200ms) == std::future_status::ready, ends);
        if (!ends) {
            QCOMPARE(clock.waitingCount(), 1);
            wakeup.notify(); // ends the wait so that the thread can be joined
            QVERIFY(woken.get());
        } else {
            QVERIFY(!woken.get());
        }
        // A wait that ended, either way, no longer counts as waiting.
        QCOMPARE(clock.waitingCount(), 0);
    }

    void virtualWaitIsWokenWithoutTimeMoving()
    {
        VirtualClock clock;
        Wakeup wakeup;
        auto woken = std::async(std::launch::async, [&] { return clock.waitForMs(100, wakeup); });
        QVERIFY(clock.waitForWaiting(1));
        wakeup.notify();
        QCOMPARE(woken.wait_for(5s), std::future_status::ready);
        QVERIFY(woken.get());
        // Time is still 0, so the wake alone ended the wait.
        QCOMPARE(clock.ms(), qint64(0));
    }

    void virtualNotificationBeforeTheWaitIsNotLost()
    {
        VirtualClock clock;
        Wakeup wakeup;
        wakeup.notify();
        QVERIFY(clock.waitForMs(100, wakeup));
        QCOMPARE(clock.waitingCount(), 0);
    }

    // onWait runs on the waiting thread with each deadline, and setting the time to that deadline
    // there ends the wait without a second thread. The first deadline is 0 + 100 = 100; the second
    // wait starts at 100, so its deadline is 100 + 10 = 110, which is also where the time is left.
    void virtualWaitCanDriveTimeFromTheWaitingThread()
    {
        VirtualClock clock;
        QList<qint64> deadlinesMs;
        clock.onWait = [&](Clock::TimePoint deadline) {
            deadlinesMs.append(
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline.time_since_epoch()).count());
            clock.setNs(
                std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count());
        };
        Wakeup wakeup;
        QVERIFY(!clock.waitForMs(100, wakeup));
        QVERIFY(!clock.waitForMs(10, wakeup));
        QCOMPARE(deadlinesMs, (QList<qint64>{100, 110}));
        QCOMPARE(clock.ms(), qint64(110));
    }
};

// A QCoreApplication without a GUI is enough for these tests.
QTEST_GUILESS_MAIN(TestClock)
#include "tst_clock.moc"
