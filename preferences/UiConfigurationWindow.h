#pragma once

#include "app/MachinePolicy.h"
#include "app/PreferencesModel.h"
#include "preferences/AccessibilityWait.h"
#include "ui/UiFreeWindow.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class PreferenceDialogs;
class QComboBox;
class QLabel;
class QLineEdit;
class UiCustomButton;

namespace Plivora {

// The preferences window: the screen to share, the name shown in the room, the screenshot
// folder, keep-on-top, remote control and the interface language, and (from the entry window)
// the import of a network configuration file. A view over the preferences model, which the
// meeting toolbar reads: the controls edit its pending values; closing the window after a change
// makes them the stored ones, writes the settings file and announces the change. One instance
// lives for the whole run; each profile change reloads its description and re-reads the
// settings file. GUI thread only, except the background wait for the accessibility permission,
// which hands its result over as a queued call.
class UiConfigurationWindow : public UiFreeWindow
{
    Q_OBJECT

public:
    // Adjusts the controls of a freshly loaded description to the window's use.
    class BaseConfiguration
    {
    public:
        virtual ~BaseConfiguration() = default;
        virtual void configure(UiConfigurationWindow* window) = 0;
    };
    // Opened from the entry window: with the network file import.
    class CodeWindowConfiguration : public BaseConfiguration
    {
    public:
        void configure(UiConfigurationWindow* window) override;
    };
    // Opened during a meeting: without it.
    class AdvancedWindowConfiguration : public BaseConfiguration
    {
    public:
        void configure(UiConfigurationWindow* window) override;
    };

    // Any other value is kept as given and behaves like CodeWindowProfile.
    enum ConfigurationProfile : int
    {
        CodeWindowProfile = 1,
        AdvancedProfile = 2,
    };

    static constexpr const char* kSwitchOnImage = ":/MainWidget/Advanced/reglages_switch_2.svg";
    static constexpr const char* kSwitchOffImage = ":/MainWidget/Advanced/reglages_switch_1.svg";

    // Without screen sharing (a desktop that cannot share) the remote-control switch stays off
    // and tells the user once why; the stored choice is kept for a session that can. Where the
    // desktop asks which screen to share (the portal of a Wayland session), the screen list says
    // so beside it.
    explicit UiConfigurationWindow(QWidget* parent = nullptr, bool screenSharing = true,
                                   bool desktopChoosesScreen = false);
    ~UiConfigurationWindow() override;

    void setProfile(int profile);
    BaseConfiguration* getProfile() const { return currentProfile; }
    ConfigurationProfile getCurrentProfileType() const { return currentProfileType; }

    void onUiLoaded() override;
    QWidget* addControlCustum(const ControlInfo& info, QWidget* parent) override;

    void resetScreenList();
    void loadConfiguration();
    void saveConfiguration();

    // The first four follow the controls: they include edits not yet confirmed by closing.
    int getScreen() const { return model.pending().screenId; }
    QString getUserName() const { return model.pending().userName; }
    QString getCapturePath() const { return model.pending().capturePath; }
    // The language key ("English" or "Francais") of the current choice, not its shown name.
    QString getLangage() const { return model.pending().langage; }
    bool getConfigIsOnTop() const { return model.stored().configIsOnTop; }
    bool getConfigRemoteControl() const { return model.stored().configRemoteControl; }
    // The stored values are what the program runs with; the pending ones what the window shows.
    const PreferencesModel& preferences() const { return model; }
    // The desktop's grant to share the screen again without asking (saved at once).
    QString restoreToken() const { return model.restoreToken(); }
    bool setRestoreToken(const QString& token) { return model.setRestoreToken(token); }

    // A position that is not a screen of the list selects the first screen.
    void setScreen(int screen);
    void setUserName(const QString& name);
    void setCapturePath(const QString& path);
    void setConfigIsOnTop(bool onTop);
    void setConfigRemoteControl(bool remoteControl);
    // Any text whose lower case contains "fr" selects French, every other English. Only the
    // choice shown: loading the file makes it the stored language.
    void setLangage(const QString& language);
    // Shows the stored values again, dropping edits that were not confirmed by closing.
    void revertEdits();

    void updateConfiguration();
    bool hasWriteAccess(const QString& path) const;
    // Starts the background wait for the accessibility permission unless one runs.
    void askForAccessibilityThreadAction();
    bool isWaitingForAccessibility() const { return accessibilityWait.isWaiting(); }

    // Seams for tests: the dialogs, the folders the network file goes to (by default the
    // application folder, then the user's data folder) and the pause of the accessibility wait.
    void setDialogs(std::unique_ptr<PreferenceDialogs> replacement);
    void setNetworkFileFolders(const QStringList& folders) { networkFileFolders = folders; }
    void setAccessibilityPause(AccessibilityWait::Pause pause)
    {
        accessibilityWait.setPause(std::move(pause));
    }
    // The administrator's policy (by default the machine's, read once per run); the choices it
    // fixes show as locked and keep the policy's value whatever is set. Re-reads the settings.
    void setMachinePolicy(const MachinePolicy& replacement);
    const MachinePolicy& getMachinePolicy() const { return model.policy(); }

signals:
    void closed();
    void configurationUpdated();
    void userNameChanged(const QString& name);
    void remoteControlAuthorizationChanged(bool authorized);
    void accessibilityObtained();

public slots:
    void stlButtonCloseClicked();
    void stlButtonNetworkFileImportClicked();
    void stlButtonNetworkFileImportAdminClicked();
    void stlButtonCaptureDestinationClicked();
    void stlButtonWidgetOnTopClicked();
    void stlButtonRemoteControlClicked();
    void stlSelectLanguageIndexChanged(int index);
    void onConfigurationWindowsClosed();

private:
    void showSwitch(UiCustomButton* button, bool on) const;
    void setControlText(const char* name, const QString& text);
    void setControlVisible(const char* name, bool visible);
    void onAccessibilityGranted();
    void showLocks();
    void followControls();
    void showDesktopChoosesScreen();

    QPointer<QComboBox> selectScreen;
    QPointer<QLineEdit> userNameEdit;
    QPointer<QLineEdit> captureDestination;
    QPointer<UiCustomButton> widgetOnTop;
    QPointer<UiCustomButton> remoteControl;
    QPointer<QComboBox> selectLanguage;
    QPointer<QLabel> languageWarning;
    QPointer<QLabel> screenNote; // where the desktop asks which screen to share

    PreferencesModel model;
    int initialLanguageIndex = -1; // the language this run shows its texts in
    QString switchOnImage;
    QString switchOffImage;
    const bool screenSharing;
    const bool desktopChoosesScreen;
    bool sharingExplained = false;
    AccessibilityWait accessibilityWait;

    CodeWindowConfiguration codeWindowConfiguration;
    AdvancedWindowConfiguration advancedWindowConfiguration;
    BaseConfiguration* currentProfile = nullptr;
    ConfigurationProfile currentProfileType = CodeWindowProfile;

    std::unique_ptr<PreferenceDialogs> dialogs;
    QStringList networkFileFolders;
};

} // namespace Plivora
