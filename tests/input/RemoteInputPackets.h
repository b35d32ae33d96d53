#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>

// Remote-input packets as a room sends them, for the tests.
namespace RemoteInputPackets {

inline QByteArray mouse(const QByteArray& tag, quint8 eventType, quint8 button, float x, float y,
                        qint32 pointerId = 1)
{
    QByteArray packet = tag.leftJustified(10, ' ');
    QDataStream stream(&packet, QIODevice::Append);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream << pointerId << x << y << eventType << button;
    return packet;
}

inline QByteArray keyboard(quint8 action, quint16 keyCode, quint16 character)
{
    QByteArray packet = QByteArray("KEYB_EVENT");
    QDataStream stream(&packet, QIODevice::Append);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << action << keyCode << character;
    return packet;
}

} // namespace RemoteInputPackets
