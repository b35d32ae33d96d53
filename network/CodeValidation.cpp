/*
 * Runs one code-test exchange with a server: it connects, sends a framed JSON request and reads
 * frames until a non-empty one arrives, the connection ends, decoding fails, the reply time runs
 * out or the flag is set. Only an IPv4 literal is connected in cancellable steps; a host name
 * waits in one block that the flag cannot cut short. parseCodeValidationReply turns a frame body
 * into a reply only when is_valid is true.
 */
#include "network/CodeValidation.h"
#include "platform/JsonText.h"

#include "network/CancellableConnect.h"
#include "network/FrameDecoder.h"
#include "network/FrameWriter.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QTcpSocket>

#include <unistd.h>

namespace Kov::Network {

namespace {

constexpr int kPollMs = 10;

bool isCancelled(const std::atomic<bool>* cancelled)
{
    return cancelled && cancelled->load();
}

// An address is connected in steps that look at the cancel flag; a host name is looked up and
// connected by the socket in one wait.
bool connectSocket(QTcpSocket& socket, const QString& address, quint16 port, int timeoutMs,
                   const std::atomic<bool>* cancelled)
{
    // A host name or an IPv6 literal gives a protocol other than IPv4, so it takes the blocking
    // path.
    const QHostAddress hostAddress(address);
    if (hostAddress.protocol() != QAbstractSocket::IPv4Protocol) {
        socket.connectToHost(address, port);
        return socket.waitForConnected(timeoutMs);
    }
    const int descriptor = connectCancellably(hostAddress, port, timeoutMs, cancelled);
    if (descriptor < 0)
        return false;
    // Only when the socket refuses the descriptor does it stay with this function and need closing
    // here.
    if (!socket.setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        return false;
    }
    return true;
}

} // namespace

QByteArray codeTestRequestFrame(const QString& code)
{
    QJsonObject request;
    request.insert(QStringLiteral("client_type"), QStringLiteral("CLIENT"));
    request.insert(QStringLiteral("code_to_test"), code);
    request.insert(QStringLiteral("connection_type"), QStringLiteral("CODE_TEST"));
    return FrameWriter::framed(QJsonDocument(request).toJson(QJsonDocument::Indented));
}

std::optional<CodeValidationReply> parseCodeValidationReply(const QByteArray& body)
{
    const QJsonObject root = JsonText::parse(body).object();
    const QJsonValue valid = root.value(QLatin1String("is_valid"));
    // A missing, non-boolean or false is_valid all give no reply; missing strings then read as
    // empty and missing numbers as 0.
    if (!valid.isBool() || !valid.toBool())
        return std::nullopt;
    CodeValidationReply reply;
    reply.id = root.value(QLatin1String("id")).toString();
    reply.name = root.value(QLatin1String("name")).toString();
    // The int is cut to 16 bits, so 65537 would become 1.
    reply.type = static_cast<quint16>(root.value(QLatin1String("type")).toInt(0));
    reply.usersCount = root.value(QLatin1String("users_count")).toInt(0);
    reply.maxUsersCount = root.value(QLatin1String("max_users_count")).toInt(0);
    return reply;
}

std::optional<QByteArray> exchangeCodeTest(const QString& code, const QString& address, quint16 port,
                                           const CodeValidationLimits& limits,
                                           const std::atomic<bool>* cancelled)
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    // Bounds what one read can bring, so a flooding server cannot fill memory within the limit.
    socket.setReadBufferSize(limits.maxReplyBytes + 4);
    if (!connectSocket(socket, address, port, limits.connectTimeoutMs, cancelled))
        return std::nullopt;

    const QByteArray request = codeTestRequestFrame(code);
    // A short write ends the attempt at once; what an accepted write leaves queued is flushed by
    // the loop below.
    if (socket.write(request) != request.size())
        return std::nullopt;
    QElapsedTimer sinceSent;
    sinceSent.start();

    FrameDecoder decoder(limits.maxReplyBytes);
    for (;;) {
        // Flushes the request on the first pass and waits briefly for reply bytes.
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(kPollMs);
        else
            socket.waitForReadyRead(kPollMs);
        decoder.append(socket.readAll());
        QByteArray frame;
        FrameDecoder::Status status;
        // Drains every complete frame from this read, skipping empty ones, so only the first
        // non-empty frame is returned.
        while ((status = decoder.next(&frame)) == FrameDecoder::Status::Frame) {
            if (!frame.isEmpty())
                return frame;
        }
        // After the drain the status is no longer Frame: an error ends the attempt, anything else
        // waits for more bytes.
        if (status == FrameDecoder::Status::Error)
            return std::nullopt;
        // A dropped connection with nothing left unread can no longer complete a frame, so it ends
        // before the timeout.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            return std::nullopt;
        // Time counts from the send, not the connect, and is checked only after decoding, so bytes
        // from the last wait are still used.
        if (sinceSent.elapsed() >= limits.replyTimeoutMs || isCancelled(cancelled))
            return std::nullopt;
    }
}

} // namespace Kov::Network
