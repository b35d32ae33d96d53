/*
 * Decodes mouse and keyboard packets at fixed offsets after the 10-byte tag. Each field is read
 * byte by byte, so a short packet still decodes and missing high-order bytes count as zero.
 * writeMouseEventPosition rewrites the position of a full-length mouse packet in place.
 */
#include "input/RemoteInputPacket.h"

#include <cstring>

namespace {

// Little-endian unsigned number of `size` bytes at `offset`, from the bytes the packet has.
quint32 readLittleEndian(const QByteArray& packet, int offset, int size)
{
    quint32 value = 0;
    for (int i = 0; i < size; ++i) {
        // Example: a 12-byte packet read at offset 10 for 4 bytes uses bytes 10 and 11 only, so
        // 0x34, 0x12 give 0x1234.
        const int index = offset + i;
        if (index >= packet.size()) {
            break;
        }
        value |= quint32(quint8(packet.at(index))) << (8 * i);
    }
    return value;
}

float readFloat(const QByteArray& packet, int offset)
{
    const quint32 bits = readLittleEndian(packet, offset, 4);
    float value = 0;
    // memcpy reinterprets the 32 bits as a float without a type-punning cast.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void writeFloat(QByteArray* packet, int offset, float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    // No bounds check here; writeMouseEventPosition calls this only on packets of at least 24
    // bytes, which hold offsets 14 to 21.
    for (int i = 0; i < 4; ++i) {
        (*packet)[offset + i] = char(quint8(bits >> (8 * i)));
    }
}

} // namespace

MouseEventPacket decodeMouseEventPacket(const QByteArray& packet)
{
    MouseEventPacket decoded;
    decoded.pointerId = qint32(readLittleEndian(packet, 10, 4));
    decoded.x = readFloat(packet, 14);
    decoded.y = readFloat(packet, 18);
    decoded.eventType = quint8(readLittleEndian(packet, 22, 1));
    decoded.button = quint8(readLittleEndian(packet, 23, 1));
    return decoded;
}

KeyboardEventPacket decodeKeyboardEventPacket(const QByteArray& packet)
{
    KeyboardEventPacket decoded;
    decoded.action = quint8(readLittleEndian(packet, 10, 1));
    decoded.keyCode = quint16(readLittleEndian(packet, 11, 2));
    decoded.character = char16_t(readLittleEndian(packet, 13, 2));
    return decoded;
}

void writeMouseEventPosition(QByteArray* packet, float x, float y)
{
    if (packet->size() < kMouseEventPacketBytes) {
        return;
    }
    writeFloat(packet, 14, x);
    writeFloat(packet, 18, y);
}
