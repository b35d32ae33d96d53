#include "streaming/ClientConnexion.h"

#include "streaming/FramePacing.h"
#include "streaming/ImageCompressor.h"
#include "streaming/StreamWire.h"

#include <QCursor>
#include <QDateTime>
#include <QThread>

namespace {
constexpr int MaxQueuedFrames = 2;
constexpr int MaxQueuedMousePositions = 16;
constexpr int MousePositionEveryMs = 30;
} // namespace

ClientConnexion::ClientConnexion() : m_cursorSource([] { return QCursor::pos(); }) {}

ClientConnexion::~ClientConnexion()
{
    stop();
}

void ClientConnexion::setId(int id)
{
    m_id = id;
}

void ClientConnexion::setClientsManager(ClientsManager* manager)
{
    m_manager = manager;
}

void ClientConnexion::setImageCompressor(ImageCompressor* encoder)
{
    m_encoder = encoder;
}

void ClientConnexion::setCodec(Codec codec)
{
    m_codec = codec;
}

void ClientConnexion::setInfoSocket(const QHostAddress& host, unsigned short port, unsigned int distantId,
                                    bool advancedMode)
{
    m_host = host;
    m_port = port;
    m_distantId = distantId;
    m_advancedMode = advancedMode;
}

void ClientConnexion::setCapturedScreenName(const QString& name)
{
    m_capturedScreenName = name;
}

void ClientConnexion::setCapturedScreenRect(const QRect& rect)
{
    m_capturedScreenRect = rect;
}

void ClientConnexion::setCursorSource(CursorSource cursorSource)
{
    m_cursorSource = std::move(cursorSource);
}

void ClientConnexion::setSilenceLimitMs(int silenceLimitMs)
{
    m_videoSocket.setSilenceLimitMs(silenceLimitMs);
    m_controlsSocket.setSilenceLimitMs(silenceLimitMs);
}

void ClientConnexion::init()
{
    m_lastMousePositionTime.start();
    m_lastSentKeyframeId = -1;
    m_lastSentFrameId = -1;

    setHeaderMessageId(&m_videoSocket, int(m_distantId));
    setHeaderMessageStreamType(&m_videoSocket, QStringLiteral("VIDEO"));
    setHeaderMessageCodec(&m_videoSocket, m_codec);
    m_videoSocket.setSocketName(QStringLiteral("VIDEO"));
    m_videoSocket.setHost(m_host, m_port);
    m_videoSocket.setDistantId(m_distantId);
    m_videoSocket.setAdvancedMode(m_advancedMode);
    m_videoSocket.start();

    setHeaderMessageId(&m_controlsSocket, int(m_distantId));
    setHeaderMessageStreamType(&m_controlsSocket, QStringLiteral("CONTROLS"));
    setHeaderMessageTrackpadEnabled(&m_controlsSocket);
    m_controlsSocket.setSocketName(QStringLiteral("CONTROLS"));
    m_controlsSocket.setHost(m_host, m_port);
    m_controlsSocket.setBufferSize(0);
    m_controlsSocket.setDistantId(m_distantId);
    m_controlsSocket.setAdvancedMode(m_advancedMode);
    m_controlsSocket.start();

    m_pendingFrameCount = 0;
}

void ClientConnexion::setHeaderMessage(TcpSocket* socket, const QString& tag, const QByteArray& payload)
{
    socket->addHeaderPacket(StreamWire::taggedPacket(tag, payload));
}

void ClientConnexion::setHeaderMessageId(TcpSocket* socket, int distantId)
{
    socket->addHeaderPacket(StreamWire::idPacket(quint32(distantId)));
}

void ClientConnexion::setHeaderMessageStreamType(TcpSocket* socket, const QString& role)
{
    socket->addHeaderPacket(StreamWire::streamTypePacket(role));
}

void ClientConnexion::setHeaderMessageCodec(TcpSocket* socket, Codec codec)
{
    socket->addHeaderPacket(StreamWire::codecPacket(int(codec)));
}

void ClientConnexion::setHeaderMessageTrackpadEnabled(TcpSocket* socket)
{
    socket->addHeaderPacket(StreamWire::trackpadPacket());
}

void ClientConnexion::setHeaderMessageTouchEnabled(TcpSocket*)
{
    // Rooms learn about touch from the trackpad header; nothing else is announced.
}

void ClientConnexion::sendNextFrame()
{
    if (!m_encoder || !m_encoder->hasFrameGenerated())
        return;
    if (!m_videoSocket.isStreamOpen())
        return; // a frame queued now would be dropped when the stream opens; it stays in the mailbox
    if (m_videoSocket.isBackedUp()) {
        // The server does not read: the frame is skipped like a held one. The server may miss
        // frames meanwhile (other connections take them, or it gives up on what it has), so it
        // restarts from a key frame.
        m_keyFrameNeeded = true;
        ++m_framesSkipped;
        return;
    }
    if (m_videoSocket.getPacketToSendCount(0) > MaxQueuedFrames)
        return;
    const std::optional<int> delayMs =
        framePacingDelayMs(PacingState{m_returnDataMode, m_framesInFlight, m_pendingFrameCount});
    if (!delayMs)
        return; // held until the server catches up; the frame stays in the mailbox
    QThread::msleep(unsigned(*delayMs));
    QThread::msleep(unsigned(*delayMs));
    if (m_paused)
        return;
    if (m_encoder->getLastKeyframeId() != m_lastSentKeyframeId) {
        const ImageInfo frame = m_encoder->getKeyframeGenerated();
        if (frame.data.isEmpty())
            return; // another connection took it meanwhile
        m_lastSentKeyframeId = frame.id;
        m_lastSentFrameId = frame.id;
        if (m_keyFrameNeeded && !frame.keyFrame) {
            // Useless to a server that missed frames: dropped, and a key frame asked for.
            m_encoder->requestKeyFrame();
            ++m_framesSkipped;
            return;
        }
        m_keyFrameNeeded = false;
        sendNextFramePacket(frame);
    } else if (m_encoder->getLastFrameId() != m_lastSentFrameId) {
        const ImageInfo frame = m_encoder->getFrameGenerated();
        m_lastSentFrameId = frame.id;
        if (m_keyFrameNeeded) {
            m_encoder->requestKeyFrame();
            ++m_framesSkipped;
            return;
        }
        sendNextFramePacket(frame);
    }
}

void ClientConnexion::sendNextFramePacket(const ImageInfo& frame)
{
    ++m_framesInFlight;
    ++m_framesSent;
    m_videoSocket.send(StreamWire::framePacket(frame.data), 0);
}

void ClientConnexion::sendMousePosition()
{
    if (m_lastMousePositionTime.elapsed() < MousePositionEveryMs)
        return;
    if (m_videoSocket.getPacketToSendCount(1) >= MaxQueuedMousePositions || m_paused)
        return;
    sendMousePosition(&m_videoSocket);
    m_lastMousePositionTime.restart();
}

void ClientConnexion::sendMousePosition(TcpSocket* socket)
{
    // Without the screen's geometry there is no meaningful position to send.
    const auto position = StreamWire::relativeCursorPosition(m_cursorSource(), m_capturedScreenRect);
    if (!position)
        return;
    socket->send(
        StreamWire::mousePositionPacket(position->x, position->y, QDateTime::currentMSecsSinceEpoch()), 1);
}

void ClientConnexion::pause()
{
    m_videoSocket.send(StreamWire::pausePacket(), 0);
    m_paused = true;
}

void ClientConnexion::start()
{
    m_paused = false;
}

void ClientConnexion::setPendingFrameCount(int pendingFrameCount)
{
    m_pendingFrameCount = pendingFrameCount;
}

void ClientConnexion::setReturnData()
{
    m_returnDataMode = true;
    --m_framesInFlight;
}

bool ClientConnexion::hasPendingControlMessage() const
{
    return m_controlsSocket.hasPendingMessage();
}

QByteArray ClientConnexion::getControlMessage()
{
    return m_controlsSocket.getMessage();
}

bool ClientConnexion::hasPendingVideoMessage() const
{
    return m_videoSocket.hasPendingMessage();
}

QByteArray ClientConnexion::getVideoMessage()
{
    return m_videoSocket.getMessage();
}

bool ClientConnexion::isConnected() const
{
    return m_videoSocket.isConnected() && m_controlsSocket.isConnected();
}

void ClientConnexion::stop()
{
    m_videoSocket.stop();
    m_controlsSocket.stop();
}

qint64 ClientConnexion::droppedReceivedPackets() const
{
    return m_videoSocket.droppedReceivedPackets() + m_controlsSocket.droppedReceivedPackets();
}
