/*
 * Encodes and decodes the fixed-size discovery datagrams. A request is recognised only by its
 * exact length and by the "CLIENT" marker at offset 7. A reply starts as a zero-filled buffer, and
 * each field is overwritten at its fixed offset, with texts cut to their width and numbers written
 * little-endian.
 */
#include "emulator/DiscoveryDatagram.h"

#include <QtEndian>

namespace DiscoveryDatagram {
namespace {

const QByteArray clientMarker("CLIENT");
constexpr int codeOffset = 2;
constexpr int markerOffset = 7;

// The UTF-8 form of text, cut to at most maxBytes without splitting a character.
QByteArray utf8Prefix(const QString& text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    int end = maxBytes;
    // Continuation bytes are 10xxxxxx: step back to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

void putText(QByteArray& datagram, int offset, int fieldBytes, const QByteArray& text)
{
    // Replacing a range with the same number of bytes overwrites in place, so the buffer keeps its
    // size and shorter texts keep the zero padding after them.
    datagram.replace(offset, qMin(text.size(), fieldBytes), text.left(fieldBytes));
}

template <typename T> void putNumber(QByteArray& datagram, int offset, T value)
{
    char bytes[sizeof(T)];
    qToLittleEndian<T>(value, bytes);
    datagram.replace(offset, int(sizeof(T)), bytes, int(sizeof(T)));
}

} // namespace

std::optional<QByteArray> requestedCode(const QByteArray& datagram)
{
    // Any other length, even one byte more, is rejected; the two leading bytes and the final byte
    // are never inspected.
    if (datagram.size() != requestBytes || datagram.mid(markerOffset, clientMarker.size()) != clientMarker)
        return std::nullopt;
    return datagram.mid(codeOffset, codeFieldBytes);
}

QByteArray codeField(const QString& code)
{
    QByteArray field = code.toUtf8().left(codeFieldBytes);
    field.append(QByteArray(codeFieldBytes - field.size(), '\0'));
    return field;
}

QByteArray buildRequest(const QString& code)
{
    QByteArray request(requestBytes, '\0');
    request.replace(codeOffset, codeFieldBytes, codeField(code));
    request.replace(markerOffset, clientMarker.size(), clientMarker);
    return request;
}

QByteArray buildReply(const RoomSettings& room, quint16 tcpPort)
{
    QByteArray reply(replyBytes, '\0');
    // The id is written as decimal text; the largest 32-bit id has ten digits, within the 16-byte
    // field.
    putText(reply, 0, idFieldBytes, QByteArray::number(room.id));
    putText(reply, 16, nameFieldBytes, utf8Prefix(room.name, nameFieldBytes));
    putText(reply, 271, codeFieldBytes, utf8Prefix(room.code, codeFieldBytes));
    putNumber<quint16>(reply, 276, tcpPort);
    putNumber<quint16>(reply, 278, static_cast<quint16>(room.kind));
    putNumber<qint32>(reply, 280, room.usersCount);
    putNumber<qint32>(reply, 284, room.maxUsersCount);
    return reply;
}

} // namespace DiscoveryDatagram
