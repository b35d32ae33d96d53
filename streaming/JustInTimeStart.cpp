#include "streaming/JustInTimeStart.h"

#include <algorithm>

void JustInTimeStart::recordTaken(qint64 takenNs)
{
    if (!m_consumerPaced)
        return;
    if (m_hasTaken && takenNs > m_lastTakenNs)
        m_intervalsNs[size_t(m_intervalCount++ % Remembered)] = takenNs - m_lastTakenNs;
    m_lastTakenNs = takenNs;
    m_hasTaken = true;
    m_firstWaitNs = -1;
}

void JustInTimeStart::forget()
{
    const bool paced = m_consumerPaced;
    *this = JustInTimeStart();
    m_consumerPaced = paced;
}

void JustInTimeStart::setConsumerPaced(bool paced)
{
    if (paced == m_consumerPaced)
        return;
    forget(); // the takes seen so far were under the other rule
    m_consumerPaced = paced;
}

void JustInTimeStart::recordWork(qint64 workNs)
{
    m_worksNs[size_t(m_workCount++ % Remembered)] = std::max<qint64>(0, workNs);
    m_firstWaitNs = -1;
}

qint64 JustInTimeStart::delayNs(qint64 nowNs)
{
    if (!m_consumerPaced || m_intervalCount < Remembered || m_workCount == 0)
        return 0;
    if (m_firstWaitNs < 0)
        m_firstWaitNs = nowNs;
    const qint64 budgetNs = std::max<qint64>(0, MaxDelayNs - (nowNs - m_firstWaitNs));
    const qint64 intervalNs = *std::min_element(m_intervalsNs.begin(), m_intervalsNs.end());
    const auto worksEnd = m_worksNs.begin() + std::min(m_workCount, Remembered);
    const qint64 workNs = *std::max_element(m_worksNs.begin(), worksEnd);
    const qint64 startNs = m_lastTakenNs + intervalNs - workNs - MarginNs;
    return std::clamp<qint64>(startNs - nowNs, 0, budgetNs);
}
