#pragma once

#include "platform/Clock.h"
#include "streaming/ClientConnexion.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QRect>
#include <QThread>
#include <mutex>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class ImageCompressor;
class RemoteInputHandler;

// Owns the stream connections and drives them from one loop (run()): frames paced by each
// server's feedback, mouse positions, dispatch of received packets, removal of finished
// connections. A pass comes every 20 ms at the latest, earlier when the encoder publishes a
// frame, a packet arrives or a pacing wait ends; never more than one per kMinPassSpacingMs, so
// that a flood of packets does not keep the loop busy. Each frame is taken once and goes to
// every connection that is ready for it (see ClientConnexion). The GUI thread calls addClient, pause,
// restart, isStreaming and the setters; they take the manager lock, which the loop holds for the connections'
// part of a pass but never while it injects remote input: posting events may block. A pass takes at most
// kMaxPacketsPerPass packets from each socket; the rest wait in the socket's bounded list, where input that
// comes meanwhile joins them (TcpSocket). Lock order: manager lock, then a socket's own locks; sockets never
// call back.
class ClientsManager : public QThread
{
    Q_OBJECT
public:
    using InputReceivedCallback = std::function<void()>;
    static constexpr int kMaxPacketsPerPass = 32;
    static constexpr int kPassSleepMs = 20;
    static constexpr int kMinPassSpacingMs = 2;

    ClientsManager();
    ~ClientsManager() override;

    void setImageCompressor(ImageCompressor* newEncoder);
    void setMouseKeyboard(RemoteInputHandler* input);
    void init();

    void addClient(const QHostAddress& host, unsigned short port, unsigned int distantId, bool advancedMode);
    // Starts the loop's thread unless it runs; stop() ends it within one pass.
    void startLoop();
    void stop();
    bool isStreaming();
    void setCapturedScreenName(const QString& name);
    void pause();
    void restart();
    void remoteInteractionActived(bool allowed);
    void setInputReceivedCallback(InputReceivedCallback callback);
    bool isTouchEnabled() const;
    // Dispatches one received packet at once; the loop itself injects input outside its lock.
    // Call without holding the manager lock.
    void computeMessage(ClientConnexion* connection, const QByteArray& packet);

    // For tests and tools: where the cursor position comes from, and a shorter silence limit
    // for the connections created afterwards.
    void setCursorSource(ClientConnexion::CursorSource newCursorSource);
    void setSilenceLimitMs(int newSilenceLimitMs);
    // The clock of the pacing waits and mouse positions, for the connections created afterwards
    // and of the loop's own waits (tests run the timing rules on virtual time). Before startLoop().
    void setClock(std::shared_ptr<Clock> newClock);
    int connectionCount();
    qint64 framesSent();
    qint64 videoWriteNs(); // connections that still exist
    // How the removed connections ended: the server asked with "DISCONNECT", or the connection
    // was never made (refused, unreachable).
    int disconnectsAsked() const { return askedDisconnects; }
    int connectionsNeverMade() const { return unmadeConnections; }
    // Frames skipped for servers that do not read, and received packets dropped because a
    // socket's list was full (connections that still exist).
    qint64 framesSkipped();
    qint64 droppedReceivedPackets();
    // Passes of the loop so far.
    qint64 passCount() const { return passes; }

protected:
    void run() override;

private:
    struct InputTarget
    {
        RemoteInputHandler* input = nullptr;
        InputReceivedCallback inputReceived;
    };

    // Returns how long the loop may sleep before the next pass.
    int runPass();
    void sendFrame(qint64 nowNs, qint64* nextWakeNs);
    void takeMessage(ClientConnexion* connection, const QByteArray& packet, QList<QByteArray>* input);
    void injectInput(const InputTarget& target, const QByteArray& packet);
    void computeFeedback(ClientConnexion* connection, const QByteArray& packet);

    std::mutex lock;
    std::vector<std::unique_ptr<ClientConnexion>> connections;
    QMap<int, ClientConnexion*> connectionsById;
    int nextId = 0;
    ImageCompressor* encoder = nullptr;
    // Held while events are posted, so that the handler is not replaced under an injection; the
    // manager lock is never held with it.
    std::mutex inputLock;
    RemoteInputHandler* remoteInput = nullptr; // guarded by inputLock
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> remoteInteractionAllowed{false};
    QString capturedScreenName;
    QRect capturedScreenRect{0, 0, 0, 0};
    InputReceivedCallback inputReceivedCallback;
    ClientConnexion::CursorSource cursorSource;
    int silenceLimitMs = 0; // 0: the sockets' own limit
    qint64 framesSentByRemoved = 0;
    std::atomic<int> askedDisconnects{0};
    std::atomic<int> unmadeConnections{0};
    std::atomic<qint64> passes{0};
    std::shared_ptr<Clock> clock = systemClock();
    Wakeup wakeup; // something to do: a frame, a packet, a stop
};
