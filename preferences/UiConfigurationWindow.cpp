/*
 * Binds the controls of a loaded window description to a PreferencesModel. Edits go to pending
 * values, and settle() sets stored and pending values together. onUiLoaded finds the named
 * controls, connects them, applies the profile, shows the policy locks and then re-reads the
 * settings file. Closing the window commits the pending values and emits a signal for each change.
 * The remote-control switch also depends on screen sharing and on the accessibility permission,
 * which a background AccessibilityWait reports as a queued call. The dialogs are reached through a
 * replaceable PreferenceDialogs.
 */
#include "preferences/UiConfigurationWindow.h"

#include "app/LanguageChoice.h"
#include "app/SettingsFile.h"
#include "input/AccessibilityCheck.h"
#include "network/NetworkConfigDeploy.h"
#include "network/NetworkConfigFile.h"
#include "preferences/PreferenceDialogs.h"
#include "ui/ScreenLayout.h"
#include "ui/ScreenSharingNotice.h"
#include "ui/UiCustomButton.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>

namespace Plivora {

namespace {

// Positions in the language list, matching the order of the addItem calls in onUiLoaded.
constexpr int kEnglishIndex = 0;
constexpr int kFrenchIndex = 1;
// Opacity that showLocks gives the controls a policy locks.
constexpr qreal kLockedOpacity = 0.45;

} // namespace

UiConfigurationWindow::UiConfigurationWindow(QWidget* parent, bool canShareScreen, bool desktopAsks)
    : UiFreeWindow(parent), model(machinePolicy()), screenSharing(canShareScreen),
      desktopChoosesScreen(desktopAsks), accessibilityWait([this] {
          // On the wait's thread: the window is only touched on its own thread.
          QMetaObject::invokeMethod(
              this, [this] { onAccessibilityGranted(); }, Qt::QueuedConnection);
      }),
      dialogs(std::make_unique<SystemPreferenceDialogs>())
{
    setObjectName(QStringLiteral("PlivoraWidgetForm"));
    setEnabled(true);
    setAcceptDrops(true);
    setUiName(QStringLiteral("UiConfigurationWindow"));
    // Copied once so that showSwitch can pick between the two images on every toggle.
    switchOnImage = QLatin1String(kSwitchOnImage);
    switchOffImage = QLatin1String(kSwitchOffImage);
    // The first load records the language this run started in; later loads keep it.
    loadUi();
    // stlButtonCloseClicked emits closed, which commits the pending edits.
    connect(this, &UiConfigurationWindow::closed, this, &UiConfigurationWindow::onConfigurationWindowsClosed);
}

UiConfigurationWindow::~UiConfigurationWindow() = default;

// Every later dialog call goes through the replacement without a null check, so it must not be
// null.
void UiConfigurationWindow::setDialogs(std::unique_ptr<PreferenceDialogs> replacement)
{
    dialogs = std::move(replacement);
}

// Locks are shown first. Re-reading the file then settles each value, so the new policy's fixed
// values replace the stored ones.
void UiConfigurationWindow::setMachinePolicy(const MachinePolicy& replacement)
{
    model.setPolicy(replacement);
    showLocks();
    loadConfiguration();
}

// Only AdvancedProfile picks the advanced description, and any other number picks the entry-window
// one. Reloading brings fresh controls that the profile's configure() then adjusts.
void UiConfigurationWindow::setProfile(int profile)
{
    currentProfileType = static_cast<ConfigurationProfile>(profile);
    if (currentProfileType == AdvancedProfile) {
        setUiName(QStringLiteral("UiConfigurationWindowAdvanced"));
        currentProfile = &advancedWindowConfiguration;
    } else {
        setUiName(QStringLiteral("UiConfigurationWindow"));
        currentProfile = &codeWindowConfiguration;
    }
    loadUi();
}

QWidget* UiConfigurationWindow::addControlCustum(const ControlInfo&, QWidget*)
{
    return nullptr;
}

// The screen list is filled before followControls connects it, so filling it edits nothing. The
// language list is likewise filled before its connection.
void UiConfigurationWindow::onUiLoaded()
{
    selectScreen = getControl<QComboBox>(QStringLiteral("SelectScreen"));
    resetScreenList();

    userNameEdit = getControl<QLineEdit>(QStringLiteral("UserName"));
    captureDestination = getControl<QLineEdit>(QStringLiteral("CaptureDestination"));
    widgetOnTop = getControl<UiCustomButton>(QStringLiteral("WidgetOnTop"));
    remoteControl = getControl<UiCustomButton>(QStringLiteral("RemoteControl"));
    followControls();
    showSwitch(widgetOnTop, model.stored().configIsOnTop);
    // The switch shows on only if the stored choice, screen sharing and a granted permission all
    // hold. The check here never prompts.
    showSwitch(remoteControl, model.stored().configRemoteControl && screenSharing &&
                                  AccessibilityCheck::checkAccessibility(false));

    selectLanguage = getControl<QComboBox>(QStringLiteral("SelectLanguage"));
    if (selectLanguage) {
        selectLanguage->clear();
        // Shown in the current language, stored as the key that settings files hold.
        selectLanguage->addItem(tr("English"), QLatin1String(kLanguageEnglish));
        selectLanguage->addItem(tr("Francais"), QLatin1String(kLanguageFrench));
    }

    setControlText("TitleText", tr("TitleText"));
    setControlText("SelectScreenText", tr("SelectScreenText"));
    setControlText("UserNameText", tr("UserNameText"));
    setControlText("CaptureDestinationText", tr("CaptureDestinationText"));
    setControlText("WidgetOnTopText", tr("WidgetOnTopText"));
    setControlText("RemoteControlText", tr("RemoteControlText"));
    setControlText("SelectLanguageText", tr("SelectLanguageText"));
    // This runs after userNameEdit is found, because the note's width is taken from its geometry.
    showDesktopChoosesScreen();
    setControlText("LanguageChangeWarningText", tr("LanguageChangeWarningText"));
    for (const char* name : {"WidgetOnTopText", "RemoteControlText"}) {
        if (auto* label = getControl<QLabel>(QLatin1String(name)))
            label->setWordWrap(true);
    }
    languageWarning = getControl<QLabel>(QStringLiteral("LanguageChangeWarningText"));
    // The warning stays hidden until a choice differs from initialLanguageIndex.
    if (languageWarning)
        languageWarning->hide();

    if (selectLanguage)
        connect(selectLanguage, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &UiConfigurationWindow::stlSelectLanguageIndexChanged);

    // The profile adjusts the controls before the file's values are loaded into them, so
    // loadConfiguration has the last word on what they show.
    if (currentProfile)
        currentProfile->configure(this);

    showLocks();
    loadConfiguration();
}

void UiConfigurationWindow::followControls()
{
    // Every change of a control, typed or set, is an edit of the pending values.
    if (selectScreen)
        connect(selectScreen, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
            if (index >= 0) // -1 while the list is rebuilt
                model.edit(&UserSettings::screenId, index);
        });
    if (userNameEdit)
        connect(userNameEdit, &QLineEdit::textChanged, this,
                [this](const QString& text) { model.edit(&UserSettings::userName, text); });
    if (captureDestination)
        connect(captureDestination, &QLineEdit::textChanged, this,
                [this](const QString& text) { model.edit(&UserSettings::capturePath, text); });
}

void UiConfigurationWindow::showLocks()
{
    const MachinePolicy& policy = model.policy();
    const QString why = tr("Set by your administrator");
    // Missing controls are skipped. Locking a faded control again keeps its effect, so fades never
    // stack. Clearing the effect lets Qt delete the old one.
    const auto lock = [&why](QWidget* control, bool locked) {
        if (!control)
            return;
        control->setEnabled(!locked);
        control->setToolTip(locked ? why : QString());
        // Style sheets fix the colours of the labels and pictures: faded, they read as greyed.
        if (!locked) {
            control->setGraphicsEffect(nullptr);
        } else if (!control->graphicsEffect()) {
            auto* faded = new QGraphicsOpacityEffect(control);
            faded->setOpacity(kLockedOpacity);
            control->setGraphicsEffect(faded);
        }
    };
    lock(remoteControl, policy.locksRemoteControl());
    lock(getControlByName(QStringLiteral("RemoteControlText")), policy.locksRemoteControl());
    lock(userNameEdit, policy.locksUserName());
    lock(getControlByName(QStringLiteral("UserNameText")), policy.locksUserName());
}

// The result messages and the administrator button stay hidden until an import;
// stlButtonNetworkFileImportClicked shows the one that applies.
void UiConfigurationWindow::CodeWindowConfiguration::configure(UiConfigurationWindow* window)
{
    window->setControlText("NetworkFileImportText", tr("Import the network configuration file"));
    window->setControlText("NetworkFileImportInfoText", tr("File successfully deployed"));
    window->setControlText("NetworkFileImportAlertText", tr("File failed to deploy"));
    window->setControlText("NetworkFileImportAdminAlertText",
                           tr("File failed to deploy : administrator right required. Restart Plivora "
                              "Client in administrator mode ?"));
    for (const char* name : {"NetworkFileImportText", "NetworkFileImportInfoText",
                             "NetworkFileImportAlertText", "NetworkFileImportAdminAlertText"}) {
        if (auto* label = window->getControl<QLabel>(QLatin1String(name)))
            label->setWordWrap(true);
    }
    if (auto* confirm =
            window->getControl<UiCustomButton>(QStringLiteral("ButtonNetworkFileImportAdminText"))) {
        confirm->captionLabel()->setText(tr("Confirm"));
        confirm->captionLabel()->setAlignment(Qt::AlignCenter);
    }
    for (const char* name :
         {"NetworkFileImportInfoText", "NetworkFileImportAlertText", "NetworkFileImportAdminAlertText",
          "ButtonNetworkFileImportAdmin", "ButtonNetworkFileImportAdminText"})
        window->setControlVisible(name, false);
}

// The advanced window hides the import button with its texts.
void UiConfigurationWindow::AdvancedWindowConfiguration::configure(UiConfigurationWindow* window)
{
    for (const char* name : {"NetworkFileImportText", "ButtonNetworkFileImport", "NetworkFileImportInfoText",
                             "NetworkFileImportAlertText"})
        window->setControlVisible(name, false);
}

// A name with no matching label is ignored, as in setControlVisible.
void UiConfigurationWindow::setControlText(const char* name, const QString& text)
{
    if (auto* label = getControl<QLabel>(QLatin1String(name)))
        label->setText(text);
}

void UiConfigurationWindow::setControlVisible(const char* name, bool visible)
{
    if (QWidget* control = getControlByName(QLatin1String(name)))
        control->setVisible(visible);
}

void UiConfigurationWindow::showSwitch(UiCustomButton* button, bool on) const
{
    if (button)
        button->setCurrentImage(on ? switchOnImage : switchOffImage);
}

// Entries are numbered from 1 while their positions start at 0, and a screenId is the position.
// Clearing moves the index to -1, which the edit connection ignores.
void UiConfigurationWindow::resetScreenList()
{
    if (!selectScreen)
        return;
    selectScreen->clear();
    const int screens = ScreenLayout::current().screenCount();
    for (int number = 1; number <= screens; ++number)
        selectScreen->addItem(tr("Screen") + QLatin1Char(' ') + QString::number(number));
    selectScreen->setEnabled(true);
}

// A note right of the screen list, in the look of the switches' labels; the list stays, as the
// screen the desktop's dialog offers first where it can.
void UiConfigurationWindow::showDesktopChoosesScreen()
{
    // This only applies where the desktop chooses the screen and the list exists.
    if (!desktopChoosesScreen || !selectScreen)
        return;
    const QString text = tr("SelectScreenDesktopNote");
    selectScreen->setToolTip(text);
    // A new description brings a new list: the note of the previous one goes.
    delete screenNote;
    auto* note = new QLabel(text, selectScreen->parentWidget());
    note->setObjectName(QStringLiteral("SelectScreenDesktopNote"));
    screenNote = note;
    if (const auto* look = getControl<QLabel>(QStringLiteral("RemoteControlText"))) {
        note->setFont(look->font());
        note->setStyleSheet(look->styleSheet());
        note->setPalette(look->palette());
    }
    note->setWordWrap(true);
    const QRect list = selectScreen->geometry();
    // Example: with the list's right edge at 209, its height 30 and the name field's right edge at
    // 409, the gap is 15. The note then starts at x 224 and is 185 wide. Without a name field, the
    // note is one list width minus the gap.
    const int right = userNameEdit ? userNameEdit->geometry().right() : list.right() + list.width();
    const int gap = list.height() / 2;
    const int width = std::max(0, right - list.right() - gap);
    // Centred on the list, taller than it where the text needs more lines.
    const int height = std::max(list.height(), note->heightForWidth(width));
    note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    note->setGeometry(list.right() + gap, list.center().y() - height / 2, width, height);
    note->show();
}

void UiConfigurationWindow::loadConfiguration()
{
    model.load(SettingsFile::loadConfiguration());
    // A copy, because each setter below settles the model and the later setters must still see the
    // file's values.
    const UserSettings settings = model.stored();
    setScreen(settings.screenId);
    setUserName(settings.userName);
    setCapturePath(settings.capturePath);
    setConfigIsOnTop(settings.configIsOnTop);
    setConfigRemoteControl(settings.configRemoteControl);
    // No choice in the file: start-up took the system's language, and so does the list.
    setLangage(settings.langage.isEmpty() ? languageForLocale(QLocale().name()) : settings.langage);
    // The key shown, so that closing without a change writes nothing.
    model.settle(&UserSettings::langage, getLangage());
}

void UiConfigurationWindow::saveConfiguration()
{
    model.save(); // failures are silent: the values stay in memory
}

// Settling the stored values again brings each pending value back to its stored one. setLangage
// also recomputes the language warning.
void UiConfigurationWindow::revertEdits()
{
    const UserSettings stored = model.stored();
    setScreen(stored.screenId);
    setUserName(stored.userName);
    setCapturePath(stored.capturePath);
    setConfigIsOnTop(stored.configIsOnTop);
    setConfigRemoteControl(stored.configRemoteControl);
    setLangage(stored.langage);
}

void UiConfigurationWindow::setScreen(int screen)
{
    const int screens = selectScreen ? selectScreen->count() : 0;
    // A screen unplugged since it was chosen: the first one, as the list then shows.
    model.settle(&UserSettings::screenId, screen >= 0 && screen < screens ? screen : 0);
    if (selectScreen)
        selectScreen->setCurrentIndex(model.stored().screenId);
}

void UiConfigurationWindow::setUserName(const QString& name)
{
    model.settle(&UserSettings::userName, name); // the login name when the policy fixes it
    if (userNameEdit)
        userNameEdit->setText(model.stored().userName);
}

void UiConfigurationWindow::setCapturePath(const QString& path)
{
    model.settle(&UserSettings::capturePath, path);
    if (captureDestination)
        captureDestination->setText(path);
}

void UiConfigurationWindow::setConfigIsOnTop(bool onTop)
{
    model.settle(&UserSettings::configIsOnTop, onTop);
    showSwitch(widgetOnTop, onTop);
}

void UiConfigurationWindow::setConfigRemoteControl(bool authorized)
{
    model.settle(&UserSettings::configRemoteControl, authorized); // the policy's value when it fixes it
    // Without screen sharing the switch shows off, while a stored true is kept.
    showSwitch(remoteControl, model.stored().configRemoteControl && screenSharing);
}

void UiConfigurationWindow::setLangage(const QString& language)
{
    // The index is the only thing taken from the key. Any key that isFrenchLanguage rejects shows
    // English.
    const int index = isFrenchLanguage(language) ? kFrenchIndex : kEnglishIndex;
    // Recorded before the selection moves, so that the first selection warns of nothing.
    if (initialLanguageIndex < 0)
        initialLanguageIndex = index;
    if (selectLanguage)
        selectLanguage->setCurrentIndex(index);
    // Also when the index did not move: a reloaded list still needs the warning of a change
    // that waits for the next start.
    stlSelectLanguageIndexChanged(index);
}

void UiConfigurationWindow::stlSelectLanguageIndexChanged(int index)
{
    // An index of -1, from a cleared list, leaves the pending language alone.
    if (index >= 0)
        model.edit(&UserSettings::langage,
                   QLatin1String(index == kFrenchIndex ? kLanguageFrench : kLanguageEnglish));
    if (languageWarning)
        languageWarning->setVisible(index != initialLanguageIndex);
}

void UiConfigurationWindow::updateConfiguration()
{
    // Only the stored value counts, so an uncommitted edit does not change the window's flag.
    setWindowFlag(Qt::WindowStaysOnTopHint, model.stored().configIsOnTop);
}

bool UiConfigurationWindow::hasWriteAccess(const QString&) const
{
    return true;
}

// The window is closed before closed is emitted, so the commit runs with the window already
// hidden.
void UiConfigurationWindow::stlButtonCloseClicked()
{
    close();
    emit closed();
}

void UiConfigurationWindow::onConfigurationWindowsClosed()
{
    // A failed save is silent: the new values stay in effect for this run, in memory only.
    const PreferenceChanges changes = model.commit().changes;
    // With no change, neither the window flag nor any signal is touched.
    if (!changes)
        return;
    updateConfiguration();
    // Only values that actually changed are announced, and configurationUpdated follows for any
    // change.
    if (changes & PreferenceChange::UserName)
        emit userNameChanged(model.stored().userName);
    if (changes & PreferenceChange::RemoteControl)
        emit remoteControlAuthorizationChanged(model.stored().configRemoteControl);
    emit configurationUpdated();
}

void UiConfigurationWindow::stlButtonCaptureDestinationClicked()
{
    const QString folder = dialogs->chooseFolder(this, tr("Open Directory"));
    // A cancelled dialog returns empty and leaves the field as it is, as does a folder that has
    // vanished. Setting the text fires textChanged, which edits the pending path.
    if (folder.isEmpty() || !QDir(folder).exists())
        return;
    if (captureDestination)
        captureDestination->setText(folder);
}

void UiConfigurationWindow::stlButtonWidgetOnTopClicked()
{
    // Only the pending value toggles, and the stored one changes when the window closes.
    model.edit(&UserSettings::configIsOnTop, !model.pending().configIsOnTop);
    showSwitch(widgetOnTop, model.pending().configIsOnTop);
}

void UiConfigurationWindow::stlButtonRemoteControlClicked()
{
    // The checks run in order: a policy lock, screen sharing (explained once for the window's
    // lifetime), then the permission.
    if (model.policy().locksRemoteControl())
        return; // the switch is disabled; a click that still arrives changes nothing
    if (!screenSharing) {
        if (!sharingExplained)
            dialogs->inform(this, screenSharingUnavailableTitle(), screenSharingUnavailableText());
        sharingExplained = true;
        return;
    }
    if (AccessibilityCheck::macOSVersion_10_14_OrLater()) {
        // Shows the system's prompt when the permission is missing.
        const bool granted = AccessibilityCheck::checkAccessibility(true);
        // The permission only blocks turning the switch on: a missing grant then starts the wait
        // instead of toggling, and the switch is left for onAccessibilityGranted to turn on.
        if (!model.stored().configRemoteControl && !granted) {
            askForAccessibilityThreadAction();
            return;
        }
    }
    model.edit(&UserSettings::configRemoteControl, !model.pending().configRemoteControl);
    showSwitch(remoteControl, model.pending().configRemoteControl);
}

void UiConfigurationWindow::askForAccessibilityThreadAction()
{
    accessibilityWait.start(); // a wait that runs already is the one that reports
}

// Reached through the queued call, so it runs on the window's own thread.
void UiConfigurationWindow::onAccessibilityGranted()
{
    // Stored and pending together: closing the window does not count it as a change; the
    // toolbar follows accessibilityObtained() instead.
    setConfigRemoteControl(true);
    // finish() clears the waiting flag so that a later click can start a new wait.
    accessibilityWait.finish();
    emit accessibilityObtained();
}

void UiConfigurationWindow::stlButtonNetworkFileImportClicked()
{
    const QString chosen = dialogs->chooseFile(this, tr("Choose network file"), tr("JSON (*.json)"));
    // An empty result means the dialog was cancelled.
    if (chosen.isEmpty() || !QFileInfo::exists(chosen))
        return;
    // The test seam's folders win; otherwise the application folder comes first, then the user's
    // data folder.
    QStringList folders = networkFileFolders;
    if (folders.isEmpty()) {
        const auto standard = Kov::Network::NetworkConfigLocations::standard();
        folders = QStringList{standard.applicationDir, standard.userDataDir};
    }
    // A non-empty result from the deploy counts as success.
    const bool deployed = !Kov::Network::deployNetworkConfigFile(chosen, folders).isEmpty();
    // The administrator controls are hidden and exactly one of the success and failure texts is
    // shown.
    setControlVisible("NetworkFileImportAdminAlertText", false);
    setControlVisible("ButtonNetworkFileImportAdmin", false);
    setControlVisible("ButtonNetworkFileImportAdminText", false);
    setControlVisible("NetworkFileImportAlertText", !deployed);
    setControlVisible("NetworkFileImportInfoText", deployed);
}

void UiConfigurationWindow::stlButtonNetworkFileImportAdminClicked()
{
    // The administrator button only informs and deploys nothing.
    dialogs->inform(this, tr("Not supported"), tr("Elevation is not supported on this platform."));
}

} // namespace Plivora
