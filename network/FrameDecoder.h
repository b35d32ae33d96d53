#pragma once

#include <QByteArray>
#include <QtGlobal>

// Incremental reader of length-prefixed frames: a signed 32-bit little-endian length, then
// that many bytes. Bytes may arrive in any pieces; the length is only read once all four of
// its bytes are there. A negative length or one above the limit is an error, found before any
// memory is set aside for the body. Empty frames (keep-alives) are handed out like any other.
// The one reader of this framing: code validation, the control channel and the stream sockets
// each give it the cap that fits what they carry. Used by one thread at a time.
class FrameDecoder
{
public:
    enum class Status
    {
        NeedMore,
        Frame,
        Error
    };

    explicit FrameDecoder(int maxFrameBytes) : maxFrameBytes(maxFrameBytes) {}

    void append(const QByteArray& bytes);

    // Takes the next whole frame out of the buffer into *frame. After Error the decoder
    // stays in error.
    Status next(QByteArray* frame);

    // Bytes received and not yet handed out: above 0, a frame has begun and is incomplete.
    int bufferedBytes() const { return buffer.size() - consumed; }
    // After Error: the length that was refused (for the log).
    qint32 refusedLength() const { return refused; }

    // Takes the bytes received and not yet handed out (for a reader that takes over the
    // stream); the decoder keeps nothing of them.
    QByteArray takeUnread();

private:
    int maxFrameBytes;
    QByteArray buffer;
    int consumed = 0; // bytes of buffer already handed out, dropped on the next append
    bool failed = false;
    qint32 refused = 0;
};
