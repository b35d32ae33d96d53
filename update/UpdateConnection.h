#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <atomic>

// One blocking TCP connection of an update exchange, for the worker thread that runs it. Every
// wait is cut into short polls so that it also ends at the exchange's overall deadline and as soon
// as the stop flag is raised; each then reports failure. No proxy. The socket's read buffer is
// bounded by the caller, so a flooding room cannot fill memory between two reads.
class UpdateConnection
{
public:
    UpdateConnection(const std::atomic<bool>& stop, QDeadlineTimer overall, qint64 readBufferBytes);

    bool connectTo(const QHostAddress& address, quint16 port, int timeoutMs);
    // Queues the bytes and waits until all of them are handed to the system.
    bool writeAll(const QByteArray& bytes, int timeoutMs);
    // Waits until at least one byte can be read. False on silence, a closed connection, the
    // overall deadline or a stop.
    bool waitForData(int timeoutMs);
    // Reads exactly size bytes (size small: a length or a byte), waiting up to timeoutMs for each
    // piece. False when they do not all arrive.
    bool readExactly(char* bytes, int size, int timeoutMs);
    // What has arrived, at most maxBytes, after waiting up to timeoutMs for the first byte.
    // Empty on failure (as waitForData).
    QByteArray readSome(qint64 maxBytes, int timeoutMs);

private:
    bool mayGoOn() const;

    const std::atomic<bool>& stop;
    QDeadlineTimer overall;
    QTcpSocket socket;
};
