#pragma once

#include "network/LinkTiming.h"
#include "network/SocketWaiter.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

class FrameDecoder;
class QTcpSocket;

namespace Kov::Network {

// The control channel of a meeting: one TCP connection to the joined room over which whole
// message bodies travel, each framed by a signed 32-bit little-endian length. A frame of length
// 0 is a keep-alive: written after more than kKeepAliveAfterMs without sending, and on receipt
// only a sign of life. The socket knows nothing of what the bodies mean.
//
// Threads: the socket is a thread of its own; every network wait and every callback runs there.
// The thread blocks on the connection until bytes come, a keep-alive or a limit is due, or another
// thread wakes it (a body queued, a disconnection asked for); it never polls.
// send(), disconnectFromHost(), wake(), isConnected() and getDistantIP() may be called from any thread.
// The callbacks and the clock are set before connectToHost(), never while the thread runs.
//
// Lifecycle: idle -> connectToHost() -> connected (connected callback) or failed (failed
// callback, then stopped callback) -> stopped (stopped callback, once per connection; the thread
// ends right after it). The same object then connects again with connectToHost(); a new
// connection starts with an empty send queue. The destructor asks for a disconnection and waits
// for the thread, so the callbacks' targets must outlive the socket or the connection.
//
// The connection ends on a disconnection request (queued bodies are then not written), on
// kSilenceLimitMs without any received byte (also while a long queue is being written), on a body still
// incomplete kBodyTimeoutMs after its length arrived, on a negative length or one above kMaxBodyBytes, and
// when the peer goes away.
class TcpSocket : public QThread
{
    Q_OBJECT

public:
    using SocketCallback = std::function<void(TcpSocket*)>;
    using ReceiveCallback = std::function<void(TcpSocket*, const QByteArray&)>;

    static constexpr int kConnectTimeoutMs = 1000;
    static constexpr int kWriteTimeoutMs = 1000;
    static constexpr int kKeepAliveAfterMs = 200;
    static constexpr int kSilenceLimitMs = 20000;
    // Long enough for the largest body at about 9 Mbit/s; a peer that dribbles a body for
    // longer is cut off even though its bytes keep the silence limit away.
    static constexpr int kBodyTimeoutMs = 60000;
    // A room's screenshot of a 4K display (CaptureData) is a PNG of at most about 33 MB (3840 x 2160
    // RGBA, incompressible), so it fits twice; a longer length ends the connection before
    // anything is set aside for it.
    static constexpr int kMaxBodyBytes = 64 * 1024 * 1024;

    TcpSocket();
    ~TcpSocket() override;

    void setConnectedCallback(SocketCallback callback);
    void setConnectionFailedCallback(SocketCallback callback);
    void setConnectionStoppedCallback(SocketCallback callback);
    // Without it received bodies are dropped.
    void setReceivePacketCallback(ReceiveCallback callback);
    // Time of the keep-alive, silence and body limits (the steady clock unless a test drives it).
    void setClock(std::shared_ptr<::Clock> clock);
    // The cap of a body by its first four bytes (its kind), below kMaxBodyBytes: a longer body is
    // dropped as it arrives and the connection goes on. Without it every body may reach the cap.
    void setBodyLimit(std::function<int(qint32 kind)> limit);

    // Empties the send queue and starts the thread towards address and port. Waits briefly for
    // the thread of an earlier connection that is ending; false (nothing started) when it still
    // runs, or when called from the socket's own thread.
    bool connectToHost(const QHostAddress& address, unsigned short port);
    // Queues one body; returns at once. An empty body is not queued: it would read as a keep-alive.
    void send(const QByteArray& body);
    // Bodies queued and not yet handed to the connection.
    int queuedBodyCount() const;
    bool isConnected() const { return connected; }
    // Bodies of the current (or last) connection handed to its socket, including one that found
    // the connection gone. The toolkit drops a write into a lost connection without a word: this
    // is what shows that the writing stops there.
    int writtenBodyCount() const { return bodiesWritten; }
    // Wakes the thread, which closes the connection once the write under way (if any) ends.
    void disconnectFromHost();
    // The thread looks at its queue and its clock again at once. The socket wakes itself for
    // bodies and disconnections; a clock driven by a test calls this after it moved.
    void wake() { waiter.wake(); }
    // The peer of the current (or last) connection as text; dotted for IPv4 peers.
    std::string getDistantIP() const;

protected:
    void run() override;

private:
    static constexpr LinkTiming kTiming{kKeepAliveAfterMs, kSilenceLimitMs, kBodyTimeoutMs};

    bool writeQueuedBodies(QTcpSocket& socket);
    bool silent() const;
    bool hasWorkQueued() const;
    void waitForPeerOrWake(QTcpSocket& socket);
    void takeReceivedFrames(QTcpSocket& socket, FrameDecoder& decoder);
    qint64 nowMs() const;

    SocketCallback connectedCallback;
    SocketCallback failedCallback;
    SocketCallback stoppedCallback;
    ReceiveCallback receiveCallback;
    std::function<int(qint32)> bodyLimit;
    std::shared_ptr<::Clock> clock;

    QHostAddress serverAddress;
    quint16 serverPort = 0;

    mutable std::mutex queueMutex; // guards sendQueue only; never held across a network wait
    QList<QByteArray> sendQueue;

    mutable std::mutex peerMutex; // guards peerAddressText
    QString peerAddressText;

    std::atomic<bool> connected{false};
    std::atomic<bool> disconnectRequested{false};
    std::atomic<int> bodiesWritten{0};
    SocketWaiter waiter;

    // Worker only.
    LinkTimes times;
    bool readFailed = false;
    bool skipLogged = false;
};

} // namespace Kov::Network
