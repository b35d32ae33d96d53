#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The remote-input packets that a room sends to a streaming client on its stream connection:
// a 10-byte tag, then little-endian fields.
namespace StreamInputEvents {

enum MouseEventType : quint8
{
    Move = 0,
    Release = 1,
    Press = 2,
    Wheel = 3,
};

enum MouseButton : quint8
{
    LeftButton = 0,
    MiddleButton = 1,
    RightButton = 2,
};

// "MOUS_EVENT": x, y are fractions of the streamed screen; for Wheel, x is the amount (60 a line).
QByteArray mouseEvent(MouseEventType type, quint8 button, float x, float y, qint32 pointerId = 1);
// "RPOS_EVENT": x, y are a displacement in the client's desktop units.
QByteArray relativeMouseEvent(MouseEventType type, quint8 button, float x, float y, qint32 pointerId = 1);
// "KEYB_EVENT": action 0 down, 1 up; keyCode in the Windows virtual-key numbering, 0 when
// only a character is carried.
QByteArray keyboardEvent(quint8 action, quint16 keyCode, char16_t character);

} // namespace StreamInputEvents
