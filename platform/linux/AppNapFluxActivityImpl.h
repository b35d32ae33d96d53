#pragma once

#include "platform/AppNapFluxActivity.h"

// Linux has no App Nap: nothing throttles a visible X11 client, so there is no activity to
// hold. The token stays null and both operations do nothing.
class AppNapFluxActivityImpl : public AppNapFluxActivity
{
public:
    void beginActivity() override;
    void endActivity() override;
    bool hasActivity() const { return activityToken != nullptr; }

private:
    void* activityToken = nullptr;
};
