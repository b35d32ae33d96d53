#include "emulator/FrameCodec.h"

#include <QtEndian>

namespace FrameCodec {

constexpr int headerBytes = 4;

QByteArray encodeHeader(qint32 length)
{
    QByteArray header(headerBytes, '\0');
    qToLittleEndian<qint32>(length, header.data());
    return header;
}

QByteArray encode(const QByteArray& body)
{
    return encodeHeader(body.size()) + body;
}

} // namespace FrameCodec

FrameReader::FrameReader(int maxFrameBytes) : maxFrameBytes(maxFrameBytes) {}

void FrameReader::append(const QByteArray& bytes)
{
    if (error.isEmpty())
        buffer.append(bytes);
}

FrameReader::Status FrameReader::next(QByteArray& body)
{
    if (!error.isEmpty())
        return Status::Invalid;
    if (buffer.size() < 4)
        return Status::NeedMore;
    const qint32 length = qFromLittleEndian<qint32>(buffer.constData());
    if (length < 0 || length > maxFrameBytes) {
        error = QStringLiteral("frame length %1 outside 0..%2").arg(length).arg(maxFrameBytes);
        buffer.clear();
        return Status::Invalid;
    }
    if (buffer.size() - 4 < length)
        return Status::NeedMore;
    body = buffer.mid(4, length);
    buffer.remove(0, 4 + length);
    return Status::Frame;
}

QByteArray FrameReader::takeUnread()
{
    QByteArray unread;
    unread.swap(buffer);
    return unread;
}
