/*
 * Accepts TCP connections, reads frames from each one until the first non-empty frame, parses it
 * as JSON and routes the socket by its "connection_type" to a registered handler. Every accepted
 * socket becomes a child of the dispatcher. Two dynamic properties on the socket record its type
 * and whether it has been settled, so the per-socket reader, the opening timer and refuse never
 * act on the same socket twice. Once a handler takes a socket, the dispatcher stops reading it and
 * passes on any bytes already buffered behind the first frame.
 */
#include "emulator/ConnectionDispatcher.h"

#include "emulator/FrameCodec.h"
#include "emulator/PrintableText.h"

#include <QJsonDocument>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace {
// Properties kept on each socket: its type once known, and whether a handler took it.
const char* const typeProperty = "connectionType";
const char* const handledProperty = "handled";

QString peerOf(const QTcpSocket* socket)
{
    return QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
}
} // namespace

ConnectionDispatcher::ConnectionDispatcher(QObject* parent) : QObject(parent)
{
    server.setProxy(QNetworkProxy::NoProxy);
    connect(&server, &QTcpServer::newConnection, this, &ConnectionDispatcher::onNewConnection);
}

ConnectionDispatcher::~ConnectionDispatcher()
{
    // Whoever listens may already be half destroyed: end the connections without a word.
    blockSignals(true);
    close();
}

bool ConnectionDispatcher::listen(const QHostAddress& address, quint16 port)
{
    return server.listen(address, port);
}

void ConnectionDispatcher::close()
{
    server.close();
    // Only direct children are searched, which covers every accepted socket because each is
    // reparented to the dispatcher on accept.
    for (QTcpSocket* socket : findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly))
        socket->abort();
}

void ConnectionDispatcher::setHandler(const QString& connectionType, ConnectionHandler handler)
{
    // An empty std::function removes the entry rather than storing it, so hasHandler then reports
    // false.
    if (handler)
        handlers.insert(connectionType, std::move(handler));
    else
        handlers.remove(connectionType);
}

void ConnectionDispatcher::onNewConnection()
{
    // One newConnection signal can stand for several queued connections, so the loop drains them
    // all.
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        socket->setParent(this);
        const QString peer = peerOf(socket);
        emit connectionAccepted(peer);
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, peer] {
            // The type property is still unset for a connection closed before its first frame,
            // which is why connectionClosed then carries an empty type; deleteLater is used
            // because the socket is the one emitting this signal.
            emit connectionClosed(socket->property(typeProperty).toString(), peer);
            socket->deleteLater();
        });
        // Aborted before any reader or timer is set up, so nothing is ever read from such a
        // connection.
        if (closeAfterAccept) {
            socket->abort();
            continue;
        }

        // Shared so that every copy of the lambda, including the deferred call below, fills one
        // buffer; the limit makes an opening frame over 64 KiB come back as Invalid.
        auto reader = std::make_shared<FrameReader>(maxOpeningBytes);
        auto readOpening = [this, socket, reader] {
            // Stops any late call, such as the deferred one racing a readyRead, once a handler or
            // refuse has settled the socket.
            if (socket->property(handledProperty).toBool())
                return;
            reader->append(socket->readAll());
            QByteArray opening;
            FrameReader::Status status;
            // Empty frames (keep-alives) before the opening carry nothing: skip them.
            while ((status = reader->next(opening)) == FrameReader::Status::Frame && opening.isEmpty()) {
            }
            if (status == FrameReader::Status::Invalid) {
                refuse(socket, reader->errorString());
                return;
            }
            if (status == FrameReader::Status::NeedMore)
                return;

            const QJsonDocument document = QJsonDocument::fromJson(opening);
            if (!document.isObject()) {
                refuse(socket, QStringLiteral("first frame is not a JSON object"));
                return;
            }
            const QString type = document.object().value(QStringLiteral("connection_type")).toString();
            // A copy: the handler may replace itself while it runs.
            const ConnectionHandler handler = handlers.value(type);
            if (!handler) {
                refuse(socket, QStringLiteral("unknown connection type \"%1\"").arg(printableText(type)));
                return;
            }
            socket->setProperty(typeProperty, type);
            socket->setProperty(handledProperty, true);
            // From here on the handler does all reading; otherwise this lambda would keep draining
            // the socket.
            disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
            emit connectionOpened(type, peerOf(socket));
            // takeUnread passes bytes that arrived behind the opening frame in the same read,
            // which the handler must process before reading the socket.
            handler(OpenedConnection{socket, type, document.object(), opening, reader->takeUnread()});
        };
        connect(socket, &QTcpSocket::readyRead, this, readOpening);

        QPointer<QTcpSocket> guarded(socket);
        // Copied so that a later setOpeningTimeoutMs changes neither the deadline nor the message
        // of a connection already waiting.
        const int timeoutMs = openingTimeoutMs;
        // QPointer because a disconnected socket may be deleted before the timer fires; the
        // context object this drops the timer if the dispatcher goes first.
        QTimer::singleShot(timeoutMs, this, [this, guarded, timeoutMs] {
            if (guarded && !guarded->property(handledProperty).toBool() &&
                guarded->state() == QAbstractSocket::ConnectedState)
                refuse(guarded, QStringLiteral("no first frame within %1 ms").arg(timeoutMs));
        });
        // Bytes may already be waiting when the connection is taken from the queue.
        if (socket->bytesAvailable() > 0)
            QTimer::singleShot(0, socket, readOpening);
    }
}

void ConnectionDispatcher::refuse(QTcpSocket* socket, const QString& reason)
{
    // Marking the socket handled before aborting it keeps the reader and the timer from refusing
    // it a second time.
    socket->setProperty(handledProperty, true);
    emit connectionRefused(reason, peerOf(socket));
    socket->abort();
}
