/*
 * Turns the probe's command line into a ProbeArguments. Flags are taken out wherever they stand,
 * then the positional arguments are checked in order. The first problem found is written to error
 * and returned at once, leaving the later fields at their defaults. Help, once asked for, wins
 * over every check.
 */
#include "streaming/probe/ProbeArguments.h"

#include <QHostAddress>

ProbeArguments ProbeArguments::parse(const QStringList& allArguments)
{
    ProbeArguments parsed;
    // The option may stand anywhere after the program name; the rest are positional.
    QStringList arguments = allArguments.mid(0, 1);
    for (int i = 1; i < allArguments.size(); ++i) {
        if (allArguments.at(i) == QLatin1String("--allow-remote-input"))
            parsed.allowRemoteInput = true;
        else if (allArguments.at(i) == QLatin1String("--help") || allArguments.at(i) == QLatin1String("-h"))
            parsed.showHelp = true;
        else
            arguments.append(allArguments.at(i));
    }
    // Returning before any check means "--help 1 2" still prints help rather than a usage error.
    if (parsed.showHelp)
        return parsed;
    if (arguments.size() < 4 || arguments.size() > 5) {
        parsed.error =
            QStringLiteral("usage: plivora-stream-probe [--allow-remote-input] HOST PORT ID [SCREEN]");
        return parsed;
    }
    parsed.host = arguments.at(1);
    // A host name such as "localhost" yields a null address, so only literal addresses pass.
    if (QHostAddress(parsed.host).isNull()) {
        parsed.error = QStringLiteral("HOST must be an IP address, not %1").arg(parsed.host);
        return parsed;
    }
    bool ok = false;
    const uint port = arguments.at(2).toUInt(&ok);
    // toUInt fails on signs and text; the range check keeps the quint16 cast lossless, so 70000 is
    // refused rather than wrapped.
    if (!ok || port == 0 || port > 65535) {
        parsed.error = QStringLiteral("PORT must be 1 to 65535, not %1").arg(arguments.at(2));
        return parsed;
    }
    parsed.port = quint16(port);
    parsed.distantId = arguments.at(3).toUInt(&ok);
    if (!ok) {
        parsed.error = QStringLiteral("ID must be an unsigned number, not %1").arg(arguments.at(3));
        return parsed;
    }
    if (arguments.size() == 5) {
        parsed.screenIndex = arguments.at(4).toInt(&ok);
        // Only negatives are refused here; main checks the upper bound against the screen count
        // once the application exists.
        if (!ok || parsed.screenIndex < 0) {
            parsed.error = QStringLiteral("SCREEN must be a screen index, not %1").arg(arguments.at(4));
            return parsed;
        }
    }
    return parsed;
}

QString ProbeArguments::helpText()
{
    return QStringLiteral(
        "usage: plivora-stream-probe [--allow-remote-input] HOST PORT ID [SCREEN]\n"
        "\n"
        "Streams this computer's screen to a room's stream port, as the client does when a room\n"
        "asks for the stream, and prints the frame rate and timings once a second until it is\n"
        "interrupted (Ctrl+C) or the room ends the stream.\n"
        "\n"
        "  HOST    IP address of the room's stream side (no host names), e.g. 127.0.0.1\n"
        "  PORT    its stream port, e.g. 27611 for \"plivora-room-emulator --stream-port 27611\"\n"
        "  ID      the stream id that the room handed out (any number for the room emulator)\n"
        "  SCREEN  index of the screen to stream, 0 (the first) by default\n"
        "  --allow-remote-input  the room's mouse and keyboard events drive this desktop\n"
        "\n"
        "Exit status: 0 when interrupted or when the room ends the stream, 1 when the connection\n"
        "cannot be made or is lost, 2 for a usage error.\n"
        "\n"
        "Needs an X11 display (DISPLAY).\n");
}
