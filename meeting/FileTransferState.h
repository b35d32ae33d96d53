#pragma once

#include "meeting/AcceptanceMatcher.h"

#include <QStringList>

#include <atomic>

// The two kinds of items a meeting sends to its room, each with its own queue.
enum class SendFileType
{
    File = 0,    // file dialog, dropped files, dropped links
    Capture = 1, // local screenshots
};

// The bookkeeping of the files and screenshots a meeting sends to its room, which the end of a
// meeting clears so that the next meeting starts with nothing pending. The queues, the kind, the
// acceptances and the capture mark belong to the GUI thread; the atomics may be read from anywhere.
struct FileTransferState
{
    std::atomic<int> transfersInProgress{0};       // announced items whose transfer has not ended
    QStringList fileQueue;                         // front: the item announced or being sent
    QStringList captureQueue;                      // local screenshots likewise
    AcceptanceMatcher acceptances;                 // awaiting: a 6 was sent and its 7 has not come
    std::atomic<bool> itemWaiting{false};          // the other queue's front waits for that 7
    SendFileType currentKind = SendFileType::File; // kind of the last announced item
    bool captureInFlight = false;                  // a screenshot is announced or being sent

    QStringList& queue(SendFileType kind) { return kind == SendFileType::File ? fileQueue : captureQueue; }

    void clear()
    {
        transfersInProgress = 0;
        fileQueue.clear();
        captureQueue.clear();
        acceptances.reset();
        itemWaiting = false;
        currentKind = SendFileType::File;
        captureInFlight = false;
    }
};
