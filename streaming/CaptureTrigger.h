#pragma once

#include "platform/Clock.h"
#include "streaming/CaptureRateCap.h"

#include <memory>

// When the grabber captures, on a screen that can tell what changed: a still screen costs
// nothing but a look per capture period, a change is captured at once (within the rate cap),
// and a refresh picture goes out at least every kRefreshIntervalNs whatever happens, so that a
// room that lost a frame gets a new start within that time. A screen that cannot tell counts as
// changed at every look. While the screen moves, the looks come every kQuickLookNs for one
// period after the rate cap allows the next capture: a program that draws a little late for its
// next picture would otherwise see it merged with the one after, a picture lost. A caller woken
// by the change itself (Looking::WhenWoken) needs neither: it waits for the refresh. No thread
// of its own; used from the grabber's.
class CaptureTrigger
{
public:
    static constexpr qint64 kRefreshIntervalNs = 1'000'000'000;
    static constexpr qint64 kQuickLookNs = 2'000'000;

    enum class Action
    {
        Wait,    // look again after waitNs
        Capture, // something changed
        Refresh, // nothing changed, but a picture is due
    };
    struct Decision
    {
        Action action = Action::Wait;
        qint64 waitNs = 0;
    };

    // How a waiting caller learns of a change: by looking again after each wait (a look per
    // capture period while the screen is still), or by being woken by the change itself (the
    // screen's own notice; a still screen then waits until its refresh).
    enum class Looking
    {
        EveryPeriod,
        WhenWoken,
    };

    explicit CaptureTrigger(std::shared_ptr<Clock> clock, Looking looking = Looking::EveryPeriod);

    // What to do now, given whether the screen changed since the last capture.
    Decision decide(bool changed) const;
    // A capture starts now; changed: the screen had changed (not a refresh or a first picture).
    void captureStarted(bool changed);
    // The next look captures at once, changed or not: a new consumer wants a picture.
    void forget();

private:
    std::shared_ptr<Clock> clock;
    Looking looking;
    CaptureRateCap rateCap;
    bool hasCaptured = false;
    qint64 lastCaptureNs = 0;
    qint64 lastChangeNs = 0;
    bool hasChange = false;
};
