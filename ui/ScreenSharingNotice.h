#pragma once

#include <QString>

// The words that tell the user that this desktop session cannot share the screen or let the
// room drive it (a Wayland session without the desktop's screen-sharing service), shown by the stream button
// and the remote-control switch.
QString screenSharingUnavailableTitle();
QString screenSharingUnavailableText();
