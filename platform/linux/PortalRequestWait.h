#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

// The wait on one portal request's Response signal, with a limit, on the waiting thread's own
// event loop. Lives on the waiting thread; finish() may be queued to it from any thread.
class PortalRequestWait : public QObject
{
    Q_OBJECT
public:
    enum class End
    {
        Answered,
        TimedOut,
        Stopped,
    };

    explicit PortalRequestWait(int timeoutMs)
    {
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer); // a limit is never cut short
        timer.setInterval(timeoutMs);
        connect(&timer, &QTimer::timeout, this, [this] { finish(End::TimedOut); });
    }

    // Runs the loop until the answer, the limit or a stop; returns at once if one came already.
    End wait()
    {
        if (!ended) {
            timer.start();
            loop.exec();
        }
        return end;
    }

    uint response = 2;
    QVariantMap results;

public slots:
    void onResponse(uint code, const QVariantMap& answer)
    {
        response = code;
        results = answer;
        finish(End::Answered);
    }
    void stopWaiting() { finish(End::Stopped); }

private:
    void finish(End how)
    {
        if (ended) {
            return;
        }
        ended = true;
        end = how;
        loop.quit();
    }

    QEventLoop loop;
    QTimer timer;
    bool ended = false;
    End end = End::TimedOut;
};
