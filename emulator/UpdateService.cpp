/*
 * Answers update requests on connections handed over by the dispatcher. "check" gets one frame
 * holding the verdict byte and is closed. "get" gets a header frame announcing the size, then the
 * image in data frames, one more frame for each 4-byte acknowledgement read. The options inject
 * faults: a keep-alive header first, a false size or header length, small or delayed chunks, a
 * cut, or an oversized frame. Each download keeps its own state in a shared Download captured by
 * its lambdas.
 */
#include "emulator/UpdateService.h"

#include "emulator/FrameCodec.h"
#include "emulator/PrintableText.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <limits>
#include <memory>

namespace {

// One download in progress: what is left to send and how many acknowledgements came.
struct Download
{
    // A copy taken when the download starts, used for every frame of that download.
    UpdateServiceOptions options;
    qint64 sentBytes = 0;
    int framesSent = 0;
    int acknowledgements = 0;
    // readyRead may split an acknowledgement; its bytes wait here until 4 are present.
    QByteArray pendingAcknowledgement; // a partial 4-byte acknowledgement
};

QByteArray headerBody(const UpdateServiceOptions& options)
{
    // A negative announcedBytes means the image's true size is announced.
    const qint64 announced = options.announcedBytes >= 0 ? options.announcedBytes : options.image.size();
    QByteArray body(4, '\0');
    // An image of 1000 bytes gives e8 03 00 00; headerBodyBytes 2 then keeps e8 03, and 6 adds two
    // zero bytes.
    qToLittleEndian<quint32>(static_cast<quint32>(announced), body.data());
    body.resize(options.headerBodyBytes); // cut, or padded with zeros
    return body;
}

} // namespace

UpdateService::UpdateService(const UpdateServiceOptions& options, QObject* parent)
    : QObject(parent), options(options)
{
}

ConnectionHandler UpdateService::handler()
{
    return [this](const OpenedConnection& connection) {
        const QString action = connection.opening.value(QStringLiteral("action")).toString();
        emit requestReceived(action, connection.openingBody);
        emit eventLogged(QStringLiteral("update request \"%1\" from %2 %3 on %4 (protocol %5)")
                             .arg(printableText(action),
                                  printableText(connection.opening.value("applicationName").toString()),
                                  printableText(connection.opening.value("applicationVersion").toString()),
                                  printableText(connection.opening.value("platformName").toString()),
                                  printableText(connection.opening.value("protocolVersion").toString())));
        // Any other action closes the connection without an answer.
        if (action == QLatin1String("check"))
            answerCheck(connection);
        else if (action == QLatin1String("get"))
            answerGet(connection);
        else
            connection.socket->disconnectFromHost();
    };
}

void UpdateService::answerCheck(const OpenedConnection& connection)
{
    // keepAliveFirst puts a zero-length frame header ahead of the answer.
    QByteArray bytes = options.keepAliveFirst ? FrameCodec::encodeHeader(0) : QByteArray();
    bytes += FrameCodec::encode(QByteArray(1, static_cast<char>(options.verdict)));
    connection.socket->write(bytes);
    connection.socket->disconnectFromHost(); // after the bytes have gone
    emit eventLogged(QStringLiteral("update check answered with verdict %1").arg(options.verdict));
}

void UpdateService::answerGet(const OpenedConnection& connection)
{
    auto download = std::make_shared<Download>();
    download->options = options;
    // QPointer turns null if the socket is destroyed, which sendNext checks before writing from a
    // delayed timer.
    QPointer<QTcpSocket> socket(connection.socket);
    // A reference into the Download, which the shared pointer keeps alive as long as any lambda
    // holds it.
    const UpdateServiceOptions& faults = download->options;

    QByteArray start = faults.keepAliveFirst ? FrameCodec::encodeHeader(0) : QByteArray();
    start += FrameCodec::encode(headerBody(faults));
    socket->write(start);
    emit eventLogged(QStringLiteral("update download of %1 bytes begins").arg(faults.image.size()));

    // Sends the next data frame, or ends the connection when the file is sent or cut.
    auto sendNext = [this, socket, download] {
        // Once the socket is gone or disconnecting, later acknowledgements and timers do nothing.
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        const UpdateServiceOptions& faults = download->options;
        if (faults.oversizeChunk) {
            // The header claims 2147483647 bytes but only 16 follow, and no further frame is sent.
            socket->write(FrameCodec::encodeHeader(std::numeric_limits<qint32>::max()) + QByteArray(16, 'x'));
            emit eventLogged(QStringLiteral("update data frame announces 2^31-1 bytes"));
            return; // left open: the client must refuse it by itself
        }
        const qint64 imageBytes = faults.image.size();
        const bool cut = faults.cutAfterBytes >= 0;
        // framesSent > 0 makes an empty image still get one zero-length data frame before the
        // close.
        if ((cut && download->sentBytes >= faults.cutAfterBytes) ||
            (download->sentBytes >= imageBytes && download->framesSent > 0)) {
            socket->disconnectFromHost(); // after the bytes written so far
            return;
        }
        // An image of 1000 bytes with chunkBytes 400 goes as frames of 400, 400 and 200; the next
        // acknowledgement closes the connection.
        const qint64 length = qMin<qint64>(faults.chunkBytes, imageBytes - download->sentBytes);
        // With cutAfterBytes 500 and chunkBytes 400, the second frame announces 400 but carries
        // only 100 bytes before the close.
        if (cut && download->sentBytes + length > faults.cutAfterBytes) {
            // The frame's length promises more than comes before the connection closes.
            const qint64 part = faults.cutAfterBytes - download->sentBytes;
            socket->write(FrameCodec::encodeHeader(qint32(length)) +
                          faults.image.mid(int(download->sentBytes), int(part)));
            download->sentBytes += part;
            emit eventLogged(QStringLiteral("update download cut after %1 bytes").arg(download->sentBytes));
            socket->disconnectFromHost();
            return;
        }
        socket->write(FrameCodec::encode(faults.image.mid(int(download->sentBytes), int(length))));
        download->sentBytes += length;
        ++download->framesSent;
    };

    auto readAcknowledgements = [this, socket, download, sendNext](const QByteArray& bytes) {
        download->pendingAcknowledgement += bytes;
        // Each complete 4-byte acknowledgement releases one frame; a shorter remainder waits for
        // more bytes.
        while (download->pendingAcknowledgement.size() >= FrameCodec::headerBytes) {
            download->pendingAcknowledgement.remove(0, FrameCodec::headerBytes);
            emit acknowledgementReceived(++download->acknowledgements);
            if (download->options.chunkDelayMs > 0)
                QTimer::singleShot(download->options.chunkDelayMs, socket, sendNext);
            else
                sendNext();
        }
    };
    connect(socket, &QTcpSocket::readyRead, this,
            [socket, readAcknowledgements] { readAcknowledgements(socket->readAll()); });

    const qint64 announced = faults.announcedBytes >= 0 ? faults.announcedBytes : faults.image.size();
    // The first frame is sent unasked only when the header carries all 4 length bytes and a size
    // above 0; otherwise data waits for the client's first acknowledgement.
    if (faults.headerBodyBytes >= 4 && announced > 0)
        sendNext(); // the first data frame goes without waiting
    // Bytes the dispatcher read past the opening will not raise readyRead again, so they are
    // counted as acknowledgements here.
    readAcknowledgements(connection.unreadBytes);
}
