// The meeting toolbar with a recording facade, against a raw room on loopback: its buttons, the
// tick in virtual time (the test calls each tick), the preferences and the end of a meeting.
#include "app/SettingsFile.h"
#include "input/AccessibilityCheck.h"
#include "meeting/MeetingController.h"
#include "meeting/MeetingMessages.h"
#include "meeting/ScreenChoice.h"
#include "meeting/StreamButtons.h"
#include "meeting/UiMainWindowAdvanced.h"
#include "meeting/UiNoteWindowAdvanced.h"
#include "meeting/UiWebWindowAdvanced.h"
#include "preferences/UiConfigurationWindow.h"
#include "support/RemoteControlBodies.h"
#include "ui/UiCustomButton.h"
#include "ui/UiCustomLineEdit.h"

#include "MeetingFakes.h"
#include "RawRoom.h"
#include "ToolbarFileFakes.h"
#include "ToolbarFixture.h"
#include "support/TemporaryHome.h"
#include "ui/FakeScreenLayout.h"

#include <QJsonDocument>
#include <QLabel>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

#include <thread>

using Plivora::UiConfigurationWindow;
using Plivora::Advanced::UiMainWindowAdvanced;
using Type = MeetingMessageType;

// Registers both types with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// StreamFlags and portal outcomes in data rows. Without this, the data-driven slots that use these
// types would not compile.
Q_DECLARE_METATYPE(StreamFlags)
Q_DECLARE_METATYPE(PortalScreenSession::Outcome)

namespace {

// Forwards to MeetingMessages::jsonBody so that room messages can be built here with the short
// Type alias. The bodies go through the raw room exactly as the client would send or receive them.
QByteArray jsonBody(Type type, const QJsonObject& object)
{
    return MeetingMessages::jsonBody(type, object);
}

// Builds a ServerSettings payload with the device name and the fullscreen flag; remote screenshots
// are always allowed. The version defaults to the string "1". An invalid QVariant leaves the key
// out, and fromVariant keeps a number as a number, so the rows can set the string "1", the string
// "2", the number 1 or no version at all.
QJsonObject settingsObject(const QString& name, bool fullscreen, const QVariant& version = "1")
{
    QJsonObject object{
        {"device_name", name}, {"allowDistantScreenshot", true}, {"allowStreamFullscreen", fullscreen}};
    if (version.isValid())
        object.insert("version", QJsonValue::fromVariant(version));
    return object;
}

// Builds the room's FullscreenState message with both flags. For example, (true, true) means full
// screen is allowed and currently shown; (false, false) means it is withdrawn and off.
QByteArray fullscreenState(bool allowed, bool shown)
{
    return jsonBody(Type::FullscreenState, {{"allowFullscreen", allowed}, {"isInFullscreen", shown}});
}

} // namespace

// Each slot builds its own Fixture, so no window, room or facade state carries over between slots.
// Each *_data slot feeds rows to the slot with the same name without the suffix.
class TestMeetingToolbar : public QObject
{
    Q_OBJECT

private slots:
    void controlsAfterConstruction();
    void portalShareEnds_data();
    void portalShareEnds();
    void remoteControlUnavailableSaidOncePerMeeting();
    void restoreTokenKeptInTheSettings();
    void toolTipsAreTranslated();
    void streamButtonsLook_data();
    void streamButtonsLook();
    void streamButtonClicks();
    void loadingTicks_data();
    void loadingTicks();
    void roomStartedStreamShownWithinOneTick();
    void pauseAndResume();
    void fullscreenOfferedAndAllowed();
    void fullscreenNeverShownWhenNotOffered_data();
    void fullscreenNeverShownWhenNotOffered();
    void streamedScreen_data();
    void streamedScreen();
    void screenChoiceRule_data();
    void screenChoiceRule();
    void preferencesShowRemoteControl_data();
    void preferencesShowRemoteControl();
    void changedPreferencesReachTheRoomAndTheFacade();
    void remoteInputAsksForAccessibilityOnce_data();
    void remoteInputAsksForAccessibilityOnce();
    void accessibilityGrantSwitchesRemoteControlOn_data();
    void accessibilityGrantSwitchesRemoteControlOn();
    void disconnectThenJoinAgain();
    void roomEndsTheMeeting();
    void closeEndsTheProcess();
    void uploadFanOpensAndCloses();
    void noteAndLinkFromTheFan_data();
    void noteAndLinkFromTheFan();
    void withoutScreenSharing();
    void screenshotsOnlyWhereTheToolkitSeesTheDesktop();
};

// Checks the toolbar's look before any meeting starts, in three groups: controls hidden, controls
// hidden and also disabled, and controls shown. It also checks the window's fixed properties.
void TestMeetingToolbar::controlsAfterConstruction()
{
    Fixture f;
    for (const char* name :
         {"DisableMask", "LoaderFlux", "ButtonFluxPauseAnim", "LoaderImage", "ButttonUploadExplorer",
          "ButtonUploadCapture", "ButtonUploadWeb", "ButtonUploadNote"})
        QVERIFY2(!f.shown(name), name);
    for (const char* name :
         {"ButtonFluxPause", "ButtonFluxFullScreenMaximize", "ButtonFluxFullScreenMinimize"}) {
        QVERIFY2(!f.shown(name), name);
        QVERIFY2(!f.control(name)->isEnabled(), name);
    }
    for (const char* name : {"ButtonFlux", "ButtonUpload", "ButtonConfig", "ButtonDisconnect",
                             "ButtonCapture", "ButtonClose", "ButtonMinimize", "Title"})
        QVERIFY2(f.shown(name), name);
    // The loader and the pause animation sit over buttons. They take no focus and let mouse events
    // pass to the widget beneath, so clicks still reach the buttons they cover.
    for (const char* name : {"LoaderFlux", "ButtonFluxPauseAnim"}) {
        QCOMPARE(f.control(name)->focusPolicy(), Qt::NoFocus);
        QVERIFY(f.control(name)->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    QCOMPARE(f.window->objectName(), QString("PlivoraWidgetForm"));
    QVERIFY(f.window->acceptDrops());
    QCOMPARE(f.window->getControl<QLabel>("Title")->textFormat(), Qt::PlainText);
    // After construction the facade has received exactly one call. Later tests rely on this first
    // entry when they skip it with calls.mid(1) or read calls.value(1).
    QCOMPARE(f.facade->calls, QStringList{"setImageQuality(75)"});
    QCOMPARE(f.window->size(), QSize(272, 384));
}

// The French catalogue is installed only while the fixture is built and removed before any check.
// Matching texts therefore show that each tooltip is translated once, at construction, and then
// kept as text.
void TestMeetingToolbar::toolTipsAreTranslated()
{
    QTranslator french;
    QVERIFY(french.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_fr.qm")));
    QCoreApplication::installTranslator(&french);
    Fixture f;
    QCoreApplication::removeTranslator(&french);
    const QList<std::pair<const char*, const char*>> keys = {
        {"ButtonFlux", "StartStreamText"},
        {"ButtonFluxPause", "PauseStreamText"},
        {"ButtonFluxFullScreenMaximize", "FullScreenMaximizeStreamText"},
        {"ButtonFluxFullScreenMinimize", "FullScreenMinimizeStreamText"},
        {"ButttonUploadExplorer", "SendFileText"},
        {"ButtonUploadCapture", "SendCaptureText"},
        {"ButtonUploadWeb", "SendWebText"},
        {"ButtonUploadNote", "SendNoteText"},
        {"ButtonConfig", "OpenConfigurationText"},
        {"ButtonDisconnect", "DisconnectText"},
        {"ButtonCapture", "GetCaptureText"},
    };
    for (const auto& [name, key] : keys) {
        const QString expected = french.translate("Plivora::Advanced::UiMainWindowAdvanced", key);
        // translate returns an empty string for an unknown key. This check stops a missing key
        // from passing by comparing empty with empty.
        QVERIFY2(!expected.isEmpty(), key);
        QCOMPARE(f.button(name)->getToolTipText(), expected);
    }
}

// Encodes each expected look as one string. For example, "- 2 | ve1 - | ve1 | -1" reads: loader
// hidden, flux picture 2; pause visible and enabled with picture 1, pause animation hidden;
// maximize visible and enabled with picture 1; minimize hidden with picture 1. A picture of 0
// means the look leaves the picture unset, as value_or(0) shows.
void TestMeetingToolbar::streamButtonsLook_data()
{
    QTest::addColumn<StreamFlags>("flags");
    // loader, flux image, pause (visible/enabled/image, 0: left as it was), animation, maximize,
    // minimize: "v" shown, "-" hidden, "e" enabled, the digit the picture.
    QTest::addColumn<QString>("expected");

    // The positional booleans map, in order, to loading, streaming, paused, offered, allowed and
    // shown, following StreamFlags' brace initialisation.
    auto flags = [](bool loading, bool streaming, bool paused, bool offered, bool allowed, bool shown) {
        return StreamFlags{loading, streaming, paused, offered, allowed, shown};
    };
    QTest::newRow("idle") << flags(false, false, false, true, true, false) << "- 1 | -0 - | -0 | -0";
    QTest::newRow("loading") << flags(true, false, false, true, true, false) << "v 3 | -0 - | -0 | -0";
    // With every flag set, loading alone decides the look: the loader shows picture 3 and every
    // stream button is hidden.
    QTest::newRow("loading wins over streaming")
        << flags(true, true, true, true, true, true) << "v 3 | -0 - | -0 | -0";
    QTest::newRow("streaming, full screen not offered")
        << flags(false, true, false, false, true, false) << "- 2 | ve1 - | -0 | -0";
    QTest::newRow("paused") << flags(false, true, true, false, true, false) << "- 2 | ve2 v | -0 | -0";
    QTest::newRow("full screen allowed, not shown")
        << flags(false, true, false, true, true, false) << "- 2 | ve1 - | ve1 | -1";
    QTest::newRow("full screen allowed, shown")
        << flags(false, true, false, true, true, true) << "- 2 | ve1 - | -1 | ve1";
    // When full screen is offered but not allowed right now, the relevant button stays visible. It
    // is disabled and uses picture 2, which is the disabled look.
    QTest::newRow("full screen not allowed now, not shown")
        << flags(false, true, false, true, false, false) << "- 2 | ve1 - | v2 | -2";
    QTest::newRow("full screen not allowed now, shown")
        << flags(false, true, false, true, false, true) << "- 2 | ve1 - | -2 | v2";
}

// Tests the pure mapping from flags to look without any window. It renders the result in the same
// string format as the data rows and compares the strings.
void TestMeetingToolbar::streamButtonsLook()
{
    QFETCH(StreamFlags, flags);
    QFETCH(QString, expected);
    const StreamButtonsLook look = ::streamButtonsLook(flags);
    auto button = [](const ButtonLook& b) {
        return QString(b.visible ? "v" : "-") + (b.enabled ? "e" : "") + QString::number(b.image.value_or(0));
    };
    const QString seen = QStringLiteral("%1 %2 | %3 %4 | %5 | %6")
                             .arg(look.loaderVisible ? "v" : "-")
                             .arg(look.fluxImage)
                             .arg(button(look.pause), look.pauseAnimationVisible ? "v" : "-",
                                  button(look.maximize), button(look.minimize));
    QCOMPARE(seen, expected);
    // The flux tooltip key is StopStreamText whenever the state is loading or streaming. It is
    // StartStreamText otherwise, for every row.
    QCOMPARE(QString(look.fluxToolTipKey),
             QString(flags.loading || flags.streaming ? "StopStreamText" : "StartStreamText"));
}

// Walks one stream through its states by clicking: idle, then loading, then streaming, then idle
// again.
void TestMeetingToolbar::streamButtonClicks()
{
    Fixture f;
    QVERIFY(f.join());

    f.window->stlButtonFluxClicked();
    // The first click chooses screen 0 for the facade and turns the flux button into the loader,
    // with picture 3 and the stop tooltip.
    QCOMPARE(f.facade->calls.mid(1), QStringList{"setStreamedScreen(0)"});
    QVERIFY(f.shown("LoaderFlux"));
    QCOMPARE(f.imageOf("ButtonFlux"), 3);
    QCOMPARE(f.button("ButtonFlux")->getToolTipText(), QString("StopStreamText"));
    // The room first receives a ScreenSize message and then a StreamRequest. The body's first four
    // bytes come before the JSON, hence mid(4). The size sent is the fake layout's 1920 by 1080
    // screen.
    const QByteArray size = f.room.readBody();
    QCOMPARE(MeetingPayloads::messageType(size).value_or(0), qint32(Type::ScreenSize));
    QCOMPARE(QJsonDocument::fromJson(size.mid(4)).object(),
             QJsonObject({{"screenPhysicalWidth", 1920}, {"screenPhysicalHeight", 1080}}));
    QCOMPARE(f.nextType(), qint32(Type::StreamRequest));

    // While loading, a click does nothing at all.
    f.window->stlButtonFluxClicked();
    // The call count is still 2 after the second click, which proves the click during loading
    // reached neither the facade nor the room.
    QCOMPARE(f.facade->calls.size(), 2);
    QVERIFY(f.sentNothing());
    QVERIFY(f.shown("LoaderFlux"));

    // The stream parameters reach the window over the loopback socket, so QTRY waits for the three
    // facade calls. They must arrive in exactly this order.
    f.room.sendBody(streamParameters());
    QTRY_COMPARE(f.facade->calls.mid(2),
                 (QStringList{"remoteInteractionActived(false)", "start()", "streamTo(127.0.0.3, 5600, 7)"}));
    // Even with the facade streaming, the toolbar shows streaming only after a tick has run.
    f.window->tick();
    QVERIFY(f.window->isStreamingShown());
    QVERIFY(!f.shown("LoaderFlux"));
    QCOMPARE(f.imageOf("ButtonFlux"), 2);

    // While streaming, a click stops at once, without a word to the room.
    f.window->stlButtonFluxClicked();
    QCOMPARE(f.facade->calls.last(), QString("stop()"));
    QCOMPARE(f.imageOf("ButtonFlux"), 1);
    QCOMPARE(f.button("ButtonFlux")->getToolTipText(), QString("StartStreamText"));
    QVERIFY(!f.shown("ButtonFluxPause"));
    QVERIFY(f.sentNothing());
}

// The expected string holds one letter per tick. For example, with the stream at tick 5: ticks 1
// to 4 are still loading ("LLLL"), and from tick 5 on the state is streaming.
void TestMeetingToolbar::loadingTicks_data()
{
    QTest::addColumn<int>("streamsAtTick"); // 0: never
    QTest::addColumn<QString>("expected");  // after each tick: L loading, S streaming, I idle

    QTest::newRow("stream at the first tick") << 1 << "SSSSSSS";
    QTest::newRow("stream at the fifth tick") << 5 << "LLLLSSS";
    // Tick 6 is where loading gives up. A stream that appears on that same tick is still taken, so
    // the give-up never overrides it.
    QTest::newRow("stream at the sixth tick wins over the give-up") << 6 << "LLLLLSS";
    // With no stream, loading lasts five ticks and the sixth returns the toolbar to idle.
    QTest::newRow("no stream: given up at the sixth tick") << 0 << "LLLLLII";
}

// Clicks start without joining a room. Only the facade's streaming flag and the ticks drive the
// state, so each row is a pure count of ticks.
void TestMeetingToolbar::loadingTicks()
{
    QFETCH(int, streamsAtTick);
    QFETCH(QString, expected);
    Fixture f;
    f.window->stlButtonFluxClicked();
    QString seen;
    for (int tick = 1; tick <= expected.size(); ++tick) {
        // The flag is set before the tick runs, so that same tick already sees the stream.
        if (tick == streamsAtTick)
            f.facade->streaming = true;
        f.window->tick();
        const bool loading = f.window->meetingState().loading;
        seen += loading ? 'L' : f.window->isStreamingShown() ? 'S' : 'I';
        // The loader's visibility must follow the loading flag after every single tick, not only
        // at the end.
        QCOMPARE(f.shown("LoaderFlux"), loading);
    }
    QCOMPARE(seen, expected);
    // The flux picture ends as 2 when a stream started and as 1 when loading gave up.
    QCOMPARE(f.imageOf("ButtonFlux"), streamsAtTick ? 2 : 1);
    if (streamsAtTick)
        return;
    // Stream parameters that come after the give-up keep the count: one more tick, not for ever.
    f.window->meetingState().loading = true;
    // This slot refreshes the buttons without a tick, which is why the loader reappears at once.
    f.window->sltUpdateFluxButtonState();
    QVERIFY(f.shown("LoaderFlux"));
    f.window->tick();
    QVERIFY(!f.window->meetingState().loading);
    QVERIFY(!f.shown("LoaderFlux"));
}

// Covers a stream that the room starts with no click. No screen is chosen for it, yet the toolbar
// shows the stream after one tick.
void TestMeetingToolbar::roomStartedStreamShownWithinOneTick()
{
    Fixture f;
    QVERIFY(f.join());
    f.room.sendBody(streamParameters());
    QTRY_VERIFY(f.facade->streaming);
    // The loader appears from the refresh queued with the parameters, before any tick.
    QTRY_VERIFY(f.shown("LoaderFlux")); // the refresh posted with the parameters
    f.window->tick();
    QVERIFY(f.window->isStreamingShown());
    QCOMPARE(f.imageOf("ButtonFlux"), 2);
    QVERIFY(f.usable("ButtonFluxPause"));
    QVERIFY(!f.facade->calls.contains("setStreamedScreen(0)"));
}

// Pause toggles: the first click on a stream calls pause() and shows picture 2 with the animation.
// The second click calls restart() and shows picture 1. Neither click sends anything to the room.
void TestMeetingToolbar::pauseAndResume()
{
    Fixture f;
    QVERIFY(f.join());
    f.window->stlButtonFluxPauseClicked(); // not streaming: ignored
    QVERIFY(!f.facade->calls.contains("pause()"));
    QVERIFY(f.startStreaming());

    f.window->stlButtonFluxPauseClicked();
    QCOMPARE(f.facade->calls.last(), QString("pause()"));
    QCOMPARE(f.imageOf("ButtonFluxPause"), 2);
    QVERIFY(f.shown("ButtonFluxPauseAnim"));
    f.window->tick(); // a paused stream still streams
    QVERIFY(f.shown("ButtonFluxPauseAnim"));

    f.window->stlButtonFluxPauseClicked();
    QCOMPARE(f.facade->calls.last(), QString("restart()"));
    QCOMPARE(f.imageOf("ButtonFluxPause"), 1);
    QVERIFY(!f.shown("ButtonFluxPauseAnim"));
    QVERIFY(f.sentNothing());
}

// The settings offer full screen, with fullscreen true and version "1". The maximize button then
// appears once streaming starts. A click swaps maximize for minimize at once and sends a request.
void TestMeetingToolbar::fullscreenOfferedAndAllowed()
{
    Fixture f;
    QVERIFY(f.join());
    f.room.sendBody(jsonBody(Type::ServerSettings, settingsObject("Salle A", true)));
    QTRY_VERIFY(f.window->meetingState().fullscreenOffered);
    f.window->stlButtonFluxFullScreenMaximizeClicked(); // not streaming: ignored
    QVERIFY(f.sentNothing());
    QVERIFY(f.startStreaming());
    QVERIFY(f.usable("ButtonFluxFullScreenMaximize"));
    QVERIFY(!f.shown("ButtonFluxFullScreenMinimize"));

    f.window->stlButtonFluxFullScreenMaximizeClicked();
    // Before the room answers: maximize gone, minimize offered.
    QVERIFY(!f.shown("ButtonFluxFullScreenMaximize"));
    QVERIFY(f.usable("ButtonFluxFullScreenMinimize"));
    QCOMPARE(f.nextType(), qint32(Type::FullscreenMaximizeRequest));

    // Until the room's full-screen state comes, further clicks are ignored.
    f.window->stlButtonFluxFullScreenMinimizeClicked();
    f.window->stlButtonFluxFullScreenMaximizeClicked();
    QVERIFY(f.sentNothing());
    QVERIFY(f.usable("ButtonFluxFullScreenMinimize"));

    f.room.sendBody(fullscreenState(true, true));
    QTRY_VERIFY(!f.window->meetingState().fullscreenRequestPending);
    f.window->stlButtonFluxFullScreenMinimizeClicked();
    QVERIFY(f.usable("ButtonFluxFullScreenMaximize"));
    QVERIFY(!f.shown("ButtonFluxFullScreenMinimize"));
    QCOMPARE(f.nextType(), qint32(Type::FullscreenMinimizeRequest));

    // The room withdraws full screen: the button stays, in its disabled look.
    f.room.sendBody(fullscreenState(false, false));
    QTRY_VERIFY(!f.window->meetingState().fullscreenAllowedNow);
    QTRY_VERIFY(!f.control("ButtonFluxFullScreenMaximize")->isEnabled());
    QVERIFY(f.shown("ButtonFluxFullScreenMaximize"));
    // Picture 2 is the disabled look, the same as in the "not allowed now" rows of
    // streamButtonsLook_data.
    QCOMPARE(f.imageOf("ButtonFluxFullScreenMaximize"), 2);
}

// Of all the settings shapes used in these tests, only fullscreen true with the version string "1"
// offers full screen. Each of these rows breaks one of those conditions.
void TestMeetingToolbar::fullscreenNeverShownWhenNotOffered_data()
{
    QTest::addColumn<QJsonObject>("settings");
    QTest::newRow("not offered") << settingsObject("Salle A", false);
    QTest::newRow("offered under version 2") << settingsObject("Salle A", true, "2");
    QTest::newRow("offered under the number 1") << settingsObject("Salle A", true, 1);
    QTest::newRow("offered without a version") << settingsObject("Salle A", true, QVariant());
}

// For each row, the three room states are applied one after another. After each, neither
// full-screen button may show, whatever the room says is allowed or shown.
void TestMeetingToolbar::fullscreenNeverShownWhenNotOffered()
{
    QFETCH(QJsonObject, settings);
    Fixture f;
    QVERIFY(f.join());
    f.room.sendBody(jsonBody(Type::ServerSettings, settings));
    // A non-empty title is the sign that the settings message has been handled, before streaming
    // starts.
    QTRY_COMPARE(f.window->getControl<QLabel>("Title")->text().isEmpty(), false);
    QVERIFY(f.startStreaming());
    QVERIFY(f.usable("ButtonFluxPause"));
    for (const auto& [allowed, shown] : {std::pair{true, true}, {true, false}, {false, true}}) {
        f.room.sendBody(fullscreenState(allowed, shown));
        QTRY_COMPARE(bool(f.window->meetingState().shownFullscreen), shown);
        QTRY_COMPARE(bool(f.window->meetingState().fullscreenAllowedNow), allowed);
        QCoreApplication::processEvents(); // the refresh posted after the flags
        f.window->tick();
        QVERIFY(!f.shown("ButtonFluxFullScreenMaximize"));
        QVERIFY(!f.shown("ButtonFluxFullScreenMinimize"));
    }
    // A maximize click without the offer must not switch to the minimize button.
    f.window->stlButtonFluxFullScreenMaximizeClicked();
    QVERIFY(!f.shown("ButtonFluxFullScreenMinimize"));
}

// Columns: the screen index stored in the settings, the number of screens when the click happens,
// and the index actually streamed. For example, index 3 with 2 screens gives 0, because 3 is not
// below 2.
void TestMeetingToolbar::streamedScreen_data()
{
    QTest::addColumn<int>("configured");
    QTest::addColumn<int>("screensAtClick");
    QTest::addColumn<int>("streamed");
    QTest::newRow("screen 3 of 2: the first") << 3 << 2 << 0;
    QTest::newRow("screen 1 of 2") << 1 << 2 << 1;
    QTest::newRow("screen 1 of 1: the first") << 1 << 1 << 0;
}

void TestMeetingToolbar::streamedScreen()
{
    QFETCH(int, configured);
    QFETCH(int, screensAtClick);
    QFETCH(int, streamed);
    // Lays the fake screens side by side, each 1920 by 1080 at 96 DPI, so screen i starts at x = i
    // × 1920.
    auto screens = [](int count) {
        QVector<FakeScreenLayout::Screen> list;
        for (int i = 0; i < count; ++i)
            list.append({QRect(i * 1920, 0, 1920, 1080), 96.0});
        return list;
    };
    std::unique_ptr<Fixture> f;
    {
        // The fixture is built while four screens exist, so any configured index up to 3 is valid
        // at that point. The click then runs under the row's smaller layout, which shows the index
        // is checked against the screen count at click time.
        ScopedScreenLayout chosenWhenFourScreens(screens(4));
        f = std::make_unique<Fixture>(settings(configured));
    }
    ScopedScreenLayout atClick(screens(screensAtClick));
    f->window->stlButtonFluxClicked();
    // value(1) is the call made right after the construction's setImageQuality.
    QCOMPARE(f->facade->calls.value(1), QStringLiteral("setStreamedScreen(%1)").arg(streamed));
    // The preferences show the screen that streams.
    f->window->stlButtonConfigurationClicked();
    QCOMPARE(f->configuration->getScreen(), streamed);
    // Destroys the fixture while the click-time layout is still installed, instead of after that
    // layout has been restored.
    f.reset();
}

// chosenScreenIndex keeps the configured index only when it is at least 0 and below the screen
// count; every other case gives 0. For example, (1, 2) gives 1, while (2, 2), (-1, 2) and (0, 0)
// all give 0.
void TestMeetingToolbar::screenChoiceRule_data()
{
    QTest::addColumn<int>("configured");
    QTest::addColumn<int>("screens");
    QTest::addColumn<int>("chosen");
    QTest::newRow("within") << 1 << 2 << 1;
    QTest::newRow("past the last") << 2 << 2 << 0;
    QTest::newRow("negative") << -1 << 2 << 0;
    QTest::newRow("no screen") << 0 << 0 << 0;
}

void TestMeetingToolbar::screenChoiceRule()
{
    QFETCH(int, configured);
    QFETCH(int, screens);
    QFETCH(int, chosen);
    QCOMPARE(chosenScreenIndex(configured, screens), chosen);
}

// The preferences show remote control as on only when the settings authorise it and the
// accessibility check answers true.
void TestMeetingToolbar::preferencesShowRemoteControl_data()
{
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<bool>("accessible");
    QTest::addColumn<bool>("shownOn");
    QTest::newRow("authorized and accessible") << true << true << true;
    QTest::newRow("authorized, the check answers false") << true << false << false;
    QTest::newRow("not authorized") << false << true << false;
}

void TestMeetingToolbar::preferencesShowRemoteControl()
{
    QFETCH(bool, authorized);
    QFETCH(bool, accessible);
    QFETCH(bool, shownOn);
    // The probe replaces the system's accessibility answer for this row. It is cleared after the
    // fixture's scope ends, so later tests get the default check back.
    AccessibilityCheck::setProbe([accessible](bool) { return accessible; });
    {
        Fixture f(settings(0, authorized));
        f.window->stlButtonConfigurationClicked();
        QVERIFY(f.configuration->isVisible());
        QVERIFY(f.window->isVisible());
        QCOMPARE(f.configuration->getConfigRemoteControl(), shownOn);
        QCOMPARE(f.configuration->getControl<UiCustomButton>("RemoteControl")->getCurrentImage(),
                 QString(shownOn ? UiConfigurationWindow::kSwitchOnImage
                                 : UiConfigurationWindow::kSwitchOffImage));
        // The user name shown is the one stored by settings().
        QCOMPARE(f.configuration->getUserName(), QString("Ann"));
        QVERIFY(!f.configuration->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }
    AccessibilityCheck::setProbe({});
}

// Turning remote control on in the preferences takes effect when the window closes. The room then
// receives RemoteControlState with true, and the facade is told remoteInteractionActived(true).
void TestMeetingToolbar::changedPreferencesReachTheRoomAndTheFacade()
{
    AccessibilityCheck::setProbe([](bool) { return true; });
    Fixture f(settings(0, false));
    QVERIFY(f.join());
    f.window->stlButtonConfigurationClicked();
    f.configuration->stlButtonRemoteControlClicked();
    f.configuration->stlButtonCloseClicked();
    const QByteArray sent = f.room.readBody();
    QCOMPARE(MeetingPayloads::messageType(sent).value_or(0), qint32(Type::RemoteControlState));
    QCOMPARE(QJsonDocument::fromJson(sent.mid(4)).object(), QJsonObject({{"remoteControl", true}}));
    QCOMPARE(f.facade->calls.last(), QString("remoteInteractionActived(true)"));
    QVERIFY(f.window->meetingState().remoteControlAllowed);
    // The room's query is answered with the new authorization.
    f.room.sendBody(MeetingMessages::body(Type::RemoteControlQuery));
    QCOMPARE(f.room.readBody(), kRemoteControlOn);
    AccessibilityCheck::setProbe({});
}

// A system that asks the user for the permission to drive the desktop, as a test sets it.
struct PromptingSystem
{
    // The answer the probe gives, set by each test.
    bool granted = false;
    // Counts only the probe calls that ask to prompt the user; silent checks are not counted.
    int prompts = 0;
    // Installs a version probe that answers true and a probe that records prompts. The probe
    // lambda captures this, so the object must outlive every check made while it exists.
    PromptingSystem()
    {
        AccessibilityCheck::setVersionProbe([] { return true; });
        AccessibilityCheck::setProbe([this](bool prompt) {
            prompts += prompt ? 1 : 0;
            return granted;
        });
    }
    // Clears both probes so that no later check calls into a destroyed object.
    ~PromptingSystem()
    {
        AccessibilityCheck::setProbe({});
        AccessibilityCheck::setVersionProbe({});
    }
};

void TestMeetingToolbar::remoteInputAsksForAccessibilityOnce_data()
{
    QTest::addColumn<bool>("granted");
    QTest::addColumn<int>("prompts");
    QTest::newRow("not granted: one prompt for any amount of input") << false << 1;
    QTest::newRow("granted: no prompt") << true << 0;
}

// Three remote inputs come in. Whether access is granted or not, the system is asked at most once.
void TestMeetingToolbar::remoteInputAsksForAccessibilityOnce()
{
    QFETCH(bool, granted);
    QFETCH(int, prompts);
    PromptingSystem system;
    system.granted = granted;
    Fixture f;
    // The window installs this callback at construction; without it, the worker threads below
    // would have nothing to run.
    QVERIFY(f.facade->inputReceived);
    for (int input = 0; input < 3; ++input) {
        // From the facade's worker, as remote input comes.
        std::thread worker(f.facade->inputReceived);
        worker.join();
    }
    // Lets the GUI thread handle whatever the inputs queued before the prompts are counted.
    QCoreApplication::processEvents();
    QCOMPARE(system.prompts, prompts);
}

void TestMeetingToolbar::accessibilityGrantSwitchesRemoteControlOn_data()
{
    QTest::addColumn<bool>("authorized");
    QTest::addColumn<bool>("preferencesOpen");
    QTest::addColumn<bool>("sent");
    QTest::newRow("off, preferences closed: switched on and told") << false << false << true;
    QTest::newRow("off, preferences open: they show the grant") << false << true << false;
    QTest::newRow("already on") << true << false << false;
}

// A grant from the system turns remote control on and tells the room, but only when it was off and
// the preferences are closed. With the preferences open, they show the grant instead; when already
// on, nothing changes.
void TestMeetingToolbar::accessibilityGrantSwitchesRemoteControlOn()
{
    QFETCH(bool, authorized);
    QFETCH(bool, preferencesOpen);
    QFETCH(bool, sent);
    PromptingSystem system;
    Fixture f(settings(0, authorized));
    QVERIFY(f.join());
    if (preferencesOpen)
        f.configuration->show();
    emit f.configuration->accessibilityObtained();
    // Checking the rows: off with the preferences closed gives true through sent, off with them
    // open stays false, and already on stays true.
    QCOMPARE(bool(f.window->meetingState().remoteControlAllowed), authorized || sent);
    if (sent)
        QCOMPARE(f.room.readBody(), kRemoteControlOn);
    QVERIFY(f.sentNothing());
    // Once granted this way, remote input asks the system no more.
    std::thread worker(f.facade->inputReceived);
    worker.join();
    QCoreApplication::processEvents();
    // With PromptingSystem's default of not granted, input prompts once, except after this grant
    // switched remote control on.
    QCOMPARE(system.prompts, sent ? 0 : 1);
}

// Sets up meeting state that a disconnect must clear: the upload fan open, two queued files, a
// transfer count of 2, and the advanced profile.
void TestMeetingToolbar::disconnectThenJoinAgain()
{
    Fixture f;
    QVERIFY(f.join());
    f.room.sendBody(jsonBody(Type::ServerSettings, settingsObject("Salle A", false)));
    QLabel* title = f.window->getControl<QLabel>("Title");
    QTRY_COMPARE(title->text(), QString("Salle A"));
    f.window->stlButtonUploadClicked();
    QVERIFY(f.window->isUploadFanOpen());
    f.window->fileTransfers().fileQueue << "/tmp/a.pdf";
    f.window->fileTransfers().captureQueue << "/tmp/b.png";
    // The transfer count is atomic, as its load() below shows; it must read 0 after rejoining.
    f.window->fileTransfers().transfersInProgress = 2;
    f.configuration->setProfile(UiConfigurationWindow::AdvancedProfile);
    f.entry.hide();

    // Disconnecting stops the facade, puts the preferences back on the code-window profile, and
    // swaps the toolbar for the entry window.
    f.window->stlButtonDisconnectClicked();
    QCOMPARE(f.facade->calls.last(), QString("stop()"));
    QCOMPARE(f.configuration->getCurrentProfileType(), UiConfigurationWindow::CodeWindowProfile);
    QTRY_VERIFY(f.entry.isVisible());
    QVERIFY(!f.window->isVisible());

    QVERIFY(f.rejoin());
    QVERIFY(!f.window->isUploadFanOpen());
    for (const char* name :
         {"ButttonUploadExplorer", "ButtonUploadCapture", "ButtonUploadWeb", "ButtonUploadNote"})
        QVERIFY2(!f.shown(name), name);
    QVERIFY(f.shown("ButtonConfig"));
    QVERIFY(f.shown("ButtonDisconnect"));
    QCOMPARE(f.imageOf("ButtonUpload"), 1);
    QVERIFY(f.window->fileTransfers().fileQueue.isEmpty());
    QVERIFY(f.window->fileTransfers().captureQueue.isEmpty());
    QCOMPARE(f.window->fileTransfers().transfersInProgress.load(), 0);
    // The old room's name is kept until the next room's settings arrive, so the title is never
    // empty in between.
    QCOMPARE(title->text(), QString("Salle A")); // until the next room's settings
    f.room.sendBody(jsonBody(Type::ServerSettings, settingsObject("Salle B", false)));
    QTRY_COMPARE(title->text(), QString("Salle B"));
}

// The room closing its socket ends the meeting from the client's side. The toolbar and the
// preferences hide, the entry window shows, and the facade is stopped.
void TestMeetingToolbar::roomEndsTheMeeting()
{
    Fixture f;
    QVERIFY(f.join());
    QVERIFY(f.startStreaming());
    f.configuration->show();
    f.entry.hide();
    f.room.socket().close();
    QTRY_VERIFY(f.entry.isVisible());
    QVERIFY(!f.window->isVisible());
    QVERIFY(!f.configuration->isVisible());
    QCOMPARE(f.facade->calls.last(), QString("stop()"));
    // The stream's end shows at the next tick.
    f.window->tick();
    QCOMPARE(f.imageOf("ButtonFlux"), 1);
}

// Closing records exactly one process end, with code 0. The room's socket then goes unconnected,
// either already or within the five-second wait.
void TestMeetingToolbar::closeEndsTheProcess()
{
    Fixture f;
    QVERIFY(f.join());
    f.window->stlButtonCloseClicked();
    QCOMPARE(f.processEnds, QList<int>{0});
    QVERIFY(f.room.socket().state() == QAbstractSocket::UnconnectedState ||
            f.room.socket().waitForDisconnected(5000));
}

// Each upload click toggles the fan. Picture 2 means the four upload buttons show; picture 1 means
// they hide. The configuration and disconnect buttons show in both states.
void TestMeetingToolbar::uploadFanOpensAndCloses()
{
    Fixture f;
    f.window->stlButtonUploadClicked();
    QCOMPARE(f.imageOf("ButtonUpload"), 2);
    for (const char* name : {"ButttonUploadExplorer", "ButtonUploadCapture", "ButtonUploadWeb",
                             "ButtonUploadNote", "ButtonConfig", "ButtonDisconnect"})
        QVERIFY2(f.shown(name), name);
    f.window->stlButtonUploadClicked();
    QCOMPARE(f.imageOf("ButtonUpload"), 1);
    for (const char* name :
         {"ButttonUploadExplorer", "ButtonUploadCapture", "ButtonUploadWeb", "ButtonUploadNote"})
        QVERIFY2(!f.shown(name), name);
    QVERIFY(f.shown("ButtonConfig"));
}

// Columns: link or note window, validated or closed, and the on-top setting that the opened window
// must follow.
void TestMeetingToolbar::noteAndLinkFromTheFan_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("validated");
    QTest::addColumn<bool>("onTop");
    QTest::newRow("note validated, windows on top") << false << true << true;
    QTest::newRow("note closed") << false << false << false;
    QTest::newRow("link validated") << true << true << false;
    QTest::newRow("link closed, windows on top") << true << false << true;
}

void TestMeetingToolbar::noteAndLinkFromTheFan()
{
    QFETCH(bool, link);
    QFETCH(bool, validated);
    QFETCH(bool, onTop);
    UserSettings values = settings();
    values.configIsOnTop = onTop;
    Fixture f(values);
    QVERIFY(f.join());
    f.window->stlButtonUploadClicked();
    // The window is taken before the click, through the common UiFreeWindow base, so the same
    // checks apply to both kinds.
    UiFreeWindow* opened = link ? static_cast<UiFreeWindow*>(f.window->webWindow())
                                : static_cast<UiFreeWindow*>(f.window->noteWindow());
    if (link)
        f.window->stlButtonUploadWebClicked();
    else
        f.window->stlButtonUploadNoteClicked();
    QVERIFY(opened->isVisible());
    // The window is modal for the whole application and stays on top exactly when the settings ask
    // for it.
    QCOMPARE(opened->windowModality(), Qt::ApplicationModal);
    QCOMPARE(bool(opened->windowFlags() & Qt::WindowStaysOnTopHint), onTop);

    QByteArray expected;
    if (link) {
        QTest::keyClicks(f.window->webWindow()->getControl<UiCustomLineEdit>("UrlText"),
                         "https://www.example.org/agenda");
        if (validated)
            f.window->webWindow()->stlButtonValidationClicked();
        else
            f.window->webWindow()->stlButtonCloseClicked();
        // The body is compared byte for byte, including the JSON's four-space indentation and the
        // trailing newline, so any change in the message's formatting fails this row.
        expected =
            QByteArray::fromHex("0f000000") + "{\n    \"url\": \"https://www.example.org/agenda\"\n}\n";
    } else {
        QTest::keyClicks(f.window->noteWindow()->getControl<QTextEdit>("MainText"), "Budget");
        if (validated)
            f.window->noteWindow()->stlButtonValidationClicked();
        else
            f.window->noteWindow()->stlButtonCloseClicked();
        // The note text carries a colour line and a tag line before the typed text.
        expected =
            QByteArray::fromHex("0e000000") + "{\n    \"note_text\": \"#color=4\\n#tag=0\\nBudget\"\n}\n";
    }
    // Both validating and closing hide the window. Only validating sends anything to the room.
    QVERIFY(!opened->isVisible());
    if (validated)
        QCOMPARE(f.room.readBody(), expected);
    else
        QVERIFY(f.sentNothing());

    // The end of the meeting hides both windows.
    f.window->stlButtonUploadNoteClicked();
    f.window->stlButtonUploadWebClicked();
    f.room.socket().close();
    QTRY_VERIFY(!f.window->isVisible());
    QVERIFY(!f.window->noteWindow()->isVisible());
    QVERIFY(!f.window->webWindow()->isVisible());
}

// A session without screen sharing (a Wayland desktop without the portal): the stream and
// screenshot buttons say once, in the user's language, that sharing needs the desktop's
// screen-sharing service; nothing is streamed, grabbed or asked of X, and
// the room hears that remote control is off whatever the stored choice.
void TestMeetingToolbar::withoutScreenSharing()
{
    // English texts are loaded so that the expected messages can be matched word for word.
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_en.qm")));
    QCoreApplication::installTranslator(&english);
    // Counts every accessibility check. It must stay at 0, because without screen sharing remote
    // control is never checked.
    int accessibilityChecks = 0;
    AccessibilityCheck::setProbe([&accessibilityChecks](bool) {
        ++accessibilityChecks;
        return true;
    });
    auto dialogs = std::make_shared<RecordingDialogs::State>();
    int grabs = 0;
    {
        // The platform hook turns screen sharing off, records dialogs instead of showing them, and
        // counts grabs, so a wrong grab shows as a count rather than a real capture.
        Fixture f(settings(0, true), [&](UiMainWindowAdvanced::Platform& platform) {
            platform.screenSharing = false;
            platform.dialogs = std::make_unique<RecordingDialogs>(dialogs);
            platform.grabScreen = [&grabs](const QString&) {
                ++grabs;
                return QImage();
            };
        });
        QVERIFY(f.join());
        const QString text = f.button("ButtonFlux")->getToolTipText();
        QVERIFY2(text.contains("Screen sharing and remote control need the desktop's screen-sharing service"),
                 qPrintable(text));

        f.window->stlButtonFluxClicked();
        f.window->stlButtonFluxClicked();
        f.window->stlButtonUploadCaptureClicked();
        // Two flux clicks and one capture click record a single dialog, with its title and text
        // separated by "|". The text is the same as the flux button's tooltip.
        QCOMPARE(dialogs->messages, QStringList{QStringLiteral("Screen sharing unavailable|") + text});
        QVERIFY(f.window->isVisible()); // not hidden for a screenshot that cannot be taken
        QVERIFY(!f.shown("LoaderFlux"));
        f.window->tick();
        // The explanatory tooltip survives a tick; the refresh does not put the start text back.
        QCOMPARE(f.button("ButtonFlux")->getToolTipText(), text);
        QCOMPARE(f.facade->calls, QStringList{"setImageQuality(75)"}); // no screen chosen, nothing started
        QVERIFY(f.sentNothing());                                      // no screen size, no stream request

        f.room.sendBody(MeetingMessages::body(Type::RemoteControlQuery));
        // The room hears that remote control is off even though settings(0, true) stored it as on.
        QCOMPARE(f.room.readBody(), kRemoteControlOff);
        f.window->stlButtonConfigurationClicked();
        QCOMPARE(f.configuration->getControl<UiCustomButton>("RemoteControl")->getCurrentImage(),
                 QString(UiConfigurationWindow::kSwitchOffImage));
        QVERIFY(f.configuration->getConfigRemoteControl()); // kept for an X11 session
    }
    // The translator and the probe are removed only after the fixture's scope has ended, so
    // nothing built during the test runs without them.
    QCoreApplication::removeTranslator(&english);
    AccessibilityCheck::setProbe({});
    QCOMPARE(grabs, 0);
    QCOMPARE(accessibilityChecks, 0);
}

// On a Wayland desktop the screen is shared through its portal, but the toolkit's grab behind
// screenshots sees nothing: the screenshot button says so instead of sending an empty picture.
void TestMeetingToolbar::screenshotsOnlyWhereTheToolkitSeesTheDesktop()
{
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_en.qm")));
    QCoreApplication::installTranslator(&english);
    auto dialogs = std::make_shared<RecordingDialogs::State>();
    int grabs = 0;
    {
        Fixture f(settings(0, true), [&](UiMainWindowAdvanced::Platform& platform) {
            // With the portal backend, streaming remains possible but the screenshot button must
            // refuse. It shows one dialog and makes no grab.
            platform.captureBackend = CaptureBackend::Portal;
            platform.dialogs = std::make_unique<RecordingDialogs>(dialogs);
            platform.grabScreen = [&grabs](const QString&) {
                ++grabs;
                return QImage();
            };
        });
        QVERIFY(f.join());
        f.window->stlButtonUploadCaptureClicked();
        QCOMPARE(dialogs->messages.size(), 1);
        QVERIFY2(dialogs->messages.first().startsWith("Screenshot unavailable|Screenshots are not available"),
                 qPrintable(dialogs->messages.first()));
        QVERIFY(f.window->isVisible()); // not hidden for a screenshot that cannot be taken
        QTest::qWait(300);              // longer than the hiding before a grab
        // Even after the wait, no picture has reached the room.
        QVERIFY(f.sentNothing());
    }
    QCoreApplication::removeTranslator(&english);
    QCOMPARE(grabs, 0);
}

// A share through the desktop's portal that ends without the user's stop (the dialog refused,
// the portal failing or silent, none there, or the desktop's own indicator): the stream button
// is back to idle at once, with one short line unless the desktop ended it.
void TestMeetingToolbar::portalShareEnds_data()
{
    // Each row pairs an outcome with the single dialog expected. An empty message means no dialog,
    // which is the case only when the desktop itself stopped the share.
    QTest::addColumn<PortalScreenSession::Outcome>("outcome");
    QTest::addColumn<QString>("message");
    QTest::newRow("refused") << PortalScreenSession::Outcome::Refused
                             << "Screen sharing|Screen sharing was cancelled: nothing is shown to the room.";
    QTest::newRow("failed") << PortalScreenSession::Outcome::Failed
                            << "Screen sharing|The desktop could not share the screen.";
    QTest::newRow("timed out")
        << PortalScreenSession::Outcome::TimedOut
        << "Screen sharing|The desktop did not answer the screen-sharing request in time.";
    QTest::newRow("no portal") << PortalScreenSession::Outcome::NoPortal
                               << "Screen sharing|Screen sharing needs the desktop's screen-sharing service "
                                  "(xdg-desktop-portal and PipeWire).";
    QTest::newRow("ended by the desktop") << PortalScreenSession::Outcome::Stopped << "";
}
// The handler is called directly, after the facade has already stopped. The toolbar must show idle
// at once, without waiting for a tick.
void TestMeetingToolbar::portalShareEnds()
{
    QFETCH(PortalScreenSession::Outcome, outcome);
    QFETCH(QString, message);
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_en.qm")));
    QCoreApplication::installTranslator(&english);
    auto dialogs = std::make_shared<RecordingDialogs::State>();
    {
        Fixture f(settings(0, true), [&](UiMainWindowAdvanced::Platform& platform) {
            platform.dialogs = std::make_unique<RecordingDialogs>(dialogs);
        });
        QVERIFY(f.join());
        QVERIFY(f.startStreaming());
        QVERIFY(f.facade->sharingHandler);
        f.facade->streaming = false; // the facade stopped before it tells
        f.facade->sharingHandler(outcome, false);
        QVERIFY(!f.window->isStreamingShown());
        QVERIFY(!f.window->meetingState().loading);
        QCOMPARE(f.imageOf("ButtonFlux"), 1);
        // Checks the full list, so a row with a message shows exactly one dialog.
        QCOMPARE(dialogs->messages, message.isEmpty() ? QStringList() : QStringList{message});
    }
    QCoreApplication::removeTranslator(&english);
}

// A share the room cannot drive although the user allows it is said once per meeting; not at
// all when the user does not allow remote control.
void TestMeetingToolbar::remoteControlUnavailableSaidOncePerMeeting()
{
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(PLIVORA_LANGUAGES_DIR "/plivoraclient_en.qm")));
    QCoreApplication::installTranslator(&english);
    // The note shown when the share cannot be driven, with title and text separated by "|" as the
    // dialogs are recorded.
    const QString note = QStringLiteral("Screen sharing|Remote control is not available on this desktop: the "
                                        "room sees the screen but cannot drive it.");
    // Runs one meeting with remote control allowed and one without. Each uses a fresh dialog
    // record, so the counts do not mix.
    for (const bool allowed : {true, false}) {
        auto dialogs = std::make_shared<RecordingDialogs::State>();
        Fixture f(settings(0, allowed), [&](UiMainWindowAdvanced::Platform& platform) {
            platform.dialogs = std::make_unique<RecordingDialogs>(dialogs);
        });
        QVERIFY(f.join());
        QVERIFY(f.startStreaming());
        // Three Started reports in the same meeting still add at most one note.
        f.facade->sharingHandler(PortalScreenSession::Outcome::Started, false);
        f.facade->sharingHandler(PortalScreenSession::Outcome::Started, false);
        f.facade->sharingHandler(PortalScreenSession::Outcome::Started, true);
        QVERIFY(f.window->isStreamingShown());
        QCOMPARE(dialogs->messages, allowed ? QStringList{note} : QStringList());
        // The next meeting says it again.
        f.window->stlButtonDisconnectClicked();
        QVERIFY(f.rejoin());
        f.facade->sharingHandler(PortalScreenSession::Outcome::Started, false);
        const QStringList twice{note, note};
        QCOMPARE(dialogs->messages, allowed ? twice : QStringList());
    }
    QCoreApplication::removeTranslator(&english);
}

// The desktop's grant to share again without asking is read from and written to the user's
// settings file through the preferences.
void TestMeetingToolbar::restoreTokenKeptInTheSettings()
{
    Fixture f;
    // The window gives the facade both hooks at construction.
    QVERIFY(f.facade->readRestoreToken && f.facade->writeRestoreToken);
    QCOMPARE(f.facade->readRestoreToken(), QString());
    f.facade->writeRestoreToken(QStringLiteral("token-7"));
    // The written token reaches the settings file and is read back through the same hook.
    QCOMPARE(SettingsFile::loadConfiguration().screenCastRestoreToken, QStringLiteral("token-7"));
    QCOMPARE(f.facade->readRestoreToken(), QStringLiteral("token-7"));
    // The user's other settings are as they were.
    UserSettings expected = settings();
    expected.screenCastRestoreToken = QStringLiteral("token-7");
    // The whole configuration equals settings() with only the token changed, so writing the token
    // rewrote no other field.
    QCOMPARE(SettingsFile::loadConfiguration(), expected);
}

// Builds the application object and runs every private slot in declaration order. The .moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMeetingToolbar)
#include "tst_meetingtoolbar.moc"
