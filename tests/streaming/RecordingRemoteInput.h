#pragma once

#include "input/RemoteInputHandler.h"

#include <QStringList>
#include <mutex>

// Records the remote-input calls it receives, as "mouse absolute <tag>" and so on.
class RecordingRemoteInput : public RemoteInputHandler
{
public:
    void handleMouseEvent(const QByteArray& packet, bool relative) override
    {
        record(QStringLiteral("mouse %1 %2").arg(relative ? "relative" : "absolute", QString(packet)));
    }
    void handleKeyboardEvent(const QByteArray& packet) override
    {
        record(QStringLiteral("keyboard %1").arg(QString(packet)));
    }
    void handleTouchEvent(const QByteArray& packet) override
    {
        record(QStringLiteral("touch %1").arg(QString(packet)));
    }
    void setCapturedScreenName(const QString& screenName) override
    {
        record(QStringLiteral("screen %1").arg(screenName));
    }
    QStringList calls() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_calls;
    }

private:
    // The mutex lets another thread append while the test takes a copy through calls().
    void record(const QString& call)
    {
        std::lock_guard<std::mutex> locker(m_lock);
        m_calls.append(call);
    }
    mutable std::mutex m_lock;
    QStringList m_calls;
};
