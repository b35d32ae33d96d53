// The meeting toolbar's file sending: the file dialog, dropped files and links, handed to its
// FileSendQueue; the queue's required slots forward to it.
#include "meeting/FileSendRules.h"
#include "meeting/FileTransferMessages.h"
#include "meeting/MeetingController.h"
#include "meeting/ToolbarDialogs.h"
#include "meeting/UiMainWindowAdvanced.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace Plivora::Advanced {

namespace {
// Link files dropped within one second get "_2" up to this: more in one second is no person.
constexpr int kMaxLinksPerSecond = 100;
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
    sendQueue->announce(path, kind);
}

void UiMainWindowAdvanced::reportNotSent(const QString& fileName)
{
    showMessage(tr("sendFile.error.failed.title"), tr("sendFile.error.failed.text").arg(fileName));
}

void UiMainWindowAdvanced::sltFileRequestAccepted(int transferId)
{
    sendQueue->accept(transferId);
}

void UiMainWindowAdvanced::sendFileThread(quint32 transferId, const QString& path, SendFileType kind,
                                          const TransferContext& context)
{
    FileSendQueue::sendOverNetwork(transferId, path, kind, context);
}

void UiMainWindowAdvanced::onTransferDone(SendFileType kind)
{
    sendQueue->transferDone(kind);
}

bool UiMainWindowAdvanced::isSmallEnough(const QString& path)
{
    const QFileInfo info(path);
    if (info.size() <= FileTransferMessages::MaxFileBytes)
        return true;
    showMessage(tr("sendFile.error.tooLarge.title"), tr("sendFile.error.tooLarge.text").arg(info.fileName()));
    return false;
}

void UiMainWindowAdvanced::stlButtonUploadExplorerClicked()
{
    const QString folder =
        QDir::cleanPath(QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0));
    const QString filter =
        FileSendRules::dialogFilter(tr("sendFile.dialog.filter"), controller->state().acceptedExtensions());
    const QStringList chosen = dialogs->openFileNames(this, tr("sendFile.dialog.title"), folder, filter);
    QStringList paths;
    for (const QString& path : chosen) {
        if (QFileInfo::exists(path) && isSmallEnough(path))
            paths.append(path);
    }
    sendQueue->sendFiles(paths);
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
    QStringList paths;
    for (const FileSendRules::DropItem& item :
         FileSendRules::planDrop(data->urls(), controller->state().acceptedExtensions())) {
        switch (item.kind) {
        case FileSendRules::DropItem::Kind::Refused:
            controller->sendFileTypeRefused(item.text);
            break;
        case FileSendRules::DropItem::Kind::File:
            if (isSendableDroppedFile(item.text) && isSmallEnough(item.text))
                paths.append(item.text);
            break;
        case FileSendRules::DropItem::Kind::Link:
            if (const QString path = writeTempUrlFile(item.text); !path.isEmpty())
                paths.append(path);
            break;
        }
    }
    // The refusals (19) above go before the announcement of the first item.
    sendQueue->sendFiles(paths);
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
