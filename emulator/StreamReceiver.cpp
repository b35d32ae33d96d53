/*
 * Accepts STREAM_VIDEO connections through the dispatcher and keeps one Session per socket, each
 * with its own frame reader, decoder, backlog and single-shot decode timer. Incoming bytes go
 * through readFrom to handlePacket, which dispatches on the 10-byte tag. FRAME payloads join the
 * backlog, and the timer drives decodePass and decodeNext, which update the shared
 * currentStatistics, may read a time-stamp pattern, and send PENDINGFRA or RETURNDATA feedback. A
 * session is removed one event-loop turn after its socket disconnects, once what it still holds is
 * decoded. lastDecoded points at the session with the newest picture.
 */
#include "emulator/StreamReceiver.h"

#include "emulator/ConnectionTypes.h"
#include "emulator/FrameCodec.h"
#include "emulator/StreamDecoder.h"
#include "emulator/StreamTimestampPattern.h"

#include <QDateTime>
#include <QPointer>
#include <QTcpSocket>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTagBytes = 10;
// Far above any encoded picture; a longer frame means a broken client.
constexpr int kMaxStreamFrameBytes = 16 * 1024 * 1024;
constexpr int kKeepAliveEveryMs = 1000;
constexpr int kMaxLatencySamples = 100000;

QByteArray tagged(const char* tag, const QByteArray& payload = QByteArray())
{
    QByteArray packet(tag);
    // Pads the tag with spaces to 10 bytes: "STREAM_OK" (9 characters) gets one space, and
    // "DISCONNECT" (10) gets none.
    packet.append(QByteArray(kTagBytes - packet.size(), ' '));
    return packet + payload;
}

QString tagOf(const QByteArray& packet)
{
    // Trimming removes the padding, so tags compare as plain words.
    return QString::fromUtf8(packet.left(kTagBytes)).trimmed();
}

// Whether an H.264 packet (Annex B) holds an IDR slice.
bool holdsKeyFrame(const QByteArray& packet)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(packet.constData());
    // Looks for a 00 00 01 start code whose next byte has NAL unit type 5 (an IDR slice) in its
    // low five bits. Four-byte start codes match too, since they end in the same three bytes.
    for (int i = 0; i + 3 < packet.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && (bytes[i + 3] & 0x1F) == 5)
            return true;
    }
    return false;
}

float floatAt(const char* bytes)
{
    // Reinterprets the little-endian bit pattern as a 4-byte float through memcpy.
    const quint32 bits = qFromLittleEndian<quint32>(bytes);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

struct StreamReceiver::Session
{
    // The QPointer becomes null once the socket object is destroyed, and readFrom and sendPacket
    // test for that.
    QPointer<QTcpSocket> socket;
    FrameReader reader{kMaxStreamFrameBytes};
    QString role;
    quint32 distantId = 0;
    std::unique_ptr<StreamDecoder> decoder;
    QList<QByteArray> backlog; // received frames not yet decoded
    QTimer decodeTimer;        // single shot: decodes the oldest frame of the backlog
    bool keyFrameSeen = false;
};

StreamReceiver::StreamReceiver(QObject* parent) : QObject(parent)
{
    // The clock times firstDecodeMs and lastDecodeMs from the receiver's creation.
    clock.start();
    dispatcher.setHandler(ConnectionTypes::streamVideo,
                          [this](const OpenedConnection& connection) { accept(connection); });
    connect(&keepAliveTimer, &QTimer::timeout, this, &StreamReceiver::sendKeepAlives);
    // Keep-alives start at construction and run until setKeepAlivesEnabled(false) is called.
    keepAliveTimer.start(kKeepAliveEveryMs);
}

StreamReceiver::~StreamReceiver()
{
    close();
}

bool StreamReceiver::listen(const QHostAddress& address, quint16 port)
{
    return dispatcher.listen(address, port);
}

void StreamReceiver::close()
{
    // Socket signals are cut before the sessions are destroyed, so no readyRead or disconnected
    // lambda runs on a session that no longer exists.
    for (const auto& session : sessions) {
        if (session->socket)
            QObject::disconnect(session->socket, nullptr, this, nullptr);
    }
    dispatcher.close();
    sessions.clear();
    lastDecoded = nullptr;
    // The picture kept from closed sessions is cleared too, so lastPicture() returns a null image
    // afterwards.
    lastPictureOfClosed = QImage();
}

quint16 StreamReceiver::port() const
{
    return dispatcher.serverPort();
}

QString StreamReceiver::errorString() const
{
    return dispatcher.errorString();
}

void StreamReceiver::setKeepAlivesEnabled(bool enabled)
{
    if (enabled)
        keepAliveTimer.start(kKeepAliveEveryMs);
    else
        keepAliveTimer.stop();
}

void StreamReceiver::disconnectAll()
{
    for (const auto& session : sessions)
        sendPacket(*session, tagged("DISCONNECT"));
}

void StreamReceiver::sendToRole(const QString& role, const QByteArray& packet)
{
    for (const auto& session : sessions) {
        if (session->role == role)
            sendPacket(*session, packet);
    }
}

int StreamReceiver::openConnectionCount() const
{
    int count = 0;
    // Counts only sockets that are still connected, not sessions waiting to be removed.
    for (const auto& session : sessions)
        count += session->socket && session->socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return count;
}

void StreamReceiver::resetStatistics()
{
    // The connection counts carry over; every other statistic restarts from its default. Clearing
    // lastTimestamp means the first stamp read afterwards is recorded.
    const StreamStatistics previous = currentStatistics;
    currentStatistics = StreamStatistics();
    currentStatistics.videoConnections = previous.videoConnections;
    currentStatistics.controlsConnections = previous.controlsConnections;
    lastTimestamp.reset();
}

int StreamReceiver::waitingFrameCount() const
{
    int count = 0;
    for (const auto& session : sessions)
        count += int(session->backlog.size());
    return count;
}

QImage StreamReceiver::lastPicture() const
{
    if (!lastDecoded)
        return lastPictureOfClosed;
    return lastDecoded->decoder ? lastDecoded->decoder->lastPicture() : QImage();
}

StreamReceiver::Feedback StreamReceiver::feedbackFromName(const QString& name, bool* ok)
{
    // An unknown name returns None with ok set to false; "none" returns None with ok set to true.
    if (ok)
        *ok = true;
    if (name == QLatin1String("pending"))
        return Feedback::PendingFrames;
    if (name == QLatin1String("returndata"))
        return Feedback::ReturnData;
    if (ok)
        *ok = name == QLatin1String("none");
    return Feedback::None;
}

void StreamReceiver::accept(const OpenedConnection& connection)
{
    // The vector owns the sessions. The raw pointer captured by the lambdas stays valid until
    // removeSession erases the session, and the decode timer is destroyed with it.
    auto session = std::make_unique<Session>();
    session->socket = connection.socket;
    Session* raw = session.get();
    sessions.push_back(std::move(session));
    raw->decodeTimer.setSingleShot(true);
    connect(&raw->decodeTimer, &QTimer::timeout, this, [this, raw] { decodePass(*raw); });
    // The client waits for one non-empty packet before it sends its header packets.
    if (openingDelayMs > 0) {
        // After the delay, STREAM_OK is written straight to the socket. The QPointer and state
        // check cover a connection that closed in the meantime.
        QPointer<QTcpSocket> socket = connection.socket;
        QTimer::singleShot(openingDelayMs, this, [this, socket] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                socket->write(FrameCodec::encode(tagged("STREAM_OK")));
        });
    } else {
        sendPacket(*raw, tagged("STREAM_OK"));
    }
    // Bytes the dispatcher read past the connection type belong to this stream, so they are fed in
    // before any new data.
    raw->reader.append(connection.unreadBytes);
    connect(connection.socket, &QTcpSocket::readyRead, this, [this, raw] { readFrom(*raw); });
    connect(connection.socket, &QTcpSocket::disconnected, this, [this, raw] {
        emit connectionClosed(raw->role);
        emit eventLogged(QStringLiteral("stream %1 connection closed").arg(raw->role));
        // Closing may happen inside readFrom() of this session: let it go once that returned.
        QTimer::singleShot(0, this, [this, raw] { removeSession(raw); });
    });
    // Reads at once in case the unread bytes already hold whole packets, since readyRead fires
    // only for new data.
    readFrom(*raw);
}

bool StreamReceiver::holds(const Session* session) const
{
    return std::any_of(sessions.begin(), sessions.end(),
                       [session](const std::unique_ptr<Session>& each) { return each.get() == session; });
}

void StreamReceiver::removeSession(const Session* session)
{
    const auto held =
        std::find_if(sessions.begin(), sessions.end(),
                     [session](const std::unique_ptr<Session>& each) { return each.get() == session; });
    if (held == sessions.end())
        return; // close() let it go already
    // What came before the closing is shown, as a room would.
    while (!(*held)->backlog.isEmpty())
        decodeNext(**held);
    (*held)->decodeTimer.stop();
    // Keeps the closing session's picture, so lastPicture() still returns it after the session's
    // decoder is destroyed.
    if (lastDecoded == session) {
        lastPictureOfClosed = lastPicture();
        lastDecoded = nullptr;
    }
    sessions.erase(held);
}

void StreamReceiver::readFrom(Session& session)
{
    if (!session.socket)
        return;
    session.reader.append(session.socket->readAll());
    QByteArray packet;
    for (;;) {
        const FrameReader::Status status = session.reader.next(packet);
        if (status == FrameReader::Status::NeedMore)
            return;
        if (status == FrameReader::Status::Invalid) {
            ++currentStatistics.badFrames;
            emit eventLogged(QStringLiteral("stream: %1").arg(session.reader.errorString()));
            // abort drops the connection at once; the disconnected handler then schedules the
            // session's removal.
            session.socket->abort();
            return;
        }
        // Zero-length packets carry no tag and are skipped.
        if (!packet.isEmpty())
            handlePacket(session, packet);
        // Stops once handlePacket's signals have led to the socket object being destroyed.
        if (!session.socket)
            return;
    }
}

void StreamReceiver::handlePacket(Session& session, const QByteArray& packet)
{
    const QString tag = tagOf(packet);
    // The payload starts after the fixed 10-byte tag.
    const QByteArray payload = packet.mid(kTagBytes);
    if (tag == QLatin1String("FRAME")) {
        handleFrame(session, payload);
    } else if (tag == QLatin1String("MOUSEPOS")) {
        // A MOUSEPOS payload shorter than two floats is ignored.
        if (payload.size() >= 8) {
            ++currentStatistics.mousePositions;
            currentStatistics.lastMouseX = floatAt(payload.constData());
            currentStatistics.lastMouseY = floatAt(payload.constData() + 4);
            emit mousePositionReceived(currentStatistics.lastMouseX, currentStatistics.lastMouseY);
        }
    } else if (tag == QLatin1String("PAUSE")) {
        ++currentStatistics.pauses;
        emit eventLogged(QStringLiteral("stream paused"));
    } else if (tag == QLatin1String("DISCONNECT")) {
        ++currentStatistics.disconnectsReceived;
        emit eventLogged(QStringLiteral("stream %1: DISCONNECT").arg(session.role));
        // The disconnected signal then schedules the removal, as it does for any closing.
        session.socket->disconnectFromHost();
    } else if (tag == QLatin1String("ID")) {
        if (payload.size() >= 4)
            session.distantId = qFromLittleEndian<quint32>(payload.constData());
    } else if (tag == QLatin1String("STREAMTYPE")) {
        // The role decides which sessions sendToRole reaches. Only VIDEO sessions get a decoder at
        // this point.
        session.role = QString::fromUtf8(payload);
        if (session.role == QLatin1String("VIDEO")) {
            ++currentStatistics.videoConnections;
            session.decoder = std::make_unique<StreamDecoder>();
        } else if (session.role == QLatin1String("CONTROLS")) {
            ++currentStatistics.controlsConnections;
        }
        emit eventLogged(
            QStringLiteral("stream %1 connection for id %2").arg(session.role).arg(session.distantId));
        emit connectionOpened(session.role);
    } else if (tag == QLatin1String("CODEC")) {
        // An empty CODEC payload is recorded as -1.
        currentStatistics.codec = payload.isEmpty() ? -1 : int(quint8(payload.at(0)));
    }
}

void StreamReceiver::handleFrame(Session& session, const QByteArray& encodedFrame)
{
    ++currentStatistics.framesReceived;
    currentStatistics.frameBytes += encodedFrame.size();
    currentStatistics.largestFrameBytes = qMax(currentStatistics.largestFrameBytes, int(encodedFrame.size()));
    // Once an IDR slice has been seen, the flag stays set. Frames before it are counted in
    // framesBeforeKeyFrame but are still queued.
    session.keyFrameSeen = session.keyFrameSeen || holdsKeyFrame(encodedFrame);
    if (!session.keyFrameSeen)
        ++currentStatistics.framesBeforeKeyFrame;
    // At kMaxBacklogFrames, the new frame is discarded and counted as a decode error.
    if (session.backlog.size() >= kMaxBacklogFrames)
        ++currentStatistics.decodeErrors; // dropped: the decoder is far behind
    else
        session.backlog.append(encodedFrame);
    // The count goes out after the decoding: a frame read now and decoded in the same pass
    // never waited.
    if (!session.decodeTimer.isActive())
        session.decodeTimer.start(decodeDelayMs);
}

void StreamReceiver::decodePass(Session& session)
{
    // A room that keeps up decodes everything that came since its last pass; one that is behind
    // decodes one frame per turn.
    do {
        decodeNext(session);
        // decodeNext emits signals whose receivers may remove this session, so holds() checks that
        // the session still exists before it is used again.
        if (!holds(&session))
            return; // let go by a receiver of the signals
    } while (decodeDelayMs == 0 && !session.backlog.isEmpty());
    if (!session.backlog.isEmpty())
        session.decodeTimer.start(decodeDelayMs);
    if (feedback == Feedback::PendingFrames) {
        QByteArray count(4, '\0');
        // Sends the override if one is set, otherwise the frames still queued after this pass, as
        // a 4-byte little-endian int; three frames left gives 3.
        qToLittleEndian<qint32>(pendingFrameReport.value_or(int(session.backlog.size())), count.data());
        sendPacket(session, tagged("PENDINGFRA", count));
    }
}

void StreamReceiver::decodeNext(Session& session)
{
    if (session.backlog.isEmpty())
        return;
    const QByteArray encodedFrame = session.backlog.takeFirst();
    // This is checked before decoding, so backlogEmptied fires for the last frame even when that
    // frame fails to decode.
    const bool drained = session.backlog.isEmpty();
    if (!session.decoder)
        session.decoder = std::make_unique<StreamDecoder>();
    const StreamDecoder::Result result = session.decoder->decode(encodedFrame);
    if (!result.decoded) {
        ++currentStatistics.decodeErrors;
        if (drained)
            emit backlogEmptied();
        return;
    }
    const qint64 nowMs = clock.elapsed();
    if (currentStatistics.firstDecodeMs < 0) {
        currentStatistics.firstDecodeMs = nowMs;
        // The moment a person at the room first sees the screen (start-up figures).
        emit eventLogged(
            QStringLiteral("stream: first picture decoded, %1x%2").arg(result.width).arg(result.height));
    }
    currentStatistics.lastDecodeMs = nowMs;
    ++currentStatistics.framesDecoded;
    currentStatistics.keyFrames += result.keyFrame ? 1 : 0;
    currentStatistics.width = result.width;
    currentStatistics.height = result.height;
    // This makes lastPicture() read from this session's decoder.
    lastDecoded = &session;
    if (timestampOrigin) {
        StreamDecoder* decoder = session.decoder.get();
        const std::optional<quint32> stamp = StreamTimestampPattern::read(
            [decoder](int x, int y) { return decoder->lumaAt(x, y); }, *timestampOrigin);
        // Only a changed stamp is recorded, so a static screen showing one stamp adds a single
        // sample, not one per frame.
        if (stamp && stamp != lastTimestamp) {
            lastTimestamp = stamp;
            // The current time is reduced to the low 32 bits of milliseconds since the epoch, and
            // the unsigned subtraction stays correct across a wrap. Example: now 5 and stamp
            // 0xFFFFFFFB give 10.
            const quint32 nowLow = quint32(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFFu);
            // Samples stop at kMaxLatencySamples, which keeps the list's size bounded.
            if (currentStatistics.latenciesMs.size() < kMaxLatencySamples)
                currentStatistics.latenciesMs.append(qint64(quint32(nowLow - *stamp)));
        }
    }
    if (feedback == Feedback::ReturnData)
        sendPacket(session, tagged("RETURNDATA"));
    emit pictureDecoded();
    if (drained)
        emit backlogEmptied();
}

void StreamReceiver::sendPacket(Session& session, const QByteArray& packet)
{
    // Packets for a socket that is closing or closed are dropped without notice.
    if (session.socket && session.socket->state() == QAbstractSocket::ConnectedState)
        session.socket->write(FrameCodec::encode(packet));
}

void StreamReceiver::sendKeepAlives()
{
    for (const auto& session : sessions) {
        if (session->socket && session->socket->state() == QAbstractSocket::ConnectedState)
            session->socket->write(FrameCodec::encodeHeader(0));
    }
}
