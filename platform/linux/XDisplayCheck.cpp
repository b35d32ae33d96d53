#include "platform/DisplayCheck.h"

#include <QByteArray>
#include <QtGlobal>

#include <X11/Xlib.h>

QString displayProblem()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return QString(); // offscreen, minimal...: no X server needed
    const QByteArray display = qgetenv("DISPLAY");
    // Screen grabbing and input injection go through X: a Wayland session without its X
    // server (Xwayland) cannot share the screen, so say that rather than "no display".
    const bool wayland = !qgetenv("WAYLAND_DISPLAY").isEmpty();
    const QString inWayland = wayland ? QStringLiteral(" in this Wayland session") : QString();
    if (display.isEmpty())
        return QStringLiteral("no X display%1: DISPLAY is not set").arg(inWayland);
    if (!xDisplayOpens(display))
        return QStringLiteral("cannot open the X display \"%1\"%2")
            .arg(QString::fromLocal8Bit(display), inWayland);
    return QString();
}

bool xDisplayOpens(const QByteArray& name)
{
    Display* connection = XOpenDisplay(name.constData());
    if (!connection)
        return false;
    XCloseDisplay(connection);
    return true;
}

QString missingDisplayMessage(const QString& program, const QString& problem)
{
    return QStringLiteral("%1: %2.\n"
                          "%1 needs an X11 display. Run it inside a desktop session, or start a "
                          "virtual one (for example \"Xvfb :99 &\" then DISPLAY=:99); "
                          "scripts/run.sh starts its own when there is none.\n")
               .arg(program, problem) +
           (qgetenv("WAYLAND_DISPLAY").isEmpty()
                ? QString()
                : QStringLiteral(
                      "In a Wayland session the windows need the toolkit's Wayland platform "
                      "(Debian package qtwayland5); screen sharing and remote control go through "
                      "the desktop's screen-sharing service (xdg-desktop-portal and PipeWire).\n"));
}
