// Measures the time from setCodeToFind with a complete code to the first callback whose list
// holds the room, against a room emulator on loopback (127.6.4.2), for the configurations
// "udpUnicast" (configured TCP port closed, so only the UDP reply can find the room) and
// "servers" (code validation only). Prints the median, minimum and maximum of 20 runs; each run
// uses a fresh finder whose thread is already idling.
//
//   build-<name>/bench_finderlatency [runs]
#include "emulator/RoomEmulator.h"
#include "network/ServerFinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace Kov::Network;

namespace {

// Milliseconds to the first callback with the room listed; -1 when it did not come within 3 s.
double measureOnce(const QByteArray& networkJson)
{
    QTemporaryDir folder;
    QFile file(folder.path() + "/network.json");
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    file.write(networkJson);
    file.close();
    // Declared before the finder, whose callback uses them until it is destroyed.
    QEventLoop loop;
    QElapsedTimer timer;
    std::atomic<qint64> foundNs{-1};
    ServerFinderEnvironment environment;
    environment.locations = {folder.path(), {folder.path() + "/none"}, folder.path() + "/none"};
    environment.lookupHost = [](const QString&, QObject*, const char*) {};
    ServerFinder finder(environment);
    finder.setCallbackOnServersListChanged([&](ServerFinder* changed) {
        if (foundNs.load() < 0 && !changed->getServerItems().isEmpty()) {
            foundNs = timer.nsecsElapsed();
            QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        }
    });
    finder.init();
    QThread::msleep(50); // the finder thread is running and idle
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    timer.start();
    finder.setCodeToFind("AB12C");
    loop.exec();
    finder.stop();
    return foundNs.load() < 0 ? -1 : foundNs.load() / 1e6;
}

void report(const char* mode, QList<double> times)
{
    std::sort(times.begin(), times.end());
    const int n = times.size();
    const double median = n % 2 ? times.at(n / 2) : (times.at(n / 2 - 1) + times.at(n / 2)) / 2;
    std::printf("%-11s runs %d  median %.1f ms  min %.1f ms  max %.1f ms\n", mode, n, median, times.first(),
                times.last());
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    RoomSettings settings;
    settings.address = QHostAddress("127.6.4.2");
    settings.tcpPort = 0;
    settings.code = "AB12C";
    settings.name = "Bench room";
    RoomEmulator room(settings);
    if (!room.start()) {
        std::fprintf(stderr, "emulator: %s\n", qPrintable(room.errorString()));
        return 1;
    }
    const QList<QPair<const char*, QByteArray>> modes{
        {"udpUnicast", R"({"udpUnicast": true, "servers": ["127.6.4.2:1"]})"},
        {"servers", QStringLiteral(R"({"servers": ["127.6.4.2:%1"]})").arg(room.tcpPort()).toUtf8()}};
    for (const auto& mode : modes) {
        QList<double> times;
        for (int run = 0; run < runs; ++run) {
            const double ms = measureOnce(mode.second);
            if (ms < 0) {
                std::fprintf(stderr, "%s: room not found within 3 s\n", mode.first);
                return 1;
            }
            times.append(ms);
        }
        report(mode.first, times);
    }
    return 0;
}
