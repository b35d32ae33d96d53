/*
 * Holds received bytes in one buffer with a read cursor (consumed). next() hands frames out by
 * moving the cursor, and append() compacts the buffer only when new bytes come. A skipped frame is
 * tracked by skipBytes: next() drains it from buffered bytes, append() from new pieces. After an
 * error both methods stop doing anything.
 */
#include "network/FrameDecoder.h"

#include <QtEndian>

namespace {
constexpr int kLengthBytes = 4;
}

void FrameDecoder::append(const QByteArray& bytes)
{
    if (failed)
        return;
    // Compacting here rather than in next() means handing out several frames costs one move of the
    // buffer, not one per frame.
    buffer.remove(0, consumed);
    consumed = 0;
    if (skipBytes == 0) {
        buffer.append(bytes);
        return;
    }
    // What is left of a skipped frame is dropped before it is kept.
    const int dropped = int(qMin<qint64>(skipBytes, bytes.size()));
    skipBytes -= dropped;
    buffer.append(bytes.constData() + dropped, bytes.size() - dropped);
}

FrameDecoder::Status FrameDecoder::next(QByteArray* frame)
{
    if (failed)
        return Status::Error;
    if (skipBytes > 0) {
        const int dropped = int(qMin<qint64>(skipBytes, buffer.size() - consumed));
        consumed += dropped;
        skipBytes -= dropped;
        if (skipBytes > 0)
            return Status::NeedMore;
    }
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
    // Frames under four bytes have no kind word and are held only to the overall cap.
    if (kindLimit && length >= kLengthBytes) {
        if (available - kLengthBytes < kLengthBytes)
            return Status::NeedMore; // the kind is not there yet
        const qint32 kind = qFromLittleEndian<qint32>(reinterpret_cast<const uchar*>(buffer.constData()) +
                                                      consumed + kLengthBytes);
        if (length > kindLimit(kind)) {
            skippedFrameLength = length;
            skippedFrameKind = kind;
            // The held count includes the kind word. For a length of 10000 with 1004 bytes
            // available, 1000 are held and passed over, and 9000 remain in skipBytes.
            const int held = qMin(available - kLengthBytes, length);
            consumed += kLengthBytes + held;
            skipBytes = length - held;
            return Status::Skipped;
        }
    }
    if (available - kLengthBytes < length)
        return Status::NeedMore;
    *frame = buffer.mid(consumed + kLengthBytes, length);
    consumed += kLengthBytes + length;
    return Status::Frame;
}

QByteArray FrameDecoder::takeUnread()
{
    // skipBytes and the error state are left as they are.
    QByteArray unread = buffer.mid(consumed);
    buffer.clear();
    consumed = 0;
    return unread;
}
