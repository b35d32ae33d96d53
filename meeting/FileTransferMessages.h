#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The messages of a file transfer connection ("FILE_TRANSFER"), as pure functions. Each is one
// frame's body; the frame's length is added by the socket.
enum class FileTransferMessageType : qint32
{
    FileSize = 1, // then the file's size, signed 32-bit little-endian
    FileData = 2, // then up to kFileDataChunkBytes bytes of the file, in file order
};

namespace FileTransferMessages {

constexpr int kFileDataChunkBytes = 50000;
// The size field is signed 32-bit: a larger file cannot be described to the room.
constexpr qint64 MaxFileBytes = 0x7fffffff;

// { "connection_type" : "FILE_TRANSFER", "transfer_id" : <id in unsigned decimal> }
QString opening(quint32 transferId);
QByteArray fileSize(qint32 sizeBytes);
QByteArray fileData(const QByteArray& chunk);

} // namespace FileTransferMessages
