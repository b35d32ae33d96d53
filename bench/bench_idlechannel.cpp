// Measures what idle channel sockets cost: a control channel and a stream socket (or one of them)
// connected to a loopback peer that sends a keep-alive every 200 ms on each connection, as a room
// does, and reads what comes. After one second to settle, prints the processor time that the
// sockets' threads used during the given seconds (20 by default).
//
//   build-<name>/bench_idlechannel [seconds [control|stream|both]]
#include "network/TcpSocket.h"
#include "streaming/TcpSocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>
#include <list>
#include <map>

#include <unistd.h>

namespace {

// User and system time of each thread of the process but the calling one, in clock ticks.
std::map<QString, qint64> otherThreadTicks()
{
    std::map<QString, qint64> ticks;
    const QString self = QString::number(::getpid());
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == self)
            continue;
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            ticks[task] = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return ticks;
}

qint64 ticksSince(const std::map<QString, qint64>& before, const std::map<QString, qint64>& after)
{
    qint64 sum = 0;
    for (const auto& [task, ticks] : after) {
        const auto earlier = before.find(task);
        sum += ticks - (earlier == before.end() ? 0 : earlier->second);
    }
    return sum;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 20;
    const QByteArray which = argc > 2 ? QByteArray(argv[2]) : QByteArray("both");
    const bool withControl = which != "stream";
    const bool withStream = which != "control";

    QTcpServer room;
    if (!room.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0)) {
        std::fprintf(stderr, "no loopback port\n");
        return 1;
    }
    std::list<QTcpSocket*> peers;
    QObject::connect(&room, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* peer = room.nextPendingConnection()) {
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->readAll(); });
            peers.push_back(peer);
        }
    });
    QTimer keepAlives;
    QObject::connect(&keepAlives, &QTimer::timeout, [&] {
        for (QTcpSocket* peer : peers)
            peer->write(QByteArray(4, '\0'));
    });
    keepAlives.start(200);

    Kov::Network::TcpSocket control;
    if (withControl)
        control.connectToHost(room.serverAddress(), room.serverPort());
    ::TcpSocket stream(2);
    stream.setHost(room.serverAddress(), room.serverPort());
    if (withStream)
        stream.start();

    std::map<QString, qint64> before;
    QTimer::singleShot(1000, [&] { before = otherThreadTicks(); });
    QTimer::singleShot(1000 + seconds * 1000, [&] {
        const qint64 ticks = ticksSince(before, otherThreadTicks());
        const double cpuMs = 1000.0 * double(ticks) / double(::sysconf(_SC_CLK_TCK));
        const bool connected =
            (!withControl || control.isConnected()) && (!withStream || stream.isConnected());
        std::printf(
            "idle sockets (%s), %d s: %.0f ms of processor time (%.2f %% of one core); connected: %s\n",
            which.constData(), seconds, cpuMs, cpuMs / (10.0 * seconds), connected ? "yes" : "no");
        app.quit();
    });
    const int status = app.exec();
    stream.stop();
    control.disconnectFromHost();
    return status;
}
