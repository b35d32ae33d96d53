#pragma once

#include <QPoint> // before Xlib, whose macros clash with Qt headers

#include <X11/Xlib.h>

// Where the X server has the pointer, read on the test's own display connection, so the
// injecting code under test is never asked about its own result.
inline QPoint queryPointerPosition(Display* display)
{
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                  &mask);
    return QPoint(rootX, rootY);
}
