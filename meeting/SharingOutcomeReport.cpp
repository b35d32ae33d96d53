/*
 * Decides the toolbar's answer to a portal share's outcome. One flag keeps the remote-control note
 * from being said twice until meetingStarted clears it.
 */
#include "meeting/SharingOutcomeReport.h"

#include "ui/PortalSharingNotice.h"

SharingReaction SharingOutcomeReport::react(PortalScreenSession::Outcome outcome, bool remoteControlAvailable,
                                            bool remoteControlAllowed)
{
    SharingReaction reaction;
    // Any outcome other than Started means the share is over: back to idle, with the line
    // portalSharingMessage gives for that outcome. The remote-control note is not considered in
    // that case.
    if (outcome != PortalScreenSession::Outcome::Started) {
        reaction.backToIdle = true;
        reaction.message = portalSharingMessage(outcome);
        return reaction;
    }
    if (remoteControlAllowed && !remoteControlAvailable && !remoteControlNoted) {
        remoteControlNoted = true;
        reaction.message = portalRemoteControlUnavailableMessage();
    }
    return reaction;
}
