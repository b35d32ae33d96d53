/*
 * A blocking, framed TCP exchange run on the caller's thread: connect, write length-framed bodies,
 * then read whole frames back. Every wait is bounded by the limits, measured on the given clock,
 * and ends early when the cancel flag is set. Waits are cut into slices of at most kWaitSliceMs,
 * so a cancel or a clock moved by a test is noticed between them. readFrame tracks when a reply
 * began, so a reply that never completes is cut off after bodyTimeoutMs.
 */
#include "network/TcpSocketSync.h"

#include "network/FrameDecoder.h"
#include "network/FrameWriter.h"

#include <QNetworkProxy>
#include <QTcpSocket>

namespace Kov::Network {

namespace {
constexpr int kCloseWaitMs = 1000;
// What one read takes from the connection: a peer that sends more than it should costs no more.
constexpr qint64 kReadChunkBytes = 64 * 1024;
} // namespace

using std::chrono::milliseconds;

TcpSocketSync::TcpSocketSync() : TcpSocketSync(Limits()) {}

TcpSocketSync::TcpSocketSync(const Limits& limits, std::shared_ptr<Clock> clock,
                             const std::atomic<bool>* cancelled)
    : limits(limits), clock(std::move(clock)), cancelled(cancelled), socket(std::make_unique<QTcpSocket>()),
      decoder(std::make_unique<FrameDecoder>(limits.maxReplyBytes))
{
    socket->setProxy(QNetworkProxy::NoProxy);
}

TcpSocketSync::~TcpSocketSync()
{
    socket->abort();
}

// Rounds the time left up to whole milliseconds and clamps it to 1..kWaitSliceMs. With 0.3 ms left
// this gives 1; a deadline already past also gives 1, and the caller's own deadline check then
// ends its loop.
int TcpSocketSync::sliceUntil(TimePoint deadline) const
{
    const auto remaining = std::chrono::ceil<milliseconds>(deadline - clock->now()).count();
    return int(qBound<qint64>(1, remaining, kWaitSliceMs));
}

void TcpSocketSync::connectToHost(const QHostAddress& address, unsigned short port)
{
    // Each connection starts afresh, also after a try that failed half-way.
    socket->abort();
    // A fresh decoder drops bytes buffered from the earlier connection, which would otherwise be
    // read as the start of this one's first frame.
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
    FrameWriter::write(*socket, body);
    // Stops waiting when every byte has gone, when the connection is lost, on cancel, or after
    // writeWaitMs. Bytes still unwritten then stay queued in the socket.
    const TimePoint deadline = clock->now() + milliseconds(limits.writeWaitMs);
    while (socket->bytesToWrite() > 0 && socket->state() == QAbstractSocket::ConnectedState &&
           !isCancelled() && clock->now() < deadline)
        socket->waitForBytesWritten(sliceUntil(deadline));
}

QByteArray TcpSocketSync::readMessage()
{
    return readMessage(limits.readWaitMs);
}

QByteArray TcpSocketSync::readMessage(int waitMs)
{
    // Callers cannot tell a failed read from an empty body.
    return readFrame(waitMs).value_or(QByteArray());
}

std::optional<QByteArray> TcpSocketSync::readFrame(int waitMs, int stallMs)
{
    const TimePoint waitEnd = clock->now() + milliseconds(waitMs);
    TimePoint lastBytes = clock->now();
    // Order of each pass: return a frame already buffered, take in bytes that arrived, check the
    // limits, then wait one slice.
    for (;;) {
        QByteArray body;
        const FrameDecoder::Status status = decoder->next(&body);
        if (status == FrameDecoder::Status::Frame) {
            // Bytes left in the decoder after this frame already belong to the next reply, so its
            // body timer starts now.
            if (isReplyBegun())
                replyBegan = clock->now(); // the bytes after this reply begin the next
            return std::optional<QByteArray>(std::move(body));
        }
        if (status == FrameDecoder::Status::Error) {
            socket->abort(); // out of step: nothing after this length can be read as a frame
            return std::nullopt;
        }
        if (socket->bytesAvailable() > 0) {
            const bool wasBegun = isReplyBegun();
            decoder->append(socket->read(kReadChunkBytes));
            lastBytes = clock->now();
            // The body timer starts only when the buffer goes from empty to non-empty, so it
            // counts from a reply's first byte, not from each chunk.
            if (!wasBegun && isReplyBegun())
                replyBegan = lastBytes;
            continue;
        }
        const TimePoint time = clock->now();
        const TimePoint replyEnd = replyBegan + milliseconds(limits.bodyTimeoutMs);
        if (isReplyBegun() && time >= replyEnd) {
            socket->abort(); // a reply that never completes leaves the stream out of step
            return std::nullopt;
        }
        // With stallMs > 0, the read also gives up once no byte has come for stallMs. For example,
        // with waitMs 5000, stallMs 1000 and a last byte at 0.5 s, it gives up at 1.5 s.
        const TimePoint stallEnd = stallMs > 0 ? lastBytes + milliseconds(stallMs) : waitEnd;
        const TimePoint giveUp = qMin(waitEnd, stallEnd);
        if (time >= giveUp || socket->state() != QAbstractSocket::ConnectedState || isCancelled())
            return std::nullopt;
        // While a reply is under way, the slice also stops at that reply's body deadline.
        socket->waitForReadyRead(sliceUntil(isReplyBegun() ? qMin(giveUp, replyEnd) : giveUp));
    }
}

bool TcpSocketSync::isReplyBegun() const
{
    return decoder->bufferedBytes() > 0;
}

qint64 TcpSocketSync::pendingBytes() const
{
    return socket->bytesToWrite();
}

bool TcpSocketSync::drainTo(qint64 maxPendingBytes)
{
    qint64 previous = socket->bytesToWrite();
    TimePoint progressed = clock->now();
    while (socket->bytesToWrite() > maxPendingBytes && socket->state() == QAbstractSocket::ConnectedState) {
        if (isCancelled())
            return false;
        socket->flush();
        const TimePoint giveUp = progressed + milliseconds(limits.drainStallMs);
        // Returns as soon as some bytes went: a fast peer is not slowed by the slice.
        socket->waitForBytesWritten(sliceUntil(giveUp));
        const qint64 remaining = socket->bytesToWrite();
        const TimePoint time = clock->now();
        // Any progress resets the stall timer, so a slow but steady peer is never given up on.
        if (remaining < previous) {
            previous = remaining;
            progressed = time;
        } else if (time >= giveUp) {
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
    // The drain's result is ignored: the close goes ahead either way.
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
