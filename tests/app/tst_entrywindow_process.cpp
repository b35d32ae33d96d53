// The real client process against a room emulator on loopback, typed into with xdotool on an
// X server of the test's own, so that no other test's windows or injected input meet it.
#include "ClientDriving.h"
#include "support/TemporaryHome.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace ProcessFixtures;

class TestEntryWindowProcess : public QObject
{
    Q_OBJECT

private slots:
    void typedCodeShowsTheRoomAndItsEnd()
    {
        TemporaryHome home;
        Room room;
        QVERIFY(room.start());
        Client client;
        QVERIFY(client.start(room));
        // The window carries the application's icon for the task bar and the window switcher.
        const QByteArray icon = run("xprop", {"-id", client.windowId, "_NET_WM_ICON"});
        QVERIFY2(icon.startsWith("_NET_WM_ICON(CARDINAL) = "), icon.left(200).constData());

        const qint64 ms = typeCodeAndTimeTheRoom(client, room.code);
        QVERIFY2(ms >= 0 && ms < 1000, qPrintable(QString("room shown after %1 ms").arg(ms)));

        // A second client hands over to this one and ends with status 0.
        QProcess second;
        second.start(PLIVORA_CLIENT_PATH, QStringList());
        QVERIFY(second.waitForFinished(5000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(client.process.state(), QProcess::Running);

        // The room goes away: the finder drops it and the window says so.
        int index = client.log->lineCount();
        room.process.terminate();
        QVERIFY(room.process.waitForFinished(3000));
        const QString after = client.log->waitFor(
            QRegularExpression("display (NoServerFound .*\"no server found\"|EnterCode .*\"Enter Code\")"),
            8000, &index);
        QVERIFY2(!after.isEmpty(), "the window still shows the room");
    }
};

QTEST_GUILESS_MAIN(TestEntryWindowProcess)
#include "tst_entrywindow_process.moc"
