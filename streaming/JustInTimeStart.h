#pragma once

#include <QtGlobal>

#include <array>

// When a pipeline stage (grabber, encoder) starts its next piece of work, so that the result
// is ready shortly before its consumer comes back for it rather than waiting in the mailbox
// for most of the consumer's interval, which would only make it older. Learns from the
// times the consumer took the stage's results and from how long the stage's work took.
// The waits before one piece of work add up to kMaxDelayNs at most, however often the stage
// asks: a consumer that is itself held back (a pacing server) never makes the stage later
// than a fixed poll would. Plain numbers, no clock of its own; used from one thread.
class JustInTimeStart
{
public:
    static constexpr qint64 kMarginNs = 3'000'000;    // ready this long before the consumer comes
    static constexpr qint64 kMaxDelayNs = 20'000'000; // in total per piece of work: a fixed poll's
    static constexpr int kRemembered = 8;

    // The consumer took the previous result at takenNs.
    void recordTaken(qint64 takenNs);
    // The stage's own work (capture and pack, or convert and encode) took workNs.
    void recordWork(qint64 workNs);
    // How long to wait at nowNs before starting the work; 0 until enough is known.
    // Counts towards the bound from the first call after a take or a forget().
    qint64 delayNs(qint64 nowNs);
    // Forgets what was learned: a new stream, a pause or a new connection changes the consumer.
    void forget();
    // Whether something other than this stage holds the consumer back (a pacing room). Only
    // then are its intervals its own: an eager consumer takes each result as soon as it is
    // ready, so its intervals are the stage's, and waiting on them makes the stage later with
    // every wake-up that comes late. Not paced (the default): no waits, and nothing learned.
    void setConsumerPaced(bool paced);

private:
    // The consumer's interval is the shortest recent one: longer ones are those where it
    // waited for us or paused. The work is the longest recent one, to be on the early side.
    std::array<qint64, kRemembered> intervalsNs{};
    std::array<qint64, kRemembered> worksNs{};
    int intervalCount = 0;
    int workCount = 0;
    qint64 lastTakenNs = 0;
    bool hasTaken = false;
    qint64 firstWaitNs = -1; // when the waits for the current piece of work began; -1: none yet
    bool consumerPaced = false;
};
