#include "platform/StartupNotification.h"

#include <X11/Xlib.h>

#include <cstring>

namespace StartupNotification {

bool sendRemove(const QByteArray& startupId)
{
    if (startupId.isEmpty())
        return false;
    // A connection of its own: the toolkit's may be another platform's (Wayland) or none at all.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    bool first = true;
    for (const QByteArray& piece : messagePieces(removeMessage(startupId))) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = root;
        event.xclient.message_type = first ? begin : more;
        event.xclient.format = 8;
        std::memcpy(event.xclient.data.b, piece.constData(), sizeof event.xclient.data.b);
        // Launchers and window managers listen for property changes on the root window.
        XSendEvent(display, root, False, PropertyChangeMask, &event);
        first = false;
    }
    XFlush(display);
    XCloseDisplay(display);
    return true;
}

} // namespace StartupNotification
