// Measures the real client process against a room emulator on loopback, driven with xdotool on
// the X server in $DISPLAY (run it on a private Xvfb of 1280x800, e.g.
// tests/support/run-on-own-xvfb.sh 1280x800x24 build/bench_clientprocess 10):
// - from the fifth key of the code to the room's name on the entry window;
// - from Return to the meeting toolbar on screen;
// - from the stream button's click to the first picture decoded at the room.
// Prints the median of each over the given number of runs (default 10).
#include "app/ClientDriving.h"
#include "support/TemporaryHome.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

using namespace ProcessFixtures;

namespace {

QString median(QList<qint64> times)
{
    std::sort(times.begin(), times.end());
    QStringList all;
    for (qint64 t : times)
        all.append(QString::number(t));
    return QStringLiteral("median %1 ms over %2 runs (sorted: %3)")
        .arg(times.at(times.size() / 2))
        .arg(times.size())
        .arg(all.join(' '));
}

// One run; false (with a message) when a step did not happen in time.
bool measureOnce(QList<qint64>& toRoom, QList<qint64>& toToolbar, QList<qint64>& toPicture)
{
    TemporaryHome home;
    Room room;
    addStreamPort(room);
    Client client;
    if (!room.start() || !client.start(room)) {
        std::fprintf(stderr, "the room or the client did not start\n");
        return false;
    }
    run("xdotool", {"windowfocus", "--sync", client.windowId});
    const qint64 roomMs = typeCodeAndTimeTheRoom(client, room.code);
    qint64 toolbarMs = -1;
    const std::optional<Toolbar> toolbar = roomMs >= 0 ? join(client, &toolbarMs) : std::nullopt;
    qint64 pictureMs = -1;
    if (!toolbar || !streamAndSeeIt(room, *toolbar, &pictureMs)) {
        std::fprintf(stderr, "a step did not happen in time (room %lld ms, toolbar %lld ms)\n",
                     static_cast<long long>(roomMs), static_cast<long long>(toolbarMs));
        return false;
    }
    toRoom.append(roomMs);
    toToolbar.append(toolbarMs);
    toPicture.append(pictureMs);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    QList<qint64> toRoom;
    QList<qint64> toToolbar;
    QList<qint64> toPicture;
    for (int i = 0; i < runs; ++i) {
        if (!measureOnce(toRoom, toToolbar, toPicture))
            return 1;
    }
    std::printf("fifth key to room name: %s\n", qPrintable(median(toRoom)));
    std::printf("Return to toolbar shown: %s\n", qPrintable(median(toToolbar)));
    std::printf("stream button click to first picture decoded at the room: %s\n",
                qPrintable(median(toPicture)));
    return 0;
}
