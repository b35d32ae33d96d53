/*
 * Writes and reads the 4-byte little-endian length prefix of room frames; FrameReader wraps
 * FrameDecoder and turns its failure into a lasting Invalid with a readable reason.
 */
#include "emulator/FrameCodec.h"

#include <QtEndian>

namespace FrameCodec {

QByteArray encodeHeader(qint32 length)
{
    char header[headerBytes];
    // A length of 5 becomes the bytes 05 00 00 00.
    qToLittleEndian<qint32>(length, header);
    return QByteArray(header, headerBytes);
}

QByteArray encode(const QByteArray& body)
{
    return encodeHeader(body.size()) + body;
}

} // namespace FrameCodec

FrameReader::FrameReader(int maxFrameBytes) : maxFrameBytes(maxFrameBytes), decoder(maxFrameBytes) {}

void FrameReader::append(const QByteArray& bytes)
{
    decoder.append(bytes);
}

FrameReader::Status FrameReader::next(QByteArray& body)
{
    switch (decoder.next(&body)) {
    case FrameDecoder::Status::Frame:
        return Status::Frame;
    case FrameDecoder::Status::NeedMore:
    case FrameDecoder::Status::Skipped: // only with a cap per kind, which the emulator never sets
        return Status::NeedMore;
    case FrameDecoder::Status::Error:
        break;
    }
    // Keeps the first reason; later calls after the failure return Invalid with the same text.
    if (error.isEmpty())
        error =
            QStringLiteral("frame length %1 outside 0..%2").arg(decoder.refusedLength()).arg(maxFrameBytes);
    return Status::Invalid;
}

QByteArray FrameReader::takeUnread()
{
    return decoder.takeUnread();
}
