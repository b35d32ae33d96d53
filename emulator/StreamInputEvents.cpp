/*
 * Builds remote-input packets as a tag followed by little-endian fields written with QDataStream.
 * Mouse packets carry the pointer id, then x and y as 4-byte floats, then a type byte and a button
 * byte. Keyboard packets carry the action, the key code and a UTF-16 unit.
 */
#include "emulator/StreamInputEvents.h"

#include <QDataStream>
#include <QIODevice>

namespace {

QByteArray mousePacket(const char* tag, StreamInputEvents::MouseEventType type, quint8 button, float x,
                       float y, qint32 pointerId)
{
    QByteArray packet(tag);
    QDataStream stream(&packet, QIODevice::Append);
    stream.setByteOrder(QDataStream::LittleEndian);
    // Without single precision, QDataStream writes floats as 8-byte doubles, which would change
    // the packet layout.
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream << pointerId << x << y << quint8(type) << button;
    return packet;
}

} // namespace

namespace StreamInputEvents {

QByteArray mouseEvent(MouseEventType type, quint8 button, float x, float y, qint32 pointerId)
{
    return mousePacket("MOUS_EVENT", type, button, x, y, pointerId);
}

QByteArray relativeMouseEvent(MouseEventType type, quint8 button, float x, float y, qint32 pointerId)
{
    return mousePacket("RPOS_EVENT", type, button, x, y, pointerId);
}

QByteArray keyboardEvent(quint8 action, quint16 keyCode, char16_t character)
{
    QByteArray packet("KEYB_EVENT");
    QDataStream stream(&packet, QIODevice::Append);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << action << keyCode << quint16(character);
    return packet;
}

} // namespace StreamInputEvents
