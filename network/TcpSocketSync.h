#pragma once

#include "platform/Clock.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class FrameDecoder;
class QTcpSocket;

namespace Kov::Network {

// A blocking TCP connection for exchanges that run start to finish on one worker thread (file
// transfers, the update check and download): connect, write framed messages, read framed replies, disconnect.
// Frames are those of the control channel (a signed 32-bit little-endian length, then the body), read by the
// one frame reader. No thread, queue, callback or keep-alive of its own; proxying is always off.
//
// Threads: created, used and destroyed on one thread; every call blocks that thread, never longer
// than the limits below say. The limits are measured on the clock given at construction (the
// steady clock unless a test drives it); the real waits in between last at most kWaitSliceMs, so
// that a driven clock is seen to move, and a cancellation flag (when given) that another thread
// sets ends every wait within one slice.
//
// Failures are values: false, or an empty message. A reply length that is negative or above
// maxReplyBytes, or a reply body still incomplete bodyTimeoutMs after its first byte came, aborts
// the connection (isDisconnected() is then true): the stream cannot be trusted after either.
class TcpSocketSync
{
public:
    struct Limits
    {
        int readWaitMs = 30000;        // readMessage(): the wait for a whole reply
        int bodyTimeoutMs = 10000;     // a reply's limit from its first byte, over any number of reads
        int maxReplyBytes = 64 * 1024; // a room's replies here are short acknowledgements
        int writeWaitMs = 1000;        // sendMessage(): the wait for the bytes to be written
        int drainStallMs = 2500;       // drainTo(): the time without a byte written before giving up
    };

    static constexpr int kWaitSliceMs = 10;

    TcpSocketSync();
    explicit TcpSocketSync(const Limits& limits, std::shared_ptr<Clock> clock = systemClock(),
                           const std::atomic<bool>* cancelled = nullptr);
    ~TcpSocketSync();
    TcpSocketSync(const TcpSocketSync&) = delete;
    TcpSocketSync& operator=(const TcpSocketSync&) = delete;

    // Starts connecting (dropping any earlier connection); waitForConnected() says how it ended.
    void connectToHost(const QHostAddress& address, unsigned short port);
    bool waitForConnected(int timeoutMs);

    // One message: its 4-byte length, then the bytes (a text as UTF-8); then waits up to
    // writeWaitMs for them to be written. Write failures show later, as a disconnection.
    void sendMessage(const QString& text);
    void sendMessage(const QByteArray& body);

    // One whole reply body; empty when none was whole within readWaitMs (or waitMs), when the
    // connection ended, or for an empty frame. A reply that has begun stays buffered for the next
    // call until its own limit (bodyTimeoutMs from its first byte) ends the connection.
    QByteArray readMessage();
    QByteArray readMessage(int waitMs);
    // One whole frame, an empty one included (a keep-alive, an acknowledgement); nullopt when none
    // was whole within waitMs, when no byte came for stallMs (0: no such limit), on cancellation or
    // when the connection ended. A frame that has begun stays buffered as for readMessage().
    std::optional<QByteArray> readFrame(int waitMs, int stallMs = 0);
    // Some bytes of a reply came and the rest has not.
    bool isReplyBegun() const;

    // Bytes written by sendMessage() and not yet taken by the system.
    qint64 pendingBytes() const;
    // Waits until at most maxPendingBytes remain to be written. False when no byte was written for
    // drainStallMs while connected, or on cancellation; true once few enough remain or the
    // connection has ended.
    bool drainTo(qint64 maxPendingBytes);
    // drainTo(0).
    bool flushAll();
    // Drains as far as it goes (giving up silently like flushAll()), closes gracefully and waits
    // up to 1000 ms for the close.
    void disconnectFromHost();
    bool isDisconnected() const;

private:
    using TimePoint = std::chrono::steady_clock::time_point;
    // The real wait until the deadline, cut to one slice.
    int sliceUntil(TimePoint deadline) const;
    bool isCancelled() const { return cancelled && cancelled->load(); }

    Limits limits;
    std::shared_ptr<Clock> clock;
    const std::atomic<bool>* cancelled;
    std::unique_ptr<QTcpSocket> socket;
    std::unique_ptr<FrameDecoder> decoder;
    TimePoint replyBegan; // when the first byte of the reply being read came (isReplyBegun())
};

} // namespace Kov::Network
