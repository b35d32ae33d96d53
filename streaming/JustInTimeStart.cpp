#include "streaming/JustInTimeStart.h"

#include <algorithm>

void JustInTimeStart::recordTaken(qint64 takenNs)
{
    if (m_hasTaken && takenNs > m_lastTakenNs)
        m_intervalsNs[size_t(m_intervalCount++ % Remembered)] = takenNs - m_lastTakenNs;
    m_lastTakenNs = takenNs;
    m_hasTaken = true;
}

void JustInTimeStart::recordWork(qint64 workNs)
{
    m_worksNs[size_t(m_workCount++ % Remembered)] = std::max<qint64>(0, workNs);
}

qint64 JustInTimeStart::delayNs(qint64 nowNs) const
{
    if (m_intervalCount < Remembered || m_workCount == 0)
        return 0;
    const qint64 intervalNs = *std::min_element(m_intervalsNs.begin(), m_intervalsNs.end());
    const auto worksEnd = m_worksNs.begin() + std::min(m_workCount, Remembered);
    const qint64 workNs = *std::max_element(m_worksNs.begin(), worksEnd);
    const qint64 startNs = m_lastTakenNs + intervalNs - workNs - MarginNs;
    return std::clamp<qint64>(startNs - nowNs, 0, MaxDelayNs);
}
