/*
 * Runs the room's end of each control-channel connection, where a frame is a 4-byte little-endian
 * length followed by a body, and a body is a 4-byte little-endian type followed by a payload. A
 * ClientSession starts with the bytes already read along with the opening line. On each readyRead
 * it feeds its FrameDecoder, then logs and emits every non-empty body and, unless silent, answers
 * it by type. The greeting and keep-alives begin only in start, which the handler calls after
 * connecting the session's signals. ClientSessions creates one session per connection, forwards
 * their three signals and hands each session its own block of transfer ids.
 */
#include "emulator/ClientSession.h"

#include "emulator/PrintableText.h"
#include "network/FrameDecoder.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTcpSocket>
#include <QtEndian>

namespace {
// The client's bodies are short JSON texts; anything longer is refused.
constexpr int maxClientBodyBytes = 1024 * 1024;
// Maximum number of characters that printableText keeps of a decoded payload in one log line.
constexpr int shownPayloadChars = 160;

// Names used only in log lines; numbers not listed here, such as 4, 5 or 8, are shown as
// "unknown".
QString typeName(qint32 type)
{
    switch (type) {
    case 1:
        return QStringLiteral("ServerHello");
    case 2:
        return QStringLiteral("ClientIdentity");
    case 3:
        return QStringLiteral("StreamRequest");
    case 6:
        return QStringLiteral("FileRequest");
    case 7:
        return QStringLiteral("FileRequestAccepted");
    case 9:
        return QStringLiteral("StreamParameters");
    case 10:
        return QStringLiteral("CaptureRequest");
    case 11:
        return QStringLiteral("CaptureData");
    case 12:
        return QStringLiteral("CaptureRefused");
    case 13:
        return QStringLiteral("CaptureError");
    case 14:
        return QStringLiteral("NoteMessage");
    case 15:
        return QStringLiteral("WebLinkMessage");
    case 16:
        return QStringLiteral("ServerSettings");
    case 17:
        return QStringLiteral("UserNameChanged");
    case 18:
        return QStringLiteral("AcceptedFileExtensions");
    case 19:
        return QStringLiteral("FileTypeRefused");
    case 20:
        return QStringLiteral("RemoteControlState");
    case 21:
        return QStringLiteral("RemoteControlQuery");
    case 22:
        return QStringLiteral("FullscreenMaximizeRequest");
    case 23:
        return QStringLiteral("FullscreenMinimizeRequest");
    case 24:
        return QStringLiteral("FullscreenState");
    case 25:
        return QStringLiteral("ScreenSize");
    default:
        return QStringLiteral("unknown");
    }
}

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Prefixes the body with its size, so a 6-byte body becomes 06 00 00 00 followed by the body; an
// empty body gives four zero bytes, which is what the keep-alive timer sends and what readBodies
// skips.
QByteArray frame(const QByteArray& body)
{
    QByteArray length(4, '\0');
    qToLittleEndian<qint32>(body.size(), length.data());
    return length + body;
}
} // namespace

// For example, body(16, P) gives 10 00 00 00 followed by P.
QByteArray ClientSession::body(qint32 type, const QByteArray& payload)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(type, bytes.data());
    return bytes + payload;
}

QString ClientSession::describe(const QByteArray& body)
{
    // Anything shorter than the type field is described only by its size.
    if (body.size() < 4)
        return QStringLiteral("%1 bytes, no type").arg(body.size());
    const qint32 type = qFromLittleEndian<qint32>(body.constData());
    const QByteArray payload = body.mid(4);
    QString shown;
    // A FileRequestAccepted shows its transfer id, and CaptureData shows only its length because
    // the PNG bytes are not text.
    if (type == 7 && payload.size() >= 4) {
        shown = QStringLiteral("transfer %1").arg(qFromLittleEndian<qint32>(payload.constData()));
    } else if (type == 11) {
        shown = QStringLiteral("%1 bytes of picture").arg(payload.size());
    } else if (!payload.isEmpty()) {
        // A JSON payload is re-serialised compactly so that it fits on one line; anything that
        // does not parse is shown as UTF-8 text.
        const QJsonDocument document = QJsonDocument::fromJson(payload);
        // Texts as the client sent them, made printable: no escape reaches the terminal.
        shown = printableText(document.isNull() ? QString::fromUtf8(payload)
                                                : QString::fromUtf8(document.toJson(QJsonDocument::Compact)),
                              shownPayloadChars);
    }
    // For example, body(21) is described as "21 RemoteControlQuery", with no trailing space
    // because the payload is empty.
    return QStringLiteral("%1 %2%3").arg(type).arg(typeName(type), shown.isEmpty() ? QString() : " " + shown);
}

QByteArray ClientSession::capturePng(const QImage& picture)
{
    QImage image = picture;
    if (image.isNull()) {
        // Colour bars: something a person recognises at once in a saved screenshot.
        image = QImage(640, 360, QImage::Format_RGB32);
        const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue};
        QPainter painter(&image);
        // Bar i starts at i*640/7 and is 91+1 pixels wide, so the bars overlap by the rounding and
        // leave no gap; the last bar starts at 548 and reaches 640.
        for (int i = 0; i < 7; ++i)
            painter.fillRect(i * 640 / 7, 0, 640 / 7 + 1, 360, bars[i]);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The session is a child of its socket, so it is deleted with it; the QPointer turns null once the
// socket is gone, which every method checks. The buffered read is capped at the largest accepted
// body.
ClientSession::ClientSession(const OpenedConnection& connection, const ClientSessionOptions& options,
                             QString roomName, quint16 streamPort, quint32 firstTransferId,
                             PictureSource picture)
    : QObject(connection.socket), socket(connection.socket), options(options), roomName(std::move(roomName)),
      streamPort(streamPort), nextTransferId(firstTransferId), picture(std::move(picture)),
      peer(QStringLiteral("%1:%2")
               .arg(connection.socket->peerAddress().toString())
               .arg(connection.socket->peerPort())),
      decoder(std::make_unique<FrameDecoder>(maxClientBodyBytes))
{
    connection.socket->setReadBufferSize(maxClientBodyBytes);
    // Bytes that came with the opening line go into the decoder before any socket read, so that
    // frame order is kept.
    decoder->append(connection.unreadBytes);
    connect(connection.socket, &QTcpSocket::readyRead, this, &ClientSession::readBodies);
    // Keep-alives are empty frames; the check stops writes after the socket has been deleted.
    connect(&keepAlive, &QTimer::timeout, this, [this] {
        if (socket)
            socket->write(frame(QByteArray()));
    });
}

// A silent session sends nothing at all, but still logs and emits what it receives.
void ClientSession::start()
{
    if (options.silent) {
        log(QStringLiteral("silent: sends nothing"));
    } else {
        keepAlive.start(options.keepAliveMs);
        greet();
    }
    // This comes last so that the greeting is written before any answer to bodies that arrived
    // early.
    readBodies(); // what arrived with the opening line
}

ClientSession::~ClientSession() = default;

void ClientSession::greet()
{
    send(body(1));
    // device_name falls back to the room name when the option is empty; version is added only when
    // it is set.
    QJsonObject settings{
        {QStringLiteral("device_name"), options.deviceName.isEmpty() ? roomName : options.deviceName},
        {QStringLiteral("allowDistantScreenshot"), options.allowScreenshot},
        {QStringLiteral("allowStreamFullscreen"), options.allowFullscreen},
    };
    if (!options.settingsVersion.isEmpty())
        settings.insert(QStringLiteral("version"), options.settingsVersion);
    send(body(16, json(settings)));
    send(body(18,
              QJsonDocument(QJsonArray::fromStringList(options.extensions)).toJson(QJsonDocument::Indented)));
    if (options.askRemoteControl)
        send(body(21));
}

void ClientSession::readBodies()
{
    if (!socket)
        return;
    // The loop runs until the decoder has no whole frame left; status keeps the final result for
    // the error check below.
    decoder->append(socket->readAll());
    QByteArray received;
    FrameDecoder::Status status;
    while ((status = decoder->next(&received)) == FrameDecoder::Status::Frame) {
        if (received.isEmpty())
            continue; // keep-alive
        log(QStringLiteral("< ") + describe(received));
        emit bodyReceived(received);
        if (!options.silent)
            answer(received);
    }
    // After a length the decoder rejects, the stream can no longer be framed, so the connection is
    // dropped.
    if (status == FrameDecoder::Status::Error) {
        log(QStringLiteral("frame length out of bounds: connection closed"));
        socket->abort();
    }
}

void ClientSession::answer(const QByteArray& received)
{
    // Bodies too short to hold a type get no answer.
    if (received.size() < 4)
        return;
    switch (qFromLittleEndian<qint32>(received.constData())) {
    case 2:
        if (options.oversizeLength) {
            log(QStringLiteral("> a frame length of 2147483647 bytes"));
            // These raw bytes go straight to the socket, bypassing send, so they form a bare
            // length prefix with no body and no framing.
            socket->write(QByteArray::fromHex("ffffff7f"));
        }
        break;
    case 3:
        if (options.streamNotJson)
            send(body(9, QByteArrayLiteral("Port: not JSON")));
        else
            send(body(9, json({{QStringLiteral("Port"), int(streamPort)},
                               {QStringLiteral("ID"), double(options.streamId)},
                               {QStringLiteral("Ip"), options.streamIp}})));
        break;
    case 6: {
        // The post-increment gives the first file the session's first id, then firstTransferId+1
        // and so on.
        const quint32 transferId = nextTransferId++;
        emit fileAccepted(
            transferId,
            QJsonDocument::fromJson(received.mid(4)).object().value(QStringLiteral("file_name")).toString());
        QByteArray id(4, '\0');
        qToLittleEndian<qint32>(qint32(transferId), id.data());
        send(body(7, id));
        break;
    }
    case 10:
        switch (options.captureAnswer) {
        case ClientSessionOptions::CaptureAnswer::Picture:
            send(body(11, capturePng(picture ? picture() : QImage())));
            break;
        case ClientSessionOptions::CaptureAnswer::Refused:
            send(body(12));
            break;
        case ClientSessionOptions::CaptureAnswer::Error:
            send(body(13));
            break;
        }
        break;
    case 22:
    case 23: {
        if (options.fullscreenAnswer == ClientSessionOptions::FullscreenAnswer::Silent)
            break;
        const bool allow = options.fullscreenAnswer == ClientSessionOptions::FullscreenAnswer::Allow;
        // Type 22 is the maximize request. With Allow, a 23 answers allowFullscreen true and
        // isInFullscreen false, while a 22 answers both true; with Refuse, both are false.
        const bool maximize = qFromLittleEndian<qint32>(received.constData()) == 22;
        send(body(24, json({{QStringLiteral("allowFullscreen"), allow},
                            {QStringLiteral("isInFullscreen"), allow && maximize}})));
        break;
    }
    default:
        break; // 14, 15, 17, 19, 20, 25 are only logged
    }
}

void ClientSession::send(const QByteArray& sent)
{
    // Once the socket is gone, sends are dropped without being logged.
    if (!socket)
        return;
    log(QStringLiteral("> ") + describe(sent));
    socket->write(frame(sent));
}

void ClientSession::log(const QString& line)
{
    emit eventLogged(QStringLiteral("client %1 %2").arg(peer, line));
}

ClientSessions::ClientSessions(const ClientSessionOptions& options, QString roomName, quint16 streamPort,
                               ClientSession::PictureSource picture, QObject* parent)
    : QObject(parent), options(options), roomName(std::move(roomName)), streamPort(streamPort),
      picture(std::move(picture))
{
}

ConnectionHandler ClientSessions::handler()
{
    return [this](const OpenedConnection& connection) {
        // The session is owned by the connection's socket, not by ClientSessions. The first
        // session's ids start at 1 and the second's at 1001.
        auto* session = new ClientSession(connection, options, roomName, streamPort, nextTransferId, picture);
        nextTransferId += 1000; // transfer ids of different meetings never meet
        connect(session, &ClientSession::eventLogged, this, &ClientSessions::eventLogged);
        connect(session, &ClientSession::bodyReceived, this, &ClientSessions::bodyReceived);
        connect(session, &ClientSession::fileAccepted, this, &ClientSessions::fileAccepted);
        session->start();
    };
}
