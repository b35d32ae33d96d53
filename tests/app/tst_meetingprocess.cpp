// The main job with the real client process and the room emulator: type the code, Return, the
// toolbar over the entry window, stream, pause, full screen, the room's end of the meeting and a
// second meeting. Keys and clicks come from xdotool on the X server that the test runs on alone.
#include "ProcessFixtures.h"
#include "support/TemporaryHome.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <optional>

using namespace ProcessFixtures;

// Waits for a line of a process's log; the failure shows the log's last lines.
#define EXPECT_LINE(process, pattern, timeoutMs, index)                                                      \
    QVERIFY2(!(process).log->waitFor(QRegularExpression(pattern), timeoutMs, index).isEmpty(),               \
             qPrintable(QStringLiteral("no line \"%1\" in:\n%2").arg(pattern, (process).log->tail())))

namespace {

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

void clickAt(const QPoint& point)
{
    // Without --sync: it would wait for ever when the pointer is already there.
    run("xdotool",
        {"mousemove", QString::number(point.x()), QString::number(point.y()), "sleep", "0.05", "click", "1"});
}

QRect windowGeometry(const QString& windowId)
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
void addStreamPort(Room& room)
{
    room.extraArguments = QStringList{QStringLiteral("--stream-port"),
                                      QString::number(QRandomGenerator::global()->bounded(30000, 60000))};
}

bool typeCode(Client& client, const QString& code)
{
    run("xdotool", {"windowfocus", "--sync", client.windowId});
    int index = client.log->lineCount();
    run("xdotool", {"type", "--delay", "20", code});
    return !client.log->waitFor(kRoomShown, 8000, &index).isEmpty();
}

// Return joins; the toolbar's first picture on screen tells where it is.
std::optional<Toolbar> join(Client& client, qint64* elapsedMs = nullptr)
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
bool streamAndSeeIt(Room& room, const Toolbar& toolbar, qint64* elapsedMs = nullptr)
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
int nextDecodedCount(Room& room, int* index)
{
    const QString line = room.log->waitFor(kDecoded, 5000, index);
    const QRegularExpressionMatch match = kDecoded.match(line);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString median(QList<qint64> times)
{
    std::sort(times.begin(), times.end());
    QStringList all;
    for (qint64 t : times)
        all.append(QString::number(t));
    return QStringLiteral("median %1 ms over %2 runs (sorted: %3)")
        .arg(times.at(times.size() / 2))
        .arg(times.size())
        .arg(all.join(' '));
}

} // namespace

class TestMeetingProcess : public QObject
{
    Q_OBJECT

private slots:
    void mainJobFromCodeToTheRoomsEnd()
    {
        TemporaryHome home;
        Room room;
        addStreamPort(room);
        QVERIFY(room.start());
        Client client;
        QVERIFY(client.start(room));
        // Away from the screen's edges, where the toolbar would be kept on the screen.
        run("xdotool", {"windowmove", "--sync", client.windowId, "390", "274"});
        const QRect entry = windowGeometry(client.windowId);
        QCOMPARE(entry.topLeft(), QPoint(390, 274));

        for (int meeting = 1; meeting <= 2; ++meeting) {
            QVERIFY2(typeCode(client, room.code), "the room was not found");
            const std::optional<Toolbar> toolbar = join(client);
            QVERIFY2(toolbar, "no toolbar after Return");
            QCOMPARE(toolbar->geometry.topLeft(),
                     QPoint(entry.x() + entry.width() / 2 - toolbar->geometry.width() / 2,
                            entry.y() + entry.height() / 2 - toolbar->geometry.height() / 2));

            int clientIndex = client.log->lineCount();
            QVERIFY2(
                streamAndSeeIt(room, *toolbar),
                qPrintable(QStringLiteral("meeting %1: the room decoded no picture; room:\n%2\nclient:\n%3")
                               .arg(meeting)
                               .arg(room.log->tail(), client.log->tail())));
            EXPECT_LINE(client, "stream buttons: streaming", 5000, &clientIndex);

            // Pause: the room hears of it; resume: pictures come again.
            int roomIndex = room.log->lineCount();
            clickAt(toolbar->centreOf(kButtonPause));
            EXPECT_LINE(room, "stream paused", 5000, &roomIndex);
            EXPECT_LINE(client, "stream buttons: streaming paused", 5000, &clientIndex);
            QTest::qWait(1200); // a status line or two during the pause
            const int decodedInPause = nextDecodedCount(room, &roomIndex);
            QVERIFY(decodedInPause > 0);
            clickAt(toolbar->centreOf(kButtonPause));
            EXPECT_LINE(client, "stream buttons: streaming( maximize)?$", 5000, &clientIndex);
            int more = -1;
            for (int line = 0; line < 5 && more <= decodedInPause; ++line)
                more = nextDecodedCount(room, &roomIndex);
            QVERIFY2(more > decodedInPause, qPrintable(QString("%1 then %2").arg(decodedInPause).arg(more)));

            // Full screen: asked, answered by the room, then shown as such.
            clickAt(toolbar->centreOf(kButtonFullScreen));
            EXPECT_LINE(room, "< 22 ", 5000, &roomIndex);
            EXPECT_LINE(room, "> 24 .*\"isInFullscreen\":true", 5000, &roomIndex);
            EXPECT_LINE(client, "stream buttons: streaming minimize", 5000, &clientIndex);

            // The room stops: the entry window comes back; the same room runs again for the next one.
            room.stop();
            EXPECT_LINE(client, "meeting ended", 25000, &clientIndex);
            const QString visible =
                QString::fromLatin1(run("xdotool", {"search", "--onlyvisible", "--pid",
                                                    QString::number(client.process.processId())}));
            QCOMPARE(visible.split('\n', Qt::SkipEmptyParts), QStringList{client.windowId});
            QVERIFY(room.restart());
        }
        QCOMPARE(client.process.state(), QProcess::Running);
    }

    // PLIVORA_MEASURE_RUNS=10 prints the medians from Return to the toolbar on screen and from the
    // stream button's click to the room's first decoded picture.
    void timeFromReturnToToolbarAndFromClickToPicture()
    {
        const int runs = qEnvironmentVariableIntValue("PLIVORA_MEASURE_RUNS");
        if (runs <= 0)
            QSKIP("set PLIVORA_MEASURE_RUNS to measure");
        QList<qint64> toToolbar;
        QList<qint64> toPicture;
        for (int i = 0; i < runs; ++i) {
            TemporaryHome home;
            Room room;
            addStreamPort(room);
            QVERIFY(room.start());
            Client client;
            QVERIFY(client.start(room));
            QVERIFY(typeCode(client, room.code));
            qint64 ms = -1;
            const std::optional<Toolbar> toolbar = join(client, &ms);
            QVERIFY(toolbar);
            toToolbar.append(ms);
            QVERIFY(streamAndSeeIt(room, *toolbar, &ms));
            toPicture.append(ms);
        }
        qInfo("Return to toolbar shown: %s", qPrintable(median(toToolbar)));
        qInfo("stream button click to first picture decoded at the room: %s", qPrintable(median(toPicture)));
    }
};

QTEST_GUILESS_MAIN(TestMeetingProcess)
#include "tst_meetingprocess.moc"
