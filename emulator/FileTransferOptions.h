#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// How the emulated room takes files ("FILE_TRANSFER" connections). The accepted extensions are
// those the room announces (--client-extensions). The options are taken out of the argument list
// before the room's own are read.
struct FileTransferOptions
{
    QString folder; // where received files go; empty: a new folder under the temporary one, made at the first
                    // file
    qint64 cutAfterBytes = -1; // closes each transfer once this many file bytes have arrived
    bool noFinalAck = false;   // takes the whole file and never acknowledges it

    QString error; // non-empty when an option was malformed

    // Removes the options it knows from arguments (arguments[0] is the program name).
    static FileTransferOptions extract(QStringList& arguments);
    static QString helpText();
};
