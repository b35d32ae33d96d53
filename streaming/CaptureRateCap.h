#pragma once

#include <QtGlobal>

// Keeps the grabber at the screen's pace: a display shows at most 60 pictures a second, and
// capturing more often only spends processor time on copies of the same picture, time that a
// loaded computer then misses for the frames that matter and for remote input. Starts are
// kept on a fixed schedule, so that a capture that starts late does not lower the rate; a
// grabber that fell behind by more than one interval starts a new schedule instead of
// catching up in a burst. Plain numbers, no clock of its own; used from one thread.
class CaptureRateCap
{
public:
    static constexpr int kMaxCapturesPerSecond = 60;
    // Rounded up: never more than kMaxCapturesPerSecond in any second.
    static constexpr qint64 kIntervalNs = (1'000'000'000 + kMaxCapturesPerSecond - 1) / kMaxCapturesPerSecond;

    // How long to wait at nowNs before the next capture may start (0: at once).
    qint64 delayNs(qint64 nowNs) const;
    // A capture started at nowNs.
    void captureStarted(qint64 nowNs);

private:
    bool hasStarted = false;
    qint64 nextStartNs = 0;
};
