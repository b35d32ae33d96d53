#include "network/FrameDecoder.h"

#include <QtEndian>

namespace {
constexpr int kLengthBytes = 4;
}

void FrameDecoder::append(const QByteArray& bytes)
{
    if (failed)
        return;
    buffer.remove(0, consumed);
    consumed = 0;
    buffer.append(bytes);
}

FrameDecoder::Status FrameDecoder::next(QByteArray* frame)
{
    if (failed)
        return Status::Error;
    const int available = buffer.size() - consumed;
    if (available < kLengthBytes)
        return Status::NeedMore;
    const qint32 length =
        qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(buffer.constData()) + consumed);
    if (length < 0 || length > maxFrameBytes) {
        failed = true;
        refused = length;
        buffer.clear();
        consumed = 0;
        return Status::Error;
    }
    if (available - kLengthBytes < length)
        return Status::NeedMore;
    *frame = buffer.mid(consumed + kLengthBytes, length);
    consumed += kLengthBytes + length;
    return Status::Frame;
}

QByteArray FrameDecoder::takeUnread()
{
    QByteArray unread = buffer.mid(consumed);
    buffer.clear();
    consumed = 0;
    return unread;
}
