#pragma once

#include <QtGlobal>

// Time as the stream manager and its connections see it: a monotonic "now" for the pacing
// waits and the mouse-position interval. Called from the manager's thread and from the GUI
// thread (pause, restart); implementations are thread-safe. Tests give a clock of their own so
// that the timing rules run on virtual time.
class StreamClock
{
public:
    virtual ~StreamClock() = default;
    virtual qint64 nowNs() const = 0;
};

// The steady clock of the stage times (StageClock).
class SystemStreamClock final : public StreamClock
{
public:
    qint64 nowNs() const override;
    // The one instance the connections use unless a test gives another clock.
    static StreamClock& instance();
};
