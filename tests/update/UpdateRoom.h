/*
 * Runs an emulated room on an EmulatorThread and installs an UpdateService as the handler for
 * "CLIENT_UPDATE" connections, so a test can make blocking update calls on its own thread while
 * the room answers on another. Every change to the service or the room goes through room.call so
 * it runs on the room's thread. What the service reports comes back through functor connections
 * that run on the emitting thread and append under the mutex, and the getters return copies taken
 * under that same mutex. The room listens on a port chosen by the system, read back through
 * port().
 */
#pragma once

#include "emulator/UpdateService.h"
#include "network/EmulatorThread.h"

#include <QByteArrayList>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

// A room emulator on its own thread whose "CLIENT_UPDATE" side the test sets, for update
// exchanges that block the test's thread. It records the requests and acknowledgements.
class UpdateRoom
{
public:
    explicit UpdateRoom(const QHostAddress& address, const UpdateServiceOptions& options = {})
        : roomAddress(address), room(settings(address))
    {
        // The service is created on the room's thread, and only later room.call lambdas on that
        // same thread use the pointer.
        room.call([this, options] {
            service = new UpdateService(options, &room.room());
            room.room().setConnectionHandler(QStringLiteral("CLIENT_UPDATE"), service->handler());
            QObject::connect(service, &UpdateService::requestReceived,
                             [this](const QString& action, const QByteArray& body) {
                                 QMutexLocker lock(&mutex);
                                 actionsSeen.append(action);
                                 bodiesSeen.append(body);
                             });
            QObject::connect(service, &UpdateService::acknowledgementReceived, [this](int) {
                QMutexLocker lock(&mutex);
                ++acknowledgementsSeen;
            });
        });
    }

    void setOptions(const UpdateServiceOptions& options)
    {
        room.call([this, options] { service->setOptions(options); });
    }
    void setCloseAfterAccept(bool close)
    {
        // A fresh Misbehaviour replaces the room's whole set of faults, so any other fault goes
        // back to its default value.
        room.call([this, close] {
            Misbehaviour faults;
            faults.closeAfterAccept = close;
            room.room().setMisbehaviour(faults);
        });
    }

    QHostAddress address() const { return roomAddress; }
    bool isStarted() const { return room.isStarted(); }
    quint16 port() const { return room.tcpPort(); }
    QStringList actions() const
    {
        QMutexLocker lock(&mutex);
        return actionsSeen;
    }
    QByteArrayList bodies() const
    {
        QMutexLocker lock(&mutex);
        return bodiesSeen;
    }
    int acknowledgements() const
    {
        QMutexLocker lock(&mutex);
        return acknowledgementsSeen;
    }

private:
    static RoomSettings settings(const QHostAddress& address)
    {
        RoomSettings settings;
        settings.address = address;
        // Port 0 lets the system choose a free port, which avoids clashes between tests.
        settings.tcpPort = 0;
        settings.discoveryPort = 0; // nothing here asks on UDP
        settings.code = QStringLiteral("AB12C");
        return settings;
    }

    QHostAddress roomAddress;
    EmulatorThread room;
    UpdateService* service = nullptr; // owned by the room, on its thread
    // Mutable so the const getters can lock it.
    mutable QMutex mutex;
    QStringList actionsSeen;
    QByteArrayList bodiesSeen;
    int acknowledgementsSeen = 0;
};
