#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QRegion>

#include <optional>

// One picture from the grabber to the encoder, or one encoded frame from the encoder to the
// stream connections. Copied by value; the byte array is shared, not copied.
struct ImageInfo
{
    qint32 id = 0; // picture counter of the grabber, kept by the encoder
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    qint32 width = 0;  // pixels
    qint32 height = 0; // pixels
    // Pictures: width * 3 (blue, green, red) or width * 4 (blue, green, red, unused), rows
    // without padding. Not meaningful for frames.
    qint32 bytesPerLine = 0;
    QByteArray data; // the picture's rows, or one encoder packet
    // Pictures: the parts that differ from the grabber's previous picture (id - 1); nullopt when
    // the picture counts as wholly new. An empty region: the same picture again (a refresh).
    std::optional<QRegion> changes;
    bool keyFrame = false; // an encoded frame that a decoder can start from
    QDateTime captureTime;
    // Monotonic times (the stream's Clock) of the way through the stages, for the stream statistics:
    // capture started, picture in the grabber's mailbox, taken by the encoder, frame ready.
    qint64 grabStartNs = 0;
    qint64 pictureReadyNs = 0;
    qint64 encodeStartNs = 0;
    qint64 frameReadyNs = 0;
};
