// Measures what code validations of servers that never answer cost: 200 configured entries of
// one loopback server (127.6.4.3) that accepts connections and never replies. The finder runs
// for 6 s on the real clock; prints the most threads the process had meanwhile and how long
// destroying the finder took.
//
//   build-<name>/bench_findervalidations
#include "network/ServerFinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace Kov::Network;

namespace {

int threadCount()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("Threads:"))
            return line.mid(8).trimmed().toInt();
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTcpServer silentServer;
    if (!silentServer.listen(QHostAddress(QStringLiteral("127.6.4.3")), 0)) {
        std::fprintf(stderr, "cannot listen on 127.6.4.3\n");
        return 1;
    }
    // Accepted and kept open, never answered.
    QObject::connect(&silentServer, &QTcpServer::newConnection, [&silentServer] {
        while (QTcpSocket* connection = silentServer.nextPendingConnection())
            connection->setParent(&silentServer);
    });
    QTemporaryDir folder;
    QStringList servers;
    for (int i = 0; i < 200; ++i)
        servers.append(QStringLiteral("\"127.6.4.3:%1\"").arg(silentServer.serverPort()));
    QFile file(folder.path() + "/network.json");
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(QStringLiteral("{\"servers\": [%1]}").arg(servers.join(',')).toUtf8());
    file.close();

    ServerFinderEnvironment environment;
    environment.locations = {folder.path(), {folder.path() + "/none"}, folder.path() + "/none"};
    auto finder = std::make_unique<ServerFinder>(environment);
    finder->init();
    finder->setCodeToFind(QStringLiteral("AB12C"));

    int maxThreads = 0;
    QTimer sample;
    QObject::connect(&sample, &QTimer::timeout, [&] { maxThreads = std::max(maxThreads, threadCount()); });
    sample.start(20);
    QTimer::singleShot(6000, &application, &QCoreApplication::quit);
    application.exec();

    QElapsedTimer destruction;
    destruction.start();
    finder.reset();
    std::printf("most threads: %d, destroying the finder: %lld ms\n", maxThreads,
                static_cast<long long>(destruction.elapsed()));
    return 0;
}
