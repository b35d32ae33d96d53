#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// Incremental reader of length-prefixed frames: a signed 32-bit little-endian length, then
// that many bytes. Bytes may arrive in any pieces; the length is only read once all four of
// its bytes are there. A negative length or one above the limit is an error, found before any
// memory is set aside for the body. Empty frames (keep-alives) are handed out like any other.
// The one reader of this framing: code validation, the control channel and the stream sockets
// each give it the cap that fits what they carry. Where the first four bytes of a body name its
// kind (a message type), a smaller cap per kind may be set: a frame above its kind's cap is
// skipped, its bytes dropped as they arrive, never held. Used by one thread at a time.
class FrameDecoder
{
public:
    enum class Status
    {
        NeedMore,
        Frame,
        Skipped, // a frame above its kind's cap began; its bytes are dropped as they come
        Error
    };
    // The cap of a frame whose body starts with this little-endian 32-bit word.
    using KindLimit = std::function<int(qint32 firstWord)>;

    explicit FrameDecoder(int maxFrameBytes) : maxFrameBytes(maxFrameBytes) {}

    // Frames of four bytes or more are held to limit(first word) as well as to the overall cap.
    void setKindLimit(KindLimit limit) { kindLimit = std::move(limit); }

    void append(const QByteArray& bytes);

    // Takes the next whole frame out of the buffer into *frame. After Error the decoder
    // stays in error.
    Status next(QByteArray* frame);

    // Bytes received and not yet handed out: above 0, a frame has begun and is incomplete.
    int bufferedBytes() const { return buffer.size() - consumed; }
    // A frame has begun and is not over: bytes are held for it, or a skipped one has bytes to come.
    bool frameInProgress() const { return bufferedBytes() > 0 || skipBytes > 0; }
    // After Skipped: the skipped frame's length and first word (for the log).
    qint32 skippedLength() const { return skippedFrameLength; }
    qint32 skippedKind() const { return skippedFrameKind; }
    // After Error: the length that was refused (for the log).
    qint32 refusedLength() const { return refused; }

    // Takes the bytes received and not yet handed out (for a reader that takes over the
    // stream); the decoder keeps nothing of them.
    QByteArray takeUnread();

private:
    int maxFrameBytes;
    KindLimit kindLimit;
    QByteArray buffer;
    int consumed = 0; // bytes of buffer already handed out, dropped on the next append
    bool failed = false;
    qint32 refused = 0;
    qint64 skipBytes = 0; // bytes of a skipped frame still to come
    qint32 skippedFrameLength = 0;
    qint32 skippedFrameKind = 0;
};
