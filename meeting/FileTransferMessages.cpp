/*
 * Builds the bodies of a transfer connection's messages: the JSON opening text, and binary
 * messages made of a little-endian 32-bit type followed by their payload.
 */
#include "meeting/FileTransferMessages.h"

#include <QtEndian>

namespace FileTransferMessages {

namespace {
QByteArray typed(FileTransferMessageType type, int payloadBytes)
{
    QByteArray body(4, '\0');
    // Reserving the payload up front lets the later resize or append grow the array without
    // another allocation.
    body.reserve(4 + payloadBytes);
    qToLittleEndian<qint32>(qint32(type), body.data());
    return body;
}
} // namespace

QString opening(quint32 transferId)
{
    return QStringLiteral("{ \"connection_type\" : \"FILE_TRANSFER\", \"transfer_id\" : %1 }")
        .arg(transferId);
}

QByteArray fileSize(qint32 sizeBytes)
{
    QByteArray body = typed(FileTransferMessageType::FileSize, 4);
    body.resize(8);
    qToLittleEndian<qint32>(sizeBytes, body.data() + 4);
    return body;
}

QByteArray fileData(const QByteArray& chunk)
{
    return typed(FileTransferMessageType::FileData, chunk.size()) + chunk;
}

} // namespace FileTransferMessages
