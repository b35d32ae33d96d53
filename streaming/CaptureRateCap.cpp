/*
 * Computes capture delays from a next-start time that each start moves on by one interval of
 * 16,666,667 ns.
 */
#include "streaming/CaptureRateCap.h"

#include <algorithm>

qint64 CaptureRateCap::delayNs(qint64 nowNs) const
{
    return hasStarted ? std::max<qint64>(0, nextStartNs - nowNs) : 0;
}

void CaptureRateCap::captureStarted(qint64 nowNs)
{
    const bool onSchedule = hasStarted && nowNs - nextStartNs < kIntervalNs;
    nextStartNs = (onSchedule ? nextStartNs : nowNs) + kIntervalNs;
    hasStarted = true;
}
