// The main job with the real client process and the room emulator: type the code, Return, the
// toolbar over the entry window, stream, pause, full screen, the room's end of the meeting and a
// second meeting. Keys and clicks come from xdotool on the X server that the test runs on alone.
#include "ClientDriving.h"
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
};

QTEST_GUILESS_MAIN(TestMeetingProcess)
#include "tst_meetingprocess.moc"
