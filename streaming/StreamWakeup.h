#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Lets the stream manager's thread sleep out its pass yet wake as soon as there is something
// to do: the encoder published a frame, a socket received a packet. Any thread may notify;
// only the manager's thread waits. A notification that comes while the manager is busy is not
// lost: the next wait returns at once.
class StreamWakeup
{
public:
    void notify()
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_notified = true;
        m_changed.notify_all();
    }

    // Returns whether a notification ended the wait (false: timeoutMs passed).
    bool wait(int timeoutMs)
    {
        std::unique_lock<std::mutex> locker(m_lock);
        if (timeoutMs > 0)
            m_changed.wait_for(locker, std::chrono::milliseconds(timeoutMs), [this] { return m_notified; });
        const bool notified = m_notified;
        m_notified = false;
        return notified;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_notified = false;
};
