/*
 * Learns a consumer's pace from rings of recent take intervals and work times; delayNs then places
 * the next start so the work ends kMarginNs before the expected take.
 */
#include "streaming/JustInTimeStart.h"

#include <algorithm>

void JustInTimeStart::recordTaken(qint64 takenNs)
{
    if (!consumerPaced)
        return;
    // A take not later than the previous one adds no interval but still becomes the last take.
    if (hasTaken && takenNs > lastTakenNs)
        intervalsNs[size_t(intervalCount++ % kRemembered)] = takenNs - lastTakenNs;
    lastTakenNs = takenNs;
    hasTaken = true;
    firstWaitNs = -1;
}

void JustInTimeStart::forget()
{
    const bool paced = consumerPaced;
    *this = JustInTimeStart();
    consumerPaced = paced;
}

void JustInTimeStart::setConsumerPaced(bool paced)
{
    if (paced == consumerPaced)
        return;
    forget(); // the takes seen so far were under the other rule
    consumerPaced = paced;
}

void JustInTimeStart::recordWork(qint64 workNs)
{
    worksNs[size_t(workCount++ % kRemembered)] = std::max<qint64>(0, workNs);
    firstWaitNs = -1;
}

qint64 JustInTimeStart::delayNs(qint64 nowNs)
{
    if (!consumerPaced || intervalCount < kRemembered || workCount == 0)
        return 0;
    if (firstWaitNs < 0)
        firstWaitNs = nowNs;
    const qint64 budgetNs = std::max<qint64>(0, kMaxDelayNs - (nowNs - firstWaitNs));
    const qint64 intervalNs = *std::min_element(intervalsNs.begin(), intervalsNs.end());
    const auto worksEnd = worksNs.begin() + std::min(workCount, kRemembered);
    const qint64 workNs = *std::max_element(worksNs.begin(), worksEnd);
    // E.g. taken at 100 ms, interval 33 ms, work 10 ms: start at 100+33-10-3 = 120 ms, so at 112
    // ms the wait is 8 ms, capped by the 20 ms budget's rest.
    const qint64 startNs = lastTakenNs + intervalNs - workNs - kMarginNs;
    return std::clamp<qint64>(startNs - nowNs, 0, budgetNs);
}
