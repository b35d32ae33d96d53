/*
 * Turns script text into timed packets. parseLine splits each non-blank, non-comment line on
 * spaces and matches it by command and argument count, returning packets, a wait or an error.
 * parse folds waits into the delay of the next packet and stops at the first bad line, returning
 * only the error. load limits the file size before parsing.
 */
#include "emulator/StreamInputScript.h"

#include "emulator/StreamInputEvents.h"

#include <QFile>
#include <QStringList>

#include <optional>

namespace {

using namespace StreamInputEvents;

// The words left, middle and right give 0, 1 and 2. Any other word must be an integer from 0 to
// 255, which is passed through as the button number.
std::optional<quint8> parseButton(const QString& word)
{
    if (word == QLatin1String("left")) {
        return LeftButton;
    }
    if (word == QLatin1String("middle")) {
        return MiddleButton;
    }
    if (word == QLatin1String("right")) {
        return RightButton;
    }
    bool ok = false;
    const uint number = word.toUInt(&ok);
    if (ok && number <= 255) {
        return quint8(number);
    }
    return std::nullopt;
}

std::optional<float> parseFloat(const QString& word)
{
    bool ok = false;
    const float value = word.toFloat(&ok);
    return ok ? std::optional<float>(value) : std::nullopt;
}

std::optional<quint16> parseUnit(const QString& word)
{
    bool ok = false;
    const uint value = word.toUInt(&ok);
    // Values above 65535 are rejected rather than wrapped, so for example 70000 fails.
    return ok && value <= 0xffff ? std::optional<quint16>(quint16(value)) : std::nullopt;
}

// The packets of one line, or an error text.
struct LineResult
{
    QList<QByteArray> packets;
    int waitMs = 0;
    QString error;
};

LineResult parseLine(const QString& line)
{
    LineResult result;
    // SkipEmptyParts makes a run of spaces act as one separator. parse never passes a blank line,
    // so words is never empty here.
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString& command = words.at(0);
    const int arguments = words.size() - 1;

    if (command == QLatin1String("wait") && arguments == 1) {
        bool ok = false;
        const int ms = words.at(1).toInt(&ok);
        // An out-of-range wait still sets waitMs, but the error makes parse discard the whole
        // script.
        if (!ok || ms < 0 || ms > StreamInputScript::kMaxWaitMs) {
            result.error = QStringLiteral("wait takes 0 to %1 ms").arg(StreamInputScript::kMaxWaitMs);
        }
        result.waitMs = ms;
    } else if (command == QLatin1String("move") && arguments == 2) {
        const auto x = parseFloat(words.at(1));
        const auto y = parseFloat(words.at(2));
        if (!x || !y) {
            result.error = QStringLiteral("move takes two numbers");
        } else {
            result.packets << mouseEvent(Move, LeftButton, *x, *y);
        }
    } else if ((command == QLatin1String("press") || command == QLatin1String("release") ||
                command == QLatin1String("click")) &&
               arguments == 3) {
        const auto button = parseButton(words.at(1));
        const auto x = parseFloat(words.at(2));
        const auto y = parseFloat(words.at(3));
        if (!button || !x || !y) {
            result.error = command + QStringLiteral(" takes a button and two numbers");
        } else {
            // click sends a press and then a release at the same point; press and release each
            // send only their own packet.
            if (command != QLatin1String("release")) {
                result.packets << mouseEvent(Press, *button, *x, *y);
            }
            if (command != QLatin1String("press")) {
                result.packets << mouseEvent(Release, *button, *x, *y);
            }
        }
    } else if (command == QLatin1String("wheel") && arguments == 1) {
        const auto amount = parseFloat(words.at(1));
        if (!amount) {
            result.error = QStringLiteral("wheel takes a number");
        } else {
            // The wheel amount travels in the x field with y set to 0, matching the Wheel layout
            // of mouseEvent.
            result.packets << mouseEvent(Wheel, LeftButton, *amount, 0);
        }
    } else if (command == QLatin1String("rmove") && arguments == 2) {
        const auto dx = parseFloat(words.at(1));
        const auto dy = parseFloat(words.at(2));
        if (!dx || !dy) {
            result.error = QStringLiteral("rmove takes two numbers");
        } else {
            result.packets << relativeMouseEvent(Move, LeftButton, *dx, *dy);
        }
    } else if (command == QLatin1String("key") && (arguments == 2 || arguments == 3) &&
               (words.at(1) == QLatin1String("down") || words.at(1) == QLatin1String("up"))) {
        const auto code = parseUnit(words.at(2));
        // Without CHAR, the code doubles as the character: "key down 65" sends code 65 with
        // character 65.
        const auto character = arguments == 3 ? parseUnit(words.at(3)) : code;
        if (!code || !character) {
            result.error = QStringLiteral("key takes down or up and numbers from 0 to 65535");
        } else {
            result.packets << keyboardEvent(words.at(1) == QLatin1String("down") ? 0 : 1, *code, *character);
        }
    } else if (command == QLatin1String("type") && arguments >= 1) {
        // The text is cut from the trimmed line after the command and one separator, so inner
        // spaces survive. Example: "type hello world" gives "hello world", 11 units and 22
        // packets.
        const QString text = line.trimmed().mid(command.size() + 1);
        for (const QChar unit : text) {
            // Each UTF-16 unit is sent with key code 0, first down and then up. A character
            // outside the Basic Multilingual Plane therefore goes out as two surrogate units.
            result.packets << keyboardEvent(0, 0, unit.unicode()) << keyboardEvent(1, 0, unit.unicode());
        }
    } else if (command == QLatin1String("disconnect") && arguments == 0) {
        // DISCONNECT is exactly 10 characters long, so it fills the whole tag and has no payload.
        result.packets << QByteArray("DISCONNECT");
    } else {
        result.error = QStringLiteral("unknown command or wrong number of arguments");
    }
    return result;
}

} // namespace

StreamInputScript StreamInputScript::parse(const QString& text)
{
    StreamInputScript script;
    // Waits add up until a packet takes them. Example: "wait 100", then "wait 50", then "click
    // left 0.5 0.5" gives a press with 150 ms and a release with 0. Waits at the end with no
    // packet after them are dropped.
    int pendingWaitMs = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int index = 0; index < lines.size(); ++index) {
        const QString line = lines.at(index).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const LineResult result = parseLine(line);
        if (!result.error.isEmpty()) {
            StreamInputScript failed;
            // Line numbers count from 1 and include skipped blank and comment lines, so they match
            // the file.
            failed.error = QStringLiteral("line %1: %2").arg(index + 1).arg(result.error);
            return failed;
        }
        // The sum is taken in 64 bits and capped at kMaxWaitMs, so many waits in a row cannot
        // overflow int and the combined pause never exceeds that cap.
        pendingWaitMs = int(qMin<qint64>(qint64(pendingWaitMs) + result.waitMs, kMaxWaitMs));
        for (const QByteArray& packet : result.packets) {
            script.steps.append(Step{pendingWaitMs, packet});
            pendingWaitMs = 0;
        }
    }
    return script;
}

StreamInputScript StreamInputScript::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        StreamInputScript failed;
        failed.error = path + QStringLiteral(": ") + file.errorString();
        return failed;
    }
    // Checking the size before reading limits memory use. The read is still capped at
    // kMaxFileBytes in case the file grows in the meantime.
    if (file.size() > kMaxFileBytes) {
        StreamInputScript failed;
        failed.error = path + QStringLiteral(": larger than %1 bytes").arg(kMaxFileBytes);
        return failed;
    }
    // QString::fromUtf8 replaces invalid UTF-8 sequences instead of failing.
    return parse(QString::fromUtf8(file.read(kMaxFileBytes)));
}
