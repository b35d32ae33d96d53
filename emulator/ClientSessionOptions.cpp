/*
 * Pulls the meeting-channel switches out of a command line so that the room's own parser never
 * sees them, and supplies their help paragraph. extract walks the list once and copies every
 * argument it does not recognise, in order, into a new list that then replaces the caller's.
 * helpText only returns fixed text describing the same switches. Parsing stops at the first
 * malformed option, leaving error set and the fields read before it already filled in.
 */
#include "emulator/ClientSessionOptions.h"

ClientSessionOptions ClientSessionOptions::extract(QStringList& arguments)
{
    ClientSessionOptions options;
    // rest starts with the program name so the rebuilt list keeps arguments[0] in its place; an
    // empty list stays empty.
    QStringList rest;
    if (!arguments.isEmpty())
        rest.append(arguments.first());
    // Index 0 is skipped as the program name; once error is set the loop ends, so arguments after
    // the bad option are not copied into rest and are gone from the caller's list.
    for (int i = 1; i < arguments.size() && options.error.isEmpty(); ++i) {
        const QString& argument = arguments.at(i);
        QString value;
        // Only these seven switches consume the next argument as their value, even when it starts
        // with "--": "--client-device-name --client-silent" sets the name to "--client-silent".
        const bool takesValue = argument == QLatin1String("--client-device-name") ||
                                argument == QLatin1String("--client-settings-version") ||
                                argument == QLatin1String("--client-extensions") ||
                                argument == QLatin1String("--client-stream-ip") ||
                                argument == QLatin1String("--client-stream-id") ||
                                argument == QLatin1String("--client-capture") ||
                                argument == QLatin1String("--client-fullscreen");
        if (takesValue) {
            // A value switch that is the last argument becomes an error instead of reading past
            // the end of the list.
            if (i + 1 >= arguments.size()) {
                options.error = QStringLiteral("%1 needs a value").arg(argument);
                break;
            }
            // Advancing i here makes the loop step over the value on its next turn.
            value = arguments.at(++i);
        }
        if (argument == QLatin1String("--client-device-name")) {
            options.deviceName = value;
        } else if (argument == QLatin1String("--client-settings-version")) {
            // The word "none" becomes an empty string, which later means the "version" key is left
            // out entirely.
            options.settingsVersion = value == QLatin1String("none") ? QString() : value;
        } else if (argument == QLatin1String("--client-extensions")) {
            // SkipEmptyParts drops blanks, so "pdf,,png," gives two extensions, and an empty value
            // replaces the default list with an empty one.
            options.extensions = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (argument == QLatin1String("--client-stream-ip")) {
            options.streamIp = value;
        } else if (argument == QLatin1String("--client-stream-id")) {
            bool ok = false;
            // toUInt fails on anything outside 32 bits, such as "4294967296" or "-1"; streamId is
            // then 0 alongside the error.
            options.streamId = value.toUInt(&ok);
            if (!ok)
                options.error =
                    QStringLiteral("--client-stream-id: not a number from 0 to 4294967295: %1").arg(value);
        } else if (argument == QLatin1String("--client-capture")) {
            // The mode words are compared case-sensitively, so "PNG" is rejected.
            if (value == QLatin1String("png"))
                options.captureAnswer = CaptureAnswer::Picture;
            else if (value == QLatin1String("refuse"))
                options.captureAnswer = CaptureAnswer::Refused;
            else if (value == QLatin1String("error"))
                options.captureAnswer = CaptureAnswer::Error;
            else
                options.error = QStringLiteral("--client-capture: png, refuse or error, not %1").arg(value);
        } else if (argument == QLatin1String("--client-fullscreen")) {
            if (value == QLatin1String("allow"))
                options.fullscreenAnswer = FullscreenAnswer::Allow;
            else if (value == QLatin1String("deny"))
                options.fullscreenAnswer = FullscreenAnswer::Deny;
            else if (value == QLatin1String("silent"))
                options.fullscreenAnswer = FullscreenAnswer::Silent;
            else
                options.error =
                    QStringLiteral("--client-fullscreen: allow, deny or silent, not %1").arg(value);
        } else if (argument == QLatin1String("--client-no-screenshot")) {
            // Flag switches take no value and only move a field away from its default; repeating
            // one changes nothing further.
            options.allowScreenshot = false;
        } else if (argument == QLatin1String("--client-no-fullscreen")) {
            options.allowFullscreen = false;
        } else if (argument == QLatin1String("--client-ask-remote-control")) {
            options.askRemoteControl = true;
        } else if (argument == QLatin1String("--client-silent")) {
            options.silent = true;
        } else if (argument == QLatin1String("--client-stream-not-json")) {
            options.streamNotJson = true;
        } else if (argument == QLatin1String("--client-oversize")) {
            options.oversizeLength = true;
        } else {
            // Anything unrecognised, including misspelt "--client-" switches, passes through for
            // the room's own parser to judge.
            rest.append(argument);
        }
    }
    // Overwriting the caller's list is what removes the consumed switches from it.
    arguments = rest;
    return options;
}

QString ClientSessionOptions::helpText()
{
    // The leading newline separates this paragraph when it is appended after other help text.
    return QStringLiteral(
        "\nMeetings (\"CLIENT\" connections on the room's port):\n"
        "  --client-device-name NAME       device name of the settings message (default: --name)\n"
        "  --client-settings-version TEXT  its \"version\" (default 1; none leaves the key out)\n"
        "  --client-no-screenshot          the room does not allow screenshots of its display\n"
        "  --client-no-fullscreen          the room does not offer full-screen streams\n"
        "  --client-extensions LIST        accepted file extensions, comma-separated\n"
        "  --client-ask-remote-control     ask for the remote-control authorization (21)\n"
        "  --client-stream-ip TEXT         \"Ip\" of the stream parameters (default 127.0.0.1,\n"
        "                                  which the client reads as the room's own address)\n"
        "  --client-stream-id N            \"ID\" of the stream parameters (default 1); the\n"
        "                                  \"Port\" is --stream-port\n"
        "  --client-capture MODE           answer to a screenshot request: png (default; the\n"
        "                                  stream's last picture or a test pattern), refuse, error\n"
        "  --client-fullscreen MODE        answer to full-screen requests: allow (default), deny,\n"
        "                                  silent\n"
        "  --client-silent                 send nothing at all, not even keep-alives\n"
        "  --client-stream-not-json        answer a stream request with text that is not JSON\n"
        "  --client-oversize               answer the client's identity with a frame length of\n"
        "                                  2^31-1 bytes\n");
}
