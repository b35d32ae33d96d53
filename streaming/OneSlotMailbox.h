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
    bool isFull() const { return m_full.load(std::memory_order_acquire); }

    // Returns false (and keeps the slot as it is) when the slot still holds a value.
    bool tryPut(T value)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (m_full.load(std::memory_order_relaxed))
            return false;
        m_value = std::move(value);
        m_full.store(true, std::memory_order_release);
        m_changed.notify_all();
        return true;
    }

    // Moves the value out so that the slot keeps no reference to shared data.
    std::optional<T> take()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        if (!m_full.load(std::memory_order_relaxed))
            return std::nullopt;
        std::optional<T> value(std::move(m_value));
        m_value = T();
        m_full.store(false, std::memory_order_release);
        m_changed.notify_all();
        return value;
    }

    void clear()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_value = T();
        m_full.store(false, std::memory_order_release);
        m_changed.notify_all();
    }

    // Return whether the slot is in the state asked for, after at most timeoutMs.
    bool waitUntilEmpty(int timeoutMs) { return waitFor(false, timeoutMs); }
    bool waitUntilFull(int timeoutMs) { return waitFor(true, timeoutMs); }

private:
    bool waitFor(bool full, int timeoutMs)
    {
        std::unique_lock<std::mutex> locker(m_lock);
        return m_changed.wait_for(locker, std::chrono::milliseconds(std::max(0, timeoutMs)),
                                  [&] { return m_full.load(std::memory_order_relaxed) == full; });
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    T m_value{};
    std::atomic<bool> m_full{false};
};
