/*
 * Hands the caller a new activity that holds nothing; ending it only clears its token.
 */
#include "platform/linux/AppNapFluxActivityImpl.h"

AppNapFluxActivity* AppNapFluxActivity::getNewActivity()
{
    return new AppNapFluxActivityImpl();
}

void AppNapFluxActivityImpl::beginActivity() {}

void AppNapFluxActivityImpl::endActivity()
{
    activityToken = nullptr;
}
