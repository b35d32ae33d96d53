/*
 * Evaluates the keep-alive, silence and body rules on millisecond numbers, each turning true at
 * the first millisecond strictly past its limit. msUntilDue takes the earliest deadline that
 * applies.
 */
#include "network/LinkTiming.h"

#include <algorithm>

namespace {
constexpr qint64 kNever = LinkTimes::kNever;

// The first whole millisecond at which more than limitMs have passed since sinceMs.
qint64 dueAt(qint64 sinceMs, int limitMs)
{
    // For example, since 1000 with limit 500 gives 1501: at 1500 exactly 500 ms have passed, which
    // is not more.
    return sinceMs + limitMs + 1;
}
} // namespace

bool LinkTiming::keepAliveDue(const LinkTimes& times, qint64 nowMs) const
{
    // Nothing sent yet makes a keep-alive due at once.
    return times.lastSentMs == kNever || nowMs >= dueAt(times.lastSentMs, keepAliveAfterMs);
}

bool LinkTiming::silentTooLong(const LinkTimes& times, qint64 nowMs) const
{
    // Silence is only counted after a first sign of life.
    return times.lastReceivedMs != kNever && nowMs >= dueAt(times.lastReceivedMs, silenceLimitMs);
}

bool LinkTiming::bodyOverdue(const LinkTimes& times, qint64 nowMs) const
{
    return bodyTimeoutMs != kNoBodyTimeout && times.bodyStartedMs != kNever &&
           nowMs >= dueAt(times.bodyStartedMs, bodyTimeoutMs);
}

qint64 LinkTiming::msUntilDue(const LinkTimes& times, qint64 nowMs) const
{
    // Nothing sent yet means a keep-alive is already due. Checking this first also keeps kNever
    // out of the addition below.
    if (times.lastSentMs == kNever)
        return 0;
    qint64 due = dueAt(times.lastSentMs, keepAliveAfterMs);
    if (times.lastReceivedMs != kNever)
        due = std::min(due, dueAt(times.lastReceivedMs, silenceLimitMs));
    if (bodyTimeoutMs != kNoBodyTimeout && times.bodyStartedMs != kNever)
        due = std::min(due, dueAt(times.bodyStartedMs, bodyTimeoutMs));
    // A deadline already passed gives 0 rather than a negative wait.
    return std::max<qint64>(0, due - nowMs);
}
