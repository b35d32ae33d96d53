#include "streaming/FramePacingGate.h"

#include <algorithm>

void FramePacingGate::reported(const PacingState& state)
{
    const std::optional<int> delayMs = framePacingDelayMs(state);
    if (delayMs && *delayMs == 0) {
        calmReports = std::min(calmReports + 1, kCalmReports);
        return;
    }
    // Further excess reports before the next frame belong to the same stall; a count that
    // holds the frames back ends the pass-through.
    burstPassed = delayMs && (burstPassed || calmReports >= kCalmReports);
    calmReports = 0;
}

FramePacingGate::Result FramePacingGate::look(const PacingState& state, qint64 nowNs)
{
    const std::optional<int> delayMs = framePacingDelayMs(state);
    if (delayMs && burstPassed)
        return Result{Decision::SendNow, 0};
    if (!delayMs) {
        // Held: once the count falls the whole wait applies, counted from then.
        waitStartNs.reset();
        return Result{Decision::Hold, 0};
    }
    if (!waitStartNs)
        waitStartNs = nowNs;
    const qint64 untilNs = *waitStartNs + 2 * qint64(*delayMs) * 1'000'000;
    if (nowNs >= untilNs)
        return Result{Decision::SendNow, 0};
    return Result{Decision::WaitUntil, untilNs};
}
