#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// How the screen is captured and the room's input posted to the desktop: X (shared-memory
// capture, XTest input) in an X11 session; the desktop's portals (screen-cast and remote-desktop,
// frames through PipeWire) in a Wayland session, even where Xwayland opens an X display, since X
// there reaches only the X programs of the session and not its desktop.
enum class CaptureBackend
{
    None,
    X11,
    Portal,
};

// What the desktop session lets the client do, decided once at the start of main (before the
// application object exists) and handed to the windows. Without a capture backend the windows,
// the room search and file sending still work.
struct SessionCapabilities
{
    // The toolkit platform to start on, set only when the user chose none; empty: the
    // toolkit's own choice.
    QByteArray platform;
    CaptureBackend captureBackend = CaptureBackend::X11;
    // The screen can be captured and the room's input posted to the desktop (a capture backend).
    bool screenSharing = true;
    // Without screen sharing: one line that says why, for the start-up note.
    QString sharingProblem;
    // Not empty: no display can be used; one line that says what is missing.
    QString problem;
};

// What the decision reads: the environment and four questions to the system.
struct SessionEnvironment
{
    QByteArray qpaPlatform;    // QT_QPA_PLATFORM: the user's choice of toolkit platform
    QByteArray display;        // DISPLAY
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray sessionType;    // XDG_SESSION_TYPE
    std::function<bool(const QByteArray& display)> xDisplayOpens;
    std::function<bool(const QByteArray& waylandDisplay)> waylandDisplayAnswers;
    std::function<bool()> waylandPlatformInstalled;
    // The desktop portal owns its name on the session bus or the bus can start it.
    std::function<bool()> portalAvailable;
};

// Asks the system only what the answer needs (no X connection when the user chose Wayland).
SessionCapabilities decideSessionCapabilities(const SessionEnvironment& environment);

// This process's environment with the real questions (platform/linux/SessionProbes.cpp).
// None blocks for long (the portal question waits at most 2 s for each of its two bus calls);
// any thread.
SessionEnvironment currentSessionEnvironment();

// The line the client prints at start when it runs without screen sharing.
QString screenSharingUnavailableNote(const QString& program, const SessionCapabilities& session);
