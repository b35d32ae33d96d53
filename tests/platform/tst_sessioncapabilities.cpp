// Which platform the client starts on and whether it can share the screen, from DISPLAY,
// WAYLAND_DISPLAY and the user's QT_QPA_PLATFORM; and the real Wayland socket question.
#include "platform/SessionCapabilities.h"

#include <QLocalServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// ":0" opens, any other X display does not; "wayland-1" answers, any other does not.
struct FakeSystem
{
    bool pluginInstalled = true;
    QStringList asked;

    SessionEnvironment environment(const QByteArray& qpa, const QByteArray& display,
                                   const QByteArray& wayland)
    {
        SessionEnvironment e;
        e.qpaPlatform = qpa;
        e.display = display;
        e.waylandDisplay = wayland;
        e.xDisplayOpens = [this](const QByteArray& name) {
            asked << QStringLiteral("x ") + QString::fromLatin1(name);
            return name == ":0";
        };
        e.waylandDisplayAnswers = [this](const QByteArray& name) {
            asked << QStringLiteral("wayland ") + QString::fromLatin1(name);
            return name == "wayland-1";
        };
        e.waylandPlatformInstalled = [this] {
            asked << QStringLiteral("plugin");
            return pluginInstalled;
        };
        return e;
    }
};

// Restores an environment variable at the end of a test.
struct SavedVariable
{
    const char* name;
    QByteArray value = qgetenv(name);
    bool wasSet = qEnvironmentVariableIsSet(name);
    ~SavedVariable()
    {
        if (wasSet)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
};

} // namespace

class TestSessionCapabilities : public QObject
{
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<QByteArray>("qpa");     // empty: the user chose no platform
        QTest::addColumn<QByteArray>("display"); // empty: unset
        QTest::addColumn<QByteArray>("wayland"); // empty: unset
        QTest::addColumn<bool>("pluginInstalled");
        QTest::addColumn<QByteArray>("platform"); // what the client sets; empty: nothing
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<QString>("problem"); // contained in the problem; empty: none
        QTest::addColumn<QStringList>("asked");

        const QStringList x0{"x :0"};
        QTest::newRow("X session") << QByteArray() << QByteArray(":0") << QByteArray() << true << QByteArray()
                                   << true << "" << x0;
        QTest::newRow("Wayland with Xwayland: the toolkit's choice")
            << QByteArray() << QByteArray(":0") << QByteArray("wayland-1") << true << QByteArray() << true
            << "" << x0;
        QTest::newRow("Wayland, DISPLAY unset")
            << QByteArray() << QByteArray() << QByteArray("wayland-1") << true << QByteArray("wayland")
            << false << "" << QStringList{"wayland wayland-1", "plugin"};
        QTest::newRow("Wayland, X display does not open")
            << QByteArray() << QByteArray(":9") << QByteArray("wayland-1") << true << QByteArray("wayland")
            << false << "" << QStringList{"x :9", "wayland wayland-1", "plugin"};
        QTest::newRow("Wayland display does not answer")
            << QByteArray() << QByteArray() << QByteArray("wayland-9") << true << QByteArray() << false
            << "no X display in this Wayland session: DISPLAY is not set, and the Wayland display "
               "\"wayland-9\" does not answer"
            << QStringList{"wayland wayland-9"};
        QTest::newRow("Wayland without the toolkit's plugin")
            << QByteArray() << QByteArray() << QByteArray("wayland-1") << false << QByteArray() << false
            << "(Debian package qtwayland5)" << QStringList{"wayland wayland-1", "plugin"};
        QTest::newRow("neither") << QByteArray() << QByteArray() << QByteArray() << true << QByteArray()
                                 << false << "no X display: DISPLAY is not set" << QStringList();
        QTest::newRow("X display does not open, no Wayland")
            << QByteArray() << QByteArray(":9") << QByteArray() << true << QByteArray() << false
            << "cannot open the X display \":9\"" << QStringList{"x :9"};
        QTest::newRow("user chose xcb in Wayland without X")
            << QByteArray("xcb") << QByteArray() << QByteArray("wayland-1") << true << QByteArray() << false
            << "DISPLAY is not set" << QStringList();
        QTest::newRow("user chose xcb, X display does not open")
            << QByteArray("xcb") << QByteArray(":9") << QByteArray("wayland-1") << true << QByteArray()
            << false << "cannot open the X display" << QStringList{"x :9"};
        QTest::newRow("user chose offscreen, no display")
            << QByteArray("offscreen") << QByteArray() << QByteArray() << true << QByteArray() << false << ""
            << QStringList();
        QTest::newRow("user chose offscreen beside X")
            << QByteArray("offscreen") << QByteArray(":0") << QByteArray() << true << QByteArray() << true
            << "" << x0;
        QTest::newRow("user chose offscreen in Wayland without X: kept")
            << QByteArray("offscreen") << QByteArray() << QByteArray("wayland-1") << true << QByteArray()
            << false << "" << QStringList();
        QTest::newRow("user chose wayland beside Xwayland: X reaches no desktop")
            << QByteArray("wayland") << QByteArray(":0") << QByteArray("wayland-1") << true << QByteArray()
            << false << "" << QStringList();
    }
    void decision()
    {
        QFETCH(QByteArray, qpa);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(bool, pluginInstalled);
        QFETCH(QByteArray, platform);
        QFETCH(bool, sharing);
        QFETCH(QString, problem);
        QFETCH(QStringList, asked);
        FakeSystem system;
        system.pluginInstalled = pluginInstalled;
        const SessionCapabilities session =
            decideSessionCapabilities(system.environment(qpa, display, wayland));
        QCOMPARE(session.platform, platform);
        QCOMPARE(session.screenSharing, sharing);
        if (problem.isEmpty())
            QCOMPARE(session.problem, QString());
        else
            QVERIFY2(session.problem.contains(problem), qPrintable(session.problem));
        QCOMPARE(system.asked, asked);
    }

    // The compositor's socket as libwayland finds it: a path, or a name in XDG_RUNTIME_DIR.
    void waylandSocket_data()
    {
        QTest::addColumn<QString>("waylandDisplay"); // "<dir>" is the listening socket's folder
        QTest::addColumn<QString>("runtimeFolder");  // empty: XDG_RUNTIME_DIR unset
        QTest::addColumn<bool>("answers");

        QTest::newRow("name in the runtime folder") << "wl-test"
                                                    << "<dir>" << true;
        QTest::newRow("absolute path") << "<dir>/wl-test"
                                       << "" << true;
        QTest::newRow("nobody listens") << "wl-gone"
                                        << "<dir>" << false;
        QTest::newRow("no runtime folder") << "wl-test"
                                           << "" << false;
        QTest::newRow("path longer than a socket address")
            << QStringLiteral("<dir>/") + QString(120, QLatin1Char('w')) << "" << false;
    }
    void waylandSocket()
    {
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, runtimeFolder);
        QFETCH(bool, answers);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QLocalServer compositor;
        QVERIFY(compositor.listen(folder.filePath("wl-test")));
        SavedVariable saved{"XDG_RUNTIME_DIR"};
        if (runtimeFolder.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtimeFolder.replace("<dir>", folder.path()).toLocal8Bit());
        const SessionEnvironment environment = currentSessionEnvironment();
        QCOMPARE(
            environment.waylandDisplayAnswers(waylandDisplay.replace("<dir>", folder.path()).toLocal8Bit()),
            answers);
    }
};

QTEST_GUILESS_MAIN(TestSessionCapabilities)
#include "tst_sessioncapabilities.moc"
