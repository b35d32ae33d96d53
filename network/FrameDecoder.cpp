#include "network/FrameDecoder.h"

#include <QtEndian>

namespace {
constexpr int kLengthBytes = 4;
}

FrameDecoder::Status FrameDecoder::next(QByteArray* frame)
{
    if (failed)
        return Status::Error;
    if (buffer.size() < kLengthBytes)
        return Status::NeedMore;
    const qint32 length = qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(buffer.constData()));
    if (length < 0 || length > maxFrameBytes) {
        failed = true;
        buffer.clear();
        return Status::Error;
    }
    if (buffer.size() - kLengthBytes < length)
        return Status::NeedMore;
    *frame = buffer.mid(kLengthBytes, length);
    buffer.remove(0, kLengthBytes + length);
    return Status::Frame;
}
