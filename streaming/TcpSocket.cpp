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
constexpr int ConnectTimeoutMs = 3000;
constexpr int WriteTimeoutMs = 1000;
constexpr int KeepAliveAfterMs = 200;
constexpr int LostConnectionSleepMs = 50;
} // namespace

TcpSocket::TcpSocket(unsigned int priorityQueueCount)
    : m_sendQueues(priorityQueueCount + 1), m_queueCount(priorityQueueCount + 1), m_clock(systemClock()),
      m_threadStarter([](QThread& worker) { worker.start(QThread::InheritPriority); })
{
}

TcpSocket::~TcpSocket()
{
    stop();
}

void TcpSocket::setHost(const QHostAddress& host, unsigned short port)
{
    m_host = host;
    m_port = port;
}

void TcpSocket::setDistantId(unsigned int distantId)
{
    m_distantId = distantId;
}

void TcpSocket::setBufferSize(int bufferSize)
{
    m_bufferSize = quint16(bufferSize & 0xFFFF);
}

void TcpSocket::setAdvancedMode(int advancedMode)
{
    m_advancedMode = advancedMode != 0;
}

void TcpSocket::setSocketName(const QString& name)
{
    m_socketName = name;
}

void TcpSocket::setWakeup(Wakeup* wakeup)
{
    m_wakeup = wakeup;
}

void TcpSocket::setClock(std::shared_ptr<Clock> clock)
{
    m_clock = std::move(clock);
}

qint64 TcpSocket::nowMs() const
{
    return m_clock->nowMs();
}

void TcpSocket::setSilenceLimitMs(int silenceLimitMs)
{
    m_silenceLimitMs = silenceLimitMs;
}

void TcpSocket::addHeaderPacket(const QByteArray& packet)
{
    m_headerPackets.append(packet);
}

void TcpSocket::setThreadStarter(ThreadStarter starter)
{
    m_threadStarter = std::move(starter);
}

void TcpSocket::start()
{
    if (m_thread)
        return;
    m_running = true;
    // The worker runs without an event loop: every wait on the socket is a blocking one.
    m_thread.reset(QThread::create([this] { sendThreadFunc(); }));
    m_threadStarter(*m_thread);
    if (m_thread->isRunning() || m_thread->isFinished())
        return;
    // No thread was made: nothing will ever clear m_running, so the connection ends here, as
    // one that was never made, for the manager to drop.
    qCWarning(lcStreaming) << m_socketName << "stream to" << m_host.toString() << m_port
                           << "not made: no thread could be started for it";
    m_thread.reset();
    m_stopRequested = true;
    m_running = false;
}

unsigned int TcpSocket::queueIndexFor(unsigned int priority) const
{
    const unsigned int n = m_queueCount - 1;
    return priority < n ? priority + 1 : n;
}

void TcpSocket::send(const QByteArray& packet, unsigned int priority)
{
    {
        std::lock_guard<std::mutex> locker(m_queueLock);
        m_sendQueues[queueIndexFor(priority)].append(packet);
    }
    m_waiter.wake();
}

int TcpSocket::getPacketToSendCount(unsigned int priority) const
{
    std::lock_guard<std::mutex> locker(m_queueLock);
    return m_sendQueues[queueIndexFor(priority)].size();
}

bool TcpSocket::hasPendingMessage() const
{
    std::lock_guard<std::mutex> locker(m_receiveLock);
    return !m_receivedPackets.isEmpty();
}

QByteArray TcpSocket::getMessage()
{
    std::lock_guard<std::mutex> locker(m_receiveLock);
    return m_receivedPackets.takeFirst();
}

qint64 TcpSocket::droppedReceivedPackets() const
{
    std::lock_guard<std::mutex> locker(m_receiveLock);
    return m_receivedPackets.droppedCount();
}

bool TcpSocket::isConnected() const
{
    return m_running;
}

bool TcpSocket::isStillConnected() const
{
    const qint64 lastReceiveMs = m_lastReceiveMs;
    return m_socketConnected && lastReceiveMs != LinkTimes::kNever && nowMs() - lastReceiveMs < 20000;
}

void TcpSocket::stop()
{
    if (!m_thread)
        return;
    m_stopRequested = true;
    m_waiter.wake();
    if (!m_thread->wait(QDeadlineTimer(StopWaitMs)))
        qFatal("stream socket %s: the worker did not end within %d ms", qPrintable(m_socketName), StopWaitMs);
    threadEndSeen(this);
    m_thread.reset();
}

void TcpSocket::sendThreadFunc()
{
    const ThreadEndMark endMark(this);
    // A stop asked for during the connect sends nothing on the new connection.
    if (!m_stopRequested && waitConnection() && !m_stopRequested) {
        bool answered = !m_advancedMode;
        if (m_advancedMode) {
            writeFrame(StreamWire::openingMessage(m_distantId));
            waitForWrittenBytes();
            // The server's first packet opens the stream; keep-alives do not count. A peer
            // that closes meanwhile ends the wait instead of leaving it spinning.
            while (!m_stopRequested) {
                if (receiveMessages() == ReceiveResult::BrokenStream ||
                    m_socket->state() != QAbstractSocket::ConnectedState) {
                    m_stopRequested = true;
                    break;
                }
                // Counted rather than looked for in the list: the manager may take the packet
                // from the list as soon as it arrives.
                if (m_packetsReceived > 0) {
                    answered = true;
                    break;
                }
                waitForWork(false);
            }
        }
        if (answered && !m_stopRequested) {
            initPacketsList();
            m_streamOpen = true;
            for (;;) {
                sendPackets();
                const bool broken = receiveMessages() == ReceiveResult::BrokenStream;
                if (broken || isSilentTooLong() || m_socket->state() != QAbstractSocket::ConnectedState) {
                    if (broken)
                        qCInfo(lcStreaming) << m_socketName << "stream to" << m_host.toString() << m_port
                                            << "ended: the server sent a malformed frame";
                    else if (isSilentTooLong())
                        qCInfo(lcStreaming)
                            << m_socketName << "stream to" << m_host.toString() << m_port
                            << "ended: no word from the server for" << m_silenceLimitMs << "ms";
                    else
                        qCInfo(lcStreaming) << m_socketName << "stream to" << m_host.toString() << m_port
                                            << "ended: connection lost";
                    m_stopRequested = true;
                    QThread::msleep(LostConnectionSleepMs);
                    break;
                }
                if (m_stopRequested) {
                    sendDisconnectionMessage();
                    break;
                }
                waitForWork(true);
            }
        }
    }
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
    m_socketConnected = false;
    m_streamOpen = false;
    m_unsentBytes = 0;
    m_stopRequested = true;
    m_running = false;
}

bool TcpSocket::waitConnection()
{
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    m_socket->connectToHost(m_host, m_port, QIODevice::ReadWrite);
    m_socket->waitForConnected(ConnectTimeoutMs);
    m_lastReceiveMs = nowMs();
    const bool connected = m_socket->state() == QAbstractSocket::ConnectedState;
    if (connected) {
        // The options reach the kernel only once the socket exists, that is after connecting.
        m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, int(m_bufferSize));
        m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(m_bufferSize));
    }
    m_socketConnected = connected;
    if (!connected)
        qCInfo(lcStreaming) << m_socketName << "stream to" << m_host.toString() << m_port
                            << "not made:" << m_socket->errorString();
    if (connected)
        m_everConnected = true;
    return connected;
}

TcpSocket::ReceiveResult TcpSocket::receiveMessages()
{
    // A server that sends without pause would otherwise keep this loop, and the sending, waiting.
    qint64 readBytes = 0;
    while (m_socket->bytesAvailable() > 0 && readBytes < MaxReadBytesPerPass) {
        const QByteArray bytes = m_socket->read(MaxReadBytesPerPass - readBytes);
        readBytes += bytes.size();
        m_reader.append(bytes);
        QList<QByteArray> packets;
        int frameCount = 0;
        QByteArray frame;
        FrameDecoder::Status status;
        while ((status = m_reader.next(&frame)) == FrameDecoder::Status::Frame) {
            ++frameCount; // keep-alives included: they prove the server is there
            if (!frame.isEmpty())
                packets.append(frame);
        }
        if (status == FrameDecoder::Status::Error)
            return ReceiveResult::BrokenStream;
        if (!packets.isEmpty()) {
            std::lock_guard<std::mutex> locker(m_receiveLock);
            for (const QByteArray& packet : qAsConst(packets))
                m_receivedPackets.push(packet);
            m_packetsReceived += packets.size();
        }
        if (!packets.isEmpty() && m_wakeup)
            m_wakeup->notify();
        if (frameCount > 0)
            m_lastReceiveMs = nowMs();
    }
    return ReceiveResult::Idle;
}

void TcpSocket::initPacketsList()
{
    std::lock_guard<std::mutex> locker(m_queueLock);
    for (QList<QByteArray>& queue : m_sendQueues)
        queue.clear();
    m_sendQueues[0] = m_headerPackets;
}

void TcpSocket::sendPackets()
{
    if (m_socket->bytesToWrite() >= MaxUnsentBytes) {
        // The server does not read: nothing joins what waits, which leaves as it can.
        noteUnsentBytes();
        return;
    }
    QList<QByteArray> batch;
    {
        std::lock_guard<std::mutex> locker(m_queueLock);
        for (QList<QByteArray>& queue : m_sendQueues) {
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
        m_batchWriteNs += writing.nsecsElapsed();
        m_lastSendMs = nowMs();
        return;
    }
    if (m_socket->bytesToWrite() > 0) {
        // Bytes still on their way keep the link alive; a keep-alive would only join them.
        noteUnsentBytes();
        return;
    }
    if (timing().keepAliveDue(linkTimes(), nowMs())) {
        m_socket->write(StreamWire::keepAliveFrame());
        waitForWrittenBytes();
        m_lastSendMs = nowMs();
    }
}

bool TcpSocket::hasQueuedPacket() const
{
    std::lock_guard<std::mutex> locker(m_queueLock);
    return std::any_of(m_sendQueues.begin(), m_sendQueues.end(),
                       [](const QList<QByteArray>& queue) { return !queue.isEmpty(); });
}

LinkTiming TcpSocket::timing() const
{
    return LinkTiming(KeepAliveAfterMs, m_silenceLimitMs);
}

LinkTimes TcpSocket::linkTimes() const
{
    LinkTimes times;
    times.lastSentMs = m_lastSendMs;
    times.lastReceivedMs = m_lastReceiveMs;
    return times;
}

void TcpSocket::waitForWork(bool keepAlives)
{
    if (mayWait(keepAlives)) {
        int waitMs = -1; // the opening wait: until the server's first bytes, or a stop
        if (keepAlives) {
            LinkTimes times = linkTimes();
            if (m_socket->bytesToWrite() > 0)
                times.lastSentMs = nowMs(); // no keep-alive joins bytes on their way: they end the wait
            // At most one keep-alive interval: a driven clock that went back is not waited out.
            waitMs = int(qMin<qint64>(timing().msUntilDue(times, nowMs()), KeepAliveAfterMs + 1));
        }
        if (waitMs != 0)
            m_waiter.wait(m_socket->socketDescriptor(), m_socket->bytesToWrite() > 0, waitMs);
    }
    // The socket takes in what came, sends what it can and notices a close, without waiting: also
    // when packets keep coming, so that the server is still heard.
    m_socket->waitForReadyRead(0);
    noteUnsentBytes();
}

bool TcpSocket::mayWait(bool keepAlives) const
{
    // A packet queued or a stop asked for before the wait finds the wake-up already there; these
    // checks only spare the wait its system calls. Packets queued before the opening are dropped
    // there, and packets wait while the server does not take what it was sent.
    if (m_stopRequested)
        return false;
    return !keepAlives || m_socket->bytesToWrite() >= MaxUnsentBytes || !hasQueuedPacket();
}

void TcpSocket::sendDisconnectionMessage()
{
    writeFrame(StreamWire::disconnectPacket());
    waitForWrittenBytes();
}

void TcpSocket::writeFrame(const QByteArray& packet)
{
    FrameWriter::write(*m_socket, packet);
}

void TcpSocket::waitForWrittenBytes()
{
    QElapsedTimer waited;
    waited.start();
    while (m_socket->bytesToWrite() > 0 && waited.elapsed() < WriteTimeoutMs &&
           m_socket->state() == QAbstractSocket::ConnectedState) {
        if (!m_socket->waitForBytesWritten(int(WriteTimeoutMs - waited.elapsed())))
            break;
    }
    noteUnsentBytes();
}

void TcpSocket::noteUnsentBytes()
{
    m_unsentBytes = m_socket->bytesToWrite();
}

bool TcpSocket::isSilentTooLong() const
{
    return timing().silentTooLong(linkTimes(), nowMs());
}
