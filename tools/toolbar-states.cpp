// toolbar-states: renders the meeting toolbar in each of its states (idle, loading, streaming,
// paused, full screen offered and shown, upload fan open) to PNGs, offscreen, in one language.
// The toolbar is the real window; only the facade is a still one that answers what each state
// needs, and no room is joined.
//
//   QT_QPA_PLATFORM=offscreen toolbar-states --qm build/languages/plivoraclient_fr.qm --out docs/toolbar/fr
#include "PreviewRender.h"
#include "meeting/MeetingFacade.h"
#include "meeting/MeetingState.h"
#include "meeting/UiMainWindowAdvanced.h"
#include "ui/UiCustomButton.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QTextStream>
#include <QTranslator>

#include <functional>
#include <memory>

namespace {

// Streams and pauses only as told; starts nothing.
class StillFacade final : public MeetingFacade
{
public:
    // The state lambdas set these two flags directly, and pause, restart and stop change them; the
    // toolbar reads them back through isStreaming and isPaused.
    bool streaming = false;
    bool paused = false;

    // Every request to start, stream or configure is a no-op, so no stream or network session
    // begins.
    void remoteInteractionActived(bool) override {}
    void start() override {}
    void streamTo(const QString&, unsigned short, unsigned int, bool) override {}
    void setImageQuality(int) override {}
    void setInputReceivedCallback(std::function<void()>) override {}
    void setStreamedScreen(int) override {}
    QString getGrabbedScreenName() override { return QString(); }
    int getStreamedScreenWidth() override { return 1920; }
    int getStreamedScreenHeight() override { return 1080; }
    bool isStreaming() override { return streaming; }
    bool isPaused() override { return paused; }
    void pause() override { paused = true; }
    void restart() override { paused = false; }
    // stop clears both flags, so a later isPaused is false as well.
    void stop() override { streaming = paused = false; }
};

// One picture to render: its file name, the button whose tool tip is drawn under it, and the calls
// that bring a fresh toolbar and facade into that state.
struct State
{
    const char* name;
    const char* toolTipOf; // the control whose tool tip the picture shows under the toolbar
    std::function<void(Plivora::Advanced::UiMainWindowAdvanced&, StillFacade&)> reach;
};

// fullscreenOffered becomes allowStreamFullscreen. main first sends false to every fresh toolbar,
// and the full screen states send true afterwards.
QJsonObject roomSettings(bool fullscreenOffered)
{
    return {{"version", "1"},
            {"device_name", "Room 12"},
            {"allowDistantScreenshot", true},
            {"allowStreamFullscreen", fullscreenOffered}};
}

// The toolbar's picture with the tool tip of one of its buttons drawn under it, in the toolbar's
// tool tip style: the texts a user reads in this state, in the chosen language.
QImage withToolTip(const QImage& toolbar, const UiCustomButton* button)
{
    // A name that matches no button gives null here, and the picture is then the bare toolbar.
    if (!button)
        return toolbar;
    // The button's tool tip text is the source string, looked up in the UiFreeWindow translation
    // context of the installed catalogue.
    QLabel tip(QCoreApplication::translate("UiFreeWindow", button->getToolTipText().toUtf8().constData()));
    tip.setStyleSheet(
        QStringLiteral("QLabel{ background: #FFFFFF; color: #505050; border-radius: 2px; padding: 4px}"));
    tip.adjustSize();
    const QImage text = tip.grab().toImage();
    // For example, a 400x60 toolbar and a 30-pixel-high tip give a 400x106 picture: the tip starts
    // at y 68 and leaves 8 pixels of grey below it.
    QImage picture(toolbar.width(), toolbar.height() + text.height() + 16, QImage::Format_ARGB32);
    picture.fill(QColor(QStringLiteral("#6B7280")));
    QPainter painter(&picture);
    painter.drawImage(0, 0, toolbar);
    // The tip is centred horizontally; a tip wider than the toolbar gets a negative x and is
    // clipped on both sides.
    painter.drawImage((toolbar.width() - text.width()) / 2, toolbar.height() + 8, text);
    return picture;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QTextStream err(stderr);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders the meeting toolbar in each state to PNGs."));
    parser.addHelpOption();
    const QCommandLineOption qmOption(QStringLiteral("qm"), QStringLiteral("Translation catalogue."),
                                      QStringLiteral("file"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("Folder of the pictures."),
                                       QStringLiteral("folder"));
    parser.addOptions({qmOption, outOption});
    parser.process(application);
    if (!parser.isSet(outOption)) {
        err << "toolbar-states: --out is required\n";
        return 2;
    }
    QTranslator translator;
    if (parser.isSet(qmOption) && !translator.load(parser.value(qmOption))) {
        err << "toolbar-states: cannot read " << parser.value(qmOption) << '\n';
        return 1;
    }
    QCoreApplication::installTranslator(&translator);
    registerBundledFonts();
    ScreenLayout::setCurrent(std::make_unique<PreviewScreens>(96.0, 1)); // the description's own size
    const QString folder = parser.value(outOption);
    // mkpath's result is not checked; an unusable folder shows up as the first failed save, which
    // exits with status 1.
    QDir().mkpath(folder);

    using Toolbar = Plivora::Advanced::UiMainWindowAdvanced;
    // Each reach lambda starts from a toolbar that already got settings with full screen off.
    // Facade flags and meeting state are set before tick, so that the tick sees them.
    const State states[] = {
        {"idle", "ButtonFlux", [](Toolbar&, StillFacade&) {}},
        {"loading", "ButtonFlux", [](Toolbar& toolbar, StillFacade&) { toolbar.stlButtonFluxClicked(); }},
        {"streaming", "ButtonFlux",
         [](Toolbar& toolbar, StillFacade& facade) {
             toolbar.stlButtonFluxClicked();
             facade.streaming = true;
             toolbar.tick();
         }},
        {"paused", "ButtonFluxPause",
         [](Toolbar& toolbar, StillFacade& facade) {
             // Instead of the flux click used for streaming, loading is set on the meeting state
             // directly before the tick; the pause click comes last.
             facade.streaming = true;
             toolbar.meetingState().loading = true;
             toolbar.tick();
             toolbar.stlButtonFluxPauseClicked();
         }},
        {"fullscreen-offered", "ButtonFluxFullScreenMaximize",
         [](Toolbar& toolbar, StillFacade& facade) {
             toolbar.sltSettingsReceived(roomSettings(true));
             facade.streaming = true;
             toolbar.meetingState().loading = true;
             toolbar.tick();
         }},
        {"fullscreen-shown", "ButtonFluxFullScreenMinimize",
         [](Toolbar& toolbar, StillFacade& facade) {
             toolbar.sltSettingsReceived(roomSettings(true));
             facade.streaming = true;
             toolbar.meetingState().loading = true;
             toolbar.tick();
             // The maximize click after the tick gives the shown state, whose tool tip is the
             // minimize button's.
             toolbar.stlButtonFluxFullScreenMaximizeClicked();
         }},
        {"fullscreen-not-allowed-now", "ButtonFluxFullScreenMaximize",
         [](Toolbar& toolbar, StillFacade& facade) {
             toolbar.sltSettingsReceived(roomSettings(true));
             // The settings offer full screen, and only afterwards is fullscreenAllowedNow cleared
             // on the meeting state.
             toolbar.meetingState().fullscreenAllowedNow = false;
             facade.streaming = true;
             toolbar.meetingState().loading = true;
             toolbar.tick();
         }},
        {"fan-open", "ButttonUploadExplorer",
         [](Toolbar& toolbar, StillFacade&) { toolbar.stlButtonUploadClicked(); }},
    };
    // Each state gets a fresh facade and toolbar, so no state inherits another's clicks or flags.
    for (const State& state : states) {
        auto facade = std::make_unique<StillFacade>();
        // The reference is taken before ownership moves into the platform, so the lambdas can
        // still reach the facade that the toolbar now owns.
        StillFacade& still = *facade;
        Toolbar::Platform platform;
        platform.facade = std::move(facade);
        platform.ownTimer = false;
        Toolbar toolbar(std::move(platform));
        toolbar.sltSettingsReceived(roomSettings(false));
        state.reach(toolbar, still);
        // The grab uses the same grey as withToolTip's margins, so toolbar and tip share one
        // background.
        const QImage image = withToolTip(grabShownWindow(toolbar, QColor(QStringLiteral("#6B7280"))),
                                         toolbar.getControl<UiCustomButton>(QLatin1String(state.toolTipOf)));
        const QString target = QDir(folder).filePath(QLatin1String(state.name) + QLatin1String(".png"));
        // The first failed save stops the run with status 1; pictures already written stay on
        // disk.
        if (!image.save(target, "PNG")) {
            err << "toolbar-states: cannot write " << target << '\n';
            return 1;
        }
    }
    return 0;
}
