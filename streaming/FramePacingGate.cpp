#include "streaming/FramePacingGate.h"

FramePacingGate::Result FramePacingGate::look(const PacingState& state, qint64 nowNs)
{
    const std::optional<int> delayMs = framePacingDelayMs(state);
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
