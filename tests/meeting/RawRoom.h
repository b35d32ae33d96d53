#pragma once

#include "network/FrameDecoder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <memory>

// One accepted connection to a raw room, driven from the test's thread with blocking waits: the
// test writes the room's bodies and reads the client's.
class RawConnection
{
public:
    explicit RawConnection(QTcpSocket* accepted, int maxBodyBytes = 1024 * 1024)
        : peer(accepted), decoder(maxBodyBytes)
    {
    }
    QTcpSocket& socket() { return *peer; }

    void sendBody(const QByteArray& body)
    {
        QByteArray length(4, '\0');
        qToLittleEndian<qint32>(body.size(), length.data());
        peer->write(length + body);
        while (peer->bytesToWrite() > 0 && peer->waitForBytesWritten(5000)) {
        }
    }

    // The client's next body; keep-alives skipped unless asked for. Empty when none came in time.
    QByteArray readBody(int timeoutMs = 5000, bool skipEmpty = true)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            QByteArray body;
            FrameDecoder::Status status;
            while ((status = decoder.next(&body)) == FrameDecoder::Status::Frame) {
                if (!body.isEmpty() || !skipEmpty) {
                    lastReadFramed = true;
                    return body;
                }
            }
            lastReadFramed = false;
            if (status == FrameDecoder::Status::Error || deadline.hasExpired())
                return QByteArray();
            if (peer->bytesAvailable() == 0 &&
                !peer->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return QByteArray();
            decoder.append(peer->readAll());
        }
    }
    // The last readBody() returned a frame (also an empty one) rather than giving up.
    bool gotFrame() const { return lastReadFramed; }

private:
    std::unique_ptr<QTcpSocket> peer;
    FrameDecoder decoder;
    bool lastReadFramed = false;
};

// A room reduced to its control connection on loopback; further connections to its port (file
// transfers) are taken with acceptConnection().
class RawRoom
{
public:
    bool listen(const QString& address) { return server.listen(QHostAddress(address), 0); }
    QHostAddress address() const { return server.serverAddress(); }
    quint16 port() const { return server.serverPort(); }

    // Takes the next connection as the control connection.
    bool accept(int timeoutMs = 5000)
    {
        // A connection already taken in while waiting for an earlier one is not waited for again.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(timeoutMs))
            return false;
        control = std::make_unique<RawConnection>(server.nextPendingConnection());
        return true;
    }
    QTcpSocket& socket() { return control->socket(); }
    void sendBody(const QByteArray& body) { control->sendBody(body); }
    QByteArray readBody(int timeoutMs = 5000) { return control->readBody(timeoutMs); }

    // The next connection to the room's port, waited for with the test's events running (the
    // client opens it from a posted call); none when none came in time.
    std::unique_ptr<RawConnection> acceptConnection(int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!server.hasPendingConnections() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            server.waitForNewConnection(10);
        }
        QTcpSocket* accepted = server.nextPendingConnection();
        return accepted ? std::make_unique<RawConnection>(accepted) : nullptr;
    }

private:
    QTcpServer server;
    std::unique_ptr<RawConnection> control;
};
