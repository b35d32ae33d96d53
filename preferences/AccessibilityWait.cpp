/*
 * Runs the permission poll on a thread of its own. start() launches run(), which asks
 * AccessibilityCheck without a prompt and pauses between checks until a check succeeds or a stop
 * arrives. The stopping flag, under stopMutex and stopWake, lets the destructor wake the pause
 * early and join the thread.
 */
#include "preferences/AccessibilityWait.h"

#include "input/AccessibilityCheck.h"

AccessibilityWait::AccessibilityWait(std::function<void()> grantedCallback)
    : granted(std::move(grantedCallback))
{
}

AccessibilityWait::~AccessibilityWait()
{
    stopThread();
}

void AccessibilityWait::setPause(Pause replacement)
{
    pause = std::move(replacement);
}

bool AccessibilityWait::start()
{
    // The waiting flag stays true until the owner calls finish(), so a second start() before then
    // launches nothing.
    if (waiting.exchange(true))
        return false;
    // A finished wait's thread has already returned, or returns right after its report.
    if (thread.joinable())
        thread.join();
    stopping.store(false);
    thread = std::thread(&AccessibilityWait::run, this);
    return true;
}

void AccessibilityWait::run()
{
    while (!AccessibilityCheck::checkAccessibility(false)) {
        if (!pauseUntilNextCheck())
            return;
    }
    // A stop that arrives during the last check suppresses the report.
    if (!stopping.load())
        granted();
}

bool AccessibilityWait::pauseUntilNextCheck()
{
    if (pause)
        return pause(kPollInterval) && !stopping.load();
    std::unique_lock<std::mutex> lock(stopMutex);
    // The predicate is checked under the lock, and stopThread sets the flag under the same lock,
    // so a stop cannot slip between the check and the sleep. A true result means a stop was seen.
    return !stopWake.wait_for(lock, kPollInterval, [this] { return stopping.load(); });
}

void AccessibilityWait::stopThread()
{
    {
        // The flag is set under the mutex before the notify, so a waiting pause cannot miss it.
        std::lock_guard<std::mutex> lock(stopMutex);
        stopping.store(true);
    }
    stopWake.notify_all();
    if (thread.joinable())
        thread.join();
}
