#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// How the emulated room answers "CLIENT_UPDATE" connections: "check" with a verdict byte, "get"
// with a file. The options are taken out of the argument list before the room's own are read.
struct UpdateServiceOptions
{
    int verdict = 0;             // the byte answering "check", 0 to 255 (5 and above are unknown)
    bool keepAliveFirst = false; // an empty frame before the verdict and before the download header
    QString imagePath;           // file offered for "get" (read by the program, into image)
    QByteArray image;            // what "get" sends
    int chunkBytes = 64 * 1024;  // file bytes per data frame
    int chunkDelayMs = 0;        // pause after each acknowledgement before the next data frame

    // Misbehaviour.
    qint64 announcedBytes = -1; // total size N in the header, 0 to 4294967295; -1: the image's size
    qint64 cutAfterBytes = -1;  // closes the connection once this many file bytes are sent
    bool oversizeChunk = false; // the first data frame announces 2^31-1 bytes
    int headerBodyBytes = 4;    // below 4 the header carries no whole size; above, zeros follow it

    QString error; // non-empty when an option was malformed

    // Removes the options it knows from arguments (arguments[0] is the program name).
    static UpdateServiceOptions extract(QStringList& arguments);
    static QString helpText();
};
