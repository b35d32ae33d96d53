/*
 * Decides the toolkit platform, the capture backend and the problem lines from the environment
 * values and the four probe callbacks, asking each probe only on the branch that needs it. An
 * explicit non-X platform only checks for sharing. Otherwise an X display that opens keeps the
 * defaults: X11 capture, or the portal in a Wayland session. When no X display opens and the user
 * chose nothing, the client falls back to the Wayland platform only if the Wayland display answers
 * and the toolkit's plugin is installed. Each failed step fills problem and returns.
 */
#include "platform/SessionCapabilities.h"

namespace {

bool waylandSession(const SessionEnvironment& environment)
{
    // Either XDG_SESSION_TYPE alone or a non-empty WAYLAND_DISPLAY is enough to count as Wayland.
    return environment.sessionType == "wayland" || !environment.waylandDisplay.isEmpty();
}

// Sharing in a Wayland session: through the portal, whatever X display Xwayland offers.
void choosePortal(SessionCapabilities& session, const SessionEnvironment& environment)
{
    if (environment.portalAvailable()) {
        session.captureBackend = CaptureBackend::Portal;
        session.screenSharing = true;
        session.sharingProblem.clear();
        return;
    }
    session.captureBackend = CaptureBackend::None;
    session.screenSharing = false;
    session.sharingProblem =
        QStringLiteral("the desktop's screen-sharing service (xdg-desktop-portal) is not on the "
                       "session bus");
}

void noSharing(SessionCapabilities& session, const QString& why)
{
    session.captureBackend = CaptureBackend::None;
    session.screenSharing = false;
    session.sharingProblem = why;
}

} // namespace

SessionCapabilities decideSessionCapabilities(const SessionEnvironment& environment)
{
    SessionCapabilities session;
    const QByteArray& chosen = environment.qpaPlatform;
    // Only a set WAYLAND_DISPLAY allows the Wayland fallback below; the session type alone does
    // not.
    const bool waylandSet = !environment.waylandDisplay.isEmpty();
    const bool wayland = waylandSession(environment);

    // offscreen, minimal, wayland...: the toolkit needs no X server.
    if (!chosen.isEmpty() && !chosen.startsWith("xcb")) {
        // For a non-X platform the X display decides only sharing, and problem stays empty. The ||
        // keeps xDisplayOpens uncalled when DISPLAY is empty.
        if (wayland)
            choosePortal(session, environment);
        else if (environment.display.isEmpty() || !environment.xDisplayOpens(environment.display))
            noSharing(session, QStringLiteral("no X display"));
        return session;
    }
    if (!environment.display.isEmpty() && environment.xDisplayOpens(environment.display)) {
        if (wayland)
            choosePortal(session, environment);
        return session;
    }

    const QString inWayland = waylandSet ? QStringLiteral(" in this Wayland session") : QString();
    const QString noX = environment.display.isEmpty()
                            ? QStringLiteral("no X display%1: DISPLAY is not set").arg(inWayland)
                            : QStringLiteral("cannot open the X display \"%1\"%2")
                                  .arg(QString::fromLocal8Bit(environment.display), inWayland);
    // The short reason goes to sharingProblem for every exit below, while the longer noX text goes
    // to problem.
    noSharing(session, QStringLiteral("no X display"));
    // The user asked for X, or there is no Wayland session to fall back on.
    if (!chosen.isEmpty() || !waylandSet) {
        // For example, QT_QPA_PLATFORM=xcb with DISPLAY unset gives "no X display: DISPLAY is not
        // set", and no fallback is tried.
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
    // platform is set only here, when the user chose none, so the toolkit starts on Wayland
    // instead of on a missing X display.
    session.platform = "wayland";
    session.sharingProblem.clear();
    choosePortal(session, environment);
    return session;
}

QString screenSharingUnavailableNote(const QString& program, const SessionCapabilities& session)
{
    // sharingProblem is inserted as it stands; the trailing newline lets the note be printed
    // directly.
    return QStringLiteral("%1: %2. Rooms can be joined and files, links and notes sent; screen sharing and "
                          "remote control need the desktop's screen-sharing service (xdg-desktop-portal and "
                          "PipeWire) in a Wayland session, or an X display in an X11 session.\n")
        .arg(program, session.sharingProblem);
}
