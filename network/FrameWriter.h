#pragma once

#include <QByteArray>

class QIODevice;

// The writing side of the length-prefixed frames that FrameDecoder reads: a signed 32-bit
// little-endian length, then that many bytes. A frame of length 0 is a keep-alive (or, in the
// update download, an acknowledgement). The one writer of this framing on the client's side;
// the room emulator keeps a codec of its own, so that a fault here is not mirrored there.
namespace FrameWriter {

constexpr int kLengthBytes = 4;

// The four bytes that announce a body of bodyBytes.
QByteArray lengthPrefix(int bodyBytes);
// The length, then the body, in one array (for short bodies built whole anyway).
QByteArray framed(const QByteArray& body);
// The empty frame: four zero bytes.
QByteArray keepAlive();
// Queues the length, then the body, on the device without building a framed copy of a large
// body. False when the device did not take all of them.
bool write(QIODevice& device, const QByteArray& body);

} // namespace FrameWriter
