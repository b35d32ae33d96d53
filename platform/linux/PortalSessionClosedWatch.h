#pragma once

#include <QObject>

#include <atomic>
#include <functional>

// Receives the portal session's Closed signal on the application's main thread, whose event
// loop runs while the sharing lasts (the thread that started the session has none). The
// session ends the watch from any thread: the function is not called after end(), and the
// object deletes itself on its own thread.
class PortalSessionClosedWatch : public QObject
{
    Q_OBJECT
public:
    explicit PortalSessionClosedWatch(std::function<void()> closed) : closed(std::move(closed)) {}

    void end()
    {
        ended = true;
        deleteLater();
    }

public slots:
    void onClosed()
    {
        if (!ended.exchange(true) && closed) {
            closed();
        }
    }

private:
    std::function<void()> closed;
    std::atomic<bool> ended{false};
};
