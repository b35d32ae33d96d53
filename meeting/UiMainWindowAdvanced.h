#pragma once

#include "meeting/FileSendQueue.h"
#include "meeting/FileTransferState.h"
#include "meeting/SharingOutcomeReport.h"
#include "meeting/ToolWindowOpening.h"
#include "meeting/ToolbarDialogs.h"
#include "network/ServerItem.h"
#include "platform/SessionCapabilities.h"
#include "ui/UiFreeWindow.h"

#include <QBasicTimer>
#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QThreadPool>
#include <QVariant>

#include <functional>
#include <memory>

class MeetingController;
class MeetingFacade;
class MeetingState;
class QLabel;
class QTemporaryDir;
class UiCustomButton;

namespace Plivora {
class UiConfigurationWindow;
}

namespace Plivora::Advanced {

// The meeting toolbar: the small window that stands on the desktop while the user is joined to a
// room. Its buttons start, stop and pause the screen stream, ask the room for full-screen display,
// open the upload fan, the preferences, and leave. It owns the meeting (the controller with its
// control channel) and the streaming facade; when the channel stops it hides itself and shows the
// entry window again. Created at the first join and reused for every later meeting.
//
// GUI thread only. The controller's channel thread reaches it through posted slot calls; the
// facade's input callback is handed over the same way.
//
// Files, links and screenshots (UiMainWindowAdvancedFiles.cpp, UiMainWindowAdvancedCaptures.cpp)
// are chosen, dropped and grabbed here and sent by a FileSendQueue, whose slots forward to it.
// The destructor cancels the transfers still running and waits.
class UiNoteWindowAdvanced;
class UiWebWindowAdvanced;

class UiMainWindowAdvanced : public UiFreeWindow
{
    Q_OBJECT

public:
    static constexpr int kTickMs = 500;
    static constexpr int kImageQuality = 75;
    static constexpr int kAcceptanceWaitMs = FileSendQueue::kAcceptanceWaitMs;
    static constexpr const char* kToolTipStyle =
        "QToolTip{ background: #FFFFFF; border-width: 0px; color: #505050; border-radius: 2px}";

    // What the toolbar runs on besides the window: by default the desktop's facade and its own
    // 500 ms timer; tests put a facade of their own and drive the ticks by hand (tick()).
    struct Platform
    {
        std::unique_ptr<MeetingFacade> facade; // none: createToolbarFacade()
        bool ownTimer = true;
        std::function<void(int status)> processEnd; // none: endProcessNow
        std::unique_ptr<ToolbarDialogs> dialogs;    // none: createToolbarDialogs()
        // A picture of the named system screen, null when none has that name (none: grabNamedScreen).
        std::function<QImage(const QString& screenName)> grabScreen;
        std::function<QDateTime()> now; // names of link files and screenshots (none: the local time)
        FileTransfer::Limits transferLimits;
        // False in a session without X: no capture or input backend is made, and the stream
        // button tells the user once that sharing needs an X11 session.
        bool screenSharing = true;
        // How the facade made by default shares the screen (the session's decision).
        CaptureBackend captureBackend = CaptureBackend::X11;
    };

    using SendFileType = ::SendFileType;

    UiMainWindowAdvanced();
    explicit UiMainWindowAdvanced(Platform platform);
    ~UiMainWindowAdvanced() override;

    void setUiConfigurationWindow(Plivora::UiConfigurationWindow* window);
    void loadConfiguration();
    // Starts the meeting: the control channel towards the room (the code is not used).
    void setServerItem(const Kov::Network::ServerItem& server, const QString& code);
    // The window shown again when the meeting ends.
    void setUiBeaconsWindow(UiFreeWindow* entryWindow);

    // Renders the stream buttons from the stream's flags.
    void updateFluxButtonState();
    // One 500 ms tick of the stream start and stream state, and of the wait for an acceptance.
    void tick();
    // The screen that streams: the configured one when the system has it, else the first.
    int chosenScreen() const;

    MeetingController& meeting() { return *controller; }
    MeetingState& meetingState();
    FileTransferState& fileTransfers() { return sendQueue->transfers(); }
    bool isUploadFanOpen() const { return uploadFanOpen; }
    // The note and web link windows opened from the upload fan (top-level, created once).
    UiNoteWindowAdvanced* noteWindow() const { return note.get(); }
    UiWebWindowAdvanced* webWindow() const { return webLink.get(); }
    bool isStreamingShown() const { return streaming; }
    bool canShareScreen() const { return screenSharing; }
    const Kov::Network::ServerItem& getServerItem() const { return server; }
    // Where link files and local screenshots are written; empty when it could not be made.
    QString temporaryFolder() const;
    // The folder of the last saved room screenshot (empty at start).
    QString lastCaptureFolder() const { return captureFolder; }
    // A room screenshot was asked for and no outcome has come yet.
    bool isCaptureRequestPending() const { return captureRequestPending; }

    // Announces one item to the room (6), or marks it waiting while another announcement is
    // outstanding.
    void startSendFile(const QString& path, SendFileType kind);
    // Writes a link file for the link in the temporary folder: its path, or empty on failure.
    QString writeTempUrlFile(const QString& link);

    QWidget* addControlCustum(const ControlInfo& info, QWidget* parent) override;
    void onUiLoaded() override;

signals:
    void sigFileRequestAccepted(int transferId);

public slots:
    void stlButtonFluxClicked();
    void stlButtonFluxPauseClicked();
    void stlButtonFluxFullScreenMaximizeClicked();
    void stlButtonFluxFullScreenMinimizeClicked();
    void stlButtonUploadClicked();
    void stlButtonUploadExplorerClicked();
    void stlButtonUploadCaptureClicked();
    void stlButtonUploadWebClicked();
    void stlButtonUploadNoteClicked();
    void stlButtonConfigurationClicked();
    void stlButtonCaptureClicked();
    void stlButtonDisconnectClicked();
    void stlButtonCloseClicked();
    void stlButtonMinimizeClicked();

    void stlConnectionReady();
    void stlConnectionStopped();
    void sltSettingsReceived(QJsonObject settings);
    void sltUpdateFluxButtonState();
    void sltCaptureDone(QVariant data);
    void sltCaptureRefused();
    void sltCaptureGenericError();
    void sltFileRequestAccepted(int transferId);
    void onTransferDone(SendFileType kind);
    void sltCaptureDoneThread(QVariant data, QString path);
    void sltDoGrabCapture();
    void sltDoUploadCapture(QString path);
    void onConfigurationUpdated();
    void sendNewName(QString userName);
    void sendRemoteControlSlot(bool allowed);
    void sltOnAccessibilityObtained();
    void onNoteWindowsClosed();
    void onWebWindowsClosed();
    // How a share through the desktop's portal started or ended (from the facade).
    void sharingOutcome(PortalScreenSession::Outcome outcome, bool remoteControl);

protected:
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // The body of a transfer thread: sends the file and hands its end to context.finished.
    using TransferContext = FileSendQueue::TransferContext;
    virtual void sendFileThread(quint32 transferId, const QString& path, SendFileType kind,
                                const TransferContext& context);

private:
    // False with a message for a file of 2 GiB or more.
    bool isSmallEnough(const QString& path);
    void reportNotSent(const QString& fileName);
    // A dropped file that is no readable regular file is refused with a message naming it.
    bool isSendableDroppedFile(const QString& path);
    void showMessage(const QString& title, const QString& text);
    // Once per run: why the stream button does nothing in this session.
    void explainSharingUnavailable();
    void requestAccessibility();
    void showUploadFan(bool open);
    // The note and link windows stay above others when the preferences say so.
    KeepOnTop toolWindowsOnTop() const;
    void setControlVisible(const char* name, bool visible);

    bool screenSharing = true;
    // The toolkit's grab behind screenshots sees the desktop only on X.
    bool screenshotsPossible = true;
    bool sharingExplained = false;
    SharingOutcomeReport sharingReport;
    std::unique_ptr<MeetingFacade> facade;
    std::unique_ptr<MeetingController> controller; // after the facade: it calls the facade
    std::function<void(int)> processEnd;
    QPointer<Plivora::UiConfigurationWindow> configuration;
    QPointer<UiFreeWindow> entryWindow;
    Kov::Network::ServerItem server;
    QBasicTimer tickTimer;

    bool uploadFanOpen = false;
    bool streaming = false; // last value sampled from the facade
    int loadingTicks = 0;
    bool accessibilityAsked = false;
    bool firstPaintPending = false; // logs the first picture after each show
    QString loggedButtons;
    std::unique_ptr<ToolbarDialogs> dialogs;
    std::function<QImage(const QString&)> grabScreen;
    std::function<QDateTime()> now;
    std::unique_ptr<QTemporaryDir> temporaryDir;
    QString captureFolder;
    bool captureRequestPending = false;
    // Writes the room's screenshot away from the GUI thread, one at a time.
    QThreadPool pictureWriter;
    std::unique_ptr<FileSendQueue> sendQueue;

    QPointer<QLabel> title;
    QPointer<UiCustomButton> buttonFlux;
    QPointer<QWidget> loaderFlux;
    QPointer<UiCustomButton> buttonPause;
    QPointer<QWidget> pauseAnimation;
    QPointer<UiCustomButton> buttonMaximize;
    QPointer<UiCustomButton> buttonMinimize;
    QPointer<UiCustomButton> buttonUpload;
    QPointer<UiCustomButton> buttonCapture;
    std::unique_ptr<UiNoteWindowAdvanced> note;
    std::unique_ptr<UiWebWindowAdvanced> webLink;
};

} // namespace Plivora::Advanced
