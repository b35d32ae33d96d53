#include "streaming/ClientConnexion.h"

#include "platform/Clock.h"
#include "streaming/ImageCompressor.h"
#include "streaming/StreamWire.h"
#include "streaming/StreamingLog.h"

#include <QCursor>
#include <QDateTime>
#include <QThread>

namespace {
constexpr int MaxQueuedFrames = 2;
constexpr int MaxQueuedMousePositions = 16;
constexpr qint64 MousePositionEveryNs = 30'000'000;
} // namespace

ClientConnexion::ClientConnexion() : m_clock(systemClock()), m_cursorSource([] { return QCursor::pos(); }) {}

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

void ClientConnexion::setClock(const std::shared_ptr<Clock>& clock)
{
    m_clock = clock;
    m_videoSocket.setClock(clock);
    m_controlsSocket.setClock(clock);
}

void ClientConnexion::setWakeup(Wakeup* wakeup)
{
    m_videoSocket.setWakeup(wakeup);
    m_controlsSocket.setWakeup(wakeup);
}

void ClientConnexion::init()
{
    m_lastMousePositionNs = m_clock->nowNs();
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

bool ClientConnexion::isReadyForFrame(qint64 nowNs, qint64* wakeAtNs)
{
    if (m_paused || !m_videoSocket.isStreamOpen())
        return false; // a frame queued before the opening would be dropped by it
    if (!m_streamOpened) {
        m_streamOpened = true;
        m_keyFrameNeeded = true;
        if (m_encoder)
            m_encoder->requestKeyFrame(); // so that the room's first frame comes without delay
    }
    if (m_videoSocket.isBackedUp()) {
        // The server does not read: the frame is passed up, and the room restarts from a key
        // frame once it reads again.
        m_keyFrameNeeded = true;
        ++m_framesSkipped;
        return false;
    }
    if (m_videoSocket.getPacketToSendCount(FramePriority) > MaxQueuedFrames)
        return false;
    const FramePacingGate::Result pacing =
        m_pacingGate.look(PacingState{m_returnDataMode, m_framesInFlight, m_pendingFrameCount}, nowNs);
    const bool held = pacing.decision == FramePacingGate::Decision::Hold;
    if (held != m_pacingHoldLogged) {
        m_pacingHoldLogged = held;
        if (held)
            qCInfo(lcStreaming) << "stream" << m_distantId << "held by the room's pacing ("
                                << (m_returnDataMode ? m_framesInFlight : m_pendingFrameCount)
                                << "frames behind)";
        else
            qCInfo(lcStreaming) << "stream" << m_distantId << "no longer held by pacing";
    }
    if (pacing.decision == FramePacingGate::Decision::WaitUntil)
        *wakeAtNs = pacing.untilNs;
    // Paced frames taught the stages a slow consumer: forgotten once the room has caught up.
    const bool paced =
        pacing.decision != FramePacingGate::Decision::SendNow ||
        framePacingDelayMs(PacingState{m_returnDataMode, m_framesInFlight, m_pendingFrameCount}).value_or(1) >
            0;
    if (m_wasPaced && !paced && m_encoder)
        m_encoder->forgetConsumerTiming();
    m_wasPaced = paced;
    return pacing.decision == FramePacingGate::Decision::SendNow;
}

void ClientConnexion::sendNextFrame(const ImageInfo& frame)
{
    m_lastSentKeyframeId = frame.id;
    m_lastSentFrameId = frame.id;
    if (m_keyFrameNeeded && !frame.keyFrame) {
        // Useless to a room that has no unbroken chain: dropped, and a key frame asked for.
        if (m_encoder)
            m_encoder->requestKeyFrame();
        ++m_framesSkipped;
        return;
    }
    m_keyFrameNeeded = false;
    m_pacingGate.frameSent();
    sendNextFramePacket(frame);
}

void ClientConnexion::missFrame()
{
    m_keyFrameNeeded = true;
    ++m_framesSkipped;
}

void ClientConnexion::sendNextFramePacket(const ImageInfo& frame)
{
    ++m_framesInFlight;
    ++m_framesSent;
    m_videoSocket.send(StreamWire::framePacket(frame.data), FramePriority);
}

void ClientConnexion::sendMousePosition()
{
    const qint64 nowNs = m_clock->nowNs();
    if (nowNs - m_lastMousePositionNs < MousePositionEveryNs)
        return;
    if (m_videoSocket.getPacketToSendCount(MousePositionPriority) >= MaxQueuedMousePositions || m_paused)
        return;
    sendMousePosition(&m_videoSocket);
    m_lastMousePositionNs = nowNs;
}

void ClientConnexion::sendMousePosition(TcpSocket* socket)
{
    // Without the screen's geometry there is no meaningful position to send.
    const auto position = StreamWire::relativeCursorPosition(m_cursorSource(), m_capturedScreenRect);
    if (!position)
        return;
    socket->send(
        StreamWire::mousePositionPacket(position->x, position->y, QDateTime::currentMSecsSinceEpoch()),
        MousePositionPriority);
}

void ClientConnexion::pause()
{
    m_videoSocket.send(StreamWire::pausePacket(), FramePriority);
    m_paused = true;
    m_keyFrameNeeded = true; // the room gets nothing meanwhile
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
