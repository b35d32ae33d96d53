#pragma once

#include <QByteArray>
#include <QtGlobal>

// Payloads of the remote-input packets that a room sends on its stream connections. Each
// packet starts with its 10-byte tag; numbers are little-endian. A field that a short packet
// does not fully contain is decoded from the bytes present, the missing high-order bytes
// counting as zero.

// "MOUS_EVENT" (x, y fractions of the streamed screen) and "RPOS_EVENT" (x, y a displacement
// in desktop units); for the wheel, x is the amount in the room's units, 60 per line.
struct MouseEventPacket
{
    qint32 pointerId = 0;
    float x = 0;
    float y = 0;
    quint8 eventType = 0; // 0 move, 1 release, 2 press, 3 wheel; others are ignored
    quint8 button = 0;    // 0 left, 1 middle, 2 right; others act as an untracked left button
};

// "KEYB_EVENT".
struct KeyboardEventPacket
{
    quint8 action = 0;   // 0 key down, 1 key up; others are ignored
    quint16 keyCode = 0; // Windows virtual-key numbering; 0 when only a character is carried
    char16_t character = 0;
};

// Bytes of a mouse packet that holds every field.
constexpr int kMouseEventPacketBytes = 24;

MouseEventPacket decodeMouseEventPacket(const QByteArray& packet);
// Replaces x and y of a mouse packet of kMouseEventPacketBytes or more; shorter ones are left as
// they are.
void writeMouseEventPosition(QByteArray* packet, float x, float y);
KeyboardEventPacket decodeKeyboardEventPacket(const QByteArray& packet);
