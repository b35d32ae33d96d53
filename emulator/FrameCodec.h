#pragma once

#include "network/FrameDecoder.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Length-prefixed frames of every TCP connection to a room: a signed 32-bit little-endian length,
// then that many bytes. A length of 0 is an empty frame (a keep-alive).
namespace FrameCodec {

constexpr int headerBytes = 4;

QByteArray encodeHeader(qint32 length);
QByteArray encode(const QByteArray& body);

} // namespace FrameCodec

// Cuts a byte stream into frames with the client's FrameDecoder (frames taken are skipped by an
// offset, so a stream of many small frames is read in linear time). Lengths are checked against
// the bound given at construction before anything is set aside for the body, so a peer cannot
// make the reader allocate more. Negative lengths and lengths above the bound put the reader in
// the Invalid state for good.
class FrameReader
{
public:
    enum class Status
    {
        NeedMore, // no complete frame buffered yet
        Frame,    // one frame was taken (it may be empty)
        Invalid,  // the stream announced a length this reader refuses
    };

    explicit FrameReader(int maxFrameBytes);

    void append(const QByteArray& bytes);
    // Takes the next complete frame into body.
    Status next(QByteArray& body);
    // Bytes received after the last frame taken; the reader keeps nothing afterwards.
    QByteArray takeUnread();
    QString errorString() const { return error; }

private:
    const int maxFrameBytes;
    FrameDecoder decoder;
    QString error;
};
