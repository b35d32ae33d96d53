#pragma once

#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>

class QTcpSocket;

// A TCP connection whose first frame has been read.
struct OpenedConnection
{
    // Owned by the dispatcher (Qt parent) until it disconnects, then deleted later. A handler keeps
    // it as long as it likes, ends it with disconnectFromHost() or abort(), and never deletes it.
    QTcpSocket* socket = nullptr;
    QString connectionType; // "connection_type" of the first frame
    QJsonObject opening;    // the first frame as a JSON object
    QByteArray openingBody; // the first frame's bytes as received, for exchanges checked byte for byte
    QByteArray unreadBytes; // bytes that arrived after the first frame, for the handler to read first
};

// Takes a connection once its type is known. Runs on the dispatcher's thread.
using ConnectionHandler = std::function<void(const OpenedConnection&)>;

// Listens on one TCP port and hands each connection to the handler registered for the
// "connection_type" of its first frame. Empty frames before the first frame are skipped.
// A connection is closed without an answer when its first frame is not a JSON object, exceeds
// maxOpeningBytes, names a type without a handler, or does not arrive within openingTimeoutMs.
//
// The room's port takes "CODE_TEST", "CLIENT", "FILE_TRANSFER" and "CLIENT_UPDATE"; a stream port
// is a second dispatcher with a handler for "STREAM_VIDEO". Each is registered with setHandler().
//
// Lives on the thread that created it and works from that thread's event loop; every member is
// called from that thread only.
class ConnectionDispatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxOpeningBytes = 64 * 1024;
    static constexpr int defaultOpeningTimeoutMs = 30000;

    explicit ConnectionDispatcher(QObject* parent = nullptr);
    ~ConnectionDispatcher() override;

    // Port 0 picks a free port. False with errorString() when the port cannot be bound.
    bool listen(const QHostAddress& address, quint16 port);
    // Stops listening and aborts every connection.
    void close();
    bool isListening() const { return server.isListening(); }
    quint16 serverPort() const { return server.serverPort(); }
    QString errorString() const { return server.errorString(); }

    // Replaces the handler of one connection type; an empty handler removes it.
    void setHandler(const QString& connectionType, ConnectionHandler handler);
    bool hasHandler(const QString& connectionType) const { return handlers.contains(connectionType); }

    // Closes every new connection right after accepting it, before reading anything.
    void setCloseAfterAccept(bool close) { closeAfterAccept = close; }
    // Applies to connections accepted from now on.
    void setOpeningTimeoutMs(int timeoutMs) { openingTimeoutMs = timeoutMs; }

signals:
    // peer is the client's address and port as text, "127.0.0.1:40312".
    void connectionAccepted(const QString& peer);
    void connectionOpened(const QString& connectionType, const QString& peer);
    // A connection ended before any handler took it; reason says why.
    void connectionRefused(const QString& reason, const QString& peer);
    // connectionType is empty when the connection ended before its first frame was read.
    void connectionClosed(const QString& connectionType, const QString& peer);

private:
    void onNewConnection();
    void refuse(QTcpSocket* socket, const QString& reason);

    QTcpServer server;
    QHash<QString, ConnectionHandler> handlers;
    bool closeAfterAccept = false;
    int openingTimeoutMs = defaultOpeningTimeoutMs;
};
