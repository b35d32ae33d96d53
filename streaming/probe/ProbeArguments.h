#pragma once

#include <QString>
#include <QStringList>

// plivora-stream-probe [--allow-remote-input] HOST PORT ID [SCREEN]
struct ProbeArguments
{
    QString host;
    quint16 port = 0;
    quint32 distantId = 0;
    int screenIndex = 0;
    bool allowRemoteInput = false; // the room's mouse and keyboard events drive this desktop
    bool showHelp = false;         // --help or -h: print helpText() and do nothing else
    QString error;                 // empty when the arguments are usable

    static ProbeArguments parse(const QStringList& arguments); // arguments[0]: program name
    static QString helpText();
};
