#pragma once

#include "streaming/FramePacing.h"

#include <QtGlobal>

#include <optional>

// When the next frame of one connection may go out, from the server's feedback. The written
// rule sleeps the pacing delay twice before the frame; here that wait is counted from the
// moment a frame was first there for the connection (after its previous frame) and runs while
// the manager goes on with its other work. The delay is taken anew from the latest feedback at
// every look, so a server that has caught up gets the frame at once and a pacing wait is never
// longer than the server asks for. Plain numbers on the manager's clock; one thread.
class FramePacingGate
{
public:
    enum class Decision
    {
        SendNow,
        WaitUntil, // not before untilNs
        Hold,      // until the server's count falls
    };
    struct Result
    {
        Decision decision = Decision::SendNow;
        qint64 untilNs = 0;
    };

    // A frame is ready for the connection at nowNs.
    Result look(const PacingState& state, qint64 nowNs);
    // The frame went out: the next one waits from when it is there.
    void frameSent() { waitStartNs.reset(); }

private:
    std::optional<qint64> waitStartNs;
};
