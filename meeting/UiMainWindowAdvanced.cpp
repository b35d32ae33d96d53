/*
 * The meeting toolbar window. It takes its facade, dialogs, screen grab, clock and process end
 * from a Platform, and makes a default for each one not supplied. It wires the MeetingController,
 * the FileSendQueue, the note and web link windows and the preferences window to itself by
 * signals. The stream buttons are drawn by streamButtonsLook from the shared MeetingState plus the
 * local streaming and loadingTicks values, and the tick advances a stream start with afterTick.
 * The destructor ends the controller's channel thread first, then the facade, the transfers and
 * the picture writer, so nothing posts to a window being destroyed.
 */
#include "meeting/UiMainWindowAdvanced.h"

#include "input/AccessibilityCheck.h"
#include "meeting/MeetingController.h"
#include "meeting/MeetingFacade.h"
#include "meeting/MeetingPayloads.h"
#include "meeting/NamedScreenGrab.h"
#include "meeting/ScreenChoice.h"
#include "meeting/StreamButtons.h"
#include "meeting/ToolWindowOpening.h"
#include "meeting/ToolbarDialogs.h"
#include "meeting/UiNoteWindowAdvanced.h"
#include "meeting/UiWebWindowAdvanced.h"
#include "platform/ProcessEnd.h"
#include "preferences/UiConfigurationWindow.h"
#include "ui/PortalSharingNotice.h"
#include "ui/ScreenLayout.h"
#include "ui/ScreenSharingNotice.h"
#include "ui/UiCustomButton.h"

#include <QCloseEvent>
#include <QHostAddress>
#include <QLabel>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>
#include <QTimerEvent>

// What the toolbar shows, for following a meeting from the log
// (QT_LOGGING_RULES="plivora.toolbar.debug=true").
Q_LOGGING_CATEGORY(lcToolbar, "plivora.toolbar", QtInfoMsg)

namespace Plivora::Advanced {

namespace {

// A room's screenshot is at most 64 MiB: written within this even to a slow disk.
constexpr int kPictureWriteWaitMs = 30000;

// The four buttons of the upload fan. showUploadFan shows and hides them together, and onUiLoaded
// hides them.
const char* const kUploadButtons[] = {"ButttonUploadExplorer", "ButtonUploadCapture", "ButtonUploadWeb",
                                      "ButtonUploadNote"};

// Maps a look's picture number to one of the button's images. Any number other than 2 or 3 gives
// the first image.
QString imageOf(const UiCustomButton& button, int image)
{
    switch (image) {
    case 2:
        return button.getImage2();
    case 3:
        return button.getImage3();
    default:
        return button.getImage1();
    }
}

// A look without an image leaves the current picture unchanged; visibility and enabled state are
// always applied. A control missing from the description is skipped.
void applyLook(UiCustomButton* button, const ButtonLook& look)
{
    if (!button)
        return;
    if (look.image)
        button->setCurrentImage(imageOf(*button, *look.image));
    button->setVisible(look.visible);
    button->setEnabled(look.enabled);
}

} // namespace

UiMainWindowAdvanced::UiMainWindowAdvanced() : UiMainWindowAdvanced(Platform()) {}

// Screenshots need both screen sharing and the X11 backend. The send queue's callback runs this
// window's sendFileThread on the transfer threads, which is why the destructor cancels transfers
// before the window goes.
UiMainWindowAdvanced::UiMainWindowAdvanced(Platform platform)
    : screenSharing(platform.screenSharing),
      screenshotsPossible(platform.screenSharing && platform.captureBackend == CaptureBackend::X11),
      facade(platform.facade ? std::move(platform.facade)
                             : createToolbarFacade(platform.screenSharing, platform.captureBackend)),
      processEnd(platform.processEnd ? std::move(platform.processEnd) : endProcessNow),
      dialogs(platform.dialogs ? std::move(platform.dialogs) : createToolbarDialogs()),
      grabScreen(platform.grabScreen ? std::move(platform.grabScreen) : grabNamedScreen),
      now(platform.now ? std::move(platform.now) : [] { return QDateTime::currentDateTime(); }),
      temporaryDir(std::make_unique<QTemporaryDir>()),
      sendQueue(std::make_unique<FileSendQueue>(
          platform.transferLimits,
          [this](quint32 transferId, const QString& path, SendFileType kind, const TransferContext& context) {
              sendFileThread(transferId, path, kind, context);
          }))
{
    // Registered by name so that SendFileType can travel in queued signal and slot calls.
    qRegisterMetaType<SendFileType>("SendFileType");
    setObjectName(QStringLiteral("PlivoraWidgetForm"));
    setEnabled(true);
    setAcceptDrops(true);
    // The channel's callbacks go to the controller, which posts the window's work back here.
    controller = std::make_unique<MeetingController>(this, *facade);
    setUiName(QStringLiteral("UiMainWindowAdvanced"));
    loadUi();

    facade->setImageQuality(kImageQuality);
    // Called on this thread by the facade.
    facade->setSharingHandler([this](PortalScreenSession::Outcome outcome, bool remoteControl) {
        sharingOutcome(outcome, remoteControl);
    });
    // Without ownTimer no tick timer starts here. Stream starts then advance or give up, and the
    // send queue's acceptance wait is checked, only when tick is driven from elsewhere.
    if (platform.ownTimer)
        tickTimer.start(kTickMs, Qt::CoarseTimer, this);

    // Top-level windows of their own (they take no parent), shown application-modal from the fan.
    note = std::make_unique<UiNoteWindowAdvanced>();
    webLink = std::make_unique<UiWebWindowAdvanced>();
    // Each window's closed signal sends its content through the controller when there is content;
    // see onNoteWindowsClosed and onWebWindowsClosed.
    connect(note.get(), &UiNoteWindowAdvanced::closed, this, &UiMainWindowAdvanced::onNoteWindowsClosed);
    connect(webLink.get(), &UiWebWindowAdvanced::closed, this, &UiMainWindowAdvanced::onWebWindowsClosed);

    // The controller's signal is relayed through this window's own signal, which reaches
    // sltFileRequestAccepted queued. The slot therefore runs later in this thread's event loop,
    // not inside the emitting call.
    connect(controller.get(), &MeetingController::sigFileRequestAccepted, this,
            &UiMainWindowAdvanced::sigFileRequestAccepted);
    connect(this, &UiMainWindowAdvanced::sigFileRequestAccepted, this,
            &UiMainWindowAdvanced::sltFileRequestAccepted, Qt::QueuedConnection);
    // The queue asks the controller to announce each file to the room. Its busy state shows or
    // hides LoaderImage, and failures go to reportNotSent.
    connect(sendQueue.get(), &FileSendQueue::announcementDue, controller.get(),
            &MeetingController::sendFileRequest);
    connect(sendQueue.get(), &FileSendQueue::busyChanged, this,
            [this](bool busy) { setControlVisible("LoaderImage", busy); });
    connect(sendQueue.get(), &FileSendQueue::itemNotSent, this, &UiMainWindowAdvanced::reportNotSent);

    if (AccessibilityCheck::macOSVersion_10_14_OrLater()) {
        // Runs on the facade's worker: the request is made on this window's thread.
        facade->setInputReceivedCallback([this] {
            QMetaObject::invokeMethod(
                this, [this] { requestAccessibility(); }, Qt::QueuedConnection);
        });
    }
}

UiMainWindowAdvanced::~UiMainWindowAdvanced()
{
    // The channel's thread ends first, so that nothing is posted to a window being destroyed.
    controller.reset();
    facade->stop();
    // The transfer threads run this window's sendFileThread and the picture writer posts to it:
    // they end before it goes.
    sendQueue->cancelTransfers();
    // Waits at most kPictureWriteWaitMs. On timeout only a warning is logged and destruction goes
    // on.
    if (!pictureWriter.waitForDone(kPictureWriteWaitMs))
        qWarning("toolbar: a screenshot is still being written after %d ms", kPictureWriteWaitMs);
}

// The state belongs to the controller, so this reference is usable only while the controller
// exists; the destructor resets the controller first.
MeetingState& UiMainWindowAdvanced::meetingState()
{
    return controller->state();
}

QWidget* UiMainWindowAdvanced::addControlCustum(const ControlInfo&, QWidget*)
{
    return nullptr;
}

// Puts every control in its idle look. Animations are hidden and let clicks through, the pause and
// full-screen buttons are hidden and disabled, the upload fan is closed, and the five main buttons
// are shown.
void UiMainWindowAdvanced::onUiLoaded()
{
    setStyleSheet(QLatin1String(kToolTipStyle));

    setControlVisible("DisableMask", false);
    title = getControl<QLabel>(QStringLiteral("Title"));
    if (title)
        title->setTextFormat(Qt::PlainText); // the room's device name goes there

    buttonFlux = getControl<UiCustomButton>(QStringLiteral("ButtonFlux"));
    loaderFlux = getControlByName(QStringLiteral("LoaderFlux"));
    buttonPause = getControl<UiCustomButton>(QStringLiteral("ButtonFluxPause"));
    pauseAnimation = getControlByName(QStringLiteral("ButtonFluxPauseAnim"));
    buttonMaximize = getControl<UiCustomButton>(QStringLiteral("ButtonFluxFullScreenMaximize"));
    buttonMinimize = getControl<UiCustomButton>(QStringLiteral("ButtonFluxFullScreenMinimize"));
    buttonUpload = getControl<UiCustomButton>(QStringLiteral("ButtonUpload"));
    buttonCapture = getControl<UiCustomButton>(QStringLiteral("ButtonCapture"));

    // Animations over buttons: never in the way of a click.
    for (QWidget* animation : {loaderFlux.data(), pauseAnimation.data()}) {
        if (!animation)
            continue;
        animation->hide();
        animation->setFocusPolicy(Qt::NoFocus);
        animation->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    for (UiCustomButton* button : {buttonPause.data(), buttonMaximize.data(), buttonMinimize.data()}) {
        if (button) {
            button->hide();
            button->setEnabled(false);
        }
    }
    for (const char* name : kUploadButtons)
        setControlVisible(name, false);
    setControlVisible("LoaderImage", false);
    for (const char* name :
         {"ButtonFlux", "ButtonUpload", "ButtonConfig", "ButtonDisconnect", "ButtonCapture"})
        setControlVisible(name, true);

    // QT_TR_NOOP only marks the keys for translation. tr() in the loop below translates them in
    // this class's context.
    const std::pair<const char*, const char*> toolTips[] = {
        {"ButtonFlux", QT_TR_NOOP("StartStreamText")},
        {"ButtonFluxPause", QT_TR_NOOP("PauseStreamText")},
        {"ButtonFluxFullScreenMaximize", QT_TR_NOOP("FullScreenMaximizeStreamText")},
        {"ButtonFluxFullScreenMinimize", QT_TR_NOOP("FullScreenMinimizeStreamText")},
        {"ButttonUploadExplorer", QT_TR_NOOP("SendFileText")},
        {"ButtonUploadCapture", QT_TR_NOOP("SendCaptureText")},
        {"ButtonUploadWeb", QT_TR_NOOP("SendWebText")},
        {"ButtonUploadNote", QT_TR_NOOP("SendNoteText")},
        {"ButtonConfig", QT_TR_NOOP("OpenConfigurationText")},
        {"ButtonDisconnect", QT_TR_NOOP("DisconnectText")},
        {"ButtonCapture", QT_TR_NOOP("GetCaptureText")},
    };
    for (const auto& [name, key] : toolTips) {
        if (auto* button = getControl<UiCustomButton>(QLatin1String(name)))
            button->setToolTipText(tr(key));
    }
    // Without screen sharing, the stream button's tool tip explains why instead of offering a
    // start; updateFluxButtonState keeps it that way.
    if (buttonFlux && !screenSharing)
        buttonFlux->setToolTipText(screenSharingUnavailableText());
    // Matches the fan hidden above, so the next upload click opens it.
    uploadFanOpen = false;
}

// A name with no control in the UI description is ignored.
void UiMainWindowAdvanced::setControlVisible(const char* name, bool visible)
{
    if (QWidget* control = getControlByName(QLatin1String(name)))
        control->setVisible(visible);
}

// Replacing the window first cuts every connection from the old one to this window, so its signals
// stop arriving here. Passing null only detaches.
void UiMainWindowAdvanced::setUiConfigurationWindow(Plivora::UiConfigurationWindow* window)
{
    if (configuration)
        configuration->disconnect(this);
    configuration = window;
    if (!configuration)
        return;
    configuration->setWindowModality(Qt::ApplicationModal);
    // The desktop's grant to share again without asking lives in the preferences' file.
    const QPointer<Plivora::UiConfigurationWindow> preferences = configuration;
    // Both callbacks hold a QPointer. Once the preferences window is gone, the getter gives an
    // empty token and the setter does nothing.
    facade->setRestoreTokenStore(
        [preferences] { return preferences ? preferences->restoreToken() : QString(); },
        [preferences](const QString& token) {
            if (preferences)
                preferences->setRestoreToken(token);
        });
    connect(configuration, &Plivora::UiConfigurationWindow::configurationUpdated, this,
            &UiMainWindowAdvanced::onConfigurationUpdated);
    connect(configuration, &Plivora::UiConfigurationWindow::userNameChanged, this,
            &UiMainWindowAdvanced::sendNewName);
    connect(configuration, &Plivora::UiConfigurationWindow::remoteControlAuthorizationChanged, this,
            &UiMainWindowAdvanced::sendRemoteControlSlot);
    if (AccessibilityCheck::macOSVersion_10_14_OrLater())
        connect(configuration, &Plivora::UiConfigurationWindow::accessibilityObtained, this,
                &UiMainWindowAdvanced::sltOnAccessibilityObtained);
}

// Copies into MeetingState the two values the meeting's thread reads. Remote control is stored as
// allowed only when screen sharing is possible.
void UiMainWindowAdvanced::loadConfiguration()
{
    if (!configuration)
        return;
    configuration->loadConfiguration();
    // The meeting's own copies, which its thread reads; the rest is read from the preferences.
    const UserSettings& settings = configuration->preferences().stored();
    controller->state().setUserName(settings.userName);
    controller->state().remoteControlAllowed = settings.configRemoteControl && screenSharing;
    configuration->updateConfiguration();
}

void UiMainWindowAdvanced::onConfigurationUpdated()
{
    if (!configuration)
        return;
    // Compared with the meeting's copy before loadConfiguration overwrites it, so the facade hears
    // only a change. Example: stored true and now false gives one remoteInteractionActived(false).
    const bool allowed = configuration->getConfigRemoteControl() && screenSharing;
    if (allowed != controller->state().remoteControlAllowed)
        facade->remoteInteractionActived(allowed);
    loadConfiguration();
}

void UiMainWindowAdvanced::setServerItem(const Kov::Network::ServerItem& item, const QString&)
{
    // Each server item starts a new meeting. The one-time remote-control note may be said again,
    // and the send queue targets the new room.
    server = item;
    sharingReport.meetingStarted();
    sendQueue->setRoom({QHostAddress(server.ipAddress), server.port});
    // A channel of the last meeting that will not end leaves no meeting to show: back to the
    // entry window, as after a failed connection.
    if (!controller->join(QHostAddress(server.ipAddress), server.port))
        QMetaObject::invokeMethod(this, "stlConnectionStopped", Qt::QueuedConnection);
}

void UiMainWindowAdvanced::setUiBeaconsWindow(UiFreeWindow* window)
{
    entryWindow = window;
}

// Without a preferences window the stored index is 0. The index is checked against the screens
// present now: a stored 2 with one monitor gives screen 0.
int UiMainWindowAdvanced::chosenScreen() const
{
    const int stored = configuration ? configuration->preferences().stored().screenId : 0;
    return chosenScreenIndex(stored, ScreenLayout::current().screenCount());
}

KeepOnTop UiMainWindowAdvanced::toolWindowsOnTop() const
{
    return configuration && configuration->getConfigIsOnTop() ? KeepOnTop::Yes : KeepOnTop::No;
}

// Gathers the shared flags, the local streaming sample and the facade's pause state, then applies
// the look from streamButtonsLook to each widget that exists.
void UiMainWindowAdvanced::updateFluxButtonState()
{
    const MeetingState& state = controller->state();
    StreamFlags flags;
    flags.loading = state.loading;
    flags.streaming = streaming;
    flags.paused = facade->isPaused();
    flags.fullscreenOffered = state.fullscreenOffered;
    flags.fullscreenAllowedNow = state.fullscreenAllowedNow;
    flags.shownFullscreen = state.shownFullscreen;
    const StreamButtonsLook look = streamButtonsLook(flags);

    if (loaderFlux)
        loaderFlux->setVisible(look.loaderVisible);
    if (buttonFlux) {
        buttonFlux->setCurrentImage(imageOf(*buttonFlux, look.fluxImage));
        buttonFlux->setToolTipText(screenSharing ? tr(look.fluxToolTipKey) : screenSharingUnavailableText());
    }
    applyLook(buttonPause, look.pause);
    if (pauseAnimation)
        pauseAnimation->setVisible(look.pauseAnimationVisible);
    applyLook(buttonMaximize, look.maximize);
    applyLook(buttonMinimize, look.minimize);

    // A one-line summary, such as "streaming paused maximize", is logged only when it differs from
    // the last one, so repeated ticks add no log lines.
    const QString shown = QLatin1String(look.loaderVisible    ? "loading"
                                        : look.fluxImage == 2 ? "streaming"
                                                              : "idle") +
                          QLatin1String(look.pauseAnimationVisible ? " paused" : "") +
                          QLatin1String(look.maximize.visible ? " maximize" : "") +
                          QLatin1String(look.minimize.visible ? " minimize" : "");
    if (shown != loggedButtons) {
        loggedButtons = shown;
        qCDebug(lcToolbar).noquote() << "stream buttons:" << shown;
    }
}

void UiMainWindowAdvanced::sltUpdateFluxButtonState()
{
    updateFluxButtonState();
}

// The send queue's acceptance wait is checked on every tick. The stream start is advanced only
// while loading or streaming.
void UiMainWindowAdvanced::tick()
{
    sendQueue->checkAcceptanceWait();
    MeetingState& state = controller->state();
    bool loading = state.loading;
    if (!loading && !streaming)
        return;
    // Example: loading with loadingTicks at 5 and the facade not streaming gives 6 ticks. That
    // reaches kLoadingTicksGiveUp, so loading and streaming both fall to false.
    const StreamStart next = afterTick({loading, streaming, loadingTicks}, facade->isStreaming());
    // Only a change is written: stream parameters arriving meanwhile set loading on their own.
    if (next.loading != loading)
        state.loading.compare_exchange_strong(loading, next.loading);
    streaming = next.streaming;
    loadingTicks = next.loadingTicks;
    updateFluxButtonState();
}

// Only the tick timer is handled here; any other timer goes to the base class.
void UiMainWindowAdvanced::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == tickTimer.timerId())
        tick();
    else
        UiFreeWindow::timerEvent(event);
}

// The sharingExplained flag lets the message show only once; later clicks are left to the tool
// tip.
void UiMainWindowAdvanced::explainSharingUnavailable()
{
    if (sharingExplained)
        return;
    sharingExplained = true;
    showMessage(screenSharingUnavailableTitle(), screenSharingUnavailableText());
}

// A click is ignored while a start is loading. A running stream is stopped at once. An idle one
// becomes a start: loading is set, the chosen screen goes to the facade, then the request is sent
// with that screen's size.
void UiMainWindowAdvanced::stlButtonFluxClicked()
{
    if (!screenSharing) {
        explainSharingUnavailable(); // the tool tip keeps saying it
        return;
    }
    MeetingState& state = controller->state();
    if (state.loading)
        return;
    const bool wasStreaming = facade->isStreaming();
    streaming = false;
    state.shownFullscreen = false;
    loadingTicks = 0;
    if (wasStreaming) {
        // Stopping needs no word to the room: it sees the stream connection end.
        state.loading = false;
        updateFluxButtonState();
        facade->stop();
        return;
    }
    state.loading = true;
    // Set before the size is read, so the request carries the size of the screen that will be
    // streamed.
    facade->setStreamedScreen(chosenScreen());
    updateFluxButtonState();
    controller->sendStreamRequest(facade->getStreamedScreenWidth(), facade->getStreamedScreenHeight());
}

// The facade calls this on this thread with a share's outcome and whether the room can drive it.
// The report decides both the return to idle and the single line to show.
void UiMainWindowAdvanced::sharingOutcome(PortalScreenSession::Outcome outcome, bool remoteControl)
{
    const bool allowed = configuration && configuration->getConfigRemoteControl();
    const SharingReaction reaction = sharingReport.react(outcome, remoteControl, allowed);
    if (reaction.backToIdle) {
        // As after the stop button; the facade has stopped already.
        MeetingState& state = controller->state();
        streaming = false;
        state.loading = false;
        state.shownFullscreen = false;
        loadingTicks = 0;
        updateFluxButtonState();
    }
    if (!reaction.message.isEmpty())
        showMessage(portalSharingTitle(), reaction.message);
}

// Toggles between pause and restart; without a running stream the click does nothing.
void UiMainWindowAdvanced::stlButtonFluxPauseClicked()
{
    if (!facade->isStreaming())
        return;
    if (facade->isPaused())
        facade->restart();
    else
        facade->pause();
    updateFluxButtonState();
}

// Ignored while fullscreenRequestPending is set, so a second click cannot send a second request
// before the room answers.
void UiMainWindowAdvanced::stlButtonFluxFullScreenMaximizeClicked()
{
    MeetingState& state = controller->state();
    if (!facade->isStreaming() || state.fullscreenRequestPending)
        return;
    // Shown at once; the room's full-screen state (24) confirms or corrects it.
    state.shownFullscreen = true;
    updateFluxButtonState();
    controller->sendFluxMaximizeRequest();
}

// Same rule as maximize: the button is shown as out of full screen at once, then the request is
// sent.
void UiMainWindowAdvanced::stlButtonFluxFullScreenMinimizeClicked()
{
    MeetingState& state = controller->state();
    if (!facade->isStreaming() || state.fullscreenRequestPending)
        return;
    state.shownFullscreen = false;
    updateFluxButtonState();
    controller->sendFluxMinimizeRequest();
}

void UiMainWindowAdvanced::stlButtonUploadClicked()
{
    showUploadFan(!uploadFanOpen);
}

// The configuration and disconnect buttons stay shown whether the fan is open or closed.
void UiMainWindowAdvanced::showUploadFan(bool open)
{
    uploadFanOpen = open;
    if (buttonUpload)
        buttonUpload->setCurrentImage(open ? buttonUpload->getImage2() : buttonUpload->getImage1());
    for (const char* name : kUploadButtons)
        setControlVisible(name, open);
    setControlVisible("ButtonConfig", true);
    setControlVisible("ButtonDisconnect", true);
    // Tests time the toolbar's answer to a click by this line.
    qCDebug(lcToolbar) << "upload fan" << (open ? "open" : "closed");
}

void UiMainWindowAdvanced::stlButtonUploadWebClicked()
{
    webLink->reset();
    openToolWindow(*webLink, toolWindowsOnTop());
}

// An empty URL means nothing is sent.
void UiMainWindowAdvanced::onWebWindowsClosed()
{
    if (!webLink->getUrl().isEmpty())
        controller->sendWebLink(webLink->getUrl());
}

void UiMainWindowAdvanced::stlButtonUploadNoteClicked()
{
    note->reset(false);
    openToolWindow(*note, toolWindowsOnTop());
    note->reset(false);
}

// A note that was not written sends nothing.
void UiMainWindowAdvanced::onNoteWindowsClosed()
{
    if (note->noteHasBeenWritten())
        controller->sendNote(note->getNote());
}

// Refreshes the preferences window from stored values and the screens present now, then shows the
// toolbar and that window. The stays-on-top flag is set before show, which is when it takes
// effect.
void UiMainWindowAdvanced::stlButtonConfigurationClicked()
{
    if (!configuration)
        return;
    configuration->resetScreenList();
    configuration->revertEdits(); // each opening shows the stored values
    configuration->setScreen(chosenScreen());
    // Remote control shows as on only when this program may really drive the desktop. Without
    // screen sharing the switch shows off by itself and the stored choice stays for an X11 session.
    if (screenSharing)
        configuration->setConfigRemoteControl(controller->state().remoteControlAllowed &&
                                              AccessibilityCheck::checkAccessibility(false));
    show();
    configuration->setWindowFlag(Qt::WindowStaysOnTopHint, configuration->getConfigIsOnTop());
    configuration->show();
}

void UiMainWindowAdvanced::sendNewName(QString userName)
{
    controller->sendNewName(userName);
}

void UiMainWindowAdvanced::sendRemoteControlSlot(bool allowed)
{
    controller->sendRemoteControl(allowed);
}

// Does nothing when access is already granted or was asked for before. Otherwise it calls
// checkAccessibility(true) once and remembers that it did.
void UiMainWindowAdvanced::requestAccessibility()
{
    if (AccessibilityCheck::checkAccessibility(false) || accessibilityAsked)
        return;
    AccessibilityCheck::checkAccessibility(true);
    accessibilityAsked = true;
}

// Turns remote control on by itself only when the preferences window is not shown and it is not on
// yet, and then tells the room.
void UiMainWindowAdvanced::sltOnAccessibilityObtained()
{
    if ((configuration && configuration->isVisible()) || controller->state().remoteControlAllowed)
        return;
    controller->state().remoteControlAllowed = true;
    controller->sendRemoteControl(true);
    accessibilityAsked = true;
}

// Applies the room's settings message: the title, screenshot permission together with the capture
// button's look, and the full-screen offer. It then redraws the stream buttons.
void UiMainWindowAdvanced::sltSettingsReceived(QJsonObject object)
{
    const MeetingPayloads::MeetingSettings settings = MeetingPayloads::meetingSettings(object);
    if (title)
        title->setText(settings.deviceName);
    controller->state().screenshotsAllowed = settings.screenshotsAllowed;
    if (buttonCapture) {
        buttonCapture->setActivated(settings.screenshotsAllowed);
        // The second picture is the disabled look.
        buttonCapture->setCurrentImage(settings.screenshotsAllowed ? buttonCapture->getImage1()
                                                                   : buttonCapture->getImage2());
    }
    controller->state().fullscreenOffered = settings.fullscreenOffered;
    updateFluxButtonState();
}

// Leaves the meeting and stops the stream, then switches the preferences window to its code
// profile.
void UiMainWindowAdvanced::stlButtonDisconnectClicked()
{
    controller->leave();
    facade->stop();
    if (configuration)
        configuration->setProfile(Plivora::UiConfigurationWindow::CodeWindowProfile);
}

// Leaves the meeting before ending the process with status 0.
void UiMainWindowAdvanced::stlButtonCloseClicked()
{
    controller->leave();
    processEnd(0);
}

void UiMainWindowAdvanced::stlButtonMinimizeClicked()
{
    showMinimized();
}

void UiMainWindowAdvanced::closeEvent(QCloseEvent* event)
{
    event->accept();
}

// Marks the next paint as the first after this show, so paintEvent logs the toolbar's position
// once per show.
void UiMainWindowAdvanced::showEvent(QShowEvent* event)
{
    firstPaintPending = true;
    UiFreeWindow::showEvent(event);
}

void UiMainWindowAdvanced::paintEvent(QPaintEvent* event)
{
    UiFreeWindow::paintEvent(event);
    if (firstPaintPending) {
        firstPaintPending = false;
        qCDebug(lcToolbar).noquote().nospace()
            << "toolbar shown at " << x() << ',' << y() << " size " << width() << 'x' << height();
    }
}

void UiMainWindowAdvanced::stlConnectionReady() {}

// Returns to the entry window. The stream stops, a pending capture and the upload fan are cleared,
// and the note and link windows are reset or hidden before the toolbar hides.
void UiMainWindowAdvanced::stlConnectionStopped()
{
    facade->stop();
    if (entryWindow)
        entryWindow->show();
    if (configuration)
        configuration->hide();
    setControlVisible("LoaderImage", false);
    // Running transfers go on, each on its own connection and to its own limits: what they post
    // is for no meeting, but a failure is still told.
    sendQueue->endMeeting();
    captureRequestPending = false;
    showUploadFan(false);
    note->reset(true);
    note->hide();
    webLink->hide();
    // The stream flags, the accepted extensions and the title stay for the next meeting.
    hide();
    qCDebug(lcToolbar) << "meeting ended";
}

} // namespace Plivora::Advanced
