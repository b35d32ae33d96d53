#pragma once

// Keeps the operating system from throttling the client while it runs (timer coalescing,
// background throttling). Called from the main thread only: beginActivity() once before the
// event loop, endActivity() once after it. Both may do nothing where the platform has no
// such throttling; neither ever fails visibly.
class AppNapFluxActivity
{
public:
    virtual ~AppNapFluxActivity() = default;
    virtual void beginActivity() = 0;
    virtual void endActivity() = 0;

    // A new activity object for this platform; the caller owns and deletes it.
    static AppNapFluxActivity* getNewActivity();
};
