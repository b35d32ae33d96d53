/*
 * Turns the server's feedback into a pacing delay of 20 ms for each frame beyond the allowed
 * backlog, or no delay once the result passes the cap.
 */
#include "streaming/FramePacing.h"

#include <algorithm>

std::optional<int> framePacingDelayMs(const PacingState& state)
{
    // The allowed backlog is 10 frames in flight or 2 pending frames. For example, 5 pending
    // frames give 3 × 20 = 60 ms, while 36 frames in flight give 520 ms, so the frame is held.
    const long long excess = state.returnDataMode ? static_cast<long long>(state.framesInFlight) - 10
                                                  : static_cast<long long>(state.pendingFrameCount) - 2;
    const long long delayMs = std::max(0LL, excess) * kPacingMsPerExcessFrame;
    if (delayMs > kPacingMaxDelayMs)
        return std::nullopt;
    return static_cast<int>(delayMs);
}
