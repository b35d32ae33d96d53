#pragma once

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// What a waiting thread can be woken by: another thread calls notify(). A notification that
// comes while nobody waits is kept, so the next wait returns at once; a wait consumes it. Any
// thread may notify; one thread at a time waits, through a Clock.
class Wakeup
{
public:
    void notify();

    // For Clock implementations: waits in real time until notified (returns true and consumes the
    // notification), until `timeIsUp` holds or until realDeadline (false). `timeIsUp` is checked
    // under the wakeup's lock, and again after every recheck().
    bool waitReal(std::chrono::steady_clock::time_point realDeadline, const std::function<bool()>& timeIsUp);
    // For Clock implementations: makes the waiting thread check `timeIsUp` again (the time moved).
    void recheck();

private:
    std::mutex lock;
    std::condition_variable changed;
    bool notified = false;
};

// The one monotonic time of the program and the way to wait on it. Every thread may read it and
// wait on it at once; implementations are thread-safe. A wait ends at its deadline or as soon as
// its wakeup is notified, never later than the deadline is seen to pass. The system clock is the
// steady clock; tests give a virtual one, so that what runs on time runs without real waits.
class Clock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
    // Returns whether the wakeup ended the wait (false: the deadline passed).
    virtual bool waitUntil(TimePoint deadline, Wakeup& wakeup) = 0;

    bool waitForNs(qint64 ns, Wakeup& wakeup)
    {
        return waitUntil(now() + std::chrono::nanoseconds(ns), wakeup);
    }
    bool waitForMs(qint64 ms, Wakeup& wakeup)
    {
        return waitUntil(now() + std::chrono::milliseconds(ms), wakeup);
    }
    qint64 nowNs() const;
    qint64 nowMs() const;
};

// The steady clock, shared by everything that is not given another clock.
class SystemClock final : public Clock
{
public:
    TimePoint now() const override;
    bool waitUntil(TimePoint deadline, Wakeup& wakeup) override;
};

std::shared_ptr<Clock> systemClock();
