#pragma once

#include "platform/Clock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>

// Time that stands still until the test moves it. Code that waits on it waits for the test: a
// wait returns when the test moves the time to its deadline or past it, or when its wakeup is
// notified; a limit is checked to the millisecond (not yet at limit - 1, over at the limit)
// without being waited for. Every real block inside has a time-out (kRealLimitMs: the wait then
// ends as if its deadline had passed), so a test that forgets to move the time fails instead of
// hanging.
//
// Code that polls something else in real slices (a socket) reads the clock once per slice:
// the reads are counted, so a few reads after a move mean the move was seen (seen()).
class VirtualClock final : public Clock
{
public:
    static constexpr int kRealLimitMs = 10000;

    TimePoint now() const override
    {
        ++reads;
        return TimePoint(std::chrono::nanoseconds(ns.load()));
    }

    bool waitUntil(TimePoint deadline, Wakeup& wakeup) override
    {
        {
            std::lock_guard<std::mutex> locker(lock);
            waiting.insert(&wakeup);
        }
        if (onWait)
            onWait(deadline);
        const bool woken =
            wakeup.waitReal(std::chrono::steady_clock::now() + std::chrono::milliseconds(kRealLimitMs),
                            [&] { return now() >= deadline; });
        std::lock_guard<std::mutex> locker(lock);
        waiting.erase(waiting.find(&wakeup));
        return woken;
    }

    void setMs(qint64 ms) { setNs(ms * 1'000'000); }
    void advanceMs(qint64 ms) { setNs(ns.load() + ms * 1'000'000); }
    void setNs(qint64 newNs)
    {
        std::lock_guard<std::mutex> locker(lock);
        ns = newNs;
        for (Wakeup* wakeup : waiting)
            wakeup->recheck();
    }
    qint64 ms() const { return ns.load() / 1'000'000; }

    // Threads waiting on the clock now.
    int waitingCount() const
    {
        std::lock_guard<std::mutex> locker(lock);
        return int(waiting.size());
    }
    // Waits in real time, up to timeoutMs, until at least `count` threads wait on the clock.
    bool waitForWaiting(int count = 1, int timeoutMs = 5000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (waitingCount() < count && !deadline.hasExpired())
            QThread::msleep(1);
        return waitingCount() >= count;
    }

    // Waits in real time, up to timeoutMs, until the code has read the clock `count` more times.
    bool seen(int count = 5, int timeoutMs = 5000) const
    {
        const qint64 target = reads.load() + count;
        QDeadlineTimer deadline(timeoutMs);
        while (reads.load() < target && !deadline.hasExpired())
            QThread::msleep(1);
        return reads.load() >= target;
    }

    // How often the code has read the clock: a rate of reads tells a wait from a poll.
    qint64 readCount() const { return reads.load(); }

    // Runs on the waiting thread as each wait begins, before it blocks: lets a test move the
    // time from the code's own waits (the finder's cycles). Set before the code runs.
    std::function<void(TimePoint deadline)> onWait;

private:
    std::atomic<qint64> ns{0};
    mutable std::atomic<qint64> reads{0};
    mutable std::mutex lock;
    std::multiset<Wakeup*> waiting;
};
