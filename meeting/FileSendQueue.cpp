#include "meeting/FileSendQueue.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcToolbar)

namespace {
// Each transfer notices a cancellation within a connect try (1 s) or one wait slice of its socket.
constexpr int kTransferStopWaitMs = 10000;

SendFileType otherKind(SendFileType kind)
{
    return kind == SendFileType::File ? SendFileType::Capture : SendFileType::File;
}
} // namespace

FileSendQueue::FileSendQueue(const FileTransfer::Limits& limits, Sender sender, QObject* parent)
    : QObject(parent), limits(limits), sender(sender ? std::move(sender) : sendOverNetwork)
{
}

FileSendQueue::~FileSendQueue()
{
    cancelTransfers();
}

void FileSendQueue::sendFiles(const QStringList& paths)
{
    const bool wasEmpty = state.fileQueue.isEmpty();
    state.fileQueue.append(paths);
    if (wasEmpty && !state.fileQueue.isEmpty())
        announce(state.fileQueue.first(), SendFileType::File);
}

void FileSendQueue::sendCapture(const QString& path)
{
    QStringList& queue = state.captureQueue;
    if (state.captureInFlight && queue.size() >= 2)
        queue.removeLast();
    if (queue.contains(path))
        return;
    const bool wasEmpty = queue.isEmpty();
    queue.append(path);
    if (wasEmpty)
        announce(path, SendFileType::Capture);
}

void FileSendQueue::announce(const QString& path, SendFileType kind)
{
    if (state.acceptances.isAwaiting()) {
        if (state.itemWaiting)
            qDebug("Error : There is already an awaiting item - this case should not happens");
        state.itemWaiting = true;
        return;
    }
    state.acceptances.announce();
    state.itemWaiting = false;
    state.currentKind = kind;
    if (kind == SendFileType::Capture)
        state.captureInFlight = true;
    ++state.transfersInProgress;
    announcedAt = limits.clock->now();
    emit busyChanged(true);
    emit announcementDue(QFileInfo(path).fileName());
}

void FileSendQueue::checkAcceptanceWait()
{
    if (!state.acceptances.isAwaiting() ||
        limits.clock->now() - announcedAt < std::chrono::milliseconds(kAcceptanceWaitMs))
        return;
    // Without a 7 both queues would wait until the meeting ends. The other queue's item that
    // waited for this 7 goes first, then the next of this queue.
    const SendFileType kind = state.currentKind;
    const SendFileType other = otherKind(kind);
    const bool otherWaiting = state.itemWaiting;
    const QString fileName = QFileInfo(state.queue(kind).value(0)).fileName();
    state.acceptances.giveUp();
    state.itemWaiting = false;
    if (otherWaiting && !state.queue(other).isEmpty())
        announce(state.queue(other).first(), other);
    transferDone(kind);
    emit itemNotSent(fileName);
}

void FileSendQueue::accept(int transferId)
{
    switch (state.acceptances.answer()) {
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
    const SendFileType kind = state.currentKind;
    const SendFileType other = otherKind(kind);
    const QStringList& queue = state.queue(kind);
    if (!queue.isEmpty())
        startTransferThread(quint32(transferId), queue.first(), kind);
    if (state.itemWaiting) {
        state.itemWaiting = false;
        if (!state.queue(other).isEmpty())
            announce(state.queue(other).first(), other);
    }
}

void FileSendQueue::startTransferThread(quint32 transferId, const QString& path, SendFileType kind)
{
    // Threads that have ended are let go here, so the list holds the running ones and a few more.
    threads.erase(std::remove_if(threads.begin(), threads.end(),
                                 [](const std::unique_ptr<QThread>& thread) { return thread->isFinished(); }),
                  threads.end());
    TransferContext context;
    context.room = transferRoom;
    context.limits = limits;
    context.cancelled = cancelled;
    const quint64 meeting = meetingNumber;
    const QString fileName = QFileInfo(path).fileName();
    // The queue outlives the thread (its destructor waits for it): the call is safe to post.
    context.finished = [this, kind, meeting, fileName](FileTransfer::Outcome outcome) {
        QMetaObject::invokeMethod(
            this, [=] { finishTransfer(kind, meeting, fileName, outcome); }, Qt::QueuedConnection);
    };
    std::unique_ptr<QThread> thread(QThread::create(
        [sender = sender, transferId, path, kind, context] { sender(transferId, path, kind, context); }));
    thread->start();
    threads.push_back(std::move(thread));
}

void FileSendQueue::sendOverNetwork(quint32 transferId, const QString& path, SendFileType,
                                    const TransferContext& context)
{
    context.finished(
        FileTransfer::sendFile(context.room, transferId, path, context.limits, context.cancelled.get()));
}

void FileSendQueue::finishTransfer(SendFileType kind, quint64 meeting, const QString& fileName,
                                   FileTransfer::Outcome outcome)
{
    // A transfer of a meeting that has ended leaves the queues of the current one alone.
    if (meeting == meetingNumber)
        transferDone(kind);
    if (outcome != FileTransfer::Outcome::Sent && outcome != FileTransfer::Outcome::Cancelled)
        emit itemNotSent(fileName);
}

void FileSendQueue::transferDone(SendFileType kind)
{
    QStringList& queue = state.queue(kind);
    if (!queue.isEmpty())
        queue.removeFirst();
    if (kind == SendFileType::Capture)
        state.captureInFlight = false;
    if (--state.transfersInProgress <= 0) {
        state.transfersInProgress = 0;
        emit busyChanged(false);
    }
    if (!queue.isEmpty())
        announce(queue.first(), kind);
}

void FileSendQueue::endMeeting()
{
    ++meetingNumber;
    state.clear();
}

void FileSendQueue::cancelTransfers()
{
    cancelled->store(true);
    for (const std::unique_ptr<QThread>& thread : threads) {
        if (!thread->wait(QDeadlineTimer(kTransferStopWaitMs)))
            qFatal("file sending: a transfer did not end within %d ms", kTransferStopWaitMs);
    }
    threads.clear();
}
