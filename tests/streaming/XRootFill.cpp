/*
 * Opens a private display connection, draws the fill and closes it again; returns false only when
 * no display opens.
 */
#include "XRootFill.h"

#include <X11/Xlib.h>

bool fillOnRootWindow(const QRect& rect, const QColor& colour)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    GC gc = XCreateGC(display, root, 0, nullptr);
    XSetSubwindowMode(display, gc, IncludeInferiors); // over the windows, not under them
    // Only the low 24 bits, the RGB, are kept; alpha is dropped.
    XSetForeground(display, gc, colour.rgb() & 0xffffffu);
    XFillRectangle(display, root, gc, rect.x(), rect.y(), unsigned(rect.width()), unsigned(rect.height()));
    XSync(display, False);
    XFreeGC(display, gc);
    XCloseDisplay(display);
    return true;
}
