#pragma once

#include <QColor>
#include <QRect>

// Paints a plain rectangle straight onto the X display named by DISPLAY, over every window, as
// another program's drawing would change the screen; returns once the server has done it.
bool fillOnRootWindow(const QRect& rect, const QColor& colour);
