#pragma once

#include <QByteArray>

// Incremental reader of length-prefixed frames: a signed 32-bit little-endian length, then
// that many bytes. Bytes may arrive in any pieces; the length is only read once all four of
// its bytes are there. A negative length or one above the limit is an error, found before any
// memory is set aside for the body. Used by one thread at a time.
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

private:
    int maxFrameBytes;
    QByteArray buffer;
    int consumed = 0; // bytes of buffer already handed out, dropped on the next append
    bool failed = false;
};
