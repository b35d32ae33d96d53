#include "meeting/FileTransfer.h"

#include "meeting/FileTransferMessages.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

using Kov::Network::TcpSocketSync;

namespace FileTransfer {

namespace {

bool isCancelled(const std::atomic<bool>* cancelled)
{
    return cancelled && cancelled->load();
}

// The next non-empty message within the deadline, read in short slices so that a cancellation is
// seen; empty when none came, the connection ended or the transfer was cancelled.
QByteArray awaitMessage(TcpSocketSync& socket, const QDeadlineTimer& deadline, int pollMs,
                        const std::atomic<bool>* cancelled)
{
    while (!deadline.hasExpired() && !isCancelled(cancelled)) {
        const int sliceMs = int(qBound<qint64>(1, deadline.remainingTime(), CancelCheckMs));
        const QByteArray message = socket.readMessage(sliceMs);
        if (!message.isEmpty())
            return message;
        if (socket.isDisconnected())
            break;
        QThread::msleep(pollMs);
    }
    return QByteArray();
}

} // namespace

bool openConnection(TcpSocketSync& socket, const Room& room, quint32 transferId, const Limits& limits,
                    const std::atomic<bool>* cancelled)
{
    socket.connectToHost(room.address, room.port);
    if (!socket.waitForConnected(limits.connectTimeoutMs))
        return false;
    socket.sendMessage(FileTransferMessages::opening(transferId));
    return !awaitMessage(socket, QDeadlineTimer(limits.openingAckTimeoutMs), limits.pollMs, cancelled)
                .isEmpty();
}

Outcome sendFile(const Room& room, quint32 transferId, const QString& path, const Limits& limits,
                 const std::atomic<bool>* cancelled)
{
    // Only a regular file: a FIFO or a device would block the read or never end.
    const QFileInfo info(path);
    if (!info.isFile())
        return Outcome::FileUnreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::FileUnreadable;
    return sendDevice(room, transferId, file, file.size(), limits, cancelled);
}

Outcome sendDevice(const Room& room, quint32 transferId, QIODevice& file, qint64 sizeBytes,
                   const Limits& limits, const std::atomic<bool>* cancelled)
{
    if (sizeBytes > FileTransferMessages::MaxFileBytes)
        return Outcome::FileTooLarge;
    if (sizeBytes < 0)
        return Outcome::FileUnreadable;

    // One socket for every try: each connectToHost() starts afresh.
    TcpSocketSync socket(limits.socket);
    bool opened = false;
    for (int attempt = 0; attempt < limits.connectTries && !opened; ++attempt) {
        if (isCancelled(cancelled))
            return Outcome::Cancelled;
        opened = openConnection(socket, room, transferId, limits, cancelled);
    }
    if (!opened)
        return isCancelled(cancelled) ? Outcome::Cancelled : Outcome::NoConnection;

    socket.sendMessage(FileTransferMessages::fileSize(qint32(sizeBytes)));
    qint64 sentBytes = 0;
    // An empty file still sends one FileData without bytes.
    do {
        if (isCancelled(cancelled))
            return Outcome::Cancelled;
        // Never more than announced, also when the file grew since.
        const qint64 wanted = qMin<qint64>(FileTransferMessages::FileDataChunkBytes, sizeBytes - sentBytes);
        const QByteArray chunk = file.read(wanted);
        if (wanted > 0 && chunk.isEmpty())
            return Outcome::FileUnreadable; // shrank or failed: the room never gets the rest
        socket.sendMessage(FileTransferMessages::fileData(chunk));
        sentBytes += chunk.size();
        if (!socket.drainTo(MaxPendingBytes))
            return Outcome::Cut;
        if (socket.isDisconnected())
            return Outcome::Cut;
    } while (sentBytes < sizeBytes);

    if (!socket.flushAll())
        return Outcome::Cut;
    const QByteArray acknowledgement =
        awaitMessage(socket, QDeadlineTimer(limits.finalAckTimeoutMs), limits.pollMs, cancelled);
    if (acknowledgement.isEmpty()) {
        if (isCancelled(cancelled))
            return Outcome::Cancelled;
        return socket.isDisconnected() ? Outcome::Cut : Outcome::NoAcknowledgement;
    }
    socket.disconnectFromHost();
    return Outcome::Sent;
}

} // namespace FileTransfer
