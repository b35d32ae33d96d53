#include "meeting/FileTransfer.h"

#include "meeting/FileTransferMessages.h"
#include "meeting/TransferLog.h"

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

// The next non-empty message within timeoutMs on the transfer's clock; empty when none came, the
// connection ended or the transfer was cancelled (which the socket's waits see at once). A reply
// that began in time gets the socket's own limit for its rest.
QByteArray awaitMessage(TcpSocketSync& socket, int timeoutMs, const Limits& limits,
                        const std::atomic<bool>* cancelled)
{
    const auto deadline = limits.clock->now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - limits.clock->now()).count();
        if ((remaining <= 0 && !socket.isReplyBegun()) || isCancelled(cancelled))
            return QByteArray();
        const QByteArray message =
            socket.readMessage(remaining > 0 ? int(remaining) : limits.socket.bodyTimeoutMs);
        if (!message.isEmpty())
            return message;
        if (socket.isDisconnected())
            return QByteArray();
        // Past the limit only a reply that had begun was waited for: empty frames still buffered
        // (a flood of them) count as begun and would hold the wait open for as long as they last.
        if (remaining <= 0)
            return QByteArray();
        QThread::msleep(limits.pollMs); // an empty frame: no busy loop on a room that sends many
    }
}

} // namespace

bool openConnection(TcpSocketSync& socket, const Room& room, quint32 transferId, const Limits& limits,
                    const std::atomic<bool>* cancelled)
{
    socket.connectToHost(room.address, room.port);
    if (!socket.waitForConnected(limits.connectTimeoutMs))
        return false;
    socket.sendMessage(FileTransferMessages::opening(transferId));
    return !awaitMessage(socket, limits.openingAckTimeoutMs, limits, cancelled).isEmpty();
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

namespace {

const char* outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Sent:
        return "sent";
    case Outcome::NoConnection:
        return "no connection";
    case Outcome::FileTooLarge:
        return "file too large";
    case Outcome::FileUnreadable:
        return "file unreadable";
    case Outcome::Cut:
        return "connection cut";
    case Outcome::NoAcknowledgement:
        return "not acknowledged";
    case Outcome::Cancelled:
        return "cancelled";
    }
    return "?";
}

Outcome transfer(const Room& room, quint32 transferId, QIODevice& file, qint64 sizeBytes,
                 const Limits& limits, const std::atomic<bool>* cancelled)
{
    if (sizeBytes > FileTransferMessages::MaxFileBytes)
        return Outcome::FileTooLarge;
    if (sizeBytes < 0)
        return Outcome::FileUnreadable;

    // One socket for every try: each connectToHost() starts afresh.
    TcpSocketSync socket(limits.socket, limits.clock, cancelled);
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
        const qint64 wanted = qMin<qint64>(FileTransferMessages::kFileDataChunkBytes, sizeBytes - sentBytes);
        const QByteArray chunk = file.read(wanted);
        if (wanted > 0 && chunk.isEmpty())
            return Outcome::FileUnreadable; // shrank or failed: the room never gets the rest
        socket.sendMessage(FileTransferMessages::fileData(chunk));
        sentBytes += chunk.size();
        if (!socket.drainTo(MaxPendingBytes))
            return isCancelled(cancelled) ? Outcome::Cancelled : Outcome::Cut;
        if (socket.isDisconnected())
            return Outcome::Cut;
    } while (sentBytes < sizeBytes);

    if (!socket.flushAll())
        return isCancelled(cancelled) ? Outcome::Cancelled : Outcome::Cut;
    const QByteArray acknowledgement = awaitMessage(socket, limits.finalAckTimeoutMs, limits, cancelled);
    if (acknowledgement.isEmpty()) {
        if (isCancelled(cancelled))
            return Outcome::Cancelled;
        return socket.isDisconnected() ? Outcome::Cut : Outcome::NoAcknowledgement;
    }
    socket.disconnectFromHost();
    return Outcome::Sent;
}

} // namespace

Outcome sendDevice(const Room& room, quint32 transferId, QIODevice& file, qint64 sizeBytes,
                   const Limits& limits, const std::atomic<bool>* cancelled)
{
    qCDebug(lcTransfer) << "transfer" << transferId << "of" << sizeBytes << "bytes to"
                        << room.address.toString() << "port" << room.port;
    const Outcome outcome = transfer(room, transferId, file, sizeBytes, limits, cancelled);
    qCDebug(lcTransfer) << "transfer" << transferId << outcomeText(outcome);
    return outcome;
}

} // namespace FileTransfer
