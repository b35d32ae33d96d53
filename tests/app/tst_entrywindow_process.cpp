// The real client process against a room emulator on loopback, typed into with xdotool on an
// X server of the test's own, so that no other test's windows or injected input meet it.
#include "ProcessFixtures.h"
#include "support/TemporaryHome.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace ProcessFixtures;

namespace {

const QRegularExpression
    kRoomShown(QStringLiteral("display ServerFound room \"Room 12\" users \"3 / 10 users.\""));

// Types the code and returns the milliseconds from the fifth key to the room on display.
qint64 typeCodeAndTimeTheRoom(Client& client, const QString& code)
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

} // namespace

class TestEntryWindowProcess : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivateXServer> xServer;

private slots:
    void initTestCase()
    {
        xServer = std::make_unique<PrivateXServer>();
        QVERIFY(xServer->start());
    }
    void cleanupTestCase() { xServer.reset(); }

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

    // PLIVORA_MEASURE_RUNS=10 prints the median time from the fifth key to the room's name.
    void timeFromFifthKeyToRoom()
    {
        const int runs = qEnvironmentVariableIntValue("PLIVORA_MEASURE_RUNS");
        if (runs <= 0)
            QSKIP("set PLIVORA_MEASURE_RUNS to measure");
        QList<qint64> times;
        for (int i = 0; i < runs; ++i) {
            TemporaryHome home;
            Room room;
            QVERIFY(room.start());
            Client client;
            QVERIFY(client.start(room));
            const qint64 ms = typeCodeAndTimeTheRoom(client, room.code);
            QVERIFY(ms >= 0);
            times.append(ms);
        }
        std::sort(times.begin(), times.end());
        QStringList all;
        for (qint64 t : times)
            all.append(QString::number(t));
        qInfo("fifth key to room name: median %lld ms over %d runs (sorted: %s)", times.at(times.size() / 2),
              runs, qPrintable(all.join(' ')));
    }
};

QTEST_GUILESS_MAIN(TestEntryWindowProcess)
#include "tst_entrywindow_process.moc"
