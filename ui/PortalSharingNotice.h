#pragma once

#include "platform/linux/PortalScreenSession.h"

#include <QString>

// The words that tell the user how a share through the desktop's screen-sharing service
// ended: empty when there is nothing to say (it started, or the meeting ended during the
// wait), one short line otherwise, shown by the toolbar as it goes back to idle.
QString portalSharingMessage(PortalScreenSession::Outcome outcome);

// The title of the window that says either.
QString portalSharingTitle();

// Said once when the desktop shares the screen but cannot let the room drive it.
QString portalRemoteControlUnavailableMessage();
