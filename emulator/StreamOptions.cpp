/*
 * Pulls the emulator's stream options out of the argument list and leaves the rest for the room's
 * own parser. extract walks the arguments once, takes the next argument as the value of options
 * that need one, and checks that value. At the first malformed option it records an error and
 * stops; the arguments not yet read are then left out of the returned list. wantsDisplay scans the
 * raw argv before any QStringList exists, and helpText describes the same options.
 */
#include "emulator/StreamOptions.h"

#include <cstring>

StreamOptions StreamOptions::extract(QStringList& arguments)
{
    StreamOptions options;
    QStringList rest;
    // The program name stays first, so the room's parser sees the usual layout.
    if (!arguments.isEmpty())
        rest.append(arguments.first());
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // value moves i past the argument it takes, so an option's value is never read as an
        // option itself. A missing value sets the error and returns false, and the caller then
        // stops.
        auto value = [&](QString& out) {
            if (i + 1 >= arguments.size()) {
                options.error = QStringLiteral("%1 needs a value").arg(argument);
                return false;
            }
            out = arguments.at(++i);
            return true;
        };
        QString text;
        if (argument == QLatin1String("--stream-port")) {
            if (!value(text))
                break;
            bool ok = false;
            const uint port = text.toUInt(&ok);
            // Port 0 is refused because a port of 0 in StreamOptions means no stream port.
            if (!ok || port == 0 || port > 65535) {
                options.error = QStringLiteral("--stream-port: not a port: %1").arg(text);
                break;
            }
            options.port = quint16(port);
        } else if (argument == QLatin1String("--stream-feedback")) {
            if (!value(text))
                break;
            bool ok = false;
            options.feedback = StreamReceiver::feedbackFromName(text, &ok);
            if (!ok) {
                options.error =
                    QStringLiteral("--stream-feedback: none, pending or returndata, not %1").arg(text);
                break;
            }
        } else if (argument == QLatin1String("--stream-pending")) {
            if (!value(text))
                break;
            bool ok = false;
            // Any int is accepted here, negative values included.
            options.pendingFrames = text.toInt(&ok);
            if (!ok) {
                options.error = QStringLiteral("--stream-pending: not a number: %1").arg(text);
                break;
            }
        } else if (argument == QLatin1String("--stream-decode-delay")) {
            if (!value(text))
                break;
            // Example: "200:5" sets a 200 ms delay for 5 s, while "200" leaves the seconds at 0.
            // The delay must lie in 0..10000 ms and the seconds must not be negative.
            const QStringList parts = text.split(QLatin1Char(':'));
            // okSeconds starts true because the seconds part is optional.
            bool okDelay = false, okSeconds = true;
            options.decodeDelayMs = parts.value(0).toInt(&okDelay);
            if (parts.size() == 2)
                options.decodeDelaySeconds = parts.value(1).toInt(&okSeconds);
            if (parts.size() > 2 || !okDelay || !okSeconds || options.decodeDelayMs < 0 ||
                options.decodeDelayMs > 10000 || options.decodeDelaySeconds < 0) {
                options.error =
                    QStringLiteral("--stream-decode-delay: MS or MS:SECONDS expected, not %1").arg(text);
                break;
            }
        } else if (argument == QLatin1String("--stream-input-script")) {
            // The path is stored without checking that the file exists.
            if (!value(options.inputScriptPath))
                break;
        } else if (argument == QLatin1String("--stream-display")) {
            options.display = true;
        } else if (argument == QLatin1String("--stream-timestamps")) {
            if (!value(text))
                break;
            // parts.value gives an empty string for a missing part, and its toInt fails, so "10"
            // alone is refused. The size check also refuses "1,2,3".
            const QStringList parts = text.split(QLatin1Char(','));
            bool okX = false, okY = false;
            const int x = parts.value(0).toInt(&okX);
            const int y = parts.value(1).toInt(&okY);
            if (parts.size() != 2 || !okX || !okY || x < 0 || y < 0) {
                options.error = QStringLiteral("--stream-timestamps: X,Y expected, not %1").arg(text);
                break;
            }
            options.timestampOrigin = QPoint(x, y);
        } else {
            // Unknown arguments pass through in their original order.
            rest.append(argument);
        }
    }
    arguments = rest;
    return options;
}

bool StreamOptions::wantsDisplay(int argc, char** argv)
{
    // Only the exact spelling matches. The scan does not skip option values, so the text appearing
    // as another option's value also counts.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stream-display") == 0)
            return true;
    }
    return false;
}

QString StreamOptions::helpText()
{
    return QStringLiteral(
        "\nStream port (screen streams from the client):\n"
        "  --stream-port PORT          take \"STREAM_VIDEO\" connections on PORT\n"
        "  --stream-feedback MODE      none (default), pending (\"PENDINGFRA\" after each decoding\n"
        "                              pass) or returndata (\"RETURNDATA\" after each decoded frame)\n"
        "  --stream-pending N          the count that \"PENDINGFRA\" reports (default: the frames\n"
        "                              received and still not decoded after the pass)\n"
        "  --stream-decode-delay MS[:SECONDS]\n"
        "                              decode each frame MS later at the earliest, for SECONDS\n"
        "                              from the first stream (default: always); then the frame\n"
        "                              times of the next 3 s are logged\n"
        "  --stream-display            show the decoded stream in a window; clicks, drags, the\n"
        "                              wheel and keys on it drive the client (remote input)\n"
        "  --stream-input-script FILE  send the remote-input events of FILE once the client\n"
        "                              streams (move, click, wheel, key, type, wait, disconnect)\n"
        "  --stream-timestamps X,Y     read a time-stamp block pattern at X,Y of each picture\n"
        "                              and report the delay from the screen\n");
}
