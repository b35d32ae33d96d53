#include "network/TcpSocket.h"
#include "network/NetworkLog.h"
#include "platform/ThreadCheckerMarks.h"

#include "network/FrameDecoder.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QtEndian>

#include <utility>

namespace Kov::Network {

namespace {
constexpr int kLengthBytes = 4;
// What one pass takes from the connection: bounds the work of a pass whatever the peer sends.
constexpr int kReadChunkBytes = 256 * 1024;
// A pass lasts at most a connect or two writes: the thread of a stopped connection ends in time.
constexpr int kRestartWaitMs = 3000;
constexpr int kStopWaitMs = 5000;

void waitUntilWritten(QTcpSocket& socket)
{
    QElapsedTimer waited;
    waited.start();
    while (socket.bytesToWrite() > 0 && waited.elapsed() < TcpSocket::WriteTimeoutMs &&
           socket.state() == QAbstractSocket::ConnectedState) {
        if (!socket.waitForBytesWritten(int(TcpSocket::WriteTimeoutMs - waited.elapsed())))
            break;
    }
}

void writeFrame(QTcpSocket& socket, const QByteArray& body)
{
    char length[kLengthBytes];
    qToLittleEndian<qint32>(body.size(), length);
    socket.write(length, kLengthBytes);
    socket.write(body);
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
    std::unique_lock<std::mutex> locker(queueMutex);
    sendQueue.append(body);
}

int TcpSocket::queuedBodyCount() const
{
    std::unique_lock<std::mutex> locker(queueMutex);
    return sendQueue.size();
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
    lastSent = lastReceived = now();
    bodyIncomplete = false;
    readFailed = false;
    skipLogged = false;

    qCDebug(lcControl) << "connecting to" << serverAddress.toString() << "port" << serverPort;
    socket.connectToHost(serverAddress, serverPort);
    connected = socket.waitForConnected(ConnectTimeoutMs);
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

    FrameDecoder decoder(MaxBodyBytes);
    if (bodyLimit)
        decoder.setKindLimit(bodyLimit);
    const char* end = "closed on request";
    while (connected && !disconnectRequested) {
        if (!writeQueuedBodies(socket)) {
            end = "write failed";
            break;
        }
        if (now() - lastSent > std::chrono::milliseconds(KeepAliveAfterMs)) {
            lastSent = now();
            writeFrame(socket, QByteArray());
        }
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(PollMs);
        if (socket.bytesAvailable() > 0)
            takeReceivedFrames(socket, decoder);
        if (readFailed) {
            end = "frame out of step";
            break;
        }
        const auto time = now();
        if (silent()) {
            end = "room silent too long";
            break;
        }
        if (bodyIncomplete && time - bodyStarted > std::chrono::milliseconds(BodyTimeoutMs)) {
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

bool TcpSocket::silent() const
{
    return now() - lastReceived > std::chrono::milliseconds(SilenceLimitMs);
}

bool TcpSocket::writeQueuedBodies(QTcpSocket& socket)
{
    // A pass writes for about one write's time at most, then reads: a peer that sends but does
    // not read is still heard, and its queue does not hold the reading back.
    QElapsedTimer pass;
    pass.start();
    while (!pass.hasExpired(WriteTimeoutMs)) {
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
        lastSent = now();
        ++bodiesWritten;
        writeFrame(socket, body);
    }
    return true;
}

void TcpSocket::takeReceivedFrames(QTcpSocket& socket, FrameDecoder& decoder)
{
    decoder.append(socket.read(kReadChunkBytes));
    // Any byte is a sign of life, so a large body that keeps arriving is not taken for silence.
    lastReceived = now();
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
    if (!decoder.frameInProgress()) {
        bodyIncomplete = false;
    } else if (!bodyIncomplete || frameCompleted) {
        bodyIncomplete = true;
        bodyStarted = lastReceived;
    }
}

} // namespace Kov::Network
