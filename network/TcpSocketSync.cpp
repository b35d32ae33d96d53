#include "network/TcpSocketSync.h"

#include "network/FrameDecoder.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QtEndian>

namespace Kov::Network {

namespace {
constexpr int kLengthBytes = 4;
constexpr int kCloseWaitMs = 1000;
// What one read takes from the connection: a peer that sends more than it should costs no more.
constexpr qint64 kReadChunkBytes = 64 * 1024;
} // namespace

TcpSocketSync::TcpSocketSync() : TcpSocketSync(Limits()) {}

TcpSocketSync::TcpSocketSync(const Limits& limits)
    : limits(limits), socket(std::make_unique<QTcpSocket>()),
      decoder(std::make_unique<FrameDecoder>(limits.maxReplyBytes))
{
    socket->setProxy(QNetworkProxy::NoProxy);
}

TcpSocketSync::~TcpSocketSync()
{
    socket->abort();
}

void TcpSocketSync::connectToHost(const QHostAddress& address, unsigned short port)
{
    // Each connection starts afresh, also after a try that failed half-way.
    socket->abort();
    decoder = std::make_unique<FrameDecoder>(limits.maxReplyBytes);
    socket->connectToHost(address, port, QIODevice::ReadWrite);
}

bool TcpSocketSync::waitForConnected(int timeoutMs)
{
    return socket->waitForConnected(timeoutMs);
}

void TcpSocketSync::sendMessage(const QString& text)
{
    sendMessage(text.toUtf8());
}

void TcpSocketSync::sendMessage(const QByteArray& body)
{
    char length[kLengthBytes];
    qToLittleEndian<qint32>(body.size(), length);
    socket->write(length, kLengthBytes);
    socket->write(body);
    QDeadlineTimer deadline(limits.writeWaitMs);
    while (socket->bytesToWrite() > 0 && socket->state() == QAbstractSocket::ConnectedState &&
           !deadline.hasExpired()) {
        if (!socket->waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
}

QByteArray TcpSocketSync::readMessage()
{
    return readMessage(limits.readWaitMs);
}

QByteArray TcpSocketSync::readMessage(int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    bool bodyBegun = false;
    for (;;) {
        QByteArray body;
        const FrameDecoder::Status status = decoder->next(&body);
        if (status == FrameDecoder::Status::Frame)
            return body;
        if (status == FrameDecoder::Status::Error) {
            socket->abort(); // out of step: nothing after this length can be read as a frame
            return QByteArray();
        }
        if (!bodyBegun && decoder->bufferedBytes() > 0) {
            // Once a reply has begun, its rest gets a limit of its own.
            bodyBegun = true;
            deadline = QDeadlineTimer(limits.bodyTimeoutMs);
        }
        if (socket->bytesAvailable() == 0) {
            if (deadline.hasExpired() || socket->state() != QAbstractSocket::ConnectedState ||
                !socket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                if (bodyBegun && deadline.hasExpired())
                    socket->abort(); // a body that never completes leaves the stream out of step
                return QByteArray();
            }
        }
        decoder->append(socket->read(kReadChunkBytes));
    }
}

qint64 TcpSocketSync::pendingBytes() const
{
    return socket->bytesToWrite();
}

bool TcpSocketSync::drainTo(qint64 maxPendingBytes)
{
    qint64 previous = socket->bytesToWrite();
    int stalledChecks = 0;
    while (socket->bytesToWrite() > maxPendingBytes && socket->state() == QAbstractSocket::ConnectedState) {
        socket->flush();
        // Returns as soon as some bytes went: a fast peer is not slowed by the check interval.
        socket->waitForBytesWritten(limits.drainCheckMs);
        const qint64 remaining = socket->bytesToWrite();
        if (remaining < previous) {
            stalledChecks = 0;
            previous = remaining;
        } else if (++stalledChecks >= limits.drainStalledChecks) {
            return false;
        }
    }
    return true;
}

bool TcpSocketSync::flushAll()
{
    return drainTo(0);
}

void TcpSocketSync::disconnectFromHost()
{
    drainTo(0);
    socket->disconnectFromHost();
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->waitForDisconnected(kCloseWaitMs);
}

bool TcpSocketSync::isDisconnected() const
{
    return socket->state() == QAbstractSocket::UnconnectedState;
}

} // namespace Kov::Network
