#pragma once

#include "meeting/MeetingState.h"
#include "network/TcpSocket.h"

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class MeetingStream;

// The meeting protocol on one control channel: the opening line, the answers to the room's
// messages and the senders of the window's actions. Owns the channel and reuses it for every
// meeting. The window (the meeting toolbar) stays a plain receiver of posted slot calls.
//
// Threads: the controller lives on the window's (GUI) thread; join(), leave() and the senders may
// be called from any thread. The four channel callbacks, the dispatcher and the replies run on the
// channel's thread; nothing there touches the window: work for it is posted as a queued call, and
// the facade calls of a StreamParameters message are posted to the controller's thread. Shared
// values live in state() (see MeetingState for how they are made safe). sigFileRequestAccepted is
// emitted on the channel's thread: connect it queued.
//
// A room is not trusted to pace itself. What it states (settings, stream parameters, full-screen
// state) is coalesced: the latest value waits for one posted call of its kind, so a flood costs
// the window one refresh per turn of its event loop. Answers nobody asked for (a screenshot
// without a request, a file acceptance without an announcement) are dropped and logged once per
// meeting. A meeting streams to one place: stream parameters while a stream is open are ignored,
// so a room cannot make the client open connections without end. Replies to the room's queries
// are not queued behind a long backlog of unsent bodies: a room that asks and does not read gets
// no more answers until it reads.
//
// Lifetime: the window and the stream outlive the controller; the destructor ends the channel
// and waits for its thread, so nothing is posted after it.
class MeetingController : public QObject
{
    Q_OBJECT

public:
    // The window's slots that the controller posts to (a window lacking one is refused).
    static const QStringList WindowSlots;
    // Those of WindowSlots that window does not have; empty when it fits.
    static QStringList missingWindowSlots(const QObject* window);

    MeetingController(QObject* window, MeetingStream& stream, QObject* parent = nullptr);
    ~MeetingController() override;

    MeetingState& state() { return meetingState; }
    Kov::Network::TcpSocket& channel() { return socket; }

    // Starts the channel towards the room (the opening line follows on connection). False when a
    // previous meeting's channel is still ending.
    bool join(const QHostAddress& address, quint16 port);
    // Asks the channel to stop; the window's stlConnectionStopped() follows.
    void leave();

    // The window's actions, each one body queued on the channel.
    void sendRemoteControl(bool allowed);                      // 20
    void sendNewName(const QString& userName);                 // 17
    void sendFluxMaximizeRequest();                            // 22, then a request is pending
    void sendFluxMinimizeRequest();                            // 23
    void sendStreamRequest(int screenWidth, int screenHeight); // 25 with the size, then 3
    void sendFileRequest(const QString& fileName);             // 6
    void sendFileTypeRefused(const QString& fileName);         // 19
    void sendCaptureRequest();                                 // 10
    void sendNote(const QString& noteText);                    // 14
    void sendWebLink(const QString& url);                      // 15

    // Replies to the room's queries wait behind at most this many unsent bodies.
    static constexpr int kMaxQueuedBodiesForReply = 64;

    // The channel's callbacks (its thread).
    void onSocketConnected(Kov::Network::TcpSocket* channel);
    void onSocketConnectionFailed(Kov::Network::TcpSocket* channel);
    void onSocketMessageReceived(Kov::Network::TcpSocket* channel, const QByteArray& body);
    void onSocketConnectionStopped(Kov::Network::TcpSocket* channel);

signals:
    void sigFileRequestAccepted(int transferId);

private:
    struct StreamTarget
    {
        QString address;
        quint16 port = 0;
        quint32 id = 0;
    };

    void post(const char* slot);
    // Posts call to the controller's thread unless one posted with the same flag still waits.
    void postOnce(std::atomic<bool>& posted, std::function<void()> call);
    void postRefresh();
    void callWindow(const char* slot);
    void reply(Kov::Network::TcpSocket& channel, const QByteArray& body);
    bool takeAnswer(std::atomic<bool>& awaited, const char* what);
    bool takeFileAcceptance();
    void takeSettings(const QByteArray& body);
    void takeStreamParameters(Kov::Network::TcpSocket& channel, const QByteArray& body);
    void startStream();
    void takeFullscreenState(const QByteArray& body);
    void logOnce(std::atomic<bool>& logged, const char* message);

    QObject* window;
    MeetingStream& stream;
    MeetingState meetingState;

    // What was asked of the room and not yet answered.
    std::atomic<bool> captureAnswerAwaited{false};
    std::atomic<int> fileAnswersAwaited{0};

    // The room's latest statements, each waiting for its one posted call.
    std::mutex pendingMutex; // guards the two values below; held only to copy them
    std::optional<QJsonObject> pendingSettings;
    std::optional<StreamTarget> pendingStream;
    std::atomic<bool> settingsPosted{false};
    std::atomic<bool> streamPosted{false};
    std::atomic<bool> refreshPosted{false};

    // Logged once per meeting.
    std::atomic<bool> unaskedLogged{false};
    std::atomic<bool> streamIgnoredLogged{false};
    std::atomic<bool> repliesHeldLogged{false};

    Kov::Network::TcpSocket socket; // last: its thread ends before the members it uses go
};
