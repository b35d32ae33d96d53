#pragma once

#include <QtGlobal>

#include <limits>

// What a channel socket last did, in milliseconds of its own clock.
struct LinkTimes
{
    static constexpr qint64 kNever = std::numeric_limits<qint64>::min();

    qint64 lastSentMs = kNever;     // a frame began to go out (a keep-alive counts)
    qint64 lastReceivedMs = kNever; // a sign of life came from the peer
    qint64 bodyStartedMs = kNever;  // a body has begun to arrive and is not whole yet
};

// The keep-alive and silence rule of the channel sockets (the control channel and the stream
// sockets), on plain numbers: a keep-alive is due when more than keepAliveAfterMs passed since the
// last frame sent (or none was sent yet); the link is given up when more than silenceLimitMs
// passed since the last sign of life, or when a body is not whole more than bodyTimeoutMs after
// it began (kNoBodyTimeout: no such limit). What counts as a sign of life is the socket's choice.
// A value type without state: any thread may use its own copy.
class LinkTiming
{
public:
    static constexpr int kNoBodyTimeout = 0;

    constexpr LinkTiming(int keepAliveAfterMs, int silenceLimitMs, int bodyTimeoutMs = kNoBodyTimeout)
        : keepAliveAfterMs(keepAliveAfterMs), silenceLimitMs(silenceLimitMs), bodyTimeoutMs(bodyTimeoutMs)
    {
    }

    bool keepAliveDue(const LinkTimes& times, qint64 nowMs) const;
    bool silentTooLong(const LinkTimes& times, qint64 nowMs) const;
    bool bodyOverdue(const LinkTimes& times, qint64 nowMs) const;
    // How long the socket may wait for its peer before one of the three rules turns true: 0 when
    // one already holds. What the socket waits for besides (bytes, its queue) ends the wait sooner.
    qint64 msUntilDue(const LinkTimes& times, qint64 nowMs) const;

private:
    int keepAliveAfterMs;
    int silenceLimitMs;
    int bodyTimeoutMs;
};
