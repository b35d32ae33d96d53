// The main job on a Wayland desktop, with the real client process and the room emulator: the
// client opens its windows on the session's compositor (no X), the code is typed into the entry
// window, Return joins, the stream button shares the desktop through its portal (the desktop's
// dialog answered by desktop-consent), and the room decodes a window of the desktop whose time
// stamp it reads back and sees advance. Stopping the stream closes the desktop's screen-cast
// session; the room's end of the meeting leaves the client running. Keys and clicks come from
// desktop-input, through the compositor's remote desktop.
#include "app/ClientDriving.h"
#include "wayland/DesktopInputDriver.h"
#include "wayland/DesktopPictures.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace ProcessFixtures;

namespace {

// A failed check prints the last lines of every log that can tell why (a failure's own message
// is cut short), then fails with what was expected.
struct Logs
{
    Room& room;
    Client& client;
    QProcess* consent = nullptr;

    void print() const
    {
        qWarning().noquote() << "--- room:\n" + room.log->tail(20)
                             << "\n--- client:\n" + client.log->tail(20);
        if (consent)
            qWarning().noquote() << "--- desktop-consent:\n" +
                                        QString::fromUtf8(consent->readAllStandardError());
    }
};

#define REQUIRE(logs, condition, what)                                                                       \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            (logs).print();                                                                                  \
            QFAIL(qPrintable(what));                                                                         \
        }                                                                                                    \
    } while (false)

#define EXPECT_LINE(logs, process, pattern, timeoutMs, index)                                                \
    REQUIRE(logs, !(process).log->waitFor(QRegularExpression(pattern), timeoutMs, index).isEmpty(),          \
            QStringLiteral("no line \"%1\" within %2 ms").arg(pattern).arg(timeoutMs))

// The client on the session's compositor, with a home of its own (no grant kept from an earlier
// run: the desktop's dialog shows) in the session's runtime folder (the compositor's socket,
// PipeWire's and the bus's are there).
QProcessEnvironment clientEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    return environment;
}

// Pictures of the monitor until one shows what is looked for; none after the limit.
template <typename Found>
auto awaitPicture(DesktopInputDriver& input, int limitMs, Found found) -> decltype(found(QImage()))
{
    QElapsedTimer clock;
    clock.start();
    decltype(found(QImage())) seen{};
    do {
        seen = found(input.picture());
    } while (!seen && clock.elapsed() < limitMs);
    return seen;
}

// The screen-cast sessions the compositor has open (its objects on the session bus).
int compositorScreenCasts()
{
    QDBusInterface object(QStringLiteral("org.gnome.Mutter.ScreenCast"),
                          QStringLiteral("/org/gnome/Mutter/ScreenCast/Session"),
                          QStringLiteral("org.freedesktop.DBus.Introspectable"));
    const QDBusReply<QString> xml = object.call(QStringLiteral("Introspect"));
    int sessions = 0;
    QXmlStreamReader reader(xml.isValid() ? xml.value() : QString());
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            sessions += ++depth == 2 && reader.name() == QLatin1String("node") ? 1 : 0;
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return sessions;
}

// The room's status lines report how many new time stamps it read and their median delay.
const QRegularExpression
    kStamps(QStringLiteral("delay median (-?\\d+) ms p95 -?\\d+ ms \\((\\d+) samples\\)"));

struct StampReport
{
    qint64 medianMs = -1;
    int samples = 0;
};

StampReport nextStampReport(Room& room, int* index, int timeoutMs)
{
    const QRegularExpressionMatch match = kStamps.match(room.log->waitFor(kStamps, timeoutMs, index));
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toLongLong(), match.captured(2).toInt()};
}

} // namespace

class TestWaylandMeeting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
            !QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.portal.Desktop"))
            QSKIP("Needs a Wayland session with its desktop portal (the headless GNOME session)");
    }

    void streamTheDesktopFromTheToolbar();
};

// The pattern window's time stamp, the entry window's background, the toolbar's outline.
constexpr QPoint kStampOrigin(16, 16);
constexpr QRgb kEntryBackground = qRgb(0x1c, 0x21, 0x2b);
constexpr QRgb kToolbarOutline = qRgb(218, 221, 227);

// The entry window's dark background covers most of its 500 x 250 pixels.
bool entryWindowShown(const QImage& picture)
{
    return DesktopPictures::countColour(picture, kEntryBackground) > 50000;
}

void TestWaylandMeeting::streamTheDesktopFromTheToolbar()
{
    QElapsedTimer clock;
    clock.start();
    DesktopInputDriver input;
    const QString inputStarted = input.start();
    QVERIFY2(inputStarted.isEmpty(), qPrintable(inputStarted));
    const int screenCastsBefore = compositorScreenCasts();

    // What the room must see: a full-screen window whose time stamp changes several times a
    // second. It opens first, so that the client's windows open above it.
    QProcess pattern;
    pattern.setProcessChannelMode(QProcess::ForwardedChannels);
    pattern.start(QStringLiteral(MOVING_PATTERN_PATH), {QStringLiteral("--mode=typing")});
    QVERIFY2(awaitPicture(
                 input, 20000,
                 [](const QImage& picture) { return DesktopPictures::timestampAt(picture, kStampOrigin); }),
             "the pattern window did not show");

    Room room;
    addStreamPort(room);
    room.extraArguments << QStringLiteral("--stream-timestamps")
                        << QStringLiteral("%1,%2").arg(kStampOrigin.x()).arg(kStampOrigin.y());
    QVERIFY(room.start());
    QTemporaryDir home;
    Client client;
    QVERIFY(client.launch(room, clientEnvironment(home.path())));
    Logs logs{room, client};
    // The entry window takes the keyboard as it opens; typed before, the code would be lost.
    REQUIRE(logs, awaitPicture(input, 20000, entryWindowShown),
            QStringLiteral("the entry window did not show"));

    int clientIndex = 0;
    const QString typed = input.send(QStringLiteral("type ") + room.code);
    REQUIRE(logs, typed.isEmpty(), typed);
    EXPECT_LINE(logs, client, kRoomShown.pattern(), 15000, &clientIndex);
    QVERIFY(input.send(QStringLiteral("key Return")).isEmpty());
    const QRegularExpressionMatch shown =
        kToolbarShown.match(client.log->waitFor(kToolbarShown, 15000, &clientIndex));
    REQUIRE(logs, shown.hasMatch(), QStringLiteral("no toolbar after Return"));
    // The compositor chose where: the picture tells, by the toolbar's outline at its size.
    const QSize toolbarSize(shown.captured(3).toInt(), shown.captured(4).toInt());
    const std::optional<QRect> placed = awaitPicture(input, 15000, [&](const QImage& picture) {
        return DesktopPictures::findOutlined(picture, toolbarSize, kToolbarOutline);
    });
    REQUIRE(logs, placed,
            QStringLiteral("no toolbar of %1x%2 in the picture")
                .arg(toolbarSize.width())
                .arg(toolbarSize.height()));
    Toolbar toolbar;
    toolbar.geometry = *placed;
    toolbar.ratio = placed->width() / 272.0;

    // The stream button: the desktop asks, the person allows the screen and remote interaction.
    QProcess consent;
    logs.consent = &consent;
    consent.start(QStringLiteral(DESKTOP_CONSENT_TOOL),
                  {QStringLiteral("accept"), QStringLiteral("--remote-control")});
    QVERIFY2(consent.waitForReadyRead(20000) && consent.readAllStandardOutput().contains("ready"),
             "desktop-consent did not start");
    int roomIndex = room.log->lineCount();
    QVERIFY(input.click(toolbar.centreOf(kButtonFlux)));
    REQUIRE(logs, consent.waitForFinished(60000) && consent.exitCode() == 0,
            QStringLiteral("the desktop's dialog was not answered"));
    EXPECT_LINE(logs, client, "stream buttons: streaming", 20000, &clientIndex);
    EXPECT_LINE(logs, room, kFirstPicture.pattern(), 30000, &roomIndex);

    // The room reads the window's time stamps: a recent time (the picture is the window's, not
    // a black or stale one), and new ones as the window changes.
    const StampReport first = nextStampReport(room, &roomIndex, 10000);
    REQUIRE(logs, first.samples > 0, QStringLiteral("no time stamp read"));
    StampReport later = first;
    for (int line = 0; line < 10 && later.samples < first.samples + 5; ++line)
        later = nextStampReport(room, &roomIndex, 5000);
    REQUIRE(logs, later.samples >= first.samples + 5,
            QStringLiteral("time stamps read: %1 then %2").arg(first.samples).arg(later.samples));
    REQUIRE(logs, later.medianMs >= 0 && later.medianMs < 5000,
            QStringLiteral("delay median %1 ms").arg(later.medianMs));

    // The same button stops: the room's connections end, and so does the desktop's session.
    QVERIFY(input.click(toolbar.centreOf(kButtonFlux)));
    EXPECT_LINE(logs, room, "stream VIDEO connection closed", 10000, &roomIndex);
    EXPECT_LINE(logs, client, "stream buttons: idle", 10000, &clientIndex);
    QTRY_COMPARE_WITH_TIMEOUT(compositorScreenCasts(), screenCastsBefore, 10000);

    // The room ends the meeting; the client goes on, back at its entry window.
    room.stop();
    EXPECT_LINE(logs, client, "meeting ended", 25000, &clientIndex);
    REQUIRE(logs, awaitPicture(input, 15000, entryWindowShown),
            QStringLiteral("the entry window did not come back"));
    REQUIRE(logs, client.process.state() == QProcess::Running, QStringLiteral("the client ended"));
    pattern.terminate();
    QVERIFY(pattern.waitForFinished(5000));
    qInfo("from the start to the room's end of the meeting: %lld ms", clock.elapsed());
}

QTEST_GUILESS_MAIN(TestWaylandMeeting)
#include "tst_waylandmeeting.moc"
