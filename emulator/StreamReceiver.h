#pragma once

#include "emulator/ConnectionDispatcher.h"
#include "emulator/StreamStatistics.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class StreamDecoder;

// The room's side of screen streams: listens on its own stream port, takes "STREAM_VIDEO"
// connections, answers the opening with one packet, reads the header packets, decodes every
// "FRAME", records statistics, answers with the feedback chosen, sends keep-alives and, on
// demand, "DISCONNECT".
//
// Lives on the thread that created it and works from that thread's event loop; call every
// member from that thread. Decoding happens there too.
class StreamReceiver : public QObject
{
    Q_OBJECT
public:
    enum class Feedback
    {
        None,          // the server never reports anything
        PendingFrames, // "PENDINGFRA" after every decoding pass: the backlog, or the count set
        ReturnData,    // "RETURNDATA" after every decoded frame
    };

    explicit StreamReceiver(QObject* parent = nullptr);
    ~StreamReceiver() override;

    bool listen(const QHostAddress& address, quint16 port);
    void close();
    quint16 port() const;
    QString errorString() const;

    void setFeedback(Feedback chosen) { feedback = chosen; }
    // A count to report whatever the backlog; none: the true backlog, as a room counts it: the
    // frames of the connection received and still not decoded once its decoding pass is done.
    void setPendingFrameReport(std::optional<int> pendingFrames) { pendingFrameReport = pendingFrames; }
    // How long decoding one frame takes at least: a room that falls behind on purpose. Frames
    // wait in the connection's backlog meanwhile (at most kMaxBacklogFrames; more are dropped
    // and counted as decode errors), and each pass decodes one. 0: on the next turn of the event
    // loop, one pass decodes every frame received so far.
    void setDecodeDelayMs(int delayMs) { decodeDelayMs = qMax(0, delayMs); }
    // How long the opening answer waits: a room slow to open the stream.
    void setOpeningDelayMs(int delayMs) { openingDelayMs = qMax(0, delayMs); }
    static constexpr int kMaxBacklogFrames = 240;
    void setKeepAlivesEnabled(bool enabled);
    // Reads a StreamTimestampPattern at origin from every decoded picture (latency figures).
    void setTimestampOrigin(std::optional<QPoint> origin) { timestampOrigin = origin; }

    // Sends "DISCONNECT" on every stream connection; the client answers and closes.
    void disconnectAll();
    // Sends one packet on every connection that announced the role ("VIDEO", "CONTROLS").
    void sendToRole(const QString& role, const QByteArray& packet);

    int openConnectionCount() const;
    // Frames received and not yet decoded, over all connections.
    int waitingFrameCount() const;
    // Connections the receiver still holds with their decoders: the open ones, and closed ones
    // until the event loop has run once after their closing.
    int heldConnectionCount() const { return static_cast<int>(sessions.size()); }
    StreamStatistics statistics() const { return currentStatistics; }
    void resetStatistics();
    QImage lastPicture() const;

    static Feedback feedbackFromName(const QString& name, bool* ok = nullptr);

signals:
    void connectionOpened(const QString& role);
    void connectionClosed(const QString& role);
    void pictureDecoded();
    // A connection's last waiting frame is decoded: the room has caught up.
    void backlogEmptied();
    void mousePositionReceived(float x, float y);
    void eventLogged(const QString& line);

private:
    struct Session;

    void accept(const OpenedConnection& connection);
    void readFrom(Session& session);
    void handlePacket(Session& session, const QByteArray& packet);
    void handleFrame(Session& session, const QByteArray& encodedFrame);
    void decodePass(Session& session);
    void decodeNext(Session& session);
    bool holds(const Session* session) const;
    void sendPacket(Session& session, const QByteArray& packet);
    void sendKeepAlives();
    void removeSession(const Session* session);

    ConnectionDispatcher dispatcher;
    std::vector<std::unique_ptr<Session>> sessions;
    Session* lastDecoded = nullptr;
    QImage lastPictureOfClosed; // the last picture when its connection has been let go
    Feedback feedback = Feedback::None;
    std::optional<int> pendingFrameReport;
    int decodeDelayMs = 0;
    int openingDelayMs = 0;
    std::optional<QPoint> timestampOrigin;
    std::optional<quint32> lastTimestamp;
    StreamStatistics currentStatistics;
    QElapsedTimer clock;
    QTimer keepAliveTimer;
};
