#pragma once

#include "meeting/FileTransfer.h"
#include "meeting/FileTransferState.h"
#include "platform/Clock.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QThread;

// The files and screenshots a meeting sends to its room: two queues, one announcement (6)
// outstanding at a time and given up after kAcceptanceWaitMs without its acceptance (7), one
// transfer thread per accepted item, and the rule that a newer local screenshot replaces the one
// waiting behind a screenshot being sent. It sends nothing itself: it asks for announcements
// with announcementDue and leaves the wire to the meeting; what the user should see comes out
// of busyChanged and itemNotSent.
//
// GUI thread only, widgets none. The wait for an acceptance is measured on the clock it is given
// and checked when checkAcceptanceWait() is called (the toolbar's tick), so a test moves time by
// hand. Transfers still running when a meeting ends go on to their own end (the room may well
// take the file on its connection): a failure is still reported, the next meeting's queues are
// left alone. The destructor cancels them and waits.
class FileSendQueue : public QObject
{
    Q_OBJECT

public:
    // As long as a room may take to accept an announced file: after it the item is given up.
    static constexpr int kAcceptanceWaitMs = 60000;

    // What a transfer thread is given besides the item.
    struct TransferContext
    {
        FileTransfer::Room room;
        FileTransfer::Limits limits;
        std::shared_ptr<std::atomic<bool>> cancelled;
        // Called once from the transfer thread with the outcome; it posts the end to the queue.
        std::function<void(FileTransfer::Outcome)> finished;
    };
    // The body of a transfer thread: sends the item and calls context.finished. Touches no window.
    using Sender = std::function<void(quint32 transferId, const QString& path, SendFileType kind,
                                      const TransferContext& context)>;

    // The transfers run to the limits (whose clock also times the wait for an acceptance) in the
    // sender given (none: sendOverNetwork).
    explicit FileSendQueue(const FileTransfer::Limits& limits, Sender sender = {}, QObject* parent = nullptr);
    ~FileSendQueue() override;

    // The room the transfer connections go to.
    void setRoom(const FileTransfer::Room& room) { transferRoom = room; }

    // Files chosen or dropped together, in order; the front is announced when the queue was empty.
    void sendFiles(const QStringList& paths);
    // A local screenshot. Behind one being sent, it replaces the one waiting; a path already queued
    // is not queued again.
    void sendCapture(const QString& path);
    bool isCaptureQueued(const QString& path) const { return state.captureQueue.contains(path); }

    // Announces one item, or marks it waiting while another announcement is outstanding.
    void announce(const QString& path, SendFileType kind);
    // The room's acceptance (7) with its transfer id: the announced item's transfer starts, unless
    // the answer is a late one or answers nothing.
    void accept(int transferId);
    // An item has left the wire (sent, failed or given up): the next of its queue is announced.
    void transferDone(SendFileType kind);
    // Gives up the announced item once the room has not accepted it for kAcceptanceWaitMs.
    void checkAcceptanceWait();

    // The meeting has ended: the queues are cleared; running transfers go on, their ends ignored.
    void endMeeting();
    // Cancels the running transfers and waits for them.
    void cancelTransfers();

    FileTransferState& transfers() { return state; }
    const FileTransferState& transfers() const { return state; }

    // The default sender: FileTransfer::sendFile to the context's room.
    static void sendOverNetwork(quint32 transferId, const QString& path, SendFileType kind,
                                const TransferContext& context);

signals:
    // A 6 with this file name is to be sent now.
    void announcementDue(const QString& fileName);
    // Whether items are announced or being sent (the toolbar's loader).
    void busyChanged(bool busy);
    // The item of this name did not reach the room.
    void itemNotSent(const QString& fileName);

private:
    void startTransferThread(quint32 transferId, const QString& path, SendFileType kind);
    void finishTransfer(SendFileType kind, quint64 meeting, const QString& fileName,
                        FileTransfer::Outcome outcome);

    FileTransferState state;
    FileTransfer::Limits limits;
    Sender sender;
    FileTransfer::Room transferRoom;
    std::chrono::steady_clock::time_point announcedAt; // of the item whose 7 is awaited
    quint64 meetingNumber = 0; // counts ended meetings: a transfer's end from an earlier one is ignored
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::unique_ptr<QThread>> threads;
};
