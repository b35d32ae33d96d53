#include "emulator/FrameCodec.h"

#include <QtEndian>

namespace FrameCodec {

QByteArray encodeHeader(qint32 length)
{
    char header[headerBytes];
    qToLittleEndian<qint32>(length, header);
    return QByteArray(header, headerBytes);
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
    if (buffer.size() < FrameCodec::headerBytes)
        return Status::NeedMore;
    const qint32 length = qFromLittleEndian<qint32>(buffer.constData());
    if (length < 0 || length > maxFrameBytes) {
        error = QStringLiteral("frame length %1 outside 0..%2").arg(length).arg(maxFrameBytes);
        buffer.clear();
        return Status::Invalid;
    }
    if (buffer.size() - FrameCodec::headerBytes < length)
        return Status::NeedMore;
    body = buffer.mid(FrameCodec::headerBytes, length);
    buffer.remove(0, FrameCodec::headerBytes + length);
    return Status::Frame;
}

QByteArray FrameReader::takeUnread()
{
    QByteArray unread;
    unread.swap(buffer);
    return unread;
}
