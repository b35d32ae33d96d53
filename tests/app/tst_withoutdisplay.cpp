// The client and the tools started where there is no X display: a plain message and status 1,
// never the toolkit's abort; help texts need no display at all.
#include "app/ApplicationVersion.h"
#include "support/TemporaryHome.h"

#include <QProcess>
#include <QtTest>

class TestWithoutDisplay : public QObject
{
    Q_OBJECT

private slots:
    void start_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("display"); // empty: DISPLAY unset; "wayland": only WAYLAND_DISPLAY set
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("expected"); // in standard output or error

        const QString client = QStringLiteral(PLIVORA_CLIENT_PATH);
        const QString probe = QStringLiteral(STREAM_PROBE_PATH);
        const QString emulator = QStringLiteral(ROOM_EMULATOR_PATH);
        const QStringList probeArguments{"127.0.0.1", "27611", "7"};
        // A display number with no server behind it (nothing listens on its socket).
        const QString absent = QStringLiteral(":4711");

        QTest::newRow("client, DISPLAY unset")
            << client << QStringList() << "" << 1 << "needs an X11 display";
        // With a compositor that answers the client starts there (tst_waylandsession).
        QTest::newRow("client, Wayland display does not answer")
            << client << QStringList() << "wayland" << 1 << "\"wayland-0\" does not answer";
        QTest::newRow("client, Wayland display does not answer: what sharing needs")
            << client << QStringList() << "wayland" << 1 << "xdg-desktop-portal";
        QTest::newRow("client, no server at DISPLAY")
            << client << QStringList() << absent << 1 << "cannot open the X display";
        QTest::newRow("client --help")
            << client << QStringList{"--help"} << "" << 0 << "Usage: plivora-client";
        QTest::newRow("client -h, X display absent")
            << client << QStringList{"-h"} << absent << 0 << "--version";
        QTest::newRow("client --version")
            << client << QStringList{"--version"} << "" << 0
            << QStringLiteral("plivora-client %1\n").arg(QLatin1String(ApplicationVersion));
        QTest::newRow("client --bogus")
            << client << QStringList{"--bogus"} << "" << 2 << "plivora-client: Unknown option 'bogus'.";
        QTest::newRow("plivora-stream-probe, DISPLAY unset")
            << probe << probeArguments << "" << 1 << "needs an X11 display";
        QTest::newRow("plivora-stream-probe in a Wayland session without X")
            << probe << probeArguments << "wayland" << 1 << "xdg-desktop-portal";
        QTest::newRow("plivora-stream-probe, no server at DISPLAY")
            << probe << probeArguments << absent << 1 << "cannot open the X display";
        QTest::newRow("plivora-stream-probe --help")
            << probe << QStringList{"--help"} << "" << 0 << "SCREEN  index";
        QTest::newRow("plivora-stream-probe, bad arguments")
            << probe << QStringList{"x"} << "" << 2 << "usage: plivora-stream-probe";
        QTest::newRow("plivora-room-emulator --stream-display")
            << emulator << QStringList{"--stream-port", "27611", "--stream-display"} << "" << 1
            << "needs an X11 display";
        QTest::newRow("plivora-room-emulator --help")
            << emulator << QStringList{"--help"} << "" << 0 << "--stream-display";
    }
    void start()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QString, display);
        QFETCH(int, status);
        QFETCH(QString, expected);
        TemporaryHome home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        // An empty runtime folder: no compositor answers there, whatever runs on this machine.
        if (display == QLatin1String("wayland")) {
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-0"));
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        } else if (!display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        QVERIFY(process.waitForFinished(10000));
        const QString output =
            QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit); // no abort, no core
        QVERIFY2(process.exitCode() == status, qPrintable(output));
        QVERIFY2(output.contains(expected), qPrintable(output));
        QVERIFY2(!output.contains("Reinstalling the application"), qPrintable(output));
    }

    // Where the client could open its window (the offscreen platform), an unknown option ends it
    // with status 2 before anything starts: no instance endpoint, no settings file. Without the
    // option the same start opens the window, which shows that the check can fail.
    void unknownOptionOpensNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("opens");
        QTest::newRow("--bogus") << QStringList{"--bogus"} << false;
        QTest::newRow("no option") << QStringList() << true;
    }
    void unknownOptionOpensNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, opens);
        TemporaryHome home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_LOGGING_RULES"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString endpoint =
            qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/AppPlivoraAccessClient");
        const QString settings = home.path() + QStringLiteral("/.local/share/Plivora Client/config.json");
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(PLIVORA_CLIENT_PATH), arguments);
        QVERIFY(process.waitForStarted(5000));
        if (opens) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(endpoint), 10000);
            QVERIFY(QFile::exists(settings)); // a first start writes them before it listens
            process.terminate();
            QVERIFY(process.waitForFinished(5000));
            return;
        }
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        QCOMPARE(process.readAllStandardOutput(), QByteArray());
        QCOMPARE(process.readAllStandardError(),
                 QByteArray("plivora-client: Unknown option 'bogus'.\nTry 'plivora-client --help'.\n"));
        QVERIFY(!QFile::exists(endpoint));
        QVERIFY(!QFile::exists(settings));
    }
};

QTEST_GUILESS_MAIN(TestWithoutDisplay)
#include "tst_withoutdisplay.moc"
