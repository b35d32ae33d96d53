#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// What the desktop session lets the client do, decided once at the start of main (before the
// application object exists) and handed to the windows. Screen sharing and remote control go
// through X (shared-memory capture, XTest input); a Wayland session without an X display that
// opens has neither, yet the windows, the room search and file sending run there on the
// toolkit's Wayland platform.
struct SessionCapabilities
{
    // The toolkit platform to start on, set only when the user chose none; empty: the
    // toolkit's own choice.
    QByteArray platform;
    // The screen can be captured and the room's input posted to the desktop.
    bool screenSharing = true;
    // Not empty: no display can be used; one line that says what is missing.
    QString problem;
};

// What the decision reads: the environment and three questions to the system.
struct SessionEnvironment
{
    QByteArray qpaPlatform;    // QT_QPA_PLATFORM: the user's choice of toolkit platform
    QByteArray display;        // DISPLAY
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    std::function<bool(const QByteArray& display)> xDisplayOpens;
    std::function<bool(const QByteArray& waylandDisplay)> waylandDisplayAnswers;
    std::function<bool()> waylandPlatformInstalled;
};

// Asks the system only what the answer needs (no X connection when the user chose Wayland).
SessionCapabilities decideSessionCapabilities(const SessionEnvironment& environment);

// This process's environment with the real questions (platform/linux/SessionProbes.cpp).
// None blocks for long; any thread.
SessionEnvironment currentSessionEnvironment();

// The line the client prints at start when it runs without screen sharing.
QString screenSharingUnavailableNote(const QString& program);
