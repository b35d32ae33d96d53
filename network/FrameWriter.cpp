/*
 * Encodes the four-byte little-endian length and joins it to bodies, either as one new array or as
 * two writes on a device.
 */
#include "network/FrameWriter.h"

#include <QIODevice>
#include <QtEndian>

namespace FrameWriter {

QByteArray lengthPrefix(int bodyBytes)
{
    QByteArray prefix(kLengthBytes, '\0');
    qToLittleEndian<qint32>(bodyBytes, prefix.data());
    return prefix;
}

QByteArray framed(const QByteArray& body)
{
    QByteArray frame;
    frame.reserve(kLengthBytes + body.size());
    frame.append(lengthPrefix(body.size()));
    frame.append(body);
    return frame;
}

QByteArray keepAlive()
{
    return lengthPrefix(0);
}

bool write(QIODevice& device, const QByteArray& body)
{
    const QByteArray prefix = lengthPrefix(body.size());
    // A short prefix write stops here, so no body follows a partial length.
    if (device.write(prefix) != prefix.size())
        return false;
    // An empty body, such as a keep-alive, needs no second write.
    return body.isEmpty() || device.write(body) == body.size();
}

} // namespace FrameWriter
