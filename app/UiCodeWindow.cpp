/*
 * Runs the room-code entry window. After a one-second splash, the window fades in ten 50 ms steps.
 * Each code change, search notification, three-second no-server check and half-second poll
 * recomputes the display through entryDisplay and applies it to the controls. The search's
 * callback only emits a signal, so the list is read on the GUI thread. Joining builds the meeting
 * toolbar once and places it over this window, then hides this window and idles the search with a
 * blank code. The destructor stops the toolbar, update threads and search threads, in that order,
 * while the window still exists.
 */
#include "app/UiCodeWindow.h"

#include "app/ApplicationVersion.h"
#include "app/InstanceGuard.h"
#include "app/MachinePolicy.h"
#include "app/ToolbarPlacement.h"
#include "app/UpdatePrompts.h"
#include "meeting/MeetingFacade.h"
#include "meeting/UiMainWindowAdvanced.h"
#include "platform/ProcessEnd.h"
#include "preferences/UiConfigurationWindow.h"
#include "ui/UiCodeTextbox.h"

#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QScreen>
#include <QTimerEvent>

// What the window shows after each refresh, for following a session from its log
// (QT_LOGGING_RULES="plivora.entrywindow.debug=true").
Q_LOGGING_CATEGORY(lcEntryWindow, "plivora.entrywindow", QtInfoMsg)

namespace {

// These are the names used in the debug display line. The switch has no default, so "?" covers a
// value outside the enum.
const char* stateName(SearchState state)
{
    switch (state) {
    case SearchState::EnterCode:
        return "EnterCode";
    case SearchState::Searching:
        return "Searching";
    case SearchState::ServerFound:
        return "ServerFound";
    case SearchState::NoServerFound:
        return "NoServerFound";
    }
    return "?";
}

} // namespace

// A null search falls back to the network search. processEnd ends the process at once unless
// setProcessEnd replaces it.
UiCodeWindow::UiCodeWindow(std::unique_ptr<ServerSearch> serverSearch,
                           SessionCapabilities sessionCapabilities)
    : search(serverSearch ? std::move(serverSearch) : makeNetworkServerSearch()), processEnd(endProcessNow),
      session(std::move(sessionCapabilities))
{
    setWindowTitle(QStringLiteral("Plivora Client"));
    splashTimer.setSingleShot(true);
    splashTimer.setTimerType(Qt::PreciseTimer);
    // The fade timer repeats until sltChangeSplashScreenOpacity stops it after the last step.
    fadeTimer.setTimerType(Qt::PreciseTimer);
    noServerTimer.setSingleShot(true);
    noServerTimer.setTimerType(Qt::PreciseTimer); // a coarse timer may fire 5 % early
    connect(&splashTimer, &QTimer::timeout, this, &UiCodeWindow::sltAfterSplashScreen);
    connect(&fadeTimer, &QTimer::timeout, this, &UiCodeWindow::sltChangeSplashScreenOpacity);
    connect(&noServerTimer, &QTimer::timeout, this, &UiCodeWindow::sltNoServerFound);

    QFontDatabase::addApplicationFont(QStringLiteral(":/MainWidget/Muli-Regular.ttf"));
    setUiName(QStringLiteral("UiCodeWindow"));
    // Its first load reads the settings file, and writes it on a first start.
    configuration = new Plivora::UiConfigurationWindow(this, session.screenSharing,
                                                       session.captureBackend == CaptureBackend::Portal);
    loadUi();
    // The hooks let the update prompts read the server list, empty the code, refresh the display
    // and end the process through this window.
    updates = std::make_unique<UpdatePrompts>(
        *this,
        UpdatePrompts::Hooks{[this] { return search->getServerItems(); }, [this] { resetCode(); },
                             [this] { updateServerSearchUi(); }, [this](int status) { processEnd(status); }});
    // The check is enabled only when the build includes it and the machine policy allows it.
    updates->setCheckEnabled(UpdateManager::isCheckBuilt() && machinePolicy().updateCheck);

    guard = std::make_unique<InstanceGuardServer>(this);
    guard->listen(); // failure: the client runs without a listener, as a later instance will

    // A QBasicTimer is delivered to timerEvent, not through a signal. Coarse timing is enough for
    // a poll.
    listPollTimer.start(kListPollMs, Qt::CoarseTimer, this);
}

UiCodeWindow::~UiCodeWindow()
{
    toolbar.reset(); // ends its meeting while the configuration window still exists
    guard.reset();
    updates.reset(); // stops the update threads, which read the search's list
    // Clearing the callback first means the stopping search cannot emit into a window that is
    // being destroyed.
    search->setCallbackOnServersListChanged({});
    search.reset(); // stops and waits for the search threads while this window still exists
}

Plivora::UiConfigurationWindow* UiCodeWindow::configurationWindow() const
{
    return configuration;
}

// Only the custom type "UiTextboxCode" is built here. Every other type returns null.
QWidget* UiCodeWindow::addControlCustum(const ControlInfo& info, QWidget* parent)
{
    if (info.type != "UiTextboxCode")
        return nullptr;
    return UiCodeTextbox::create(info, parent, this);
}

// Each control is looked up by name and may be absent, so every later use tests its pointer.
void UiCodeWindow::onUiLoaded()
{
    if (auto* version = getControl<QLabel>(QStringLiteral("LabelVersionWidget"))) {
        version->setText(QStringLiteral("V") + QLatin1String(ApplicationVersion));
        version->show();
    }
    if (QWidget* splash = getControlByName(QStringLiteral("SplashScreen"))) {
        // The splash owns the effect. splashOpacity is a QPointer, so it reads null if the splash
        // deletes it.
        splashOpacity = new QGraphicsOpacityEffect(splash);
        splashOpacity->setOpacity(1.0);
        splash->setGraphicsEffect(splashOpacity);
    }
    fadeStep = 0;

    codeBox = getControl<UiCodeTextbox>(QStringLiteral("TextboxCode"));
    labelRoom = getControl<QLabel>(QStringLiteral("LabelRoom"));
    labelUserCount = getControl<QLabel>(QStringLiteral("LabelUserCount"));
    loaderImage = getControlByName(QStringLiteral("LoaderImage"));
    buttonConnect = getControlByName(QStringLiteral("ButtonConnect"));

    // The connect button shows only once entryDisplay finds a server. The splash timer starts its
    // one-second wait here.
    setControlVisible("ButtonConnect", false);
    splashTimer.start(kSplashMs);

    if (codeBox) {
        connect(codeBox, &UiCodeTextbox::codeChanged, this, &UiCodeWindow::sltCodeChanged);
        codeBox->setFocus();
    }
    // These two show texts that come from a room (its name): never as markup.
    if (labelRoom) {
        labelRoom->setTextFormat(Qt::PlainText);
        labelRoom->show();
        labelRoom->setText(tr("Connexion"));
    }
    if (labelUserCount) {
        labelUserCount->setTextFormat(Qt::PlainText);
        labelUserCount->setText(tr("Enter Code"));
    }

    // With AutoConnection, an emit from a search thread is queued to this window's thread, where
    // sltServersListChanged reads the list.
    search->init();
    search->setCallbackOnServersListChanged([this] { emit internSigServersListChanged(); });
    connect(this, &UiCodeWindow::internSigServersListChanged, this, &UiCodeWindow::sltServersListChanged,
            Qt::AutoConnection);

    // The controls start with every update view hidden and the network configuration button shown,
    // which matches the empty code in EnterCode.
    setControlVisible("LoaderImage", false);
    setControlVisible("ApplyUpdateView", false);
    setControlVisible("ButtonNetworkConfiguration", true);
    setControlVisible("ButtonDoUpdate", false);
    setControlVisible("ButtonDoUpdateText", false);
    setControlVisible("DownloadUpdateView", false);
    setControlVisible("UpdateErrorView", false);
    setControlVisible("UpdateNoticeLabel", false);
    searchState = SearchState::EnterCode;
}

void UiCodeWindow::setControlVisible(const char* name, bool visible)
{
    if (QWidget* control = getControlByName(QLatin1String(name)))
        control->setVisible(visible);
}

void UiCodeWindow::sltAfterSplashScreen()
{
    splashTimer.stop();
    // Fading starts one second after loading, with one step every 50 ms.
    fadeTimer.start(kFadeStepMs);
}

void UiCodeWindow::sltChangeSplashScreenOpacity()
{
    ++fadeStep;
    if (splashOpacity)
        splashOpacity->setOpacity(static_cast<qreal>(kFadeSteps - fadeStep) / kFadeSteps);
    if (fadeStep >= kFadeSteps) {
        setControlVisible("SplashScreen", false);
        fadeTimer.stop();
    }
}

void UiCodeWindow::stlButtonCloseClicked()
{
    // Status 0 goes to processEnd, which ends the process unless a test replaced it.
    processEnd(0);
}

void UiCodeWindow::sltCodeChanged(const QString& code)
{
    if (updates)
        updates->codeChanged();
    search->setCodeToFind(code);
    // A code without '_' is complete. Such a code shows Searching and restarts the three-second
    // check, so only the last complete code is checked. A code still holding '_' returns to
    // EnterCode and cancels any pending check.
    if (!code.contains(QLatin1Char('_'))) {
        searchState = SearchState::Searching;
        updateServerSearchUi();
        // One pending check, for the code typed last.
        noServerTimer.start(kNoServerCheckMs);
    } else {
        noServerTimer.stop();
        searchState = SearchState::EnterCode;
        updateServerSearchUi();
    }
}

void UiCodeWindow::sltServersListChanged()
{
    const QList<Kov::Network::ServerItem> servers = search->getServerItems();
    // A non-empty list shows ServerFound whatever the code is.
    if (!servers.isEmpty()) {
        searchState = SearchState::ServerFound;
        updateServerSearchUi();
        if (updates)
            updates->serversListed();
        return;
    }
    // An empty list shows NoServerFound only for a complete code, so a list that empties while the
    // user types returns to EnterCode.
    const bool complete = codeBox && !codeBox->getCode().contains(QLatin1Char('_'));
    searchState = complete ? SearchState::NoServerFound : SearchState::EnterCode;
    updateServerSearchUi();
}

void UiCodeWindow::sltNoServerFound()
{
    // This fires three seconds after the last complete code. A list that filled in the meantime
    // keeps its ServerFound display.
    if (!search->getServerItems().isEmpty())
        return;
    const bool complete = codeBox && !codeBox->getCode().contains(QLatin1Char('_'));
    searchState = complete ? SearchState::NoServerFound : SearchState::EnterCode;
    updateServerSearchUi();
}

void UiCodeWindow::updateServerSearchUi()
{
    // Without a code box, the code reads as all '_', which counts as incomplete.
    const QString code = codeBox ? codeBox->getCode() : QStringLiteral("_____");
    // Asked only when it is shown: it lists the machine's interfaces.
    const Kov::Network::NoRoomReason reason = searchState == SearchState::NoServerFound
                                                  ? search->noRoomReason()
                                                  : Kov::Network::NoRoomReason::Unknown;
    // entryDisplay decides from the state, code, list, update answer, the state shown now, and the
    // user-count label's visibility and text. Its state replaces searchState, so it can move the
    // state on, for example to a room that cannot be joined.
    const EntryDisplay display =
        entryDisplay(searchState, code, search->getServerItems(), getUpdateResponse(), shownState,
                     labelUserCount && !labelUserCount->isHidden(),
                     labelUserCount ? labelUserCount->text() : QString(), reason);
    searchState = display.state;
    shownState = display.state;
    if (loaderImage)
        loaderImage->setVisible(display.loaderVisible);
    if (buttonConnect)
        buttonConnect->setVisible(display.connectVisible);
    setControlVisible("ButtonDoUpdate", display.updateButtonsVisible);
    setControlVisible("ButtonDoUpdateText", display.updateButtonsVisible);
    if (labelRoom) {
        labelRoom->show();
        labelRoom->setText(display.roomText);
    }
    if (labelUserCount) {
        labelUserCount->setText(display.userCountText);
        labelUserCount->setVisible(display.userCountVisible);
    }
    // The log line is built only when the debug category is enabled.
    if (!lcEntryWindow().isDebugEnabled())
        return;
    const QString shown =
        QStringLiteral("display %1 room \"%2\" users \"%3\" connect %4")
            .arg(QLatin1String(stateName(display.state)), display.roomText,
                 display.userCountVisible
                     ? QString(display.userCountText).replace(QLatin1Char('\n'), QLatin1Char(' '))
                     : QString(),
                 display.connectVisible ? QStringLiteral("true") : QStringLiteral("false"));
    // The list poll refreshes every half second, also while hidden: only changes are logged.
    if (shown != loggedDisplay) {
        loggedDisplay = shown;
        qCDebug(lcEntryWindow).noquote() << shown;
    }
}

void UiCodeWindow::timerEvent(QTimerEvent* event)
{
    // Other timers go to the base class.
    if (event->timerId() != listPollTimer.timerId()) {
        UiFreeWindow::timerEvent(event);
        return;
    }
    // Every 500 ms, a non-empty list is applied again through sltServersListChanged.
    if (!search->getServerItems().isEmpty())
        sltServersListChanged();
    const bool hidden = !isVisible();
    // The search is paused while this window is hidden and resumed when it shows. setPause is
    // called only when the state must change.
    if (search->pause() != hidden)
        search->setPause(hidden);
}

void UiCodeWindow::sendKeyPress(QKeyEvent* event)
{
    // Return and Enter join only while the connect button shows. Either way they are consumed and
    // never reach the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (buttonConnect && !buttonConnect->isHidden())
            stlButtonConnectClicked();
        return;
    }
    UiFreeWindow::sendKeyPress(event);
}

void UiCodeWindow::stlButtonConnectClicked()
{
    const QList<Kov::Network::ServerItem> servers = search->getServerItems();
    // With an empty list there is nothing to join, and the display stays as it is.
    if (servers.isEmpty())
        return;
    // Only the first server in the list is joined.
    const Kov::Network::ServerItem server = servers.first();
    // A room of another kind would leave the user without any window: the entry window stays,
    // with the code, and its display says that this room cannot be joined.
    if (server.type != kJoinableServerType) {
        updateServerSearchUi();
        return;
    }
    // The toolbar is built once, at the first join, and reused afterwards. A factory, when set,
    // replaces the real toolbar.
    if (!toolbar) {
        if (toolbarFactory) {
            toolbar = toolbarFactory();
        } else {
            Plivora::Advanced::UiMainWindowAdvanced::Platform platform;
            platform.screenSharing = session.screenSharing;
            platform.captureBackend = session.captureBackend;
            toolbar = std::make_unique<Plivora::Advanced::UiMainWindowAdvanced>(std::move(platform));
        }
        toolbar->setUiConfigurationWindow(configuration);
        toolbar->loadConfiguration();
    }
    // The preferences window switches to its meeting profile here. The network configuration
    // button switches it back to the entry profile.
    configuration->setProfile(Plivora::UiConfigurationWindow::AdvancedProfile);
    toolbar->setServerItem(server, codeBox ? codeBox->getCode() : QString());
    toolbar->setUiBeaconsWindow(this);
    // This centres the toolbar on this window's frame and clamps it to the available area of the
    // screen under the frame's centre. With no screen there, the area is empty and the toolbar
    // keeps the plain centred position.
    const auto placeOverThis = [this] {
        const QScreen* screen = QGuiApplication::screenAt(frameGeometry().center());
        toolbar->move(toolbarPosition(frameGeometry(), toolbar->size(),
                                      screen ? screen->availableGeometry() : QRect()));
    };
    // The toolbar's size follows the density of the screen it lies on: it takes that size
    // before it is placed, not once it shows.
    placeOverThis();
    // The first move puts the toolbar on the right screen so updateScale reads that screen's
    // density. The second move recentres it with the resulting size.
    toolbar->updateScale();
    placeOverThis();
    toolbar->show();

    // The window hides and returns to an empty code. The search idles but keeps its list, and the
    // no-server check is cancelled so it cannot fire after the join.
    hide();
    search->setCode(QStringLiteral("_____")); // idle; the list stays as it was
    noServerTimer.stop();
    if (codeBox)
        codeBox->reset();
    searchState = SearchState::EnterCode;
    updateServerSearchUi();
}

void UiCodeWindow::sltButtonNetworkConfigurationClicked()
{
    // The preferences window opens in its entry-window profile.
    configuration->setProfile(Plivora::UiConfigurationWindow::CodeWindowProfile);
    configuration->show();
}

void UiCodeWindow::setUpdateResponse(int response)
{
    updates->setUpdateResponse(response);
}

int UiCodeWindow::getUpdateResponse() const
{
    // This is 0 while no update prompts exist.
    return updates ? updates->updateResponse() : 0;
}

void UiCodeWindow::resetCode()
{
    // The update prompts call this through their hooks. Without a code box it does nothing.
    if (!codeBox)
        return;
    codeBox->setFocus();
    codeBox->reset();
    searchState = SearchState::EnterCode;
    updateServerSearchUi();
}

void UiCodeWindow::sltButtonUpdateClicked()
{
    // The three update slots only forward to the update prompts.
    updates->ShowUpdatePopup();
}

void UiCodeWindow::sltDoUpdateValid()
{
    updates->sltDoUpdateValid();
}

void UiCodeWindow::sltDoUpdateCancel()
{
    updates->sltDoUpdateCancel();
}
