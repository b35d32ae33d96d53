/*
 * Maps a portal screen-sharing outcome to the notice text the user sees, and supplies the notice
 * title and the line about remote control being unavailable. All three are looked up as
 * translation keys under the "PortalSharingNotice" context.
 */
#include "ui/PortalSharingNotice.h"

#include <QCoreApplication>

QString portalSharingMessage(PortalScreenSession::Outcome outcome)
{
    // Started and Stopped give an empty string, which callers take as nothing to show. The return
    // after the switch covers values outside the listed outcomes.
    switch (outcome) {
    case PortalScreenSession::Outcome::Started:
    case PortalScreenSession::Outcome::Stopped:
        return QString();
    case PortalScreenSession::Outcome::Refused:
        return QCoreApplication::translate("PortalSharingNotice", "sharing.portal.refused");
    case PortalScreenSession::Outcome::Failed:
        return QCoreApplication::translate("PortalSharingNotice", "sharing.portal.failed");
    case PortalScreenSession::Outcome::NoPortal:
        return QCoreApplication::translate("PortalSharingNotice", "sharing.portal.missing");
    case PortalScreenSession::Outcome::TimedOut:
        return QCoreApplication::translate("PortalSharingNotice", "sharing.portal.timeout");
    }
    return QString();
}

QString portalSharingTitle()
{
    return QCoreApplication::translate("PortalSharingNotice", "sharing.portal.title");
}

QString portalRemoteControlUnavailableMessage()
{
    return QCoreApplication::translate("PortalSharingNotice", "sharing.portal.noremotecontrol");
}
