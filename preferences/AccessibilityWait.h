#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Waits in the background until the user grants the accessibility permission (the system's
// prompt was shown by the caller): asks AccessibilityCheck without a prompt once a second
// and reports the grant once. There is no time limit, as the user may take any time; the
// owner's destruction ends a wait that still runs.
//
// start(), isWaiting(), finish() and the destructor run on the owner's (GUI) thread. The grant
// callback runs on the wait's own thread and must only hand the news over (a queued call).
class AccessibilityWait
{
public:
    static constexpr std::chrono::milliseconds kPollInterval{1000};

    // Pauses the wait's thread between two checks; answers false when the wait is to end early.
    // Stands in for time in tests; the default pauses on a clock and wakes for an early end.
    using Pause = std::function<bool(std::chrono::milliseconds interval)>;

    explicit AccessibilityWait(std::function<void()> granted);
    ~AccessibilityWait();
    AccessibilityWait(const AccessibilityWait&) = delete;
    AccessibilityWait& operator=(const AccessibilityWait&) = delete;

    // Set before start().
    void setPause(Pause pause);

    // Starts a wait unless one runs; false when one runs already.
    bool start();
    // From start() until finish(): the owner clears it once it has acted on the grant.
    bool isWaiting() const { return waiting.load(); }
    void finish() { waiting.store(false); }

private:
    void run();
    bool pauseUntilNextCheck();
    void stopThread();

    std::function<void()> granted;
    Pause pause;
    std::atomic<bool> waiting{false};
    std::atomic<bool> stopping{false};
    std::mutex stopMutex;
    std::condition_variable stopWake;
    std::thread thread;
};
