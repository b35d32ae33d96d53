#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Reading a small file that someone else may have put in place (settings, network
// configuration, window description). Only a regular file is read, a link to one included;
// a FIFO, a device, a folder or a socket is refused without waiting on it, and so is a file
// larger than the caller's bound (also one that grows past it while being read). Never blocks
// on the file's kind, never reads more than maxBytes + 1 bytes, never throws, logs nothing.
enum class RegularFileStatus
{
    Read,       // content holds the whole file
    Missing,    // no directory entry by that name (a dangling link is not missing)
    NotRegular, // a FIFO, device, folder or socket, or a link to one
    TooLarge,   // more than maxBytes
    Unreadable, // it exists but cannot be opened or read (permissions, dangling link, I/O error)
};

struct RegularFileContent
{
    RegularFileStatus status = RegularFileStatus::Missing;
    QByteArray content; // empty unless status is Read

    bool isRead() const { return status == RegularFileStatus::Read; }
};

// maxBytes is a small bound (below 1 GiB); it is what the caller is ready to hold in memory.
RegularFileContent readRegularFile(const QString& path, qint64 maxBytes);

// A file embedded in the program (a ":/" resource path), read whole when it is at most maxBytes.
// Its size is known exactly, so only that much is set aside (a read of maxBytes + 1 would set
// the whole bound aside for every small picture).
RegularFileContent readEmbeddedFile(const QString& path, qint64 maxBytes);

// A short English word for the status, for diagnostics.
const char* regularFileStatusText(RegularFileStatus status);
