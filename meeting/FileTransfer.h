#pragma once

#include "network/TcpSocketSync.h"

#include <QHostAddress>
#include <QString>

#include <atomic>

class QIODevice;

// One file sent to the room on a connection of its own ("FILE_TRANSFER"): the opening text with
// the transfer id and its acknowledgement, the size, the data in chunks of 50000 bytes, and the
// room's acknowledgement of the whole file. Runs start to finish on the calling (transfer)
// thread; touches no window. The file is read chunk by chunk, never held whole: at most about
// MaxPendingBytes of it wait in the socket at any time.
//
// Every wait has an end: each connection try ends after connectTimeoutMs or openingAckTimeoutMs,
// the final acknowledgement is awaited for finalAckTimeoutMs, a room that stops taking bytes ends
// the transfer after the socket's drain limit, and *cancelled (when given) ends it within one
// wait slice of the socket, or a connect try (connectTimeoutMs). The acknowledgement and socket limits are
// measured on Limits::clock.
namespace FileTransfer {

enum class Outcome
{
    Sent,              // the room acknowledged the whole file
    NoConnection,      // no acknowledged opening after all tries
    FileTooLarge,      // 2 GiB or more: the size field cannot hold it
    FileUnreadable,    // could not be opened, or yielded fewer bytes than announced
    Cut,               // the connection ended before the room's final acknowledgement
    NoAcknowledgement, // the room kept the connection but never acknowledged the file
    Cancelled,
};

struct Limits
{
    int connectTries = 3;
    int connectTimeoutMs = 1000;
    int openingAckTimeoutMs = 30000;
    int finalAckTimeoutMs = 60000;
    int pollMs = 5; // between reads of the opening acknowledgement
    Kov::Network::TcpSocketSync::Limits socket;
    std::shared_ptr<Clock> clock = systemClock();
};

constexpr qint64 MaxPendingBytes = 1024 * 1024;

struct Room
{
    QHostAddress address;
    quint16 port = 0;
};

// Opens the transfer connection: connects, sends the opening text and waits for the room's first
// non-empty message. False when the connect fails, the room closes, or no acknowledgement comes in
// time.
bool openConnection(Kov::Network::TcpSocketSync& socket, const Room& room, quint32 transferId,
                    const Limits& limits, const std::atomic<bool>* cancelled = nullptr);

// Sends the file at path (opened here, read in chunks).
Outcome sendFile(const Room& room, quint32 transferId, const QString& path, const Limits& limits,
                 const std::atomic<bool>* cancelled = nullptr);

// The same with a device already open for reading whose size is sizeBytes; a device that yields
// fewer bytes ends the transfer with FileUnreadable.
Outcome sendDevice(const Room& room, quint32 transferId, QIODevice& file, qint64 sizeBytes,
                   const Limits& limits, const std::atomic<bool>* cancelled = nullptr);

} // namespace FileTransfer
