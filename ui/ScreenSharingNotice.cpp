/*
 * Supplies the translated title and body of the notice that screen sharing is unavailable, under
 * the "ScreenSharingNotice" context.
 */
#include "ui/ScreenSharingNotice.h"

#include <QCoreApplication>

QString screenSharingUnavailableTitle()
{
    return QCoreApplication::translate("ScreenSharingNotice", "sharing.unavailable.title");
}

QString screenSharingUnavailableText()
{
    return QCoreApplication::translate("ScreenSharingNotice", "sharing.unavailable.text");
}
