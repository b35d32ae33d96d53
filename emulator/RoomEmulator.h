#pragma once

#include "emulator/ConnectionDispatcher.h"
#include "emulator/RoomSettings.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

// A stand-in meeting-room server: answers discovery requests on UDP (RoomSettings::discoveryPort,
// 48504 unless a test says otherwise) and takes TCP connections on RoomSettings::tcpPort, both
// bound to RoomSettings::address only.
//
// Threads: lives on the thread that created it (or that it was moved to before start()) and works
// event-driven from that thread's event loop; call every member from that thread. Nothing blocks.
//
// Lifetime: start() and stop() alternate; stop() and the destructor close both sockets and abort
// every connection.
//
// Several rooms run at once when each binds its own loopback address (127.0.0.2, 127.0.0.3, ...:
// every 127.x.y.z is local on Linux). Two rooms on one address collide on the UDP port, and start()
// of the second fails: tests that run in parallel use distinct addresses.
//
// TCP connections are dispatched by the "connection_type" of their first frame (see
// ConnectionDispatcher). "CODE_TEST" is answered here. "CLIENT" (ClientSession), "CLIENT_UPDATE"
// (UpdateService) and "FILE_TRANSFER" are added with setConnectionHandler(); without a handler, and
// for any other type, the connection is closed without an answer. "STREAM_VIDEO" goes to a separate
// stream port with its own ConnectionDispatcher.
class RoomEmulator : public QObject
{
    Q_OBJECT

public:
    explicit RoomEmulator(const RoomSettings& settings, QObject* parent = nullptr);
    ~RoomEmulator() override;

    // Binds both ports. False, with errorString() set and nothing left bound, when one cannot be bound.
    bool start();
    void stop();
    bool isRunning() const { return running; }
    QString errorString() const { return error; }

    // The bound TCP port (the one asked for, or the free one picked for port 0); 0 when not running.
    quint16 tcpPort() const;
    // The bound UDP port; 0 when not running.
    quint16 discoveryPort() const;

    const RoomSettings& settings() const { return room; }
    // Take effect from the next request.
    void setCode(const QString& code);
    void setName(const QString& name);
    void setUsersCount(int usersCount);
    void setMaxUsersCount(int maxUsersCount);
    void setMisbehaviour(const Misbehaviour& faults);
    const Misbehaviour& misbehaviour() const { return faults; }

    // Registers the handler of one connection type on the room's TCP port (see ConnectionDispatcher).
    void setConnectionHandler(const QString& connectionType, ConnectionHandler handler);
    ConnectionDispatcher& dispatcher() { return tcp; }

signals:
    // One line per event, for a person watching what the client does.
    void eventLogged(const QString& line);
    // Every well-formed discovery request; sender is "address:port", answered is false when it was
    // ignored.
    void discoveryRequestHandled(const QString& sender, bool answered);
    // A code test request was read; valid is the "is_valid" that was (or will be) answered.
    void codeTestRequested(bool valid);
    // The code test reply (whatever its faults) has been written.
    void codeTestAnswered(bool valid);

private:
    void readDiscoveryRequests();
    void answerCodeTest(const OpenedConnection& connection);
    void log(const QString& line);

    RoomSettings room;
    Misbehaviour faults;
    QUdpSocket udp;
    ConnectionDispatcher tcp;
    bool running = false;
    QString error;
};
