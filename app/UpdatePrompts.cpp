/*
 * Drives the update side of the entry window: the constructor reads the versions to send,
 * initialises the manager and routes both worker threads' signals back to this object's slots.
 * serversListed() asks for one check per typed code, and startWaitingWork() is the single gate
 * that lets only one of check and download run, preferring a waiting download. Each worker's end
 * passes through that gate again, so work that was held back starts then. sltUpdateChecked() reads
 * the manager's response and picks the popup, the one-line notice or a plain refresh. A finished
 * download hands its path to the finder helper and ends the process.
 */
#include "app/UpdatePrompts.h"

#include "app/UpdateVersions.h"
#include "ui/UiFreeWindow.h"
#include "update/FinderHelper.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>

UpdatePrompts::UpdatePrompts(UiFreeWindow& window, Hooks hooks, const QString& versionFile)
    : window(window), hooks(std::move(hooks))
{
    const UpdateVersions versions = readUpdateVersions(versionFile);
    manager.setApplicationInformation(QLatin1String(applicationName), versions.application,
                                      versions.protocol);
    manager.init();
    downloadThread.setUpdateManager(&manager);
    connect(&downloadThread, &ThreadDownloadUpdate::sigDownloadUpdateEnded, this,
            &UpdatePrompts::sltDownloadUpdateEnded);
    connect(&downloadThread, &ThreadDownloadUpdate::sigDownloadProgress, this,
            &UpdatePrompts::sltDownloadProgress);
    checkThread.setUpdateManager(&manager);
    // Queued so sltUpdateChecked() runs on this object's thread after the worker emits, which lets
    // it wait() on that thread without waiting on itself.
    connect(&checkThread, &UpdateCheckThread::sigUpdateChecked, this, &UpdatePrompts::sltUpdateChecked,
            Qt::QueuedConnection);
    // Sizes are shown as text that the user reads, never as markup.
    if (auto* progress = window.getControl<QLabel>(QStringLiteral("DownloadProgressLabel"))) {
        progress->setTextFormat(Qt::PlainText);
        progress->clear();
    }
    if (auto* notice = window.getControl<QLabel>(QStringLiteral("UpdateNoticeLabel"))) {
        notice->setTextFormat(Qt::PlainText);
        notice->hide();
    }
}

UpdatePrompts::~UpdatePrompts()
{
    manager.requestStop(); // ends the running exchange at its next wait slice
    checkThread.stopAndJoin();
    downloadThread.wait();
}

void UpdatePrompts::codeChanged()
{
    // Clearing the flag lets the next serversListed() start a check for the new code. A check
    // already running still ends, and its answer is dropped if the new check is waiting by then.
    checkedForCode = false;
    setVisible("UpdateNoticeLabel", false);
}

void UpdatePrompts::serversListed()
{
    // Only the first listing after a code change asks a room; later listings for the same code
    // stop here, and with checks off nothing is queued.
    if (checkedForCode || !checkEnabled)
        return;
    checkedForCode = true;
    // Marked as waiting rather than started, so it is held while a check or download runs.
    checkWaiting = true;
    startWaitingWork();
}

void UpdatePrompts::startWaitingWork()
{
    // Nothing starts while either worker runs; each worker's end calls this again.
    if (checkRunning || downloadThread.isRunning())
        return;
    // A waiting download wins over a waiting check.
    if (downloadWaiting) {
        downloadWaiting = false;
        downloadThread.start();
    } else if (checkWaiting) {
        checkWaiting = false;
        startCheck();
    }
}

void UpdatePrompts::startCheck()
{
    sltCheckUpdate();
}

void UpdatePrompts::sltCheckUpdate()
{
    // A second start while the check thread is busy is ignored.
    if (checkRunning)
        return;
    const QList<Kov::Network::ServerItem> servers = hooks.servers();
    // With no listed server the room is an empty address and port 0.
    if (servers.isEmpty())
        checkThread.setRoom(QHostAddress(), 0);
    else
        checkThread.setRoom(QHostAddress(servers.first().ipAddress), servers.first().port);
    checkRunning = true;
    checkThread.start(QThread::InheritPriority);
}

void UpdatePrompts::sltUpdateChecked()
{
    // Ignores an end signal when no check was started here.
    if (!checkRunning)
        return;
    checkThread.wait(); // emitted as its last act: ends at once
    checkRunning = false;
    // Example: code A's check runs, the user types B and B is listed, so checkWaiting is set. A's
    // answer is skipped here and B's check starts instead.
    if (checkWaiting) {
        // A newer code is waiting for its check: this answer was about an older room.
        startWaitingWork();
        return;
    }
    // Kept in response so that ShowUpdatePopup() and sltDoUpdateCancel() can act on it later.
    response = manager.getUpdateResponse();
    switch (response) {
    case UpdateProtocol::UpdateRequired:
        ShowUpdatePopup();
        break;
    case UpdateProtocol::ClientTooRecent:
        ShowUpdateImpossiblePopup();
        break;
    case UpdateProtocol::NoUpdateAvailable:
        ShowUpdateImpossibleNoUpdatePopup();
        break;
    // Any other answer hides a stale notice and leaves the rest to the window's own refresh.
    default:
        setVisible("UpdateNoticeLabel", false);
        hooks.refresh();
        break;
    }
    // Emitted only after the response has been acted on.
    emit updateChecked(response);
    startWaitingWork();
}

void UpdatePrompts::setVisible(const char* name, bool visible)
{
    if (QWidget* control = window.getControlByName(QLatin1String(name)))
        control->setVisible(visible);
}

void UpdatePrompts::showAndFocus(const char* name)
{
    if (QWidget* control = window.getControlByName(QLatin1String(name))) {
        control->setFocus();
        control->show();
    }
}

void UpdatePrompts::ShowUpdatePopup()
{
    setVisible("LabelUpdateNeeded", false);
    setVisible("LabelUpdateExist", false);
    // Only UpdateRequired picks the "needed" label. Any other stored response, when this slot is
    // called directly, shows the "exist" label.
    showAndFocus(response == UpdateProtocol::UpdateRequired ? "LabelUpdateNeeded" : "LabelUpdateExist");
    setVisible("ApplyUpdateView", true);
}

// A room without a client for this platform answers 3 or 4: the user is told in one line and
// joins as before, the code and the focus stay where they are.
void UpdatePrompts::ShowUpdateImpossiblePopup()
{
    showNotice(QCoreApplication::translate("UiCodeWindow", "This client is newer than the room's."));
}

void UpdatePrompts::ShowUpdateImpossibleNoUpdatePopup()
{
    showNotice(QCoreApplication::translate("UiCodeWindow", "The room offers no update for this client."));
}

void UpdatePrompts::showNotice(const QString& text)
{
    if (auto* notice = window.getControl<QLabel>(QStringLiteral("UpdateNoticeLabel"))) {
        notice->setText(text);
        notice->show();
    }
    hooks.refresh();
}

void UpdatePrompts::sltDoUpdateValid()
{
    // A second click while the download waits or runs changes nothing.
    if (downloadThread.isRunning() || downloadWaiting)
        return; // one download at a time
    if (auto* progress = window.getControl<QLabel>(QStringLiteral("DownloadProgressLabel")))
        progress->clear();
    setVisible("DownloadUpdateView", true);
    // Goes through the gate, so the download is held while a check runs.
    downloadWaiting = true;
    startWaitingWork();
}

void UpdatePrompts::sltDoUpdateCancel()
{
    setVisible("ApplyUpdateView", false);
    setVisible("UpdateErrorView", false);
    // Cancelling a required update sends the user back to the code box. Any other response leaves
    // the code as it is.
    if (response == UpdateProtocol::UpdateRequired)
        hooks.resetCode();
}

void UpdatePrompts::sltDownloadProgress(qint64 receivedBytes, qint64 totalBytes)
{
    auto* progress = window.getControl<QLabel>(QStringLiteral("DownloadProgressLabel"));
    if (!progress)
        return;
    // Uses the default locale. formattedDataSize gives units, for example 1536 bytes becomes "1.50
    // KiB".
    const QLocale locale;
    progress->setText(
        QCoreApplication::translate("UiCodeWindow", "%1 of %2")
            .arg(locale.formattedDataSize(receivedBytes), locale.formattedDataSize(totalBytes)));
}

void UpdatePrompts::sltDownloadUpdateEnded(const QString& path)
{
    // An empty path ends the download without an installer: the panel hides and a waiting check
    // may start.
    if (path.isEmpty()) {
        setVisible("DownloadUpdateView", false);
        startWaitingWork();
        return;
    }
    // The downloaded file goes to the finder helper, then the process ends with status 0.
    FinderHelper::executeFinder(path.toStdString());
    hooks.endProcess(0);
}
