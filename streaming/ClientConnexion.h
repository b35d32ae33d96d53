#pragma once

#include "streaming/Codec.h"
#include "streaming/FramePacingGate.h"
#include "streaming/ImageInfo.h"
#include "streaming/TcpSocket.h"

#include <QHostAddress>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>

class ClientsManager;
class ImageCompressor;
class Clock;
class Wakeup;

// The client's side of one screen stream to one server: a video socket (frames, mouse
// position, pause) and a controls socket (remote-input events from the server). Driven by
// the manager's thread under the manager's lock; pause() and start() come from the GUI
// thread under the same lock. A finished connection is never restarted.
//
// Frames: the manager takes each encoded frame once and gives it to every connection that is
// ready for it (isReadyForFrame); the others are told they missed it. A room's decoder needs
// an unbroken chain from a key frame, so a connection sends nothing but a key frame first, and
// again after it missed a frame (pause, a server that did not read, pacing while another
// connection took frames); it asks the encoder for one when it needs it.
class ClientConnexion
{
public:
    using CursorSource = std::function<QPoint()>;

    ClientConnexion();
    ~ClientConnexion();

    void setId(int newId);
    void setClientsManager(ClientsManager* newManager);
    void setImageCompressor(ImageCompressor* newEncoder);
    void setCodec(Codec newCodec);
    void setInfoSocket(const QHostAddress& newHost, unsigned short newPort, unsigned int newDistantId,
                       bool newAdvancedMode);
    void setCapturedScreenName(const QString& name);
    void setCapturedScreenRect(const QRect& rect);
    void setCursorSource(CursorSource newCursorSource);
    void setSilenceLimitMs(int silenceLimitMs); // tests shorten the 20 s limit
    // The manager's clock (pacing, mouse positions) and its wakeup for received packets.
    void setClock(const std::shared_ptr<Clock>& newClock);
    void setWakeup(Wakeup* wakeup);

    void init();

    void setHeaderMessage(TcpSocket* socket, const QString& tag, const QByteArray& payload);
    void setHeaderMessageId(TcpSocket* socket, int messageId);
    void setHeaderMessageStreamType(TcpSocket* socket, const QString& role);
    void setHeaderMessageCodec(TcpSocket* socket, Codec messageCodec);
    void setHeaderMessageTrackpadEnabled(TcpSocket* socket);
    void setHeaderMessageTouchEnabled(TcpSocket* socket);

    // Whether a frame ready now would go out: the stream is open, not paused, the server reads
    // and its pacing allows it. While pacing makes it wait, *wakeAtNs is set to when it ends.
    bool isReadyForFrame(qint64 nowNs, qint64* wakeAtNs);
    // The frame taken for the connections that were ready: sent, unless the room waits for a
    // key frame and this is none (then dropped, and a key frame asked for).
    void sendNextFrame(const ImageInfo& frame);
    // A frame went to other connections: this room's chain is broken.
    void missFrame();
    void sendNextFramePacket(const ImageInfo& frame);
    void sendMousePosition();
    void sendMousePosition(TcpSocket* socket);

    void pause();
    void start();
    bool isPaused() const { return paused; }
    void setPendingFrameCount(int newPendingFrameCount);
    void setReturnData();

    bool hasPendingControlMessage() const;
    QByteArray getControlMessage();
    bool hasPendingVideoMessage() const;
    QByteArray getVideoMessage();

    bool isConnected() const;
    bool hasConnected() const { return videoSocket.hasConnected(); }
    void stop();
    int getId() const { return id; }
    qint64 framesSent() const { return sentFrameCount; }
    // Whether the room's pacing held back the last frame offered (isReadyForFrame).
    bool isPaced() const { return wasPaced; }
    qint64 videoWriteNs() const { return videoSocket.batchWriteNs(); }
    // Turns at a ready frame passed up because the server did not read, and frames dropped
    // while waiting for the key frame that follows.
    qint64 framesSkipped() const { return skippedFrameCount; }
    // Received packets dropped because a socket's received list was full.
    qint64 droppedReceivedPackets() const;

private:
    int id = 0;
    QHostAddress host;
    quint16 port = 0;
    quint32 distantId = 0;
    Codec codec = CodecH264;
    std::atomic<bool> paused{false};
    // The video connection's send queues: frames and the pause go before mouse positions. The
    // controls connection sends its header packets only.
    static constexpr unsigned int kFramePriority = 0;
    static constexpr unsigned int kMousePositionPriority = 1;
    static constexpr unsigned int kVideoQueueCount = 2;
    static constexpr unsigned int kControlsQueueCount = 0;
    TcpSocket videoSocket{kVideoQueueCount};
    TcpSocket controlsSocket{kControlsQueueCount};
    ClientsManager* manager = nullptr;
    ImageCompressor* encoder = nullptr;
    int lastSentKeyframeId = -1;
    int lastSentFrameId = -1;
    std::shared_ptr<Clock> clock;
    qint64 lastMousePositionNs = 0;
    int pendingFrameCount = 0;
    bool advancedMode = false;
    QString capturedScreenName;
    QRect capturedScreenRect{0, 0, 0, 0};
    bool returnDataMode = false;
    int framesInFlight = 0;
    CursorSource cursorSource;
    std::atomic<qint64> sentFrameCount{0};
    // Set from the start, and whenever the room missed a frame: the next frame sent is a key
    // frame.
    bool keyFrameNeeded = true;
    bool streamOpened = false;
    FramePacingGate pacingGate;
    bool pacingHoldLogged = false;
    bool wasPaced = false;
    std::atomic<qint64> skippedFrameCount{0};
};
