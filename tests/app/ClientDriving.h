#pragma once

// Drives the real client and reads the room emulator's log on the X server in DISPLAY: typing
// the code, joining, clicking the toolbar's buttons, the first picture at the room. For the
// process tests and for bench/bench_clientprocess.
#include "ProcessFixtures.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRect>
#include <QRegularExpression>

#include <optional>

namespace ProcessFixtures {

const QRegularExpression kRoomShown(QStringLiteral("display ServerFound room \"Room 12\""));
const QRegularExpression
    kToolbarShown(QStringLiteral("toolbar shown at (-?\\d+),(-?\\d+) size (\\d+)x(\\d+)"));
const QRegularExpression kFirstPicture(QStringLiteral("stream: first picture decoded"));
const QRegularExpression kDecoded(QStringLiteral("stream: \\d+ frames, (\\d+) decoded"));

// Where the toolbar lies, to click its buttons at their described places.
struct Toolbar
{
    QRect geometry;
    double ratio = 1;

    QPoint centreOf(const QRect& described) const
    {
        return geometry.topLeft() + QPoint(int((described.x() + described.width() / 2) * ratio),
                                           int((described.y() + described.height() / 2) * ratio));
    }
};

// Geometries of the description's "UiMainWindowAdvanced".
const QRect kButtonFlux(32, 80, 80, 80);
const QRect kButtonPause(76, 64, 48, 48);
const QRect kButtonFullScreen(124, 64, 48, 48);

inline void clickAt(const QPoint& point)
{
    // Without --sync: it would wait for ever when the pointer is already there.
    run("xdotool",
        {"mousemove", QString::number(point.x()), QString::number(point.y()), "sleep", "0.05", "click", "1"});
}

inline QRect windowGeometry(const QString& windowId)
{
    const QString text = QString::fromLatin1(run("xdotool", {"getwindowgeometry", windowId}));
    const QRegularExpressionMatch position = QRegularExpression("Position: (-?\\d+),(-?\\d+)").match(text);
    const QRegularExpressionMatch size = QRegularExpression("Geometry: (\\d+)x(\\d+)").match(text);
    if (!position.hasMatch() || !size.hasMatch())
        return QRect();
    return QRect(position.captured(1).toInt(), position.captured(2).toInt(), size.captured(1).toInt(),
                 size.captured(2).toInt());
}

// A room whose stream port lies on its own address, beside its control port.
inline void addStreamPort(Room& room)
{
    room.extraArguments = QStringList{QStringLiteral("--stream-port"),
                                      QString::number(QRandomGenerator::global()->bounded(30000, 60000))};
}

inline bool typeCode(Client& client, const QString& code)
{
    run("xdotool", {"windowfocus", "--sync", client.windowId});
    int index = client.log->lineCount();
    run("xdotool", {"type", "--delay", "20", code});
    return !client.log->waitFor(kRoomShown, 8000, &index).isEmpty();
}

// Return joins; the toolbar's first picture on screen tells where it is.
inline std::optional<Toolbar> join(Client& client, qint64* elapsedMs = nullptr)
{
    int index = client.log->lineCount();
    QElapsedTimer timer;
    timer.start();
    run("xdotool", {"key", "Return"});
    const QString line = client.log->waitFor(kToolbarShown, 5000, &index);
    if (elapsedMs)
        *elapsedMs = timer.elapsed();
    const QRegularExpressionMatch match = kToolbarShown.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    Toolbar toolbar;
    toolbar.geometry = QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                             match.captured(4).toInt());
    toolbar.ratio = toolbar.geometry.width() / 272.0;
    return toolbar;
}

// Clicks the stream button and waits for the room's first decoded picture.
inline bool streamAndSeeIt(Room& room, const Toolbar& toolbar, qint64* elapsedMs = nullptr)
{
    int index = room.log->lineCount();
    QElapsedTimer timer;
    timer.start();
    clickAt(toolbar.centreOf(kButtonFlux));
    const bool seen = !room.log->waitFor(kFirstPicture, 20000, &index).isEmpty();
    if (elapsedMs)
        *elapsedMs = timer.elapsed();
    return seen;
}

// The decoded count of the next status line of the room.
inline int nextDecodedCount(Room& room, int* index)
{
    const QString line = room.log->waitFor(kDecoded, 5000, index);
    const QRegularExpressionMatch match = kDecoded.match(line);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Types the code and returns the milliseconds from the fifth key to the room on display, or -1.
inline qint64 typeCodeAndTimeTheRoom(Client& client, const QString& code)
{
    run("xdotool", {"type", "--delay", "20", code.left(4)});
    int index = client.log->lineCount();
    QElapsedTimer timer; // started before xdotool: its own start-up counts in
    timer.start();
    run("xdotool", {"key", code.right(1)});
    if (client.log->waitFor(kRoomShown, 5000, &index).isEmpty())
        return -1;
    return timer.elapsed();
}

} // namespace ProcessFixtures
