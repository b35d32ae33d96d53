// The real client in a Wayland session without X: a headless compositor of the test's own and
// DISPLAY unset. The client opens its windows on the toolkit's Wayland platform instead of
// leaving, says that screen sharing and remote control need the desktop's screen-sharing service
// (this session has no bus, so no portal), and keeps running.
#include "ProcessFixtures.h"
#include "support/TemporaryHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>

using namespace ProcessFixtures;

namespace {

// weston's headless backend with its socket in the runtime folder of the test's home.
struct PrivateCompositor
{
    const QString socketName = QStringLiteral("plivora-test");
    QProcess process;

    bool start()
    {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("weston", {"--backend=headless-backend.so", "--socket=" + socketName, "--use-pixman",
                                 "--no-config", "--width=1280", "--height=800", "--idle-time=0",
                                 // --debug lets weston-screenshooter take the desktop's picture
                                 "--debug", "--log=" + runtime + "/weston.log"});
        if (!process.waitForStarted(5000))
            return false;
        const QString socket = runtime + '/' + socketName;
        return QTest::qWaitFor([&] { return QFile::exists(socket) || process.state() != QProcess::Running; },
                               10000) &&
               process.state() == QProcess::Running;
    }
    // A session of this compositor only: no X display, no platform chosen by the user, no
    // session bus (the test's runtime folder has none).
    QProcessEnvironment clientEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        // An address where no bus listens rather than none, which would start a bus.
        environment.insert("DBUS_SESSION_BUS_ADDRESS",
                           "unix:path=" + qEnvironmentVariable("XDG_RUNTIME_DIR") + "/no-session-bus");
        environment.remove("QT_QPA_PLATFORM");
        environment.insert("WAYLAND_DISPLAY", socketName);
        return environment;
    }
    ~PrivateCompositor()
    {
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(1000);
        }
    }
};

} // namespace

class TestWaylandSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("weston").isEmpty())
            QSKIP("weston is not installed (scripts/install-deps.sh installs it)");
    }

    void clientRunsWithoutX()
    {
        TemporaryHome home;
        PrivateCompositor compositor;
        QVERIFY(compositor.start());
        Room room;
        QVERIFY(room.start());
        Client client;
        QVERIFY(client.launch(room, compositor.clientEnvironment()));

        const QString note = client.log->waitFor(
            QRegularExpression("screen sharing and remote control need the desktop's screen-sharing service"),
            5000);
        QVERIFY2(!note.isEmpty(), qPrintable(client.log->tail()));
        // Past the splash and its fade: the toolkit connected to the compositor and shows the window.
        QVERIFY2(!client.process.waitForFinished(3000), qPrintable(client.log->tail()));

        // The entry window is painted on the compositor's desktop: its dark background covers
        // most of its 500 x 250 pixels, a colour the desktop around it never has.
        QTemporaryDir pictures;
        QProcess screenshooter;
        screenshooter.setProcessEnvironment(compositor.clientEnvironment());
        screenshooter.setWorkingDirectory(pictures.path());
        screenshooter.start("weston-screenshooter", QStringList());
        QVERIFY(screenshooter.waitForFinished(10000));
        const QStringList taken = QDir(pictures.path()).entryList({"*.png"}, QDir::Files);
        QCOMPARE(taken.size(), 1);
        const QImage desktop = QImage(pictures.filePath(taken.first())).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!desktop.isNull());
        const QRgb windowBackground = qRgb(0x1c, 0x21, 0x2b);
        int covered = 0;
        for (int y = 0; y < desktop.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(desktop.constScanLine(y));
            covered += int(std::count(line, line + desktop.width(), windowBackground));
        }
        QVERIFY2(covered > 50000, qPrintable(QString("%1 pixels of the window's background").arg(covered)));

        // A second start in the same session finds the first one answering and hands over to it.
        QProcess second;
        second.setProcessEnvironment(compositor.clientEnvironment());
        second.start(PLIVORA_CLIENT_PATH, QStringList());
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(client.process.state(), QProcess::Running);
        QCOMPARE(compositor.process.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestWaylandSession)
#include "tst_waylandsession.moc"
