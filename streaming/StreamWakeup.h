#pragma once

#include <QMutex>
#include <QWaitCondition>

// Lets the stream manager's thread sleep out its pass yet wake as soon as there is something
// to do: the encoder published a frame, a socket received a packet. Any thread may notify;
// only the manager's thread waits. A notification that comes while the manager is busy is not
// lost: the next wait returns at once.
class StreamWakeup
{
public:
    void notify()
    {
        QMutexLocker locker(&m_lock);
        m_notified = true;
        m_changed.wakeAll();
    }

    // Returns whether a notification ended the wait (false: timeoutMs passed).
    bool wait(int timeoutMs)
    {
        QMutexLocker locker(&m_lock);
        if (!m_notified && timeoutMs > 0)
            m_changed.wait(&m_lock, static_cast<unsigned long>(timeoutMs));
        const bool notified = m_notified;
        m_notified = false;
        return notified;
    }

private:
    QMutex m_lock;
    QWaitCondition m_changed;
    bool m_notified = false;
};
