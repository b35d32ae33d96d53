#pragma once

#include "meeting/MeetingState.h"
#include "network/TcpSocket.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

class MeetingStream;

// The meeting protocol on one control channel: the opening line, the answers to the room's
// messages and the senders of the window's actions. Owns the channel and reuses it for every
// meeting. The window (the meeting toolbar) stays a plain receiver of posted slot calls.
//
// Threads: the controller lives on the window's (GUI) thread; join(), leave() and the senders may
// be called from any thread. The four channel callbacks, the dispatcher and the replies run on the
// channel's thread; nothing there touches the window: work for it is posted by slot name as a
// queued call, and the facade calls of a type 9 are posted to the controller's thread. Shared
// values live in state() (see MeetingState for how they are made safe). sigFileRequestAccepted is
// emitted on the channel's thread: connect it queued.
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

    // The channel's callbacks (its thread).
    void onSocketConnected(Kov::Network::TcpSocket* channel);
    void onSocketConnectionFailed(Kov::Network::TcpSocket* channel);
    void onSocketMessageReceived(Kov::Network::TcpSocket* channel, const QByteArray& body);
    void onSocketConnectionStopped(Kov::Network::TcpSocket* channel);

signals:
    void sigFileRequestAccepted(int transferId);

private:
    void post(const char* slot);
    void startStream(Kov::Network::TcpSocket& channel, const QByteArray& body);
    void takeFullscreenState(const QByteArray& body);

    QObject* window;
    MeetingStream& stream;
    MeetingState meetingState;
    Kov::Network::TcpSocket socket; // last: its thread ends before the members it uses go
};
