/*
 * Builds and reads the stream packets as byte arrays: a tag cut or blank-padded to the tag width,
 * then a payload whose numbers are little-endian. Length framing and keep-alives come from the
 * frame writer, so every packet built here leaves in the same frame layout. Readers of numbers
 * check the packet's size first and give none when it is too short. Floats travel as their raw
 * 32-bit pattern.
 */
#include "streaming/StreamWire.h"

#include "network/FrameWriter.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace StreamWire {

namespace {

QByteArray littleEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return bytes;
}

QByteArray floatBytes(float value)
{
    quint32 bits = 0;
    // memcpy takes the float's bit pattern without breaking aliasing rules; the bits then go out
    // little-endian like every integer here.
    std::memcpy(&bits, &value, sizeof bits);
    return littleEndian32(bits);
}

float floatAt(const char* bytes)
{
    // The reverse of floatBytes; the caller must have checked that four bytes are there.
    const quint32 bits = qFromLittleEndian<quint32>(bytes);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

QByteArray framed(const QByteArray& packet)
{
    return FrameWriter::framed(packet);
}

QByteArray keepAliveFrame()
{
    return FrameWriter::keepAlive();
}

QByteArray openingMessage(quint32 distantId)
{
    // The ID is written as decimal text: 42 gives "... \"ID\" : 42}".
    return QByteArrayLiteral("{ \"connection_type\" : \"STREAM_VIDEO\", \"ID\" : ") +
           QByteArray::number(distantId) + '}';
}

QByteArray taggedPacket(const QString& tag, const QByteArray& payload)
{
    // A longer tag is cut to the tag width; "ID" becomes "ID" followed by eight blanks.
    QByteArray packet = tag.toUtf8().left(kTagBytes);
    packet.append(QByteArray(kTagBytes - packet.size(), ' '));
    packet.append(payload);
    return packet;
}

QString packetTag(const QByteArray& packet)
{
    // A packet shorter than the tag width gives all its bytes, trimmed.
    return QString::fromUtf8(packet.left(kTagBytes)).trimmed();
}

PacketKind packetKind(const QByteArray& packet)
{
    static const struct
    {
        const char* tag;
        PacketKind kind;
    } kinds[] = {
        {"MOUS_EVENT", PacketKind::MouseEvent},    {"TACT_EVENT", PacketKind::TouchEvent},
        {"KEYB_EVENT", PacketKind::KeyboardEvent}, {"RPOS_EVENT", PacketKind::RelativePosition},
        {"DISCONNECT", PacketKind::Disconnect},    {"PENDINGFRA", PacketKind::PendingFrames},
        {"RETURNDATA", PacketKind::ReturnData},
    };
    const QString tag = packetTag(packet);
    // Unknown tags fall through to Other.
    for (const auto& entry : kinds) {
        if (tag == QLatin1String(entry.tag))
            return entry.kind;
    }
    return PacketKind::Other;
}

bool isRemoteInput(PacketKind kind)
{
    return kind == PacketKind::MouseEvent || kind == PacketKind::TouchEvent ||
           kind == PacketKind::KeyboardEvent || kind == PacketKind::RelativePosition;
}

QByteArray packetPayload(const QByteArray& packet)
{
    return packet.mid(kTagBytes);
}

QByteArray idPacket(quint32 distantId)
{
    return taggedPacket(QStringLiteral("ID"), littleEndian32(distantId));
}

QByteArray streamTypePacket(const QString& role)
{
    return taggedPacket(QStringLiteral("STREAMTYPE"), role.toUtf8());
}

QByteArray codecPacket(int codecNumber)
{
    QByteArray payload;
    // Only 0 and 1 become a one-byte payload; any other number sends the tag with no payload.
    if (codecNumber == 0 || codecNumber == 1)
        payload.append(char(codecNumber));
    return taggedPacket(QStringLiteral("CODEC"), payload);
}

QByteArray trackpadPacket()
{
    return taggedPacket(QStringLiteral("TRACKPAD"), QByteArray(1, '\1'));
}

QByteArray framePacket(const QByteArray& encodedFrame)
{
    return taggedPacket(QStringLiteral("FRAME"), encodedFrame);
}

QByteArray mousePositionPacket(float x, float y, qint64 sentMsSinceEpoch)
{
    // Layout: x at payload offset 0, y at 4, the 8-byte time at 8, sixteen bytes in all, which is
    // what parseMousePosition checks for.
    QByteArray payload = floatBytes(x) + floatBytes(y);
    QByteArray time(8, '\0');
    qToLittleEndian<qint64>(sentMsSinceEpoch, time.data());
    return taggedPacket(QStringLiteral("MOUSEPOS"), payload + time);
}

QByteArray pausePacket()
{
    return taggedPacket(QStringLiteral("PAUSE"));
}

QByteArray disconnectPacket()
{
    return taggedPacket(QStringLiteral("DISCONNECT"));
}

QByteArray pendingFramesPacket(qint32 pendingFrames)
{
    // A negative count goes out as its two's-complement bits and reads back as the same qint32.
    return taggedPacket(QStringLiteral("PENDINGFRA"), littleEndian32(quint32(pendingFrames)));
}

QByteArray returnDataPacket()
{
    return taggedPacket(QStringLiteral("RETURNDATA"));
}

std::optional<qint32> pendingFrameCount(const QByteArray& packet)
{
    // Tag plus four bytes: a 13-byte packet gives none.
    if (packet.size() < kTagBytes + 4)
        return std::nullopt;
    return qFromLittleEndian<qint32>(packet.constData() + kTagBytes);
}

std::optional<MousePosition> parseMousePosition(const QByteArray& packet)
{
    if (packet.size() < kTagBytes + 16)
        return std::nullopt;
    const char* payload = packet.constData() + kTagBytes;
    MousePosition position;
    position.x = floatAt(payload);
    position.y = floatAt(payload + 4);
    position.sentMsSinceEpoch = qFromLittleEndian<qint64>(payload + 8);
    return position;
}

std::optional<MousePosition> relativeCursorPosition(const QPoint& cursor, const QRect& screen)
{
    // A screen without area would divide by zero below.
    if (screen.width() <= 0 || screen.height() <= 0)
        return std::nullopt;
    MousePosition position;
    // Cursor x 1460 on a screen at left 500 and 1920 wide gives 960 / 1920 = 0.5; the sent time
    // stays 0.
    position.x = float(cursor.x() - screen.left()) / float(screen.width());
    position.y = float(cursor.y() - screen.top()) / float(screen.height());
    return position;
}

} // namespace StreamWire
