#pragma once

#include "emulator/ConnectionDispatcher.h"
#include "emulator/FileTransferOptions.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>

// The room's side of file transfers ("FILE_TRANSFER"): acknowledges the opening, takes the size
// (FileSize) and data (FileData) messages into a file of the folder, checks that the bytes received
// match the announced size, logs a SHA-256 of each file and acknowledges the whole file. The file
// name is the one announced on the meeting's channel for that transfer id (expect()), else
// "transfer-<id>". An announced name whose extension is not in the room's list is refused: the
// connection is closed without acknowledging the opening. A transfer that ends before its last byte
// leaves no file behind. Lives on the room's thread.
class FileTransferService : public QObject
{
    Q_OBJECT

public:
    // File messages are at most 4 + 50000 bytes; anything longer is refused.
    static constexpr int kMaxMessageBytes = 64 * 1024;
    // Announced names are kept at most this many (the oldest are forgotten).
    static constexpr int kMaxExpectedNames = 1024;

    FileTransferService(const FileTransferOptions& options, QStringList extensions,
                        QObject* parent = nullptr);

    // The handler to register for "FILE_TRANSFER" on the room's dispatcher.
    ConnectionHandler handler();
    // The folder files go to: the one given, or one made under the temporary folder at the first
    // file (logged then); empty until then, or when the given one could not be made (errorString()).
    QString folder() const { return receiveFolder; }
    QString errorString() const { return error; }

public slots:
    // The room accepted an announced file (FileRequest) with this transfer id.
    void expect(quint32 transferId, const QString& fileName);

signals:
    void eventLogged(const QString& line);
    // A transfer ended: complete when every announced byte arrived.
    void fileReceived(const QString& fileName, qint64 receivedBytes, qint64 announcedBytes,
                      const QByteArray& sha256, bool complete);

private:
    void take(const OpenedConnection& connection);
    bool ensureFolder();
    QString nameFor(quint32 transferId);

    FileTransferOptions options;
    QStringList extensions;
    QString receiveFolder;
    QString error;
    QHash<quint32, QString> expected;
    QList<quint32> expectedOrder;
};
