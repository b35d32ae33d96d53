#include "streaming/ReceivedPacketQueue.h"

#include "input/RemoteInputPacket.h"
#include "streaming/StreamWire.h"

#include <algorithm>

namespace {

constexpr quint8 kMoveEvent = 0;
constexpr quint8 kWheelEvent = 3;

bool isMouseTag(const QString& tag)
{
    return tag == QLatin1String("MOUS_EVENT") || tag == QLatin1String("RPOS_EVENT");
}

// A move or wheel packet complete enough to be joined, and its event type.
bool joinableMouseEvent(const QByteArray& packet, const QString& tag, quint8* eventType)
{
    if (!isMouseTag(tag) || packet.size() < kMouseEventPacketBytes)
        return false;
    *eventType = decodeMouseEventPacket(packet).eventType;
    return *eventType == kMoveEvent || *eventType == kWheelEvent;
}

} // namespace

void ReceivedPacketQueue::push(const QByteArray& packet)
{
    if (joinNewest(packet)) {
        ++joined;
        return;
    }
    if (size() >= maxPackets &&
        !(StreamWire::packetTag(packet) == QLatin1String("DISCONNECT") && !holdsDisconnect())) {
        ++dropped;
        return;
    }
    packets.push_back(packet);
}

QByteArray ReceivedPacketQueue::takeFirst()
{
    if (packets.empty())
        return QByteArray();
    QByteArray packet = std::move(packets.front());
    packets.pop_front();
    return packet;
}

bool ReceivedPacketQueue::joinNewest(const QByteArray& packet)
{
    if (packets.empty())
        return false;
    QByteArray& newest = packets.back();
    const QString tag = StreamWire::packetTag(packet);
    if (tag != StreamWire::packetTag(newest))
        return false;
    if (tag == QLatin1String("PENDINGFRA")) {
        // A count too short to read is ignored later on; it must not hide the one before it.
        if (!StreamWire::pendingFrameCount(packet))
            return false;
        newest = packet;
        return true;
    }
    quint8 type = 0;
    quint8 newestType = 0;
    if (!joinableMouseEvent(packet, tag, &type) || !joinableMouseEvent(newest, tag, &newestType) ||
        type != newestType)
        return false;
    QByteArray merged = packet;
    // An absolute move simply replaces; a displacement or a wheel amount adds to the waiting one
    // (the wheel's y means nothing and follows the newest packet).
    const bool adds = type == kWheelEvent || tag == QLatin1String("RPOS_EVENT");
    if (adds) {
        const MouseEventPacket older = decodeMouseEventPacket(newest);
        const MouseEventPacket latest = decodeMouseEventPacket(packet);
        writeMouseEventPosition(&merged, older.x + latest.x,
                                type == kWheelEvent ? latest.y : older.y + latest.y);
    }
    newest = merged;
    return true;
}

bool ReceivedPacketQueue::holdsDisconnect() const
{
    return std::any_of(packets.begin(), packets.end(), [](const QByteArray& packet) {
        return StreamWire::packetTag(packet) == QLatin1String("DISCONNECT");
    });
}
