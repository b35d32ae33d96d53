/*
 * Blocking socket calls whose waits are split into 10 ms polls. Each poll checks the shared stop
 * flag and the overall deadline through mayGoOn, as well as the call's own timeout. readExactly
 * and readSome both rely on waitForData, so every read ends the same three ways.
 */
#include "update/UpdateConnection.h"

#include <QNetworkProxy>

#include <algorithm>

namespace {
// Polling step of every wait: how late a stop or the overall deadline is noticed.
constexpr int kPollMs = 10;
} // namespace

UpdateConnection::UpdateConnection(const std::atomic<bool>& stop, QDeadlineTimer overall,
                                   qint64 readBufferBytes)
    : stop(stop), overall(overall)
{
    socket.setProxy(QNetworkProxy::NoProxy);
    // Qt buffers at most this much from the socket; anything beyond it stays unread until the
    // caller drains the buffer.
    socket.setReadBufferSize(readBufferBytes);
}

bool UpdateConnection::mayGoOn() const
{
    return !stop.load(std::memory_order_acquire) && !overall.hasExpired();
}

bool UpdateConnection::connectTo(const QHostAddress& address, quint16 port, int timeoutMs)
{
    socket.connectToHost(address, port);
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.state() != QAbstractSocket::ConnectedState) {
        // UnconnectedState means the attempt has already failed; without this check the loop would
        // wait out the whole timeout.
        if (!mayGoOn() || deadline.hasExpired() || socket.state() == QAbstractSocket::UnconnectedState)
            return false;
        socket.waitForConnected(kPollMs);
    }
    return true;
}

bool UpdateConnection::writeAll(const QByteArray& bytes, int timeoutMs)
{
    if (socket.write(bytes) != bytes.size())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesToWrite() > 0) {
        if (!mayGoOn() || deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
            return false;
        socket.waitForBytesWritten(kPollMs);
    }
    return true;
}

bool UpdateConnection::waitForData(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (socket.bytesAvailable() == 0) {
        if (!mayGoOn() || deadline.hasExpired() || socket.state() != QAbstractSocket::ConnectedState)
            return false;
        socket.waitForReadyRead(kPollMs);
    }
    // Data may arrive in the same poll in which the stop or the deadline strikes; this final check
    // still reports that as a failure.
    return mayGoOn();
}

bool UpdateConnection::readExactly(char* bytes, int size, int timeoutMs)
{
    int done = 0;
    while (done < size) {
        // Each piece starts a fresh timeout, so bytes that trickle in one at a time can take up to
        // size times timeoutMs, still cut by the overall deadline.
        if (!waitForData(timeoutMs))
            return false;
        const qint64 got = socket.read(bytes + done, size - done);
        if (got < 0)
            return false;
        done += static_cast<int>(got);
    }
    return true;
}

QByteArray UpdateConnection::readSome(qint64 maxBytes, int timeoutMs)
{
    if (!waitForData(timeoutMs))
        return QByteArray();
    // Takes only what is already buffered: with maxBytes 4096 and 100 bytes available, it returns
    // those 100 bytes without waiting for more.
    return socket.read(std::min(maxBytes, socket.bytesAvailable()));
}
