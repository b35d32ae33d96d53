#include "streaming/ReceivedPacketQueue.h"

#include "input/RemoteInputPacket.h"
#include "streaming/StreamWire.h"

#include <algorithm>

namespace {

constexpr quint8 MoveEvent = 0;
constexpr quint8 WheelEvent = 3;

bool isMouseTag(const QString& tag)
{
    return tag == QLatin1String("MOUS_EVENT") || tag == QLatin1String("RPOS_EVENT");
}

// A move or wheel packet complete enough to be joined, and its event type.
bool joinableMouseEvent(const QByteArray& packet, const QString& tag, quint8* eventType)
{
    if (!isMouseTag(tag) || packet.size() < MouseEventPacketBytes)
        return false;
    *eventType = decodeMouseEventPacket(packet).eventType;
    return *eventType == MoveEvent || *eventType == WheelEvent;
}

} // namespace

void ReceivedPacketQueue::push(const QByteArray& packet)
{
    if (joinNewest(packet)) {
        ++m_joined;
        return;
    }
    if (size() >= m_maxPackets &&
        !(StreamWire::packetTag(packet) == QLatin1String("DISCONNECT") && !holdsDisconnect())) {
        ++m_dropped;
        return;
    }
    m_packets.push_back(packet);
}

QByteArray ReceivedPacketQueue::takeFirst()
{
    if (m_packets.empty())
        return QByteArray();
    QByteArray packet = std::move(m_packets.front());
    m_packets.pop_front();
    return packet;
}

bool ReceivedPacketQueue::joinNewest(const QByteArray& packet)
{
    if (m_packets.empty())
        return false;
    QByteArray& newest = m_packets.back();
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
    QByteArray joined = packet;
    // An absolute move simply replaces; a displacement or a wheel amount adds to the waiting one
    // (the wheel's y means nothing and follows the newest packet).
    const bool adds = type == WheelEvent || tag == QLatin1String("RPOS_EVENT");
    if (adds) {
        const MouseEventPacket older = decodeMouseEventPacket(newest);
        const MouseEventPacket latest = decodeMouseEventPacket(packet);
        writeMouseEventPosition(&joined, older.x + latest.x,
                                type == WheelEvent ? latest.y : older.y + latest.y);
    }
    newest = joined;
    return true;
}

bool ReceivedPacketQueue::holdsDisconnect() const
{
    return std::any_of(m_packets.begin(), m_packets.end(), [](const QByteArray& packet) {
        return StreamWire::packetTag(packet) == QLatin1String("DISCONNECT");
    });
}
