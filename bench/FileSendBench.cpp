// file-send-bench: sends one file to a room's "FILE_TRANSFER" port with the client's transfer
// code and prints the throughput and this process's peak resident memory (VmHWM). With
// plivora-room-emulator running on loopback:
//   build/file-send-bench 127.0.0.1 18413 FILE
// The room stores it as "transfer-1" (nothing announced it on a meeting's channel).
#include "meeting/FileTransfer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {
QString peakResidentMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    }
    return QStringLiteral("unknown");
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 4) {
        QTextStream(stderr) << "usage: file-send-bench ADDRESS PORT FILE\n";
        return 2;
    }
    FileTransfer::Room room{QHostAddress(arguments.at(1)), quint16(arguments.at(2).toUShort())};
    const QString path = arguments.at(3);
    out << "peak memory before: " << peakResidentMemory() << Qt::endl;
    QElapsedTimer timer;
    timer.start();
    const FileTransfer::Outcome outcome = FileTransfer::sendFile(room, 1, path, FileTransfer::Limits());
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double mebibytes = QFileInfo(path).size() / (1024.0 * 1024.0);
    out << "outcome: " << (outcome == FileTransfer::Outcome::Sent ? "sent" : "failed") << Qt::endl;
    out << QStringLiteral("%1 MiB in %2 s: %3 MiB/s")
               .arg(mebibytes, 0, 'f', 1)
               .arg(seconds, 0, 'f', 3)
               .arg(mebibytes / seconds, 0, 'f', 1)
        << Qt::endl;
    out << "peak memory: " << peakResidentMemory() << Qt::endl;
    return outcome == FileTransfer::Outcome::Sent ? 0 : 1;
}
