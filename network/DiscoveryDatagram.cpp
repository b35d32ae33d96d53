/*
 * Builds the fixed 14-byte UDP discovery request and reads the fixed 288-byte reply. Every field
 * of the reply is read at a constant offset once the length check has passed, so nothing reads
 * past the datagram.
 */
#include "network/DiscoveryDatagram.h"

#include <QtEndian>

namespace Kov::Network {

namespace {

constexpr int kIdOffset = 0;
constexpr int kIdBytes = 16;
constexpr int kNameOffset = 16;
constexpr int kNameBytes = 255;
// Each offset is the previous one plus its width: the code follows the id and name (16 + 255 =
// 271), and the port follows the code (271 + 5 = 276).
constexpr int kCodeOffset = 271;
constexpr int kCodeBytes = 5;
constexpr int kPortOffset = 276;
constexpr int kTypeOffset = 278;
constexpr int kUsersOffset = 280;
constexpr int kMaxUsersOffset = 284;

// mid() stops at the end of the array. A field with no zero byte is taken whole, all bytes of it.
QString textField(const QByteArray& datagram, int offset, int bytes)
{
    const QByteArray field = datagram.mid(offset, bytes);
    const int end = field.indexOf('\0');
    return QString::fromUtf8(end < 0 ? field : field.left(end));
}

// No bounds check here; callers read at most up to offset 284 + 4 = 288, which the size check in
// parseDiscoveryReply covers.
const uchar* at(const QByteArray& datagram, int offset)
{
    return reinterpret_cast<const uchar*>(datagram.constData()) + offset;
}

} // namespace

QByteArray discoveryRequest(const QString& code)
{
    QByteArray request(kDiscoveryRequestBytes, '\0');
    // left() counts bytes, not characters, so a longer code keeps only its first 5 UTF-8 bytes. A
    // shorter code leaves the rest of bytes 2..6 zero.
    const QByteArray codeBytes = code.toUtf8().left(kCodeBytes);
    request.replace(2, codeBytes.size(), codeBytes);
    // Bytes 7..12 hold the six letters; bytes 0, 1 and 13 stay zero from the constructor.
    request.replace(7, 6, "CLIENT");
    return request;
}

std::optional<DiscoveryReply> parseDiscoveryReply(const QByteArray& datagram)
{
    // Bytes beyond the 288th are ignored.
    if (datagram.size() < kDiscoveryReplyBytes)
        return std::nullopt;
    DiscoveryReply reply;
    reply.id = textField(datagram, kIdOffset, kIdBytes);
    reply.name = textField(datagram, kNameOffset, kNameBytes).trimmed();
    reply.code = textField(datagram, kCodeOffset, kCodeBytes).trimmed();
    reply.port = qFromLittleEndian<quint16>(at(datagram, kPortOffset));
    reply.type = qFromLittleEndian<quint16>(at(datagram, kTypeOffset));
    reply.usersCount = qFromLittleEndian<qint32>(at(datagram, kUsersOffset));
    reply.maxUsersCount = qFromLittleEndian<qint32>(at(datagram, kMaxUsersOffset));
    return reply;
}

} // namespace Kov::Network
