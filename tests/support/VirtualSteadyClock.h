#pragma once

#include "network/SocketClock.h"

#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>

// Steady time for code that measures its limits on a Kov::Network::SocketClock: it stands still
// until the test moves it, so a limit is checked to the millisecond (not yet at limit - 1, over at
// the limit) without being waited for. The code's reads are counted: code that waits reads its
// clock at least once per real wait slice, so a few reads after a move mean the move was seen.
class VirtualSteadyClock
{
public:
    Kov::Network::SocketClock clock() const
    {
        return [state = state] {
            ++state->reads;
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(state->ms.load()));
        };
    }
    void setMs(qint64 ms) { state->ms = ms; }
    qint64 ms() const { return state->ms; }

    // Waits in real time, up to timeoutMs, until the code has read the clock `reads` more times.
    bool seen(int reads = 5, int timeoutMs = 5000) const
    {
        const qint64 target = state->reads.load() + reads;
        QDeadlineTimer deadline(timeoutMs);
        while (state->reads.load() < target && !deadline.hasExpired())
            QThread::msleep(1);
        return state->reads.load() >= target;
    }

private:
    struct State
    {
        std::atomic<qint64> ms{0};
        std::atomic<qint64> reads{0};
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};
