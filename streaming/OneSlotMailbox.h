#pragma once

#include <condition_variable>
#include <mutex>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <utility>

// One-slot hand-off between a producer and its consumers (grabber -> encoder -> connections).
// The producer puts only into an empty slot; a take empties it, so each value reaches exactly
// one consumer. The value is always read and written under the lock; the full flag is also an
// acquire/release atomic so that polling isFull() from another thread needs no lock. The
// waits let a stage that polls wake as soon as its neighbour acts instead of sleeping its
// whole polling interval; they never wait longer than the interval they are given.
template <typename T> class OneSlotMailbox
{
public:
    bool isFull() const { return full.load(std::memory_order_acquire); }

    // Returns false (and keeps the slot as it is) when the slot still holds a value.
    bool tryPut(T newValue)
    {
        std::lock_guard<std::mutex> locker(lock);
        if (full.load(std::memory_order_relaxed))
            return false;
        value = std::move(newValue);
        full.store(true, std::memory_order_release);
        changed.notify_all();
        return true;
    }

    // Moves the value out so that the slot keeps no reference to shared data.
    std::optional<T> take()
    {
        std::lock_guard<std::mutex> locker(lock);
        if (!full.load(std::memory_order_relaxed))
            return std::nullopt;
        std::optional<T> taken(std::move(value));
        value = T();
        full.store(false, std::memory_order_release);
        changed.notify_all();
        return taken;
    }

    void clear()
    {
        std::lock_guard<std::mutex> locker(lock);
        value = T();
        full.store(false, std::memory_order_release);
        changed.notify_all();
    }

    // Return whether the slot is in the state asked for, after at most timeoutMs.
    bool waitUntilEmpty(int timeoutMs) { return waitFor(false, timeoutMs); }
    bool waitUntilFull(int timeoutMs) { return waitFor(true, timeoutMs); }

private:
    bool waitFor(bool wantFull, int timeoutMs)
    {
        std::unique_lock<std::mutex> locker(lock);
        return changed.wait_for(locker, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                [&] { return full.load(std::memory_order_relaxed) == wantFull; });
    }

    mutable std::mutex lock;
    std::condition_variable changed;
    T value{};
    std::atomic<bool> full{false};
};
