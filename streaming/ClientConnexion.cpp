/*
 * Runs one client's video and controls sockets to a server and decides, frame by frame, whether
 * that server gets the encoded frame. init() must follow the setters, since it builds the header
 * packets from the id, codec and address they stored and then starts both sockets. The manager
 * asks isReadyForFrame() and then calls sendNextFrame() or missFrame(). keyFrameNeeded links these
 * calls and is cleared only when a key frame goes out. Feedback from the server
 * (setPendingFrameCount, setReturnData) reaches the pacing gate through PacingState.
 */
#include "streaming/ClientConnexion.h"

#include "platform/Clock.h"
#include "streaming/ImageCompressor.h"
#include "streaming/StreamWire.h"
#include "streaming/StreamingLog.h"

#include <QCursor>
#include <QDateTime>
#include <QThread>

namespace {
// isReadyForFrame refuses only when more than this many frames wait at frame priority: with 2
// queued one more is accepted, so up to 3 can wait.
constexpr int kMaxQueuedFrames = 2;
constexpr int kMaxQueuedMousePositions = 16;
// At most one position every 30 ms, about 33 a second.
constexpr qint64 kMousePositionEveryNs = 30'000'000;
} // namespace

// The manager replaces both the clock and the cursor source before init().
ClientConnexion::ClientConnexion() : clock(systemClock()), cursorSource([] { return QCursor::pos(); }) {}

ClientConnexion::~ClientConnexion()
{
    stop();
}

void ClientConnexion::setId(int newId)
{
    id = newId;
}

void ClientConnexion::setClientsManager(ClientsManager* newManager)
{
    manager = newManager;
}

void ClientConnexion::setImageCompressor(ImageCompressor* newEncoder)
{
    encoder = newEncoder;
}

void ClientConnexion::setCodec(Codec newCodec)
{
    codec = newCodec;
}

void ClientConnexion::setInfoSocket(const QHostAddress& newHost, unsigned short newPort,
                                    unsigned int newDistantId, bool newAdvancedMode)
{
    host = newHost;
    port = newPort;
    distantId = newDistantId;
    advancedMode = newAdvancedMode;
}

void ClientConnexion::setCapturedScreenName(const QString& name)
{
    capturedScreenName = name;
}

void ClientConnexion::setCapturedScreenRect(const QRect& rect)
{
    capturedScreenRect = rect;
}

void ClientConnexion::setCursorSource(CursorSource newCursorSource)
{
    cursorSource = std::move(newCursorSource);
}

void ClientConnexion::setSilenceLimitMs(int silenceLimitMs)
{
    videoSocket.setSilenceLimitMs(silenceLimitMs);
    controlsSocket.setSilenceLimitMs(silenceLimitMs);
}

void ClientConnexion::setClock(const std::shared_ptr<Clock>& newClock)
{
    clock = newClock;
    videoSocket.setClock(newClock);
    controlsSocket.setClock(newClock);
}

void ClientConnexion::setWakeup(Wakeup* wakeup)
{
    videoSocket.setWakeup(wakeup);
    controlsSocket.setWakeup(wakeup);
}

void ClientConnexion::init()
{
    lastMousePositionNs = clock->nowNs();
    lastSentKeyframeId = -1;
    lastSentFrameId = -1;

    // Header packets are added before start() so that each socket has them when it starts; the id
    // written is the server's distant id, not this connection's own id.
    setHeaderMessageId(&videoSocket, int(distantId));
    setHeaderMessageStreamType(&videoSocket, QStringLiteral("VIDEO"));
    setHeaderMessageCodec(&videoSocket, codec);
    videoSocket.setSocketName(QStringLiteral("VIDEO"));
    videoSocket.setHost(host, port);
    videoSocket.setDistantId(distantId);
    videoSocket.setAdvancedMode(advancedMode);
    videoSocket.start();

    setHeaderMessageId(&controlsSocket, int(distantId));
    setHeaderMessageStreamType(&controlsSocket, QStringLiteral("CONTROLS"));
    setHeaderMessageTrackpadEnabled(&controlsSocket);
    controlsSocket.setSocketName(QStringLiteral("CONTROLS"));
    controlsSocket.setHost(host, port);
    controlsSocket.setBufferSize(0);
    controlsSocket.setDistantId(distantId);
    controlsSocket.setAdvancedMode(advancedMode);
    controlsSocket.start();

    pendingFrameCount = 0;
}

void ClientConnexion::setHeaderMessage(TcpSocket* socket, const QString& tag, const QByteArray& payload)
{
    socket->addHeaderPacket(StreamWire::taggedPacket(tag, payload));
}

void ClientConnexion::setHeaderMessageId(TcpSocket* socket, int messageId)
{
    socket->addHeaderPacket(StreamWire::idPacket(quint32(messageId)));
}

void ClientConnexion::setHeaderMessageStreamType(TcpSocket* socket, const QString& role)
{
    socket->addHeaderPacket(StreamWire::streamTypePacket(role));
}

void ClientConnexion::setHeaderMessageCodec(TcpSocket* socket, Codec messageCodec)
{
    socket->addHeaderPacket(StreamWire::codecPacket(int(messageCodec)));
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
    if (paused || !videoSocket.isStreamOpen())
        return false; // a frame queued before the opening would be dropped by it
    // The first time the stream is seen open the room has nothing yet, so a key frame is required
    // and asked for.
    if (!streamOpened) {
        streamOpened = true;
        keyFrameNeeded = true;
        if (encoder)
            encoder->requestKeyFrame(); // so that the room's first frame comes without delay
    }
    if (videoSocket.isBackedUp()) {
        // The server does not read: the frame is passed up, and the room restarts from a key
        // frame once it reads again.
        keyFrameNeeded = true;
        ++skippedFrameCount;
        return false;
    }
    // Unlike a backed-up socket, a full queue does not set keyFrameNeeded here; missFrame() sets
    // it if another connection takes the frame.
    if (videoSocket.getPacketToSendCount(kFramePriority) > kMaxQueuedFrames)
        return false;
    const FramePacingGate::Result pacing =
        pacingGate.look(PacingState{returnDataMode, framesInFlight, pendingFrameCount}, nowNs);
    const bool held = pacing.decision == FramePacingGate::Decision::Hold;
    // Logged on changes only, so a long hold writes one line when it starts and one when it ends.
    if (held != pacingHoldLogged) {
        pacingHoldLogged = held;
        if (held)
            qCInfo(lcStreaming) << "stream" << distantId << "held by the room's pacing ("
                                << (returnDataMode ? framesInFlight : pendingFrameCount) << "frames behind)";
        else
            qCInfo(lcStreaming) << "stream" << distantId << "no longer held by pacing";
    }
    // Only WaitUntil writes *wakeAtNs; otherwise the caller's value is left as it was (sendFrame
    // starts it at 0).
    if (pacing.decision == FramePacingGate::Decision::WaitUntil)
        *wakeAtNs = pacing.untilNs;
    // Paced frames taught the stages a slow consumer: forgotten once the room has caught up.
    const bool paced =
        pacing.decision != FramePacingGate::Decision::SendNow ||
        framePacingDelayMs(PacingState{returnDataMode, framesInFlight, pendingFrameCount}).value_or(1) > 0;
    // Forgotten on the change from paced to unpaced only, not on every unpaced frame.
    if (wasPaced && !paced && encoder)
        encoder->forgetConsumerTiming();
    wasPaced = paced;
    return pacing.decision == FramePacingGate::Decision::SendNow;
}

void ClientConnexion::sendNextFrame(const ImageInfo& frame)
{
    lastSentKeyframeId = frame.id;
    lastSentFrameId = frame.id;
    if (keyFrameNeeded && !frame.keyFrame) {
        // Useless to a room that has no unbroken chain: dropped, and a key frame asked for.
        if (encoder)
            encoder->requestKeyFrame();
        ++skippedFrameCount;
        return;
    }
    keyFrameNeeded = false;
    // Only a frame that actually goes out is reported to the pacing gate.
    pacingGate.frameSent();
    sendNextFramePacket(frame);
}

void ClientConnexion::missFrame()
{
    keyFrameNeeded = true;
    ++skippedFrameCount;
}

void ClientConnexion::sendNextFramePacket(const ImageInfo& frame)
{
    // Rises with each frame sent and falls with each return-data packet (setReturnData); the
    // pacing gate reads it in return-data mode.
    ++framesInFlight;
    ++sentFrameCount;
    videoSocket.send(StreamWire::framePacket(frame.data), kFramePriority);
}

void ClientConnexion::sendMousePosition()
{
    const qint64 nowNs = clock->nowNs();
    if (nowNs - lastMousePositionNs < kMousePositionEveryNs)
        return;
    // A full queue or a pause skips the position without moving lastMousePositionNs, so the next
    // pass tries again.
    if (videoSocket.getPacketToSendCount(kMousePositionPriority) >= kMaxQueuedMousePositions || paused)
        return;
    sendMousePosition(&videoSocket);
    lastMousePositionNs = nowNs;
}

void ClientConnexion::sendMousePosition(TcpSocket* socket)
{
    // Without the screen's geometry there is no meaningful position to send.
    const auto position = StreamWire::relativeCursorPosition(cursorSource(), capturedScreenRect);
    if (!position)
        return;
    // The time stamp is wall-clock milliseconds since the epoch, not the manager's clock.
    socket->send(
        StreamWire::mousePositionPacket(position->x, position->y, QDateTime::currentMSecsSinceEpoch()),
        kMousePositionPriority);
}

void ClientConnexion::pause()
{
    // Queued at frame priority, so the pause follows the frames already waiting; from now on
    // isReadyForFrame refuses.
    videoSocket.send(StreamWire::pausePacket(), kFramePriority);
    paused = true;
    keyFrameNeeded = true; // the room gets nothing meanwhile
}

void ClientConnexion::start()
{
    // keyFrameNeeded stays set from the pause, so the first frame sent after resuming is a key
    // frame; a non-key frame offered first is dropped and asks for one.
    paused = false;
}

void ClientConnexion::setPendingFrameCount(int newPendingFrameCount)
{
    // The pacing gate uses this count until the first return-data packet and framesInFlight from
    // then on.
    pendingFrameCount = newPendingFrameCount;
}

void ClientConnexion::setReturnData()
{
    returnDataMode = true;
    --framesInFlight;
}

bool ClientConnexion::hasPendingControlMessage() const
{
    return controlsSocket.hasPendingMessage();
}

QByteArray ClientConnexion::getControlMessage()
{
    return controlsSocket.getMessage();
}

bool ClientConnexion::hasPendingVideoMessage() const
{
    return videoSocket.hasPendingMessage();
}

QByteArray ClientConnexion::getVideoMessage()
{
    return videoSocket.getMessage();
}

bool ClientConnexion::isConnected() const
{
    // Connected only while both sockets are; the manager removes the connection on its next pass
    // once either one is not.
    return videoSocket.isConnected() && controlsSocket.isConnected();
}

void ClientConnexion::stop()
{
    videoSocket.stop();
    controlsSocket.stop();
}

qint64 ClientConnexion::droppedReceivedPackets() const
{
    return videoSocket.droppedReceivedPackets() + controlsSocket.droppedReceivedPackets();
}
