#pragma once

#include "streaming/Codec.h"
#include "streaming/ImageInfo.h"
#include "streaming/TcpSocket.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>

class ClientsManager;
class ImageCompressor;

// The client's side of one screen stream to one server: a video socket (frames, mouse
// position, pause) and a controls socket (remote-input events from the server). Driven by
// the manager's thread under the manager's lock; pause() and start() come from the GUI
// thread under the same lock. A finished connection is never restarted.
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

    void init();

    void setHeaderMessage(TcpSocket* socket, const QString& tag, const QByteArray& payload);
    void setHeaderMessageId(TcpSocket* socket, int distantId);
    void setHeaderMessageStreamType(TcpSocket* socket, const QString& role);
    void setHeaderMessageCodec(TcpSocket* socket, Codec codec);
    void setHeaderMessageTrackpadEnabled(TcpSocket* socket);
    void setHeaderMessageTouchEnabled(TcpSocket* socket);

    void sendNextFrame();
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
    TcpSocket m_videoSocket{2};
    TcpSocket m_controlsSocket{0};
    ClientsManager* m_manager = nullptr;
    ImageCompressor* m_encoder = nullptr;
    int m_lastSentKeyframeId = -1;
    int m_lastSentFrameId = -1;
    QElapsedTimer m_lastMousePositionTime;
    int m_pendingFrameCount = 0;
    bool m_advancedMode = false;
    QString m_capturedScreenName;
    QRect m_capturedScreenRect{0, 0, 0, 0};
    bool m_returnDataMode = false;
    int m_framesInFlight = 0;
    CursorSource m_cursorSource;
    std::atomic<qint64> m_framesSent{0};
    // Set when a frame was skipped because the server did not read; the next frame sent is
    // then a key frame.
    bool m_keyFrameNeeded = false;
    std::atomic<qint64> m_framesSkipped{0};
};
