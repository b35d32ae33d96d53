#pragma once

#include "network/FrameDecoder.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <memory>

// A room reduced to its control connection on loopback, driven step by step from the test's
// thread with blocking waits: the test writes the room's bodies and reads the client's.
class RawRoom
{
public:
    bool listen(const QString& address) { return server.listen(QHostAddress(address), 0); }
    QHostAddress address() const { return server.serverAddress(); }
    quint16 port() const { return server.serverPort(); }

    bool accept(int timeoutMs = 5000)
    {
        // A connection already taken in while waiting for an earlier one is not waited for again.
        if (!server.hasPendingConnections() && !server.waitForNewConnection(timeoutMs))
            return false;
        peer.reset(server.nextPendingConnection());
        decoder = std::make_unique<FrameDecoder>(1024 * 1024);
        return true;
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

    // The client's next body, keep-alives skipped; empty when none came in time.
    QByteArray readBody(int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            QByteArray body;
            FrameDecoder::Status status;
            while ((status = decoder->next(&body)) == FrameDecoder::Status::Frame) {
                if (!body.isEmpty())
                    return body;
            }
            if (status == FrameDecoder::Status::Error || deadline.hasExpired())
                return QByteArray();
            if (peer->bytesAvailable() == 0 &&
                !peer->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                return QByteArray();
            decoder->append(peer->readAll());
        }
    }

private:
    QTcpServer server;
    std::unique_ptr<QTcpSocket> peer;
    std::unique_ptr<FrameDecoder> decoder;
};
