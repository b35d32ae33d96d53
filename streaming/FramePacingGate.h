#pragma once

#include "streaming/FramePacing.h"

#include <QtGlobal>

#include <optional>

// When the next frame of one connection may go out, from the server's feedback. The written
// rule sleeps the pacing delay twice before the frame; here that wait is counted from the
// moment a frame was first there for the connection (after its previous frame) and runs while
// the manager goes on with its other work. The delay is taken anew from the latest feedback at
// every look, so a server that has caught up gets the frame at once and a pacing wait is never
// longer than the server asks for.
//
// A server that has been keeping up and then reports an excess once has most likely read
// several frames in one go (it or its network stalled), not fallen behind: its backlog is gone
// a few milliseconds later, while the wait asked for takes 40 ms per frame of it, each time
// a busy server stalls.
// So after kCalmReports reports without excess, the first frame after an excess goes out at
// once; the server's answer to it tells whether it is really behind, and from then on its
// waits apply in full. A server that is really behind gets one frame more than asked for,
// once; a count that holds the frames back is never overridden.
// Plain numbers on the manager's clock; one thread.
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

    static constexpr int kCalmReports = 4;

    // The server's feedback changed the state ("PENDINGFRA", "RETURNDATA").
    void reported(const PacingState& state);
    // A frame is ready for the connection at nowNs.
    Result look(const PacingState& state, qint64 nowNs);
    // The frame went out: the next one waits from when it is there.
    void frameSent()
    {
        waitStartNs.reset();
        burstPassed = false;
    }

private:
    std::optional<qint64> waitStartNs;
    int calmReports = 0;      // reports without excess in a row
    bool burstPassed = false; // the next frame goes out whatever the excess (not when held)
};
