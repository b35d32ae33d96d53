#include "streaming/TcpSocket.h"

#include "network/FrameWriter.h"
#include "platform/Clock.h"
#include "streaming/StreamingLog.h"

#include "platform/ThreadCheckerMarks.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>

namespace {
constexpr int kConnectTimeoutMs = 3000;
constexpr int kWriteTimeoutMs = 1000;
constexpr int kKeepAliveAfterMs = 200;
constexpr int kLostConnectionSleepMs = 50;
} // namespace

TcpSocket::TcpSocket(unsigned int priorityQueueCount)
    : sendQueues(priorityQueueCount + 1), queueCount(priorityQueueCount + 1), clock(systemClock()),
      threadStarter([](QThread& worker) { worker.start(QThread::InheritPriority); })
{
}

TcpSocket::~TcpSocket()
{
    stop();
}

void TcpSocket::setHost(const QHostAddress& newHost, unsigned short newPort)
{
    host = newHost;
    port = newPort;
}

void TcpSocket::setDistantId(unsigned int newDistantId)
{
    distantId = newDistantId;
}

void TcpSocket::setBufferSize(int bufferSize)
{
    socketBufferSize = quint16(bufferSize & 0xFFFF);
}

void TcpSocket::setAdvancedMode(int newAdvancedMode)
{
    advancedMode = newAdvancedMode != 0;
}

void TcpSocket::setSocketName(const QString& name)
{
    logName = name;
}

void TcpSocket::setWakeup(Wakeup* newWakeup)
{
    wakeup = newWakeup;
}

void TcpSocket::setClock(std::shared_ptr<Clock> newClock)
{
    clock = std::move(newClock);
}

qint64 TcpSocket::nowMs() const
{
    return clock->nowMs();
}

void TcpSocket::setSilenceLimitMs(int newSilenceLimitMs)
{
    silenceLimitMs = newSilenceLimitMs;
}

void TcpSocket::addHeaderPacket(const QByteArray& packet)
{
    headerPackets.append(packet);
}

void TcpSocket::setThreadStarter(ThreadStarter starter)
{
    threadStarter = std::move(starter);
}

void TcpSocket::start()
{
    if (workerThread)
        return;
    running = true;
    // The worker runs without an event loop: every wait on the socket is a blocking one.
    workerThread.reset(QThread::create([this] { sendThreadFunc(); }));
    threadStarter(*workerThread);
    if (workerThread->isRunning() || workerThread->isFinished())
        return;
    // No thread was made: nothing will ever clear the running flag, so the connection ends here, as
    // one that was never made, for the manager to drop.
    qCWarning(lcStreaming) << logName << "stream to" << host.toString() << port
                           << "not made: no thread could be started for it";
    workerThread.reset();
    stopRequested = true;
    running = false;
}

unsigned int TcpSocket::queueIndexFor(unsigned int priority) const
{
    const unsigned int n = queueCount - 1;
    return priority < n ? priority + 1 : n;
}

void TcpSocket::send(const QByteArray& packet, unsigned int priority)
{
    {
        std::lock_guard<std::mutex> locker(queueLock);
        sendQueues[queueIndexFor(priority)].append(packet);
    }
    waiter.wake();
}

int TcpSocket::getPacketToSendCount(unsigned int priority) const
{
    std::lock_guard<std::mutex> locker(queueLock);
    return sendQueues[queueIndexFor(priority)].size();
}

bool TcpSocket::hasPendingMessage() const
{
    std::lock_guard<std::mutex> locker(receiveLock);
    return !receivedPackets.isEmpty();
}

QByteArray TcpSocket::getMessage()
{
    std::lock_guard<std::mutex> locker(receiveLock);
    return receivedPackets.takeFirst();
}

qint64 TcpSocket::droppedReceivedPackets() const
{
    std::lock_guard<std::mutex> locker(receiveLock);
    return receivedPackets.droppedCount();
}

bool TcpSocket::isConnected() const
{
    return running;
}

bool TcpSocket::isStillConnected() const
{
    const qint64 receivedMs = lastReceiveMs;
    return socketConnected && receivedMs != LinkTimes::kNever && nowMs() - receivedMs < 20000;
}

void TcpSocket::stop()
{
    if (!workerThread)
        return;
    stopRequested = true;
    waiter.wake();
    if (!workerThread->wait(QDeadlineTimer(kStopWaitMs)))
        qFatal("stream socket %s: the worker did not end within %d ms", qPrintable(logName), kStopWaitMs);
    threadEndSeen(this);
    workerThread.reset();
}

void TcpSocket::sendThreadFunc()
{
    const ThreadEndMark endMark(this);
    // A stop asked for during the connect sends nothing on the new connection.
    if (!stopRequested && waitConnection() && !stopRequested) {
        bool answered = !advancedMode;
        if (advancedMode) {
            writeFrame(StreamWire::openingMessage(distantId));
            waitForWrittenBytes();
            // The server's first packet opens the stream; keep-alives do not count. A peer
            // that closes meanwhile ends the wait instead of leaving it spinning.
            while (!stopRequested) {
                if (receiveMessages() == ReceiveResult::BrokenStream ||
                    connection->state() != QAbstractSocket::ConnectedState) {
                    stopRequested = true;
                    break;
                }
                // Counted rather than looked for in the list: the manager may take the packet
                // from the list as soon as it arrives.
                if (packetsReceived > 0) {
                    answered = true;
                    break;
                }
                waitForWork(false);
            }
        }
        if (answered && !stopRequested) {
            initPacketsList();
            streamOpen = true;
            for (;;) {
                sendPackets();
                const bool broken = receiveMessages() == ReceiveResult::BrokenStream;
                if (broken || isSilentTooLong() || connection->state() != QAbstractSocket::ConnectedState) {
                    if (broken)
                        qCInfo(lcStreaming) << logName << "stream to" << host.toString() << port
                                            << "ended: the server sent a malformed frame";
                    else if (isSilentTooLong())
                        qCInfo(lcStreaming) << logName << "stream to" << host.toString() << port
                                            << "ended: no word from the server for" << silenceLimitMs << "ms";
                    else
                        qCInfo(lcStreaming)
                            << logName << "stream to" << host.toString() << port << "ended: connection lost";
                    stopRequested = true;
                    QThread::msleep(kLostConnectionSleepMs);
                    break;
                }
                if (stopRequested) {
                    sendDisconnectionMessage();
                    break;
                }
                waitForWork(true);
            }
        }
    }
    if (connection) {
        connection->abort();
        connection.reset();
    }
    socketConnected = false;
    streamOpen = false;
    unsentByteCount = 0;
    stopRequested = true;
    running = false;
}

bool TcpSocket::waitConnection()
{
    connection = std::make_unique<QTcpSocket>();
    connection->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    connection->connectToHost(host, port, QIODevice::ReadWrite);
    connection->waitForConnected(kConnectTimeoutMs);
    lastReceiveMs = nowMs();
    const bool connected = connection->state() == QAbstractSocket::ConnectedState;
    if (connected) {
        // The options reach the kernel only once the socket exists, that is after connecting.
        connection->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(socketBufferSize));
        connection->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(socketBufferSize));
    }
    socketConnected = connected;
    if (!connected)
        qCInfo(lcStreaming) << logName << "stream to" << host.toString() << port
                            << "not made:" << connection->errorString();
    if (connected)
        everConnected = true;
    return connected;
}

TcpSocket::ReceiveResult TcpSocket::receiveMessages()
{
    // A server that sends without pause would otherwise keep this loop, and the sending, waiting.
    qint64 readBytes = 0;
    while (connection->bytesAvailable() > 0 && readBytes < kMaxReadBytesPerPass) {
        const QByteArray bytes = connection->read(kMaxReadBytesPerPass - readBytes);
        readBytes += bytes.size();
        reader.append(bytes);
        QList<QByteArray> packets;
        int frameCount = 0;
        QByteArray frame;
        FrameDecoder::Status status;
        while ((status = reader.next(&frame)) == FrameDecoder::Status::Frame) {
            ++frameCount; // keep-alives included: they prove the server is there
            if (!frame.isEmpty())
                packets.append(frame);
        }
        if (status == FrameDecoder::Status::Error)
            return ReceiveResult::BrokenStream;
        if (!packets.isEmpty()) {
            std::lock_guard<std::mutex> locker(receiveLock);
            for (const QByteArray& packet : qAsConst(packets))
                receivedPackets.push(packet);
            packetsReceived += packets.size();
        }
        if (!packets.isEmpty() && wakeup)
            wakeup->notify();
        if (frameCount > 0)
            lastReceiveMs = nowMs();
    }
    return ReceiveResult::Idle;
}

void TcpSocket::initPacketsList()
{
    std::lock_guard<std::mutex> locker(queueLock);
    for (QList<QByteArray>& queue : sendQueues)
        queue.clear();
    sendQueues[0] = headerPackets;
}

void TcpSocket::sendPackets()
{
    if (connection->bytesToWrite() >= kMaxUnsentBytes) {
        // The server does not read: nothing joins what waits, which leaves as it can.
        noteUnsentBytes();
        return;
    }
    QList<QByteArray> batch;
    {
        std::lock_guard<std::mutex> locker(queueLock);
        for (QList<QByteArray>& queue : sendQueues) {
            batch.append(queue);
            queue.clear();
        }
    }
    if (!batch.isEmpty()) {
        QElapsedTimer writing;
        writing.start();
        for (const QByteArray& packet : qAsConst(batch))
            writeFrame(packet);
        waitForWrittenBytes();
        batchWriteTotalNs += writing.nsecsElapsed();
        lastSendMs = nowMs();
        return;
    }
    if (connection->bytesToWrite() > 0) {
        // Bytes still on their way keep the link alive; a keep-alive would only join them.
        noteUnsentBytes();
        return;
    }
    if (timing().keepAliveDue(linkTimes(), nowMs())) {
        connection->write(StreamWire::keepAliveFrame());
        waitForWrittenBytes();
        lastSendMs = nowMs();
    }
}

bool TcpSocket::hasQueuedPacket() const
{
    std::lock_guard<std::mutex> locker(queueLock);
    return std::any_of(sendQueues.begin(), sendQueues.end(),
                       [](const QList<QByteArray>& queue) { return !queue.isEmpty(); });
}

LinkTiming TcpSocket::timing() const
{
    return LinkTiming(kKeepAliveAfterMs, silenceLimitMs);
}

LinkTimes TcpSocket::linkTimes() const
{
    LinkTimes times;
    times.lastSentMs = lastSendMs;
    times.lastReceivedMs = lastReceiveMs;
    return times;
}

void TcpSocket::waitForWork(bool keepAlives)
{
    if (mayWait(keepAlives)) {
        int waitMs = -1; // the opening wait: until the server's first bytes, or a stop
        if (keepAlives) {
            LinkTimes times = linkTimes();
            if (connection->bytesToWrite() > 0)
                times.lastSentMs = nowMs(); // no keep-alive joins bytes on their way: they end the wait
            // At most one keep-alive interval: a driven clock that went back is not waited out.
            waitMs = int(qMin<qint64>(timing().msUntilDue(times, nowMs()), kKeepAliveAfterMs + 1));
        }
        if (waitMs != 0)
            waiter.wait(connection->socketDescriptor(), connection->bytesToWrite() > 0, waitMs);
    }
    // The socket takes in what came, sends what it can and notices a close, without waiting: also
    // when packets keep coming, so that the server is still heard.
    connection->waitForReadyRead(0);
    noteUnsentBytes();
}

bool TcpSocket::mayWait(bool keepAlives) const
{
    // A packet queued or a stop asked for before the wait finds the wake-up already there; these
    // checks only spare the wait its system calls. Packets queued before the opening are dropped
    // there, and packets wait while the server does not take what it was sent.
    if (stopRequested)
        return false;
    return !keepAlives || connection->bytesToWrite() >= kMaxUnsentBytes || !hasQueuedPacket();
}

void TcpSocket::sendDisconnectionMessage()
{
    writeFrame(StreamWire::disconnectPacket());
    waitForWrittenBytes();
}

void TcpSocket::writeFrame(const QByteArray& packet)
{
    FrameWriter::write(*connection, packet);
}

void TcpSocket::waitForWrittenBytes()
{
    QElapsedTimer waited;
    waited.start();
    while (connection->bytesToWrite() > 0 && waited.elapsed() < kWriteTimeoutMs &&
           connection->state() == QAbstractSocket::ConnectedState) {
        if (!connection->waitForBytesWritten(int(kWriteTimeoutMs - waited.elapsed())))
            break;
    }
    noteUnsentBytes();
}

void TcpSocket::noteUnsentBytes()
{
    unsentByteCount = connection->bytesToWrite();
}

bool TcpSocket::isSilentTooLong() const
{
    return timing().silentTooLong(linkTimes(), nowMs());
}
