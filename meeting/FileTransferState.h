#pragma once

#include <QStringList>

#include <atomic>

// The bookkeeping of the files and screenshots a meeting sends to its room, which the end of a
// meeting clears so that the next meeting starts with nothing pending. The queues and marks
// belong to the GUI thread; the count is also changed by the transfer threads.
struct FileTransferState
{
    std::atomic<int> transfersInProgress{0};
    QStringList fileQueue;    // paths waiting for the room's acceptance
    QStringList captureQueue; // local screenshots waiting likewise
    bool requestSent = false;
    bool waitingForAnswer = false;
    std::atomic<bool> captureTransfer{false};

    void clear()
    {
        transfersInProgress = 0;
        fileQueue.clear();
        captureQueue.clear();
        requestSent = false;
        waitingForAnswer = false;
        captureTransfer = false;
    }
};
