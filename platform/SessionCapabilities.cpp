#include "platform/SessionCapabilities.h"

SessionCapabilities decideSessionCapabilities(const SessionEnvironment& environment)
{
    SessionCapabilities session;
    const QByteArray& chosen = environment.qpaPlatform;
    const bool waylandSet = !environment.waylandDisplay.isEmpty();

    // offscreen, minimal, wayland...: the toolkit needs no X server. Capture and input still go
    // through X, which under Wayland reaches only the X clients of the session, not its desktop.
    if (!chosen.isEmpty() && !chosen.startsWith("xcb")) {
        session.screenSharing = !chosen.startsWith("wayland") && !environment.display.isEmpty() &&
                                environment.xDisplayOpens(environment.display);
        return session;
    }
    if (!environment.display.isEmpty() && environment.xDisplayOpens(environment.display))
        return session;

    const QString inWayland = waylandSet ? QStringLiteral(" in this Wayland session") : QString();
    const QString noX = environment.display.isEmpty()
                            ? QStringLiteral("no X display%1: DISPLAY is not set").arg(inWayland)
                            : QStringLiteral("cannot open the X display \"%1\"%2")
                                  .arg(QString::fromLocal8Bit(environment.display), inWayland);
    session.screenSharing = false;
    // The user asked for X, or there is no Wayland session to fall back on.
    if (!chosen.isEmpty() || !waylandSet) {
        session.problem = noX;
        return session;
    }
    const QString waylandName = QString::fromLocal8Bit(environment.waylandDisplay);
    if (!environment.waylandDisplayAnswers(environment.waylandDisplay)) {
        session.problem =
            QStringLiteral("%1, and the Wayland display \"%2\" does not answer").arg(noX, waylandName);
        return session;
    }
    // Without the plugin the toolkit would abort at start.
    if (!environment.waylandPlatformInstalled()) {
        session.problem = QStringLiteral("%1, and the toolkit's Wayland platform is not installed "
                                         "(Debian package qtwayland5)")
                              .arg(noX);
        return session;
    }
    session.platform = "wayland";
    return session;
}

QString screenSharingUnavailableNote(const QString& program)
{
    return QStringLiteral("%1: no X display; the windows open on Wayland. Rooms can be joined and "
                          "files, links and notes sent; screen sharing and remote control need an "
                          "X11 session.\n")
        .arg(program);
}
