#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <optional>
#include <utility>

// One-slot hand-off between a producer and its consumers (grabber -> encoder -> connections).
// The producer puts only into an empty slot; a take empties it, so each value reaches exactly
// one consumer. The value is always read and written under the lock; the full flag is also an
// acquire/release atomic so that polling isFull() from another thread needs no lock.
template <typename T> class OneSlotMailbox
{
public:
    bool isFull() const { return m_full.load(std::memory_order_acquire); }

    // Returns false (and keeps the slot as it is) when the slot still holds a value.
    bool tryPut(T value)
    {
        QMutexLocker locker(&m_lock);
        if (m_full.load(std::memory_order_relaxed))
            return false;
        m_value = std::move(value);
        m_full.store(true, std::memory_order_release);
        return true;
    }

    // Moves the value out so that the slot keeps no reference to shared data.
    std::optional<T> take()
    {
        QMutexLocker locker(&m_lock);
        if (!m_full.load(std::memory_order_relaxed))
            return std::nullopt;
        std::optional<T> value(std::move(m_value));
        m_value = T();
        m_full.store(false, std::memory_order_release);
        return value;
    }

    void clear()
    {
        QMutexLocker locker(&m_lock);
        m_value = T();
        m_full.store(false, std::memory_order_release);
    }

private:
    mutable QMutex m_lock;
    T m_value{};
    std::atomic<bool> m_full{false};
};
