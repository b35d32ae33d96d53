#pragma once

#include <QByteArray>

#include <deque>

// The packets that a room sent on one stream socket and the manager has not taken yet, oldest
// first, never more than a fixed number. A room may send input faster than this desktop can
// inject it, so a packet that only updates what the newest waiting packet says joins it
// instead of waiting behind it:
// - a pointer move after a move of the same tag: the newest absolute position wins, relative
//   displacements add up;
// - a wheel turn after a wheel turn of the same tag: the amounts add up;
// - a frame count ("PENDINGFRA") after another: the newest readable count wins.
// Only the newest waiting packet is ever joined, so nothing is reordered: a key or button
// event keeps its place between the moves around it. When the queue is full, a packet that
// joins nothing is dropped and counted; a "DISCONNECT" is kept all the same, once.
// Not synchronised: the socket guards it with its receive lock.
class ReceivedPacketQueue
{
public:
    explicit ReceivedPacketQueue(int limit) : maxPackets(limit) {}

    void push(const QByteArray& packet);
    bool isEmpty() const { return packets.empty(); }
    int size() const { return int(packets.size()); }
    QByteArray takeFirst(); // an empty array when the queue is empty

    // Packets joined into the one before them, and packets dropped because the queue was full.
    qint64 joinedCount() const { return joined; }
    qint64 droppedCount() const { return dropped; }

private:
    bool joinNewest(const QByteArray& packet);
    bool holdsDisconnect() const;

    const int maxPackets;
    std::deque<QByteArray> packets;
    qint64 joined = 0;
    qint64 dropped = 0;
};
