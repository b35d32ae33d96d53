// Joining from the entry window: the toolbar replaces it, centred over it, and gives it back when
// the meeting ends; rooms of another kind are not joined.
#include "FakeServerSearch.h"
#include "app/SettingsFile.h"
#include "app/ToolbarPlacement.h"
#include "app/UiCodeWindow.h"
#include "meeting/MeetingFakes.h"
#include "meeting/MeetingMessages.h"
#include "meeting/RawRoom.h"
#include "meeting/UiMainWindowAdvanced.h"
#include "preferences/UiConfigurationWindow.h"
#include "support/RemoteControlBodies.h"
#include "support/TemporaryHome.h"
#include "ui/ScreenSharingNotice.h"
#include "ui/UiCodeTextbox.h"
#include "ui/UiCustomButton.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include <optional>

using Kov::Network::ServerItem;
using Plivora::UiConfigurationWindow;
using Plivora::Advanced::UiMainWindowAdvanced;

namespace {

// Builds a shown entry window whose server search is a fake fed through the shared search state.
// Unless a session is given, its toolbars come from a factory that records their calls into the
// shared facade state and counts each toolbar it builds.
struct Fixture
{
    // Declared first, so the home exists before the window is built and, as members are destroyed
    // in reverse order, is still there when the window goes.
    TemporaryHome home;
    // The fake search and the recording facade get copies of these pointers, so the test can still
    // read what they saw after the window owns them.
    std::shared_ptr<FakeServerSearch::State> search = std::make_shared<FakeServerSearch::State>();
    std::shared_ptr<RecordingFacade::State> facade = std::make_shared<RecordingFacade::State>();
    // Raised only by the test factory; a value of 1 after two meetings shows the toolbar is made
    // once and reused.
    int toolbarsMade = 0;
    std::unique_ptr<UiCodeWindow> window;
    // server() reads this room's address and port, so each joining test calls listen before find.
    RawRoom room;

    // A session's capabilities make the toolbar itself: the desktop's facade, not a recording one.
    explicit Fixture(std::optional<SessionCapabilities> session = std::nullopt)
    {
        window = std::make_unique<UiCodeWindow>(std::make_unique<FakeServerSearch>(search),
                                                session.value_or(SessionCapabilities()));
        if (!session)
            window->setToolbarFactory([this] {
                ++toolbarsMade;
                UiMainWindowAdvanced::Platform platform;
                platform.facade = std::make_unique<RecordingFacade>(facade);
                platform.ownTimer = false;
                return std::make_unique<UiMainWindowAdvanced>(std::move(platform));
            });
        window->move(300, 200);
        window->show();
    }
    ServerItem server(quint16 type) const
    {
        ServerItem item;
        item.name = QStringLiteral("Room 12");
        item.ipAddress = room.address().toString();
        item.port = room.port();
        item.type = type;
        item.id = QStringLiteral("7");
        item.usersCount = 3;
        item.maxUsersCount = 10;
        return item;
    }
    // Types the code and lets the search find the room.
    bool find(quint16 type)
    {
        for (const QChar c : QStringLiteral("AB12C")) {
            QKeyEvent event(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(box(), &event);
        }
        // One room is published after the whole code is typed; the wait then polls with events
        // processed and gives false if ServerFound is not reached within 5 s.
        FakeServerSearch::publish(search, {server(type)});
        return QTest::qWaitFor([this] { return window->getSearchState() == SearchState::ServerFound; }, 5000);
    }
    void pressReturn()
    {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box(), &event);
    }
    // The next connection that opens a meeting; the update check's connections to the same room
    // are let go.
    bool acceptMeeting(int timeoutMs)
    {
        // The deadline spans every connection: one whose first body is not the opening line is
        // dropped, and the loop waits for the next with the time left. Each wait is clamped to at
        // least 1 ms so it is never zero or negative, and a failed accept or an expired deadline
        // gives false.
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (!room.accept(int(qMax<qint64>(1, deadline.remainingTime()))))
                return false;
            if (room.readBody(int(qMax<qint64>(1, deadline.remainingTime()))) ==
                MeetingMessages::openingLine())
                return true;
        }
        return false;
    }
    UiCodeTextbox* box() const { return window->getControl<UiCodeTextbox>("TextboxCode"); }
    // isHidden reads the button's own hide flag, so the answer does not depend on whether the
    // entry window is shown.
    bool connectShown() const { return !window->getControlByName("ButtonConnect")->isHidden(); }
};

} // namespace

class TestJoining : public QObject
{
    Q_OBJECT

private slots:
    void returnJoinsAndTheMeetingEndGivesTheWindowBack();
    void roomOfAnotherKindIsNotJoined_data();
    void roomOfAnotherKindIsNotJoined();
    void nothingFoundNothingJoined();
    void toolbarPlacement_data();
    void toolbarPlacement();
    void toolbarStaysOnTheScreen();
    void configurationButtonOpensThePreferences();
    void sessionWithoutScreenSharingJoins();
};

void TestJoining::returnJoinsAndTheMeetingEndGivesTheWindowBack()
{
    Fixture f;
    QVERIFY(f.room.listen(QStringLiteral("127.0.0.5")));
    QVERIFY(f.find(2));
    QVERIFY(f.connectShown());
    // Taken before the join, since the entry window is hidden while the meeting runs.
    const QRect entry = f.window->geometry();

    // Two meetings on one window check that ending a meeting leaves it ready to join again.
    for (int meeting = 1; meeting <= 2; ++meeting) {
        f.pressReturn();
        UiMainWindowAdvanced* toolbar = f.window->meetingToolbar();
        QVERIFY(toolbar);
        QVERIFY(toolbar->isVisible());
        QVERIFY(!f.window->isVisible());
        // The toolbar's top-left is the entry window's centre less half the toolbar's size, each
        // half rounded down by integer division.
        QCOMPARE(toolbar->pos(), QPoint(entry.x() + entry.width() / 2 - toolbar->width() / 2,
                                        entry.y() + entry.height() / 2 - toolbar->height() / 2));
        // Joining clears the code box to its empty form and hands that empty code to the search,
        // which goes back to EnterCode.
        QCOMPARE(f.box()->getCode(), QString("_____"));
        QCOMPARE(f.window->getSearchState(), SearchState::EnterCode);
        QCOMPARE(f.search->codesSet.last(), QString("_____"));
        QCOMPARE(f.window->configurationWindow()->getCurrentProfileType(),
                 UiConfigurationWindow::AdvancedProfile);
        QCOMPARE(toolbar->getServerItem().ipAddress, QString("127.0.0.5"));
        QVERIFY(f.acceptMeeting(5000));

        // The room ends the meeting: the entry window comes back, the toolbar goes.
        f.room.socket().close();
        // Polls with the event loop running, since the closed connection is noticed
        // asynchronously.
        QTRY_VERIFY(f.window->isVisible());
        QVERIFY(!toolbar->isVisible());
        // The finder kept its list: the same room is found again for the second meeting.
        QVERIFY(f.find(2));
    }
    // One factory call over both meetings: the second join reused the first toolbar.
    QCOMPARE(f.toolbarsMade, 1);
}

// Kinds on both sides of 2, the kind the joining tests use.
void TestJoining::roomOfAnotherKindIsNotJoined_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("kind 0") << 0;
    QTest::newRow("kind 1") << 1;
    QTest::newRow("kind 3") << 3;
}

void TestJoining::roomOfAnotherKindIsNotJoined()
{
    QFETCH(int, type);
    Fixture f;
    QVERIFY(f.room.listen(QStringLiteral("127.0.0.5")));
    // find still succeeds, since the search reaches ServerFound; the refusal shows on the labels
    // instead.
    QVERIFY(f.find(quint16(type)));
    QLabel* notice = f.window->getControl<QLabel>("LabelUserCount");
    QCOMPARE(notice->text(), QString("This room cannot be joined by this client."));
    QVERIFY(!notice->isHidden());
    QVERIFY(!f.connectShown());

    f.pressReturn();
    f.window->stlButtonConnectClicked(); // even when asked directly
    QVERIFY(!f.window->meetingToolbar());
    QVERIFY(f.window->isVisible());
    // The typed code stays and the search is never given a new code, unlike after a join.
    QCOMPARE(f.box()->getCode(), QString("AB12C"));
    QVERIFY(f.search->codesSet.isEmpty());
    QCOMPARE(notice->text(), QString("This room cannot be joined by this client."));
    QCOMPARE(f.window->getControl<QLabel>("LabelRoom")->text(), QString("Room 12"));
    // A short wait suffices, since a pass means no meeting connection came at all.
    QVERIFY(!f.acceptMeeting(500));
}

void TestJoining::nothingFoundNothingJoined()
{
    Fixture f;
    f.window->stlButtonConnectClicked();
    QVERIFY(!f.window->meetingToolbar());
    QVERIFY(f.window->isVisible());
    QVERIFY(f.search->codesSet.isEmpty());
}

// Rows for toolbarPosition(entry, toolbar size, available area): the toolbar is centred on the
// entry window, then kept inside the available area when that area is not empty.
void TestJoining::toolbarPlacement_data()
{
    QTest::addColumn<QRect>("entry");
    QTest::addColumn<QSize>("toolbar");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("expected");

    const QRect screen(0, 0, 1280, 800);
    // 501/2=250, 283/2=141, 253/2=126 and 401/2=200 give (409, 126), which fits, so nothing moves.
    QTest::newRow("centred, halves rounded down")
        << QRect(300, 200, 501, 253) << QSize(283, 401) << screen << QPoint(300 + 250 - 141, 200 + 126 - 200);
    // Centring gives (109, -74); y is pulled down to the screen's top, 0.
    QTest::newRow("entry at the top-left corner")
        << QRect(0, 0, 500, 252) << QSize(283, 400) << screen << QPoint(109, 0);
    // Centring gives (889, 474), whose bottom at 874 passes 800, so y becomes 800 - 400 = 400; the
    // right edge at 1172 fits.
    QTest::newRow("entry at the bottom-right corner")
        << QRect(780, 548, 500, 252) << QSize(283, 400) << screen << QPoint(889, 400);
    // x stays as centred, -1900 + 250 - 141 = -1791; y = 10 + 126 - 200 = -64 is raised to the
    // area's top, 0.
    QTest::newRow("second screen to the left")
        << QRect(-1900, 10, 500, 252) << QSize(283, 400) << QRect(-1920, 0, 1920, 1080) << QPoint(-1791, 0);
    // A 283x400 toolbar cannot fit in 200x300, so it goes to the area's top-left corner.
    QTest::newRow("toolbar larger than the screen")
        << QRect(0, 0, 500, 252) << QSize(283, 400) << QRect(0, 0, 200, 300) << QPoint(0, 0);
    // An empty area turns off the clamping and leaves the plain centre (109, -74).
    QTest::newRow("no screen: centred")
        << QRect(0, 0, 500, 252) << QSize(283, 400) << QRect() << QPoint(109, -74);
}

void TestJoining::toolbarPlacement()
{
    QFETCH(QRect, entry);
    QFETCH(QSize, toolbar);
    QFETCH(QRect, available);
    QFETCH(QPoint, expected);
    QCOMPARE(toolbarPosition(entry, toolbar, available), expected);
}

void TestJoining::toolbarStaysOnTheScreen()
{
    Fixture f;
    QVERIFY(f.room.listen(QStringLiteral("127.0.0.5")));
    // At the corner, plain centring would put the toolbar above the screen whenever it is taller
    // than the entry window.
    f.window->move(0, 0);
    QVERIFY(f.find(2));
    f.pressReturn();
    UiMainWindowAdvanced* toolbar = f.window->meetingToolbar();
    QVERIFY(toolbar);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY2(available.contains(toolbar->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                          .arg(toolbar->x())
                                                                          .arg(toolbar->y())
                                                                          .arg(toolbar->width())
                                                                          .arg(toolbar->height())));
    // Only the vertical position is pulled in; across, the toolbar keeps its plain centred x.
    QCOMPARE(toolbar->x(), f.window->width() / 2 - toolbar->width() / 2); // still centred across
    QVERIFY(f.acceptMeeting(5000));
}

void TestJoining::configurationButtonOpensThePreferences()
{
    Fixture f;
    f.window->configurationWindow()->setProfile(UiConfigurationWindow::AdvancedProfile);
    // The profile is set to advanced first, so the switch to the code-window profile can only come
    // from the button slot.
    f.window->sltButtonNetworkConfigurationClicked();
    QCOMPARE(f.window->configurationWindow()->getCurrentProfileType(),
             UiConfigurationWindow::CodeWindowProfile);
    QVERIFY(f.window->configurationWindow()->isVisible());
    QCOMPARE(f.window->configurationWindow()->getUiName(), QString("UiConfigurationWindow"));
}

// A Wayland session without X: the room is found and joined as usual; the toolbar the entry
// window makes cannot share the screen, says so on its stream button and tells the room that
// remote control is off, whatever the stored choice.
void TestJoining::sessionWithoutScreenSharingJoins()
{
    SessionCapabilities session;
    session.screenSharing = false;
    UserSettings settings;
    // Remote control is stored on, so an off reply shows the session overriding the stored choice.
    settings.configRemoteControl = true;
    settings.langage = QStringLiteral("English");
    Fixture f(session);
    QVERIFY(SettingsFile::saveConfiguration(settings)); // in the fixture's home, read at the join
    QVERIFY(f.room.listen(QStringLiteral("127.0.0.5")));
    QVERIFY(f.find(2));
    f.pressReturn();
    UiMainWindowAdvanced* toolbar = f.window->meetingToolbar();
    QVERIFY(toolbar);
    QVERIFY(f.acceptMeeting(5000));
    QVERIFY(toolbar->isVisible());
    QVERIFY(!toolbar->canShareScreen());
    QCOMPARE(toolbar->getControl<UiCustomButton>("ButtonFlux")->getToolTipText(),
             screenSharingUnavailableText());
    f.room.sendBody(MeetingMessages::body(MeetingMessageType::RemoteControlQuery));
    QCOMPARE(f.room.readBody(), kRemoteControlOff);
}

// QTEST_MAIN builds a full QApplication, which the widgets in these tests need.
QTEST_MAIN(TestJoining)
#include "tst_joining.moc"
