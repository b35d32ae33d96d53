#include "meeting/NamedScreenGrab.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

QImage grabNamedScreen(const QString& screenName)
{
    QScreen* found = nullptr;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == screenName)
            found = screen;
    }
    if (!found)
        return QImage();
    // On X11 window 0 is the root window: the geometry is in desktop coordinates.
    const QRect geometry = found->geometry();
    return found->grabWindow(0, geometry.x(), geometry.y(), geometry.width(), geometry.height()).toImage();
}
