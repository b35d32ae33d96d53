#pragma once

#include "emulator/StreamReceiver.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <optional>

// The stream options of plivora-room-emulator. They are taken out of the argument list before the
// room's own options are read.
struct StreamOptions
{
    quint16 port = 0; // 0: no stream port
    StreamReceiver::Feedback feedback = StreamReceiver::Feedback::None;
    std::optional<int> pendingFrames; // none: the true backlog
    int decodeDelayMs = 0;
    int decodeDelaySeconds = 0; // how long the decode delay lasts from the first stream; 0: always
    bool display = false;
    std::optional<QPoint> timestampOrigin;
    QString inputScriptPath; // remote-input events sent to the clients (StreamInputScript)
    QString error;           // non-empty when an option was malformed

    // Removes the options it knows from arguments (arguments[0] is the program name).
    static StreamOptions extract(QStringList& arguments);
    // Whether the command line asks for the display window (decides the application type).
    static bool wantsDisplay(int argc, char** argv);
    static QString helpText();
};
