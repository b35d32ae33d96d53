/*
 * Implements the wakeup handshake and the steady clock that waits default to. A Wakeup keeps its
 * notified flag under its mutex, so a notify() made before a wait still ends that wait.
 * SystemClock passes a timeIsUp that is never true, so only a notification or the real deadline
 * ends its waits.
 */
#include "platform/Clock.h"

void Wakeup::notify()
{
    std::lock_guard<std::mutex> locker(lock);
    notified = true;
    changed.notify_all();
}

bool Wakeup::waitReal(std::chrono::steady_clock::time_point realDeadline,
                      const std::function<bool()>& timeIsUp)
{
    std::unique_lock<std::mutex> locker(lock);
    // The predicate is checked again after every wake, so spurious wakeups do not end the wait.
    changed.wait_until(locker, realDeadline, [&] { return notified || timeIsUp(); });
    const bool wasNotified = notified;
    // Consumes the notification so the next wait sleeps again.
    notified = false;
    return wasNotified;
}

void Wakeup::recheck()
{
    // Taken so that a waiter between its check and its sleep does not miss the call.
    std::lock_guard<std::mutex> locker(lock);
    changed.notify_all();
}

qint64 Clock::nowNs() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now().time_since_epoch()).count();
}

qint64 Clock::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(now().time_since_epoch()).count();
}

Clock::TimePoint SystemClock::now() const
{
    return std::chrono::steady_clock::now();
}

bool SystemClock::waitUntil(TimePoint deadline, Wakeup& wakeup)
{
    return wakeup.waitReal(deadline, [] { return false; });
}

std::shared_ptr<Clock> systemClock()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}
