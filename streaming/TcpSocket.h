#pragma once

#include "network/FrameDecoder.h"
#include "network/LinkTiming.h"
#include "network/SocketWaiter.h"
#include "streaming/ReceivedPacketQueue.h"
#include "streaming/StreamWire.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <mutex>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;
class Clock;
class Wakeup;

// One TCP connection of a screen stream. Frames packets with a length prefix, sends the
// header packets first on every connection, then the priority queues in one batch per pass,
// keeps the link alive with empty frames after 200 ms of idleness and gives up after 20 s
// without any frame from the server. Between passes the worker blocks on the connection until
// bytes come (or can leave), a keep-alive or the silence limit is due, or send() or stop() wake
// it; it never polls.
//
// Bounds, whatever the server does: at most kMaxReceivedPackets received packets wait (moves,
// wheel turns and frame counts are joined, see ReceivedPacketQueue), at most
// kMaxReadBytesPerPass bytes are read per pass so that sending goes on under a flood, and no
// batch is written while kMaxUnsentBytes or more of the earlier ones are still unsent: the
// packets then stay in the queues, where their producers see them (a server that stops
// reading costs a bounded amount of memory).
//
// Threads: the setters and addHeaderPacket() are called before start() only. send(),
// getPacketToSendCount(), hasPendingMessage() and getMessage() may be called from any thread;
// the worker alone touches the network. The queue lock and the receive lock are never held
// together and the socket never calls out while holding one. One start() gives at most one
// connection; stop() may be called any number of times, started or not.
//
// A worker thread that cannot be made (the system has none left) is logged, and the socket then
// reads at once as a connection that ended without being made; stop() has nothing to wait for.
// stop() waits for a running worker at most kStopWaitMs: what the worker does once asked to stop is
// bounded (the connect under way, 3 s, or a batch's write and the disconnection's, 1 s each), so
// a worker still running then is a fault, and the process ends with a message rather than hang.
class TcpSocket : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxReceivedPackets = 256;
    static constexpr qint64 kMaxReadBytesPerPass = 256 * 1024;
    static constexpr qint64 kMaxUnsentBytes = 512 * 1024;
    static constexpr int kStopWaitMs = 5000;

    // Starts the worker's thread. The thread's own state tells whether it was made: a start that
    // failed leaves it neither running nor finished.
    using ThreadStarter = std::function<void(QThread& worker)>;

    // priorityQueueCount: the number of queues used by send(); queue 0 holds header packets.
    explicit TcpSocket(unsigned int priorityQueueCount);
    ~TcpSocket() override;

    void setHost(const QHostAddress& newHost, unsigned short newPort);
    void setDistantId(unsigned int newDistantId);
    void setBufferSize(int bufferSize); // keeps the low 16 bits
    void setAdvancedMode(int newAdvancedMode);
    void setSocketName(const QString& name);
    // How long the server may stay silent before the connection is given up. Tests shorten it.
    void setSilenceLimitMs(int newSilenceLimitMs);
    // The clock of the silence limit and the keep-alives. Set before start(); tests run those
    // rules on virtual time.
    void setClock(std::shared_ptr<Clock> newClock);
    // Notified when packets were received (the stream manager's wakeup); none: not notified.
    void setWakeup(Wakeup* newWakeup);
    void addHeaderPacket(const QByteArray& packet);
    // Tests put a starter that fails as the system's may; by default QThread::start().
    void setThreadStarter(ThreadStarter starter);

    void start();
    void send(const QByteArray& packet, unsigned int priority);
    int getPacketToSendCount(unsigned int priority) const;
    bool hasPendingMessage() const;
    QByteArray getMessage(); // only after hasPendingMessage() answered true
    bool isConnected() const;
    bool isStillConnected() const;
    // Whether the connection was ever made: a refused or unreachable server never gives one.
    bool hasConnected() const { return everConnected; }
    // Whether packets sent now reach the server: the connection is made, the server opened the
    // stream, and the queues were cleared for it. What is sent before is dropped at the opening.
    bool isStreamOpen() const { return streamOpen; }
    void stop();

    QString socketName() const { return logName; }
    // Time spent writing batches (keep-alives excluded), for the stream statistics.
    qint64 batchWriteNs() const { return batchWriteTotalNs; }
    unsigned short bufferSize() const { return socketBufferSize; }
    // Bytes written to the connection that the server has not taken yet (the kernel's own
    // buffer excluded), as the worker last saw them.
    qint64 unsentBytes() const { return unsentByteCount; }
    // True while no further batch is written: the server does not take what it was sent.
    bool isBackedUp() const { return unsentByteCount >= kMaxUnsentBytes; }
    // Received packets dropped because the received list was full.
    qint64 droppedReceivedPackets() const;

public slots:
    void sendThreadFunc();

private:
    enum class ReceiveResult
    {
        Idle,
        BrokenStream,
    };

    unsigned int queueIndexFor(unsigned int priority) const;
    bool waitConnection();
    ReceiveResult receiveMessages();
    void initPacketsList();
    void sendPackets();
    void sendDisconnectionMessage();
    bool hasQueuedPacket() const;
    void waitForWork(bool keepAlives);
    bool mayWait(bool keepAlives) const;
    LinkTiming timing() const;
    LinkTimes linkTimes() const;
    void writeFrame(const QByteArray& packet);
    void waitForWrittenBytes();
    void noteUnsentBytes();
    bool isSilentTooLong() const;

    QHostAddress host;
    quint16 port = 0;
    quint32 distantId = 0xFFFFFFFFu;
    quint16 socketBufferSize = 34464;
    bool advancedMode = false;
    std::unique_ptr<QTcpSocket> connection;
    QList<QByteArray> headerPackets;
    std::vector<QList<QByteArray>> sendQueues;
    const unsigned int queueCount;
    mutable std::mutex queueLock;
    SocketWaiter waiter; // woken by send() and stop()
    ReceivedPacketQueue receivedPackets{kMaxReceivedPackets};
    mutable std::mutex receiveLock;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> socketConnected{false};
    std::atomic<bool> everConnected{false};
    std::atomic<bool> streamOpen{false};
    std::shared_ptr<Clock> clock;
    qint64 nowMs() const;
    std::atomic<qint64> lastReceiveMs{LinkTimes::kNever}; // on clock
    qint64 lastSendMs = LinkTimes::kNever;                // on clock; worker only
    std::unique_ptr<QThread> workerThread;
    ThreadStarter threadStarter;
    QString logName;
    std::atomic<int> silenceLimitMs{19999};
    FrameDecoder reader{StreamWire::kMaxFrameBytes};
    std::atomic<qint64> batchWriteTotalNs{0};
    std::atomic<qint64> unsentByteCount{0};
    Wakeup* wakeup = nullptr; // set before start()
    std::atomic<qint64> packetsReceived{0};
};
