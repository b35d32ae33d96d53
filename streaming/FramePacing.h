#pragma once

#include <optional>

// How long the stream manager waits before sending the next frame, from the server's
// feedback. Without "RETURNDATA" the server's pending frame count is used; after the first
// "RETURNDATA" the frames still in flight are.
struct PacingState
{
    bool returnDataMode = false;
    int framesInFlight = 0;
    int pendingFrameCount = 0;
};

constexpr int kPacingMsPerExcessFrame = 20;
constexpr int kPacingMaxDelayMs = 500;

// The delay to sleep twice before the frame goes out, or none when the frame must be held
// back until the server has caught up.
std::optional<int> framePacingDelayMs(const PacingState& state);
