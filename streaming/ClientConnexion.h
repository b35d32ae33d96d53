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

    void setId(int id);
    void setClientsManager(ClientsManager* manager);
    void setImageCompressor(ImageCompressor* encoder);
    void setCodec(Codec codec);
    void setInfoSocket(const QHostAddress& host, unsigned short port, unsigned int distantId,
                       bool advancedMode);
    void setCapturedScreenName(const QString& name);
    void setCapturedScreenRect(const QRect& rect);
    void setCursorSource(CursorSource cursorSource);
    void setSilenceLimitMs(int silenceLimitMs); // tests shorten the 20 s limit
    // The manager's clock (pacing, mouse positions) and its wakeup for received packets.
    void setClock(const std::shared_ptr<Clock>& clock);
    void setWakeup(Wakeup* wakeup);

    void init();

    void setHeaderMessage(TcpSocket* socket, const QString& tag, const QByteArray& payload);
    void setHeaderMessageId(TcpSocket* socket, int distantId);
    void setHeaderMessageStreamType(TcpSocket* socket, const QString& role);
    void setHeaderMessageCodec(TcpSocket* socket, Codec codec);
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
    bool isPaused() const { return m_paused; }
    void setPendingFrameCount(int pendingFrameCount);
    void setReturnData();

    bool hasPendingControlMessage() const;
    QByteArray getControlMessage();
    bool hasPendingVideoMessage() const;
    QByteArray getVideoMessage();

    bool isConnected() const;
    bool hasConnected() const { return m_videoSocket.hasConnected(); }
    void stop();
    int getId() const { return m_id; }
    qint64 framesSent() const { return m_framesSent; }
    // Whether the room's pacing held back the last frame offered (isReadyForFrame).
    bool isPaced() const { return m_wasPaced; }
    qint64 videoWriteNs() const { return m_videoSocket.batchWriteNs(); }
    // Turns at a ready frame passed up because the server did not read, and frames dropped
    // while waiting for the key frame that follows.
    qint64 framesSkipped() const { return m_framesSkipped; }
    // Received packets dropped because a socket's received list was full.
    qint64 droppedReceivedPackets() const;

private:
    int m_id = 0;
    QHostAddress m_host;
    quint16 m_port = 0;
    quint32 m_distantId = 0;
    Codec m_codec = CodecH264;
    std::atomic<bool> m_paused{false};
    // The video connection's send queues: frames and the pause go before mouse positions. The
    // controls connection sends its header packets only.
    static constexpr unsigned int FramePriority = 0;
    static constexpr unsigned int MousePositionPriority = 1;
    static constexpr unsigned int VideoQueueCount = 2;
    static constexpr unsigned int ControlsQueueCount = 0;
    TcpSocket m_videoSocket{VideoQueueCount};
    TcpSocket m_controlsSocket{ControlsQueueCount};
    ClientsManager* m_manager = nullptr;
    ImageCompressor* m_encoder = nullptr;
    int m_lastSentKeyframeId = -1;
    int m_lastSentFrameId = -1;
    std::shared_ptr<Clock> m_clock;
    qint64 m_lastMousePositionNs = 0;
    int m_pendingFrameCount = 0;
    bool m_advancedMode = false;
    QString m_capturedScreenName;
    QRect m_capturedScreenRect{0, 0, 0, 0};
    bool m_returnDataMode = false;
    int m_framesInFlight = 0;
    CursorSource m_cursorSource;
    std::atomic<qint64> m_framesSent{0};
    // Set from the start, and whenever the room missed a frame: the next frame sent is a key
    // frame.
    bool m_keyFrameNeeded = true;
    bool m_streamOpened = false;
    FramePacingGate m_pacingGate;
    bool m_pacingHoldLogged = false;
    bool m_wasPaced = false;
    std::atomic<qint64> m_framesSkipped{0};
};
