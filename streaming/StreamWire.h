#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

// Byte layout of the stream connections: length-prefixed frames carrying packets that start
// with a 10-byte blank-padded tag. Pure functions on byte arrays for the client's stream
// sockets; the room emulator reads the wire with code of its own, so that a fault here is caught.
namespace StreamWire {

constexpr int kTagBytes = 10;
constexpr int kLengthBytes = 4;
// Largest frame accepted from a peer: the cap of the stream socket's FrameDecoder. An H.264 key
// frame of a 4K screen at the stream's rate stays far below this; anything larger is a broken or
// hostile peer.
constexpr qint32 kMaxFrameBytes = 16 * 1024 * 1024;

// The 4-byte signed little-endian length followed by the packet.
QByteArray framed(const QByteArray& packet);
QByteArray keepAliveFrame();

// Advanced mode's first packet: { "connection_type" : "STREAM_VIDEO", "ID" : <id>}
QByteArray openingMessage(quint32 distantId);

// Tag padded with blanks to 10 bytes, then the payload.
QByteArray taggedPacket(const QString& tag, const QByteArray& payload = QByteArray());
// First 10 bytes as UTF-8 with surrounding blanks removed.
QString packetTag(const QByteArray& packet);
QByteArray packetPayload(const QByteArray& packet);

QByteArray idPacket(quint32 distantId);
QByteArray streamTypePacket(const QString& role);
QByteArray codecPacket(int codecNumber);
QByteArray trackpadPacket();
QByteArray framePacket(const QByteArray& encodedFrame);
QByteArray mousePositionPacket(float x, float y, qint64 sentMsSinceEpoch);
QByteArray pausePacket();
QByteArray disconnectPacket();
QByteArray pendingFramesPacket(qint32 pendingFrames);
QByteArray returnDataPacket();

// What a packet from the room asks for, from its tag alone; the manager acts on it.
enum class PacketKind
{
    MouseEvent,       // "MOUS_EVENT": remote input
    TouchEvent,       // "TACT_EVENT": remote input
    KeyboardEvent,    // "KEYB_EVENT": remote input
    RelativePosition, // "RPOS_EVENT": remote input
    Disconnect,       // "DISCONNECT"
    PendingFrames,    // "PENDINGFRA": pacing feedback
    ReturnData,       // "RETURNDATA": pacing feedback
    Other,            // ignored
};
PacketKind packetKind(const QByteArray& packet);
bool isRemoteInput(PacketKind kind);

// The number of a "PENDINGFRA" packet; none when the packet is too short to hold it.
std::optional<qint32> pendingFrameCount(const QByteArray& packet);

struct MousePosition
{
    float x = 0;
    float y = 0;
    qint64 sentMsSinceEpoch = 0;
};
std::optional<MousePosition> parseMousePosition(const QByteArray& packet);

// Cursor position relative to the streamed screen (0 at its left/top edge, 1 one pixel past
// its right/bottom edge, not clamped). None while the screen has no area.
std::optional<MousePosition> relativeCursorPosition(const QPoint& cursor, const QRect& screen);

} // namespace StreamWire
