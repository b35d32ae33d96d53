#pragma once

#include "platform/linux/PortalScreenSession.h"

#include <QString>

// What the toolbar does when a share through the desktop's portal started or ended, without
// widgets: an ended share puts the stream button back to idle, with one short line unless the
// meeting or the user ended it; a share the room cannot drive although the user allows it is
// said once per meeting.
struct SharingReaction
{
    bool backToIdle = false;
    QString message; // empty: nothing to show
};

class SharingOutcomeReport
{
public:
    // A new meeting: the remote-control note may be said again.
    void meetingStarted() { remoteControlNoted = false; }
    SharingReaction react(PortalScreenSession::Outcome outcome, bool remoteControlAvailable,
                          bool remoteControlAllowed);

private:
    bool remoteControlNoted = false;
};
