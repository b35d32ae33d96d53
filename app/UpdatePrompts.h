#pragma once

#include "network/ServerItem.h"
#include "update/ThreadDownloadUpdate.h"
#include "update/UpdateCheckThread.h"
#include "update/UpdateManager.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class UiFreeWindow;

// The entry window's update side: one check per typed code on a worker thread, the popup that
// offers or requires the update, the short notice of a room that has no update for this client
// (it never stands in the way of joining), and the download with its panel. It drives the
// update controls of the window it is given and calls back into it for the rest.
//
// GUI thread. The check and the download run on threads of their own, owned here; their ends come
// back as queued signals. Never runs a check and a download at once: one that is asked for while
// the other runs waits for it. The destructor stops both and joins their threads.
class UpdatePrompts : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        // A copy of the finder's list.
        std::function<QList<Kov::Network::ServerItem>()> servers;
        // Focuses and resets the code box and shows the window's EnterCode state.
        std::function<void()> resetCode;
        // Refreshes the window's display (which shows the update buttons for an optional update).
        std::function<void()> refresh;
        // Ends the process with a status once the image is shown.
        std::function<void(int status)> endProcess;
    };

    static constexpr const char* applicationName = "PLIVORA_CLIENT";

    // versionFile: "version.txt" of the working folder unless a test gives another.
    UpdatePrompts(UiFreeWindow& window, Hooks hooks,
                  const QString& versionFile = QStringLiteral("version.txt"));
    ~UpdatePrompts() override;

    // The code changed: the next listed server is checked again, and the notice goes.
    void codeChanged();
    // Off: no room is asked (the administrator's policy, or a build for a distribution package).
    void setCheckEnabled(bool enabled) { checkEnabled = enabled; }
    bool isCheckEnabled() const { return checkEnabled; }
    // The finder lists a server: checks it, once per code.
    void serversListed();

    // The response the window acts on.
    int updateResponse() const { return response; }
    void setUpdateResponse(int newResponse)
    {
        response = newResponse;
        manager.setUpdateResponse(newResponse);
    }
    UpdateManager& updateManager() { return manager; }
    bool isCheckRunning() const { return checkRunning; }

public slots:
    // Starts the check of the first listed server on the check thread.
    void sltCheckUpdate();
    // The check thread ended its check (queued).
    void sltUpdateChecked();
    void ShowUpdatePopup();
    void ShowUpdateImpossiblePopup();
    void ShowUpdateImpossibleNoUpdatePopup();
    void sltDoUpdateValid();
    void sltDoUpdateCancel();
    void sltDownloadProgress(qint64 receivedBytes, qint64 totalBytes);
    void sltDownloadUpdateEnded(const QString& path);

signals:
    // The worker's check has ended and the response has been acted on (for tests and logs).
    void updateChecked(int response);

private:
    void startCheck();
    void startWaitingWork();
    void setVisible(const char* name, bool visible);
    void showAndFocus(const char* name);
    void showNotice(const QString& text);

    UiFreeWindow& window;
    Hooks hooks;
    UpdateManager manager; // before the threads that use it: destroyed after them
    ThreadDownloadUpdate downloadThread;
    UpdateCheckThread checkThread;
    bool checkRunning = false; // from the start until sltUpdateChecked()
    bool checkEnabled = true;
    bool checkedForCode = false; // a check was started for the current code
    bool checkWaiting = false;   // asked for while the other thread ran
    bool downloadWaiting = false;
    int response = 0;
};
