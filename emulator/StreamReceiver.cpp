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

constexpr int TagBytes = 10;
// Far above any encoded picture; a longer frame means a broken client.
constexpr int MaxStreamFrameBytes = 16 * 1024 * 1024;
constexpr int KeepAliveEveryMs = 1000;
constexpr int MaxLatencySamples = 100000;

QByteArray tagged(const char* tag, const QByteArray& payload = QByteArray())
{
    QByteArray packet(tag);
    packet.append(QByteArray(TagBytes - packet.size(), ' '));
    return packet + payload;
}

QString tagOf(const QByteArray& packet)
{
    return QString::fromUtf8(packet.left(TagBytes)).trimmed();
}

// Whether an H.264 packet (Annex B) holds an IDR slice.
bool holdsKeyFrame(const QByteArray& packet)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(packet.constData());
    for (int i = 0; i + 3 < packet.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && (bytes[i + 3] & 0x1F) == 5)
            return true;
    }
    return false;
}

float floatAt(const char* bytes)
{
    const quint32 bits = qFromLittleEndian<quint32>(bytes);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

struct StreamReceiver::Session
{
    QPointer<QTcpSocket> socket;
    FrameReader reader{MaxStreamFrameBytes};
    QString role;
    quint32 distantId = 0;
    std::unique_ptr<StreamDecoder> decoder;
    QList<QByteArray> backlog; // received frames not yet decoded
    QTimer decodeTimer;        // single shot: decodes the oldest frame of the backlog
    bool keyFrameSeen = false;
};

StreamReceiver::StreamReceiver(QObject* parent) : QObject(parent)
{
    m_clock.start();
    m_dispatcher.setHandler(ConnectionTypes::streamVideo,
                            [this](const OpenedConnection& connection) { accept(connection); });
    connect(&m_keepAliveTimer, &QTimer::timeout, this, &StreamReceiver::sendKeepAlives);
    m_keepAliveTimer.start(KeepAliveEveryMs);
}

StreamReceiver::~StreamReceiver()
{
    close();
}

bool StreamReceiver::listen(const QHostAddress& address, quint16 port)
{
    return m_dispatcher.listen(address, port);
}

void StreamReceiver::close()
{
    for (const auto& session : m_sessions) {
        if (session->socket)
            QObject::disconnect(session->socket, nullptr, this, nullptr);
    }
    m_dispatcher.close();
    m_sessions.clear();
    m_lastDecoded = nullptr;
    m_lastPictureOfClosed = QImage();
}

quint16 StreamReceiver::port() const
{
    return m_dispatcher.serverPort();
}

QString StreamReceiver::errorString() const
{
    return m_dispatcher.errorString();
}

void StreamReceiver::setKeepAlivesEnabled(bool enabled)
{
    if (enabled)
        m_keepAliveTimer.start(KeepAliveEveryMs);
    else
        m_keepAliveTimer.stop();
}

void StreamReceiver::disconnectAll()
{
    for (const auto& session : m_sessions)
        sendPacket(*session, tagged("DISCONNECT"));
}

void StreamReceiver::sendToRole(const QString& role, const QByteArray& packet)
{
    for (const auto& session : m_sessions) {
        if (session->role == role)
            sendPacket(*session, packet);
    }
}

int StreamReceiver::openConnectionCount() const
{
    int count = 0;
    for (const auto& session : m_sessions)
        count += session->socket && session->socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return count;
}

void StreamReceiver::resetStatistics()
{
    const StreamStatistics previous = m_statistics;
    m_statistics = StreamStatistics();
    m_statistics.videoConnections = previous.videoConnections;
    m_statistics.controlsConnections = previous.controlsConnections;
    m_lastTimestamp.reset();
}

QImage StreamReceiver::lastPicture() const
{
    if (!m_lastDecoded)
        return m_lastPictureOfClosed;
    return m_lastDecoded->decoder ? m_lastDecoded->decoder->lastPicture() : QImage();
}

StreamReceiver::Feedback StreamReceiver::feedbackFromName(const QString& name, bool* ok)
{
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
    auto session = std::make_unique<Session>();
    session->socket = connection.socket;
    Session* raw = session.get();
    m_sessions.push_back(std::move(session));
    raw->decodeTimer.setSingleShot(true);
    connect(&raw->decodeTimer, &QTimer::timeout, this, [this, raw] { decodeNext(*raw); });
    // The client waits for one non-empty packet before it sends its header packets.
    if (m_openingDelayMs > 0) {
        QPointer<QTcpSocket> socket = connection.socket;
        QTimer::singleShot(m_openingDelayMs, this, [this, socket] {
            if (socket && socket->state() == QAbstractSocket::ConnectedState)
                socket->write(FrameCodec::encode(tagged("STREAM_OK")));
        });
    } else {
        sendPacket(*raw, tagged("STREAM_OK"));
    }
    raw->reader.append(connection.unreadBytes);
    connect(connection.socket, &QTcpSocket::readyRead, this, [this, raw] { readFrom(*raw); });
    connect(connection.socket, &QTcpSocket::disconnected, this, [this, raw] {
        emit connectionClosed(raw->role);
        emit eventLogged(QStringLiteral("stream %1 connection closed").arg(raw->role));
        // Closing may happen inside readFrom() of this session: let it go once that returned.
        QTimer::singleShot(0, this, [this, raw] { removeSession(raw); });
    });
    readFrom(*raw);
}

void StreamReceiver::removeSession(const Session* session)
{
    const auto held =
        std::find_if(m_sessions.begin(), m_sessions.end(),
                     [session](const std::unique_ptr<Session>& each) { return each.get() == session; });
    if (held == m_sessions.end())
        return; // close() let it go already
    // What came before the closing is shown, as a room would.
    while (!(*held)->backlog.isEmpty())
        decodeNext(**held);
    (*held)->decodeTimer.stop();
    if (m_lastDecoded == session) {
        m_lastPictureOfClosed = lastPicture();
        m_lastDecoded = nullptr;
    }
    m_sessions.erase(held);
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
            ++m_statistics.badFrames;
            emit eventLogged(QStringLiteral("stream: %1").arg(session.reader.errorString()));
            session.socket->abort();
            return;
        }
        if (!packet.isEmpty())
            handlePacket(session, packet);
        if (!session.socket)
            return;
    }
}

void StreamReceiver::handlePacket(Session& session, const QByteArray& packet)
{
    const QString tag = tagOf(packet);
    const QByteArray payload = packet.mid(TagBytes);
    if (tag == QLatin1String("FRAME")) {
        handleFrame(session, payload);
    } else if (tag == QLatin1String("MOUSEPOS")) {
        if (payload.size() >= 8) {
            ++m_statistics.mousePositions;
            m_statistics.lastMouseX = floatAt(payload.constData());
            m_statistics.lastMouseY = floatAt(payload.constData() + 4);
            emit mousePositionReceived(m_statistics.lastMouseX, m_statistics.lastMouseY);
        }
    } else if (tag == QLatin1String("PAUSE")) {
        ++m_statistics.pauses;
        emit eventLogged(QStringLiteral("stream paused"));
    } else if (tag == QLatin1String("DISCONNECT")) {
        ++m_statistics.disconnectsReceived;
        emit eventLogged(QStringLiteral("stream %1: DISCONNECT").arg(session.role));
        session.socket->disconnectFromHost();
    } else if (tag == QLatin1String("ID")) {
        if (payload.size() >= 4)
            session.distantId = qFromLittleEndian<quint32>(payload.constData());
    } else if (tag == QLatin1String("STREAMTYPE")) {
        session.role = QString::fromUtf8(payload);
        if (session.role == QLatin1String("VIDEO")) {
            ++m_statistics.videoConnections;
            session.decoder = std::make_unique<StreamDecoder>();
        } else if (session.role == QLatin1String("CONTROLS")) {
            ++m_statistics.controlsConnections;
        }
        emit eventLogged(
            QStringLiteral("stream %1 connection for id %2").arg(session.role).arg(session.distantId));
        emit connectionOpened(session.role);
    } else if (tag == QLatin1String("CODEC")) {
        m_statistics.codec = payload.isEmpty() ? -1 : int(quint8(payload.at(0)));
    }
}

void StreamReceiver::handleFrame(Session& session, const QByteArray& encodedFrame)
{
    ++m_statistics.framesReceived;
    m_statistics.frameBytes += encodedFrame.size();
    m_statistics.largestFrameBytes = qMax(m_statistics.largestFrameBytes, int(encodedFrame.size()));
    session.keyFrameSeen = session.keyFrameSeen || holdsKeyFrame(encodedFrame);
    if (!session.keyFrameSeen)
        ++m_statistics.framesBeforeKeyFrame;
    if (session.backlog.size() >= MaxBacklogFrames)
        ++m_statistics.decodeErrors; // dropped: the decoder is far behind
    else
        session.backlog.append(encodedFrame);
    if (m_feedback == Feedback::PendingFrames) {
        QByteArray count(4, '\0');
        qToLittleEndian<qint32>(m_pendingFrameReport.value_or(int(session.backlog.size())), count.data());
        sendPacket(session, tagged("PENDINGFRA", count));
    }
    if (!session.decodeTimer.isActive())
        session.decodeTimer.start(m_decodeDelayMs);
}

void StreamReceiver::decodeNext(Session& session)
{
    if (session.backlog.isEmpty())
        return;
    const QByteArray encodedFrame = session.backlog.takeFirst();
    if (!session.backlog.isEmpty())
        session.decodeTimer.start(m_decodeDelayMs);
    if (!session.decoder)
        session.decoder = std::make_unique<StreamDecoder>();
    const StreamDecoder::Result result = session.decoder->decode(encodedFrame);
    if (!result.decoded) {
        ++m_statistics.decodeErrors;
        return;
    }
    const qint64 nowMs = m_clock.elapsed();
    if (m_statistics.firstDecodeMs < 0) {
        m_statistics.firstDecodeMs = nowMs;
        // The moment a person at the room first sees the screen (start-up figures).
        emit eventLogged(
            QStringLiteral("stream: first picture decoded, %1x%2").arg(result.width).arg(result.height));
    }
    m_statistics.lastDecodeMs = nowMs;
    ++m_statistics.framesDecoded;
    m_statistics.keyFrames += result.keyFrame ? 1 : 0;
    m_statistics.width = result.width;
    m_statistics.height = result.height;
    m_lastDecoded = &session;
    if (m_timestampOrigin) {
        StreamDecoder* decoder = session.decoder.get();
        const std::optional<quint32> stamp = StreamTimestampPattern::read(
            [decoder](int x, int y) { return decoder->lumaAt(x, y); }, *m_timestampOrigin);
        if (stamp && stamp != m_lastTimestamp) {
            m_lastTimestamp = stamp;
            const quint32 nowLow = quint32(QDateTime::currentMSecsSinceEpoch() & 0xFFFFFFFFu);
            if (m_statistics.latenciesMs.size() < MaxLatencySamples)
                m_statistics.latenciesMs.append(qint64(quint32(nowLow - *stamp)));
        }
    }
    if (m_feedback == Feedback::ReturnData)
        sendPacket(session, tagged("RETURNDATA"));
    emit pictureDecoded();
}

void StreamReceiver::sendPacket(Session& session, const QByteArray& packet)
{
    if (session.socket && session.socket->state() == QAbstractSocket::ConnectedState)
        session.socket->write(FrameCodec::encode(packet));
}

void StreamReceiver::sendKeepAlives()
{
    for (const auto& session : m_sessions) {
        if (session->socket && session->socket->state() == QAbstractSocket::ConnectedState)
            session->socket->write(FrameCodec::encodeHeader(0));
    }
}
