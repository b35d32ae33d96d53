#include "network/TcpSocket.h"
#include "network/NetworkLog.h"
#include "platform/ThreadCheckerMarks.h"

#include "network/FrameDecoder.h"
#include "network/FrameWriter.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <utility>

namespace Kov::Network {

namespace {
// What one pass takes from the connection: bounds the work of a pass whatever the peer sends.
constexpr int kReadChunkBytes = 256 * 1024;
// A pass lasts at most a connect or two writes: the thread of a stopped connection ends in time.
constexpr int kRestartWaitMs = 3000;
constexpr int kStopWaitMs = 5000;

void waitUntilWritten(QTcpSocket& socket)
{
    QElapsedTimer waited;
    waited.start();
    while (socket.bytesToWrite() > 0 && waited.elapsed() < TcpSocket::kWriteTimeoutMs &&
           socket.state() == QAbstractSocket::ConnectedState) {
        if (!socket.waitForBytesWritten(int(TcpSocket::kWriteTimeoutMs - waited.elapsed())))
            break;
    }
}

void writeFrame(QTcpSocket& socket, const QByteArray& body)
{
    FrameWriter::write(socket, body);
    waitUntilWritten(socket);
}

QString addressText(const QHostAddress& address)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    return isIpv4 ? QHostAddress(ipv4).toString() : address.toString();
}
} // namespace

TcpSocket::TcpSocket() : clock(systemClock()) {}

TcpSocket::~TcpSocket()
{
    disconnectFromHost();
    if (!wait(QDeadlineTimer(kStopWaitMs)))
        qFatal("control channel: the socket thread did not end within %d ms", kStopWaitMs);
    threadEndSeen(this);
}

void TcpSocket::setConnectedCallback(SocketCallback callback)
{
    connectedCallback = std::move(callback);
}

void TcpSocket::setConnectionFailedCallback(SocketCallback callback)
{
    failedCallback = std::move(callback);
}

void TcpSocket::setConnectionStoppedCallback(SocketCallback callback)
{
    stoppedCallback = std::move(callback);
}

void TcpSocket::setReceivePacketCallback(ReceiveCallback callback)
{
    receiveCallback = std::move(callback);
}

void TcpSocket::setClock(std::shared_ptr<::Clock> newClock)
{
    clock = std::move(newClock);
}

void TcpSocket::setBodyLimit(std::function<int(qint32)> limit)
{
    bodyLimit = std::move(limit);
}

bool TcpSocket::connectToHost(const QHostAddress& address, unsigned short port)
{
    // The stopped callback is the thread's last act, so a join right after it waits very little.
    if (QThread::currentThread() == this || (isRunning() && !wait(QDeadlineTimer(kRestartWaitMs))))
        return false;
    threadEndSeen(this);
    {
        std::unique_lock<std::mutex> locker(queueMutex);
        sendQueue.clear();
    }
    connected = false;
    disconnectRequested = false;
    bodiesWritten = 0;
    serverAddress = address;
    serverPort = port;
    start(QThread::InheritPriority);
    return true;
}

void TcpSocket::send(const QByteArray& body)
{
    if (body.isEmpty())
        return;
    {
        std::unique_lock<std::mutex> locker(queueMutex);
        sendQueue.append(body);
    }
    waiter.wake();
}

int TcpSocket::queuedBodyCount() const
{
    std::unique_lock<std::mutex> locker(queueMutex);
    return sendQueue.size();
}

void TcpSocket::disconnectFromHost()
{
    disconnectRequested = true;
    waiter.wake();
}

std::string TcpSocket::getDistantIP() const
{
    std::unique_lock<std::mutex> locker(peerMutex);
    return peerAddressText.toStdString();
}

void TcpSocket::run()
{
    const ThreadEndMark endMark(this);
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.setReadBufferSize(kReadChunkBytes);
    times = LinkTimes();
    times.lastSentMs = times.lastReceivedMs = nowMs();
    readFailed = false;
    skipLogged = false;

    qCDebug(lcControl) << "connecting to" << serverAddress.toString() << "port" << serverPort;
    socket.connectToHost(serverAddress, serverPort);
    connected = socket.waitForConnected(kConnectTimeoutMs);
    if (connected)
        qCDebug(lcControl) << "connected";
    else
        qCDebug(lcControl) << "connection failed:" << socket.errorString();
    if (connected) {
        {
            std::unique_lock<std::mutex> locker(peerMutex);
            peerAddressText = addressText(socket.peerAddress());
        }
        if (connectedCallback)
            connectedCallback(this);
    } else if (failedCallback) {
        failedCallback(this);
    }

    FrameDecoder decoder(kMaxBodyBytes);
    if (bodyLimit)
        decoder.setKindLimit(bodyLimit);
    const char* end = "closed on request";
    while (connected && !disconnectRequested) {
        if (!writeQueuedBodies(socket)) {
            end = "write failed";
            break;
        }
        if (kTiming.keepAliveDue(times, nowMs())) {
            times.lastSentMs = nowMs();
            writeFrame(socket, QByteArray());
        }
        if (socket.bytesAvailable() == 0)
            waitForPeerOrWake(socket);
        if (socket.bytesAvailable() > 0)
            takeReceivedFrames(socket, decoder);
        if (readFailed) {
            end = "frame out of step";
            break;
        }
        const qint64 time = nowMs();
        if (kTiming.silentTooLong(times, time)) {
            end = "room silent too long";
            break;
        }
        if (kTiming.bodyOverdue(times, time)) {
            end = "body not completed in time";
            break;
        }
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0) {
            end = "closed by the room";
            break;
        }
    }
    if (connected)
        qCDebug(lcControl) << "connection ends:" << end;

    socket.abort();
    connected = false;
    {
        std::unique_lock<std::mutex> locker(queueMutex);
        sendQueue.clear();
    }
    if (stoppedCallback)
        stoppedCallback(this);
}

qint64 TcpSocket::nowMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock->now().time_since_epoch()).count();
}

bool TcpSocket::silent() const
{
    return kTiming.silentTooLong(times, nowMs());
}

bool TcpSocket::hasWorkQueued() const
{
    std::unique_lock<std::mutex> locker(queueMutex);
    return !sendQueue.isEmpty();
}

void TcpSocket::waitForPeerOrWake(QTcpSocket& socket)
{
    // A body queued or a stop asked for before the wait finds the wake-up already there; these
    // checks only spare the wait its system calls.
    const qint64 waitMs = kTiming.msUntilDue(times, nowMs());
    if (!disconnectRequested && !hasWorkQueued() && waitMs > 0) {
        // Bytes of an earlier body that the room has not taken yet go out as it takes them.
        const bool unsent = socket.bytesToWrite() > 0;
        // At most one keep-alive interval: a driven clock that went back is not waited out.
        waiter.wait(socket.socketDescriptor(), unsent, int(qMin<qint64>(waitMs, kKeepAliveAfterMs + 1)));
    }
    // The socket takes in what came, sends what it can and notices a close, without waiting: also
    // when bodies keep coming, so that the room is still heard.
    socket.waitForReadyRead(0);
}

bool TcpSocket::writeQueuedBodies(QTcpSocket& socket)
{
    // A pass writes for about one write's time at most, then reads: a peer that sends but does
    // not read is still heard, and its queue does not hold the reading back.
    QElapsedTimer pass;
    pass.start();
    while (!pass.hasExpired(kWriteTimeoutMs)) {
        // A disconnection request stops the writing between bodies: what is left is dropped. So
        // does a lost connection: a long queue would otherwise be written into the closed socket
        // body after body, and the meeting's end wait for it. And so does silence: a peer that
        // stopped reading and sending would otherwise keep the meeting open for a second a body.
        if (disconnectRequested || socket.state() != QAbstractSocket::ConnectedState || silent())
            return false;
        QByteArray body;
        {
            std::unique_lock<std::mutex> locker(queueMutex);
            if (sendQueue.isEmpty())
                return true;
            body = sendQueue.takeFirst();
        }
        // Noted as the write begins, like the keep-alive: the interval counts from sending.
        times.lastSentMs = nowMs();
        ++bodiesWritten;
        writeFrame(socket, body);
    }
    return true;
}

void TcpSocket::takeReceivedFrames(QTcpSocket& socket, FrameDecoder& decoder)
{
    decoder.append(socket.read(kReadChunkBytes));
    // Any byte is a sign of life, so a large body that keeps arriving is not taken for silence.
    times.lastReceivedMs = nowMs();
    bool frameCompleted = false;
    QByteArray body;
    FrameDecoder::Status status;
    while ((status = decoder.next(&body)) == FrameDecoder::Status::Frame ||
           status == FrameDecoder::Status::Skipped) {
        frameCompleted = true;
        if (status == FrameDecoder::Status::Skipped) {
            if (!std::exchange(skipLogged, true))
                qWarning("control channel: a body of %d bytes of kind %d is above its cap, dropped (and any "
                         "more on this connection)",
                         decoder.skippedLength(), decoder.skippedKind());
            continue;
        }
        if (!body.isEmpty() && receiveCallback)
            receiveCallback(this, body);
    }
    if (status == FrameDecoder::Status::Error) {
        readFailed = true; // the stream is out of step: nothing after this length can be trusted
        return;
    }
    if (!decoder.frameInProgress())
        times.bodyStartedMs = LinkTimes::kNever;
    else if (times.bodyStartedMs == LinkTimes::kNever || frameCompleted)
        times.bodyStartedMs = times.lastReceivedMs;
}

} // namespace Kov::Network
