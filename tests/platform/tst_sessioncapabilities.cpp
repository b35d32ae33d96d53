// Which platform the client starts on and how it captures the screen, from DISPLAY,
// WAYLAND_DISPLAY, XDG_SESSION_TYPE, the user's QT_QPA_PLATFORM and the portal's presence; and
// the real Wayland socket and portal questions.
#include "platform/SessionCapabilities.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// ":0" opens, any other X display does not; "wayland-1" answers, any other does not.
struct FakeSystem
{
    // The answers given to the code under test; decision() copies each Case's flags here before
    // building the environment.
    bool pluginInstalled = true;
    bool portal = true;
    // Each probe appends here in call order, such as "x :0", "portal" or "plugin", so a test can
    // check which questions the decision asked and which it skipped.
    QStringList asked;

    // Every callback captures this, so the FakeSystem must outlive the returned environment while
    // it is used; each callback logs its question before it answers.
    SessionEnvironment environment(const QByteArray& qpa, const QByteArray& display,
                                   const QByteArray& wayland, const QByteArray& sessionType)
    {
        SessionEnvironment e;
        e.qpaPlatform = qpa;
        e.display = display;
        e.waylandDisplay = wayland;
        e.sessionType = sessionType;
        e.portalAvailable = [this] {
            asked << QStringLiteral("portal");
            return portal;
        };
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

// One row of the decision table, filled by aggregate initialisers in field order. portal and
// pluginInstalled default to true, so a row names them only when they are false.
struct Case
{
    QByteArray qpa;     // empty: the user chose no platform
    QByteArray display; // empty: unset
    QByteArray wayland; // empty: unset
    QByteArray sessionType;
    QByteArray platform; // what the client sets; empty: nothing
    CaptureBackend backend;
    QString problem; // contained in the problem; empty: none
    // The expected probes in order; they are compared exactly, so an extra, missing or reordered
    // probe fails the row.
    QStringList asked;
    bool portal = true;
    bool pluginInstalled = true;
};

// Restores an environment variable at the end of a test.
struct SavedVariable
{
    const char* name;
    // Default member initialisers run in declaration order, so name is set before it is read here.
    // wasSet tells an unset variable apart from one set to an empty value, so the destructor can
    // restore either state.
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

// A private message bus of the test's own, with no service but those the test names.
struct PrivateBus
{
    // Holds the service files, the config and the bus socket. Members are destroyed in reverse
    // order after ~PrivateBus has stopped the daemon, so this folder is removed last.
    QTemporaryDir folder;
    QProcess daemon;
    QString address;

    // Writes one .service file for each name, so the bus lists that name as one it can start. It
    // then writes a config that listens on a socket inside folder and launches dbus-daemon. It
    // returns false if any file cannot be opened or no address is printed.
    bool start(const QStringList& activatable)
    {
        const QString services = folder.filePath(QStringLiteral("services"));
        QDir().mkpath(services);
        for (const QString& name : activatable) {
            QFile service(services + QLatin1Char('/') + name + QStringLiteral(".service"));
            if (!service.open(QIODevice::WriteOnly))
                return false;
            // The name is listed as activatable; its Exec program is /bin/false, which only exits.
            service.write("[D-BUS Service]\nName=" + name.toLatin1() + "\nExec=/bin/false\n");
        }
        QFile config(folder.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // The default policy lets any connection send to, own and eavesdrop on any name, so the
        // test's own connection can register the portal name with no further rules.
        config.write(
            QStringLiteral("<busconfig><type>session</type><listen>unix:path=%1</listen>"
                           "<auth>EXTERNAL</auth><servicedir>%2</servicedir>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>")
                .arg(folder.filePath(QStringLiteral("bus")), services)
                .toUtf8());
        config.close();
        // --nofork keeps the daemon as the process QProcess tracks, and --print-address makes its
        // first output line the address read below.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                      QStringLiteral("--print-address")});
        // Waits up to 10 seconds for that line; a daemon that fails to start or print leaves
        // start() returning false.
        if (!daemon.waitForReadyRead(10000))
            return false;
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    ~PrivateBus()
    {
        // Terminates first and kills only if the daemon has not exited within 5 seconds, so no bus
        // outlives the test row.
        daemon.terminate();
        if (!daemon.waitForFinished(5000))
            daemon.kill();
    }
};

} // namespace

Q_DECLARE_METATYPE(Case)

class TestSessionCapabilities : public QObject
{
    Q_OBJECT

private slots:
    void decision_data()
    {
        QTest::addColumn<Case>("c");
        const QStringList x0{"x :0"};
        const CaptureBackend x11 = CaptureBackend::X11;
        const CaptureBackend portal = CaptureBackend::Portal;
        const CaptureBackend none = CaptureBackend::None;
        // name, QT_QPA_PLATFORM, DISPLAY, WAYLAND_DISPLAY, XDG_SESSION_TYPE, platform set, backend,
        // problem (contained), questions asked
        const auto row = [](const char* name, Case c) { QTest::newRow(name) << c; };
        // With DISPLAY ":0" and no Wayland, only the X display is probed and capture goes through
        // X11. The second row shows that an empty session type changes nothing.
        row("X session", {"", ":0", "", "x11", "", x11, "", x0});
        row("X display without a session type", {"", ":0", "", "", "", x11, "", x0});
        // With both X and Wayland present, X is probed first and then the portal. The platform
        // stays empty so the toolkit chooses, and capture uses the portal rather than Xwayland.
        row("Wayland with Xwayland: the portal, the toolkit's choice",
            {"", ":0", "wayland-1", "wayland", "", portal, "", {"x :0", "portal"}});
        row("Wayland session type alone with Xwayland: the portal",
            {"", ":0", "", "wayland", "", portal, "", {"x :0", "portal"}});
        // Without a portal, a Wayland session gets no backend even though X opened. The problem
        // stays empty, so decision() then requires sharingProblem to mention xdg-desktop-portal.
        row("Wayland without a portal: no sharing, nothing through Xwayland",
            {"", ":0", "wayland-1", "wayland", "", none, "", {"x :0", "portal"}, false});
        // With DISPLAY unset, the probes run in order: the Wayland socket, then the toolkit's
        // Wayland plugin, then the portal. Here the client sets the platform "wayland" itself.
        row("Wayland, DISPLAY unset", {"",
                                       "",
                                       "wayland-1",
                                       "wayland",
                                       "wayland",
                                       portal,
                                       "",
                                       {"wayland wayland-1", "plugin", "portal"}});
        row("Wayland, DISPLAY unset, no portal", {"",
                                                  "",
                                                  "wayland-1",
                                                  "wayland",
                                                  "wayland",
                                                  none,
                                                  "",
                                                  {"wayland wayland-1", "plugin", "portal"},
                                                  false});
        // An X display that fails to open falls through to the same Wayland probes, after the
        // failed "x :9".
        row("Wayland, X display does not open", {"",
                                                 ":9",
                                                 "wayland-1",
                                                 "",
                                                 "wayland",
                                                 portal,
                                                 "",
                                                 {"x :9", "wayland wayland-1", "plugin", "portal"}});
        // A Wayland display that does not answer stops all further probes, and the problem names
        // both the unset DISPLAY and the silent display.
        row("Wayland display does not answer",
            {"",
             "",
             "wayland-9",
             "wayland",
             "",
             none,
             "no X display in this Wayland session: DISPLAY is not set, and the Wayland display "
             "\"wayland-9\" does not answer",
             {"wayland wayland-9"}});
        // Built as a variable so pluginInstalled can be set to false without spelling out portal;
        // the probes stop after "plugin".
        Case noPlugin{"",
                      "",
                      "wayland-1",
                      "",
                      "",
                      none,
                      "(Debian package qtwayland5)",
                      {"wayland wayland-1", "plugin"}};
        noPlugin.pluginInstalled = false;
        row("Wayland without the toolkit's plugin", noPlugin);
        // With neither display set, nothing is probed at all.
        row("neither", {"", "", "", "", "", none, "no X display: DISPLAY is not set", {}});
        row("X display does not open, no Wayland",
            {"", ":9", "", "x11", "", none, "cannot open the X display \":9\"", {"x :9"}});
        // A user's choice of xcb is kept: with DISPLAY unset, or with a DISPLAY that does not
        // open, the result is a problem instead of a fall-back to Wayland.
        row("user chose xcb in Wayland without X",
            {"xcb", "", "wayland-1", "wayland", "", none, "DISPLAY is not set", {}});
        row("user chose xcb, X display does not open",
            {"xcb", ":9", "wayland-1", "wayland", "", none, "cannot open the X display", {"x :9"}});
        // xcb beside a working X display keeps the platform unset for the client, yet in a Wayland
        // session it still captures through the portal.
        row("user chose xcb beside Xwayland: windows on X, capture through the portal",
            {"xcb", ":0", "wayland-1", "wayland", "", portal, "", {"x :0", "portal"}});
        // offscreen needs no display, so it never reports a problem. It captures through X11 when
        // X opens and through the portal in Wayland, and it probes only what that choice needs.
        row("user chose offscreen, no display", {"offscreen", "", "", "", "", none, "", {}});
        row("user chose offscreen beside X", {"offscreen", ":0", "", "x11", "", x11, "", x0});
        row("user chose offscreen in Wayland without X",
            {"offscreen", "", "wayland-1", "wayland", "", portal, "", {"portal"}});
        // A user's wayland choice skips the X and socket probes and asks only about the portal.
        row("user chose wayland beside Xwayland",
            {"wayland", ":0", "wayland-1", "wayland", "", portal, "", {"portal"}});
        row("user chose wayland, no portal",
            {"wayland", ":0", "wayland-1", "wayland", "", none, "", {"portal"}, false});
    }
    void decision()
    {
        QFETCH(Case, c);
        FakeSystem system;
        system.pluginInstalled = c.pluginInstalled;
        system.portal = c.portal;
        // The environment's callbacks point into system, which lives until this function returns.
        const SessionCapabilities session =
            decideSessionCapabilities(system.environment(c.qpa, c.display, c.wayland, c.sessionType));
        QCOMPARE(session.platform, c.platform);
        QCOMPARE(int(session.captureBackend), int(c.backend));
        // X shares through X, a Wayland session through the portal; nothing else shares.
        QCOMPARE(session.screenSharing, c.backend != CaptureBackend::None);
        // An expected problem is matched as a substring, so a row need not spell out the whole
        // message; an empty expectation demands no problem at all.
        if (c.problem.isEmpty())
            QCOMPARE(session.problem, QString());
        else
            QVERIFY2(session.problem.contains(c.problem), qPrintable(session.problem));
        // A Wayland session without the portal says what to install.
        if (!c.portal && session.problem.isEmpty())
            QVERIFY2(session.sharingProblem.contains("xdg-desktop-portal"),
                     qPrintable(session.sharingProblem));
        // Sharing that works must leave sharingProblem empty.
        if (session.screenSharing)
            QCOMPARE(session.sharingProblem, QString());
        // Comparing the probe log catches a decision that asks needless questions or asks them in
        // another order.
        QCOMPARE(system.asked, c.asked);
    }

    // The portal counts when it owns its name or the bus can start it; the bus is found by its
    // address or, without one, as the socket in the runtime folder.
    void portalOnTheBus_data()
    {
        QTest::addColumn<QString>(
            "address"); // "bus": the private bus's; "runtime": unset, socket in XDG_RUNTIME_DIR
        QTest::addColumn<bool>("owned");
        QTest::addColumn<bool>("activatable");
        QTest::addColumn<bool>("available");

        QTest::newRow("bus without the portal") << "bus" << false << false << false;
        QTest::newRow("portal owns its name") << "bus" << true << false << true;
        QTest::newRow("portal started on demand") << "bus" << false << true << true;
        QTest::newRow("no address: the runtime folder's bus") << "runtime" << true << false << true;
        // An empty address unsets DBUS_SESSION_BUS_ADDRESS while XDG_RUNTIME_DIR points at an
        // empty folder. No bus can then be found, so the portal counts as unavailable even though
        // it owns its name.
        QTest::newRow("no address, no runtime socket") << "" << true << false << false;
        // An address with no bus listening must report the portal unavailable.
        QTest::newRow("address where no bus listens")
            << "unix:path=/nonexistent/bus" << true << false << false;
    }
    void portalOnTheBus()
    {
        QFETCH(QString, address);
        QFETCH(bool, owned);
        QFETCH(bool, activatable);
        QFETCH(bool, available);
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
        PrivateBus bus;
        // Each row gets its own bus; in activatable rows the portal name is listed while no
        // connection owns it.
        QVERIFY(bus.start(activatable ? QStringList{portal} : QStringList()));
        // The connection name carries the row's tag, so each row opens a distinct connection, and
        // the scope guard disconnects it when the row ends.
        const QString owner = QStringLiteral("portal-owner ") + QLatin1String(QTest::currentDataTag());
        QDBusConnection ownerConnection = QDBusConnection::connectToBus(bus.address, owner);
        const auto close = qScopeGuard([&owner] { QDBusConnection::disconnectFromBus(owner); });
        QVERIFY(ownerConnection.isConnected());
        if (owned)
            QVERIFY(ownerConnection.registerService(portal));
        // These guards are declared after bus, so both variables are restored before the private
        // bus is torn down.
        SavedVariable savedAddress{"DBUS_SESSION_BUS_ADDRESS"};
        SavedVariable savedRuntime{"XDG_RUNTIME_DIR"};
        QTemporaryDir emptyRuntime;
        // XDG_RUNTIME_DIR defaults to an empty folder, so no row can reach the real session bus
        // through a runtime socket.
        qputenv("XDG_RUNTIME_DIR", emptyRuntime.path().toLocal8Bit());
        if (address == QLatin1String("bus")) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toLocal8Bit());
        } else {
            if (address.isEmpty() || address == QLatin1String("runtime"))
                qunsetenv("DBUS_SESSION_BUS_ADDRESS");
            else
                qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
            // The runtime row points XDG_RUNTIME_DIR at the private bus's folder, whose socket
            // file is named bus.
            if (address == QLatin1String("runtime"))
                qputenv("XDG_RUNTIME_DIR", bus.folder.path().toLocal8Bit());
        }
        // currentSessionEnvironment is built after the variables are set, so its portal probe sees
        // this row's settings.
        QCOMPARE(currentSessionEnvironment().portalAvailable(), available);
    }

    // The compositor's socket as libwayland finds it: a path, or a name in XDG_RUNTIME_DIR.
    void waylandSocket_data()
    {
        QTest::addColumn<QString>("waylandDisplay"); // "<dir>" is the listening socket's folder
        QTest::addColumn<QString>("runtimeFolder");  // empty: XDG_RUNTIME_DIR unset
        QTest::addColumn<bool>("answers");

        QTest::newRow("name in the runtime folder") << "wl-test"
                                                    << "<dir>" << true;
        // An absolute WAYLAND_DISPLAY is taken as the socket path itself, so XDG_RUNTIME_DIR may
        // be unset.
        QTest::newRow("absolute path") << "<dir>/wl-test"
                                       << "" << true;
        QTest::newRow("nobody listens") << "wl-gone"
                                        << "<dir>" << false;
        // A bare name with XDG_RUNTIME_DIR unset cannot be resolved, so it must not answer even
        // though the socket exists.
        QTest::newRow("no runtime folder") << "wl-test"
                                           << "" << false;
        // A path of over 120 characters does not fit in a Unix socket address, so it must report
        // no answer.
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
        // A QLocalServer listening on folder/wl-test plays the compositor; it only listens and
        // never speaks.
        QVERIFY(compositor.listen(folder.filePath("wl-test")));
        SavedVariable saved{"XDG_RUNTIME_DIR"};
        if (runtimeFolder.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", runtimeFolder.replace("<dir>", folder.path()).toLocal8Bit());
        // Built after XDG_RUNTIME_DIR is set, so bare names resolve against this row's folder.
        const SessionEnvironment environment = currentSessionEnvironment();
        QCOMPARE(
            environment.waylandDisplayAnswers(waylandDisplay.replace("<dir>", folder.path()).toLocal8Bit()),
            answers);
    }
};

QTEST_GUILESS_MAIN(TestSessionCapabilities)
#include "tst_sessioncapabilities.moc"
