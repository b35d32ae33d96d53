/*
 * Receives files sent over FILE_TRANSFER connections. take() acknowledges the opening and creates
 * a Transfer for the connection. The Transfer is shared by the readyRead, disconnected and ending
 * lambdas, and it collects framed FileSize and FileData messages into a ".part" file while hashing
 * them. The end lambda decides whether the file is complete, renames or deletes the part file,
 * logs the result and emits fileReceived; after a complete file, the read loop sends the final
 * acknowledgement. expect() fills a bounded map of announced names keyed by transfer id, which
 * nameFor() reads, and ensureFolder() creates the receive folder lazily at the first accepted
 * transfer.
 */
#include "emulator/FileTransferService.h"

#include "emulator/FrameCodec.h"
#include "emulator/PrintableText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <memory>

namespace {

// Sent as a frame once to accept the opening, and again after the last byte unless noFinalAck is
// set.
const QByteArray kAcknowledgement = QByteArrayLiteral("OK");
// Message type codes, read from the first four little-endian bytes of each frame body.
constexpr qint32 kFileSize = 1;
constexpr qint32 kFileData = 2;

// One transfer in progress.
struct Transfer
{
    explicit Transfer(int maxMessageBytes) : reader(maxMessageBytes) {}

    // Each connection has its own reader, so a partial frame on one transfer never mixes with
    // another.
    FrameReader reader;
    QString name;
    QFile file;
    QCryptographicHash hash{QCryptographicHash::Sha256};
    // Stays -1 until a FileSize message arrives; FileData before then, or a second FileSize, ends
    // the transfer as an unexpected message.
    qint64 announced = -1;
    qint64 received = 0;
    // Set first thing by the end lambda, so later reads and the disconnect that its abort() may
    // cause do nothing more.
    bool finished = false;
};

// A name for the folder: the last component only, never "." or "..", never empty.
QString safeName(const QString& announced, quint32 transferId)
{
    // Only the last path component survives: "../dir/b.txt" gives "b.txt". An id that was never
    // announced yields an empty name and so becomes, for id 7, "transfer-7".
    QString name = QFileInfo(announced).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("transfer-%1").arg(transferId);
    return name;
}

// path, or "name (2).ext", "name (3).ext"... when it is taken.
QString freePath(const QString& folder, const QString& name)
{
    const QFileInfo info(name);
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString path = folder + QLatin1Char('/') + name;
    // A taken ".part" also counts as taken. With name "report.tar.gz", completeBaseName is
    // "report.tar" and suffix "gz", so the second try is "report.tar (2).gz".
    for (int n = 2; QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral(".part")); ++n)
        path = folder + QLatin1Char('/') + QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    return path;
}

} // namespace

FileTransferService::FileTransferService(const FileTransferOptions& options, QStringList extensions,
                                         QObject* parent)
    : QObject(parent), options(options), extensions(std::move(extensions))
{
    // Without a folder given, one is made at the first file (ensureFolder()).
    if (options.folder.isEmpty())
        return;
    // mkpath also succeeds when the folder already exists. On failure receiveFolder stays empty,
    // so ensureFolder() later falls back to a temporary folder while errorString() reports the
    // failure.
    if (QDir().mkpath(options.folder)) {
        receiveFolder = QDir(options.folder).absolutePath();
    } else {
        error = QStringLiteral("cannot make the folder %1").arg(options.folder);
    }
}

bool FileTransferService::ensureFolder()
{
    if (!receiveFolder.isEmpty())
        return true;
    // QTemporaryDir replaces the trailing XXXXXX with random characters, giving each run a
    // distinct folder.
    QTemporaryDir made(QDir::tempPath() + QStringLiteral("/plivora-room-emulator-files-XXXXXX"));
    made.setAutoRemove(false); // the files are for the person running the room
    // receiveFolder stays empty here, so the next transfer tries again.
    if (!made.isValid())
        return false;
    receiveFolder = made.path();
    emit eventLogged(QStringLiteral("received files go to %1").arg(receiveFolder));
    return true;
}

ConnectionHandler FileTransferService::handler()
{
    return [this](const OpenedConnection& connection) { take(connection); };
}

void FileTransferService::expect(quint32 transferId, const QString& fileName)
{
    // Re-announcing an id only updates its name and keeps its place, so eviction follows first
    // announcement: the 1025th distinct id drops the oldest one.
    if (!expected.contains(transferId))
        expectedOrder.append(transferId);
    expected.insert(transferId, fileName);
    while (expectedOrder.size() > kMaxExpectedNames)
        expected.remove(expectedOrder.takeFirst());
}

QString FileTransferService::nameFor(quint32 transferId)
{
    // Kept: a client tries a transfer up to three times under the same id.
    return safeName(expected.value(transferId), transferId);
}

void FileTransferService::take(const OpenedConnection& connection)
{
    // A missing or non-numeric transfer_id reads as 0.
    const quint32 transferId = quint32(connection.opening.value(QStringLiteral("transfer_id")).toDouble());
    QPointer<QTcpSocket> socket(connection.socket);
    auto transfer = std::make_shared<Transfer>(kMaxMessageBytes);
    // Only names given to expect() are checked against the extension list below. The suffix is
    // lowercased, so only lowercase entries can match; "a.tar.gz" is checked as "gz", and a name
    // without a dot has an empty suffix.
    const bool announced = expected.contains(transferId);
    transfer->name = nameFor(transferId);
    const QString shownName = printableText(transfer->name);

    // A transfer that was never announced has no name of its own to check.
    if (announced && !extensions.contains(QFileInfo(transfer->name).suffix().toLower())) {
        emit eventLogged(QStringLiteral("file transfer %1 of %2 refused: extension not accepted")
                             .arg(transferId)
                             .arg(shownName));
        socket->abort();
        return;
    }
    if (!ensureFolder()) {
        emit eventLogged(QStringLiteral("file transfer %1 refused: no folder").arg(transferId));
        socket->abort();
        return;
    }
    // Caps Qt's buffer at one maximum message, so a sender that outpaces reading is held back by
    // TCP rather than filling memory.
    socket->setReadBufferSize(kMaxMessageBytes);
    socket->write(FrameCodec::encode(kAcknowledgement));
    emit eventLogged(QStringLiteral("file transfer %1 of %2 opened").arg(transferId).arg(shownName));

    // Copied into the lambdas so each transfer keeps the folder and faults in effect at its
    // opening.
    const QString folder = receiveFolder;
    const FileTransferOptions faults = options;
    auto end = [this, socket, transfer, transferId, shownName](const QString& why) {
        transfer->finished = true;
        const QByteArray digest = transfer->hash.result();
        // Complete needs a size, exactly that many bytes, and no reason. An empty file announced
        // as 0 is complete at once.
        const bool complete =
            transfer->announced >= 0 && transfer->received == transfer->announced && why.isEmpty();
        if (transfer->file.isOpen()) {
            transfer->file.close();
            // The part file is always freePath() plus ".part", so chopping five characters gives
            // the final name chosen when the size arrived.
            const QString finalPath = transfer->file.fileName().chopped(5); // without ".part"
            if (complete)
                transfer->file.rename(finalPath);
            else
                transfer->file.remove();
        }
        emit eventLogged(QStringLiteral("file transfer %1 of %2: %3 of %4 bytes, sha256 %5, %6")
                             .arg(transferId)
                             .arg(shownName)
                             .arg(transfer->received)
                             .arg(transfer->announced)
                             .arg(QString::fromLatin1(digest.toHex()))
                             .arg(complete ? QStringLiteral("complete") : why));
        emit fileReceived(transfer->name, transfer->received, transfer->announced, digest, complete);
        // A complete transfer keeps the socket open because the caller still writes the final
        // acknowledgement.
        if (socket && !complete)
            socket->abort();
    };

    // Handles every frame already buffered, stopping as soon as end has run; bytes after that are
    // ignored.
    auto readMessages = [this, socket, transfer, folder, faults, end](const QByteArray& bytes) {
        if (transfer->finished || !socket)
            return;
        transfer->reader.append(bytes);
        QByteArray message;
        FrameReader::Status status;
        while (!transfer->finished &&
               (status = transfer->reader.next(message)) == FrameReader::Status::Frame) {
            if (message.size() < 4) {
                end(QStringLiteral("message without a type"));
                return;
            }
            const qint32 type = qFromLittleEndian<qint32>(message.constData());
            // A FileSize message is exactly 8 bytes, type 1 followed by the size, both as
            // little-endian 32-bit values, so sizes stop just below 2 GiB.
            if (type == kFileSize && transfer->announced < 0 && message.size() == 8) {
                transfer->announced = qFromLittleEndian<qint32>(message.constData() + 4);
                if (transfer->announced < 0) {
                    end(QStringLiteral("negative size"));
                    return;
                }
                // NewOnly makes open fail rather than overwrite a file created between
                // freePath()'s check and this open.
                transfer->file.setFileName(freePath(folder, transfer->name) + QStringLiteral(".part"));
                if (!transfer->file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                    end(QStringLiteral("cannot write %1").arg(transfer->file.fileName()));
                    return;
                }
            } else if (type == kFileData && transfer->announced >= 0) {
                const qint64 chunkBytes = message.size() - 4;
                // Checked before writing: with 100 announced and 90 received, a 20-byte chunk ends
                // the transfer and nothing of it reaches the file.
                if (transfer->received + chunkBytes > transfer->announced) {
                    end(QStringLiteral("more bytes than announced"));
                    return;
                }
                transfer->file.write(message.constData() + 4, chunkBytes);
                transfer->hash.addData(message.constData() + 4, int(chunkBytes));
                transfer->received += chunkBytes;
                // With cutAfterBytes 1000, 5000 announced and 600-byte chunks, the second chunk
                // brings 1200 and the part file is deleted. A cut at or above the size never
                // triggers.
                if (faults.cutAfterBytes >= 0 && transfer->received >= faults.cutAfterBytes &&
                    transfer->received < transfer->announced) {
                    end(QStringLiteral("cut by the room"));
                    return;
                }
                if (transfer->received == transfer->announced) {
                    // end runs before the acknowledgement, so the file is already renamed and
                    // reported when the client reads "OK".
                    end(QString());
                    if (faults.noFinalAck)
                        emit eventLogged(QStringLiteral("file acknowledgement withheld"));
                    else
                        socket->write(FrameCodec::encode(kAcknowledgement));
                    return;
                }
            } else {
                end(QStringLiteral("unexpected message %1").arg(type));
                return;
            }
        }
        // An oversized or negative frame length ends the transfer with the reader's description.
        if (status == FrameReader::Status::Invalid)
            end(transfer->reader.errorString());
    };
    connect(socket, &QTcpSocket::readyRead, this,
            [socket, readMessages] { readMessages(socket->readAll()); });
    // Covers a client that leaves before the last byte; end then deletes the part file.
    connect(socket, &QTcpSocket::disconnected, this, [transfer, end] {
        if (!transfer->finished)
            end(QStringLiteral("connection closed early"));
    });
    // Bytes that came with the opening frame are handled before any later readyRead.
    readMessages(connection.unreadBytes);
}
