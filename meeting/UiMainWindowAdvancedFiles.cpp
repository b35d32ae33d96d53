// The meeting toolbar's file sending: the two queues, announcements (6) and acceptances (7), the
// transfer threads, the file dialog, and dropped files and links.
#include "meeting/FileSendRules.h"
#include "meeting/FileTransferMessages.h"
#include "meeting/MeetingController.h"
#include "meeting/ToolbarDialogs.h"
#include "meeting/UiMainWindowAdvanced.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtDebug>

Q_DECLARE_LOGGING_CATEGORY(lcToolbar)

namespace Plivora::Advanced {

namespace {
// Link files dropped within one second get "_2" up to this: more in one second is no person.
constexpr int kMaxLinksPerSecond = 100;
// Each transfer notices a cancellation within a connect try (1 s) or one wait slice of its socket.
constexpr int kTransferStopWaitMs = 10000;
} // namespace

QString UiMainWindowAdvanced::temporaryFolder() const
{
    return temporaryDir && temporaryDir->isValid() ? temporaryDir->path() : QString();
}

void UiMainWindowAdvanced::showMessage(const QString& title, const QString& text)
{
    dialogs->showMessage(this, title, text);
}

void UiMainWindowAdvanced::startSendFile(const QString& path, SendFileType kind)
{
    if (transfers.acceptances.isAwaiting()) {
        if (transfers.itemWaiting)
            qDebug("Error : There is already an awaiting item - this case should not happens");
        transfers.itemWaiting = true;
        return;
    }
    transfers.acceptances.announce();
    transfers.itemWaiting = false;
    transfers.currentKind = kind;
    if (kind == SendFileType::Capture)
        transfers.captureInFlight = true;
    setControlVisible("LoaderImage", true);
    ++transfers.transfersInProgress;
    announcedAt = transferLimits.clock->now();
    controller->sendFileRequest(QFileInfo(path).fileName());
}

void UiMainWindowAdvanced::checkAcceptanceWait()
{
    if (!transfers.acceptances.isAwaiting() ||
        transferLimits.clock->now() - announcedAt < std::chrono::milliseconds(kAcceptanceWaitMs))
        return;
    // Without a 7 both queues would wait until the meeting ends. The other queue's item that
    // waited for this 7 goes first, then the next of this queue.
    const SendFileType kind = transfers.currentKind;
    const SendFileType other = kind == SendFileType::File ? SendFileType::Capture : SendFileType::File;
    const bool otherWaiting = transfers.itemWaiting;
    const QString fileName = QFileInfo(transfers.queue(kind).value(0)).fileName();
    transfers.acceptances.giveUp();
    transfers.itemWaiting = false;
    if (otherWaiting && !transfers.queue(other).isEmpty())
        startSendFile(transfers.queue(other).first(), other);
    onTransferDone(kind);
    reportNotSent(fileName);
}

void UiMainWindowAdvanced::reportNotSent(const QString& fileName)
{
    showMessage(tr("sendFile.error.failed.title"), tr("sendFile.error.failed.text").arg(fileName));
}

void UiMainWindowAdvanced::sltFileRequestAccepted(int transferId)
{
    switch (transfers.acceptances.answer()) {
    case AcceptanceMatcher::Verdict::Accepted:
        break;
    case AcceptanceMatcher::Verdict::Late:
        // Taken for the item announced since, it would send that file under the earlier one's id.
        qCInfo(lcToolbar) << "file acceptance" << transferId
                          << "dropped: the late answer to an announcement given up";
        return;
    case AcceptanceMatcher::Verdict::Unasked:
        return; // it would send the front item a second time
    }
    const SendFileType kind = transfers.currentKind;
    const SendFileType other = kind == SendFileType::File ? SendFileType::Capture : SendFileType::File;
    const QStringList& queue = transfers.queue(kind);
    if (!queue.isEmpty())
        startTransferThread(quint32(transferId), queue.first(), kind);
    if (transfers.itemWaiting) {
        transfers.itemWaiting = false;
        if (!transfers.queue(other).isEmpty())
            startSendFile(transfers.queue(other).first(), other);
    }
}

void UiMainWindowAdvanced::startTransferThread(quint32 transferId, const QString& path, SendFileType kind)
{
    // Threads that have ended are let go here, so the list holds the running ones and a few more.
    transferThreads.erase(
        std::remove_if(transferThreads.begin(), transferThreads.end(),
                       [](const std::unique_ptr<QThread>& thread) { return thread->isFinished(); }),
        transferThreads.end());
    TransferContext context;
    context.room = {QHostAddress(server.ipAddress), server.port};
    context.limits = transferLimits;
    context.cancelled = transfersCancelled;
    context.meeting = meetingNumber;
    std::unique_ptr<QThread> thread(QThread::create(
        [this, transferId, path, kind, context] { sendFileThread(transferId, path, kind, context); }));
    thread->start();
    transferThreads.push_back(std::move(thread));
}

void UiMainWindowAdvanced::sendFileThread(quint32 transferId, const QString& path, SendFileType kind,
                                          const TransferContext& context)
{
    const FileTransfer::Outcome outcome =
        FileTransfer::sendFile(context.room, transferId, path, context.limits, context.cancelled.get());
    const QString fileName = QFileInfo(path).fileName();
    const quint64 meeting = context.meeting;
    // The window outlives this thread (its destructor waits for it): the call is safe to post.
    QMetaObject::invokeMethod(
        this, [this, kind, meeting, fileName, outcome] { finishTransfer(kind, meeting, fileName, outcome); },
        Qt::QueuedConnection);
}

void UiMainWindowAdvanced::finishTransfer(SendFileType kind, quint64 meeting, const QString& fileName,
                                          FileTransfer::Outcome outcome)
{
    // A transfer of a meeting that has ended leaves the queues of the current one alone.
    if (meeting == meetingNumber)
        onTransferDone(kind);
    if (outcome != FileTransfer::Outcome::Sent && outcome != FileTransfer::Outcome::Cancelled)
        reportNotSent(fileName);
}

void UiMainWindowAdvanced::onTransferDone(SendFileType kind)
{
    QStringList& queue = transfers.queue(kind);
    if (!queue.isEmpty())
        queue.removeFirst();
    if (kind == SendFileType::Capture)
        transfers.captureInFlight = false;
    if (--transfers.transfersInProgress <= 0) {
        transfers.transfersInProgress = 0;
        setControlVisible("LoaderImage", false);
    }
    if (!queue.isEmpty())
        startSendFile(queue.first(), kind);
}

void UiMainWindowAdvanced::cancelTransfers()
{
    transfersCancelled->store(true);
    for (const std::unique_ptr<QThread>& thread : transferThreads) {
        if (!thread->wait(QDeadlineTimer(kTransferStopWaitMs)))
            qFatal("toolbar: a file transfer did not end within %d ms", kTransferStopWaitMs);
    }
    transferThreads.clear();
}

bool UiMainWindowAdvanced::queueFile(const QString& path)
{
    const QFileInfo info(path);
    if (info.size() > FileTransferMessages::MaxFileBytes) {
        showMessage(tr("sendFile.error.tooLarge.title"),
                    tr("sendFile.error.tooLarge.text").arg(info.fileName()));
        return false;
    }
    transfers.fileQueue.append(path);
    return true;
}

void UiMainWindowAdvanced::announceFirstIfWasEmpty(bool wasEmpty)
{
    if (wasEmpty && !transfers.fileQueue.isEmpty())
        startSendFile(transfers.fileQueue.first(), SendFileType::File);
}

void UiMainWindowAdvanced::stlButtonUploadExplorerClicked()
{
    const QString folder =
        QDir::cleanPath(QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0));
    const QString filter =
        FileSendRules::dialogFilter(tr("sendFile.dialog.filter"), controller->state().acceptedExtensions());
    const QStringList chosen = dialogs->openFileNames(this, tr("sendFile.dialog.title"), folder, filter);
    const bool wasEmpty = transfers.fileQueue.isEmpty();
    for (const QString& path : chosen) {
        if (QFileInfo::exists(path))
            queueFile(path);
    }
    announceFirstIfWasEmpty(wasEmpty);
}

void UiMainWindowAdvanced::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data && data->hasUrls() &&
        FileSendRules::dragQualifies(data->urls(), controller->state().acceptedExtensions()))
        event->acceptProposedAction();
}

void UiMainWindowAdvanced::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (!data || !data->hasUrls())
        return;
    const bool wasEmpty = transfers.fileQueue.isEmpty();
    for (const FileSendRules::DropItem& item :
         FileSendRules::planDrop(data->urls(), controller->state().acceptedExtensions())) {
        switch (item.kind) {
        case FileSendRules::DropItem::Kind::Refused:
            controller->sendFileTypeRefused(item.text);
            break;
        case FileSendRules::DropItem::Kind::File:
            if (isSendableDroppedFile(item.text))
                queueFile(item.text);
            break;
        case FileSendRules::DropItem::Kind::Link:
            if (const QString path = writeTempUrlFile(item.text); !path.isEmpty())
                transfers.fileQueue.append(path);
            break;
        }
    }
    announceFirstIfWasEmpty(wasEmpty);
}

bool UiMainWindowAdvanced::isSendableDroppedFile(const QString& path)
{
    // Announced, it would reach the room as nothing (or block the transfer on a FIFO). Opening is
    // the check that counts: permissions alone say nothing of access control lists or root.
    const QFileInfo info(path);
    QFile file(path);
    if (info.isFile() && file.open(QIODevice::ReadOnly))
        return true;
    showMessage(tr("sendFile.error.unreadable.title"),
                tr("sendFile.error.unreadable.text").arg(info.fileName()));
    return false;
}

QString UiMainWindowAdvanced::writeTempUrlFile(const QString& link)
{
    const QString folder = temporaryFolder();
    if (folder.isEmpty())
        return QString();
    const QDateTime time = now();
    // A name already taken (a link dropped earlier in the same second) gets the next suffix: the
    // earlier file may not have been read yet.
    for (int attempt = 1; attempt <= kMaxLinksPerSecond; ++attempt) {
        const QString path = folder + QLatin1Char('/') + FileSendRules::linkFileName(time, attempt);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            const QByteArray content = FileSendRules::linkFileContent(link);
            if (file.write(content) == content.size() && file.flush())
                return path;
            file.remove();
            return QString();
        }
        if (!QFileInfo::exists(path))
            return QString(); // the folder cannot be written
    }
    return QString();
}

} // namespace Plivora::Advanced
