#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <memory>

class FrameDecoder;
class QTcpSocket;

namespace Kov::Network {

// A blocking TCP connection for exchanges that run start to finish on one worker thread (file
// transfers): connect, write framed messages, read framed replies, disconnect. Frames are those of
// the control channel (a signed 32-bit little-endian length, then the body), read by the one frame
// reader. No thread, queue, callback or keep-alive of its own; proxying is always off.
//
// Threads: created, used and destroyed on one thread; every call blocks that thread, never longer
// than the limits below say.
//
// Failures are values: false, or an empty message. A reply length that is negative or above
// maxReplyBytes, or a reply body still incomplete bodyTimeoutMs after its length came, aborts the
// connection (isDisconnected() is then true): the stream cannot be trusted after either.
class TcpSocketSync
{
public:
    struct Limits
    {
        int readWaitMs = 30000;        // readMessage(): the wait for the first byte of a reply
        int bodyTimeoutMs = 10000;     // and for the rest of a reply once it has begun
        int maxReplyBytes = 64 * 1024; // a room's replies here are short acknowledgements
        int writeWaitMs = 1000;        // sendMessage(): the wait for the bytes to be written
        int drainCheckMs = 50;         // flushAll(): one check of the outgoing bytes
        int drainStalledChecks = 50;   // checks in a row without progress before giving up
    };

    TcpSocketSync();
    explicit TcpSocketSync(const Limits& limits);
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

    // One whole reply body; empty when none began within readWaitMs (or waitMs), when the
    // connection ended, or for an empty frame.
    QByteArray readMessage();
    QByteArray readMessage(int waitMs);

    // Bytes written by sendMessage() and not yet taken by the system.
    qint64 pendingBytes() const;
    // Waits until at most maxPendingBytes remain to be written. False when they stopped draining
    // for drainStalledChecks checks in a row while connected; true once few enough remain or
    // the connection has ended.
    bool drainTo(qint64 maxPendingBytes);
    // drainTo(0).
    bool flushAll();
    // Drains as far as it goes (giving up silently like flushAll()), closes gracefully and waits
    // up to 1000 ms for the close.
    void disconnectFromHost();
    bool isDisconnected() const;

private:
    Limits limits;
    std::unique_ptr<QTcpSocket> socket;
    std::unique_ptr<FrameDecoder> decoder;
};

} // namespace Kov::Network
