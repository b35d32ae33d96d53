#include "streaming/CaptureTrigger.h"

#include <algorithm>

CaptureTrigger::CaptureTrigger(std::shared_ptr<Clock> clock, Looking looking)
    : clock(std::move(clock)), looking(looking)
{
}

CaptureTrigger::Decision CaptureTrigger::decide(bool changed) const
{
    const qint64 nowNs = clock->nowNs();
    if (const qint64 capDelayNs = rateCap.delayNs(nowNs))
        return Decision{Action::Wait, capDelayNs};
    if (!hasCaptured || changed)
        return Decision{Action::Capture, 0};
    const qint64 refreshInNs = lastCaptureNs + kRefreshIntervalNs - nowNs;
    if (refreshInNs <= 0)
        return Decision{Action::Refresh, 0};
    // A caller woken by the change itself needs no look before the refresh.
    if (looking == Looking::WhenWoken)
        return Decision{Action::Wait, refreshInNs};
    // The next picture of a moving screen is due about now: a change that comes just after this
    // look is taken at once rather than a period later.
    if (hasChange && nowNs - lastChangeNs < 2 * CaptureRateCap::kIntervalNs)
        return Decision{Action::Wait, std::min(refreshInNs, kQuickLookNs)};
    // One look per capture period: a change waits no longer than the rate cap would make it.
    return Decision{Action::Wait, std::min(refreshInNs, CaptureRateCap::kIntervalNs)};
}

void CaptureTrigger::captureStarted(bool changed)
{
    const qint64 nowNs = clock->nowNs();
    rateCap.captureStarted(nowNs);
    hasCaptured = true;
    lastCaptureNs = nowNs;
    if (changed) {
        hasChange = true;
        lastChangeNs = nowNs;
    }
}

void CaptureTrigger::forget()
{
    hasCaptured = false;
}
