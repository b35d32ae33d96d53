#include "streaming/CaptureRateCap.h"

#include <algorithm>

qint64 CaptureRateCap::delayNs(qint64 nowNs) const
{
    return m_hasStarted ? std::max<qint64>(0, m_nextStartNs - nowNs) : 0;
}

void CaptureRateCap::captureStarted(qint64 nowNs)
{
    const bool onSchedule = m_hasStarted && nowNs - m_nextStartNs < IntervalNs;
    m_nextStartNs = (onSchedule ? m_nextStartNs : nowNs) + IntervalNs;
    m_hasStarted = true;
}
