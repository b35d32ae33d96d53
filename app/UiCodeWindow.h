#pragma once

#include "app/EntryDisplay.h"
#include "app/ServerSearch.h"
#include "platform/SessionCapabilities.h"
#include "ui/UiFreeWindow.h"

#include <QBasicTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class InstanceGuardServer;
class QGraphicsOpacityEffect;
class QLabel;
class UiCodeTextbox;
class UiCustomButton;
namespace Plivora {
class UiConfigurationWindow;
namespace Advanced {
class UiMainWindowAdvanced;
}
} // namespace Plivora
class UpdatePrompts;

// The first window: a splash, the client version and the room-code field. It feeds the typed
// code to the server search and shows what it finds (the room's name and user count, a full
// room, or that no server answered). It owns the search and the listening side of the
// single-instance guard for the whole run. GUI thread only; the search's notification
// reaches it as a queued signal.
class UiCodeWindow : public UiFreeWindow
{
    Q_OBJECT

public:
    static constexpr int kSplashMs = 1000;
    static constexpr int kFadeStepMs = 50;
    static constexpr int kFadeSteps = 10;
    static constexpr int kNoServerCheckMs = 3000;
    static constexpr int kListPollMs = 500;

    // Without a search of its own, the window searches the network. The session's capabilities
    // reach the preferences window and the meeting toolbar.
    explicit UiCodeWindow(std::unique_ptr<ServerSearch> search = nullptr, SessionCapabilities session = {});
    ~UiCodeWindow() override;

    SearchState getSearchState() const { return searchState; }
    // The last update check's answer (2 offers an optional update).
    void setUpdateResponse(int response);
    int getUpdateResponse() const;
    // The update check, popups and download of this window.
    UpdatePrompts* updatePrompts() const { return updates.get(); }
    InstanceGuardServer* instanceGuard() const { return guard.get(); }
    // The preferences window, a child of this one for the whole run.
    Plivora::UiConfigurationWindow* configurationWindow() const;
    // The meeting toolbar, from the first join on (null before).
    Plivora::Advanced::UiMainWindowAdvanced* meetingToolbar() const { return toolbar.get(); }
    // Makes the toolbar at the first join; tests give it a facade of their own.
    using ToolbarFactory = std::function<std::unique_ptr<Plivora::Advanced::UiMainWindowAdvanced>()>;
    void setToolbarFactory(ToolbarFactory factory) { toolbarFactory = std::move(factory); }
    // How the close button ends the process; tests observe it instead.
    void setProcessEnd(std::function<void(int status)> end) { processEnd = std::move(end); }

    void sendKeyPress(QKeyEvent* event) override;
    QWidget* addControlCustum(const ControlInfo& info, QWidget* parent) override;
    void onUiLoaded() override;

    void updateServerSearchUi();

signals:
    void internSigServersListChanged();
    void internSigUpdateChecked();

public slots:
    void sltAfterSplashScreen();
    void sltChangeSplashScreenOpacity();
    void stlButtonCloseClicked();
    void sltCodeChanged(const QString& code);
    void sltServersListChanged();
    void sltNoServerFound();

    // Joins the first room found (Return or Enter as well, while the connect button shows).
    void stlButtonConnectClicked();
    // The update buttons: connected now, carried out with the update manager.
    void sltButtonNetworkConfigurationClicked();
    void sltButtonUpdateClicked();
    void sltDoUpdateValid();
    void sltDoUpdateCancel();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void setControlVisible(const char* name, bool visible);
    // Focuses and empties the code box and shows EnterCode.
    void resetCode();

    std::unique_ptr<ServerSearch> search;
    std::unique_ptr<InstanceGuardServer> guard;
    QPointer<Plivora::UiConfigurationWindow> configuration;
    QTimer splashTimer;
    QTimer fadeTimer;
    QTimer noServerTimer;
    QBasicTimer listPollTimer;
    int fadeStep = 0;
    QPointer<QGraphicsOpacityEffect> splashOpacity;
    SearchState searchState = SearchState::EnterCode;
    SearchState shownState = SearchState::EnterCode; // the state the controls show now
    QString loggedDisplay;                           // the last display line logged
    std::function<void(int)> processEnd;
    SessionCapabilities session;
    ToolbarFactory toolbarFactory;
    std::unique_ptr<Plivora::Advanced::UiMainWindowAdvanced> toolbar;
    std::unique_ptr<UpdatePrompts> updates; // after the search it reads from: destroyed first

    QPointer<UiCodeTextbox> codeBox;
    QPointer<QLabel> labelRoom;
    QPointer<QLabel> labelUserCount;
    QPointer<QWidget> loaderImage;
    QPointer<QWidget> buttonConnect;
};
