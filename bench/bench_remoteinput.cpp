// Measures the remote-input path on the X display in $DISPLAY (run it on a private Xvfb):
// - end to end: the emulated room sends a "MOUS_EVENT" on the stream connection of a client
//   that streams to it over loopback; time until the pointer is at its place (median of 100);
// - the same from the call of MouseKeyboard::handleMouseEvent, without the network;
// - how many events per second the XTest backend sustains.
// The pointer is read back through an X connection of its own.
#include "emulator/StreamInputEvents.h"
#include "emulator/StreamReceiver.h"
#include "input/MouseKeyboard.h"
#include "input/RemoteInputPackets.h"
#include "platform/linux/XTestInputBackend.h"
#include "streaming/Quorvi.h"

#include <QGuiApplication>
#include <QHostAddress>

#include "input/XPointerPosition.h" // brings in Xlib, whose macros must follow every Qt header

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QPoint queryPointer(Display* display)
{
    return queryPointerPosition(display);
}

void printMedian(const char* what, std::vector<double> latenciesUs)
{
    std::sort(latenciesUs.begin(), latenciesUs.end());
    const std::size_t middle = latenciesUs.size() / 2;
    std::printf("%s: median %.0f us, min %.0f us, max %.0f us (%zu events)\n", what,
                (latenciesUs[middle - 1] + latenciesUs[middle]) / 2, latenciesUs.front(), latenciesUs.back(),
                latenciesUs.size());
}

// The pointer position that a move to fractions x, y of the screen gives.
QPoint placeOf(float x, float y, const QRect& screen)
{
    return QPoint(int(std::lround(double(x * float(screen.width())))),
                  int(std::lround(double(y * float(screen.height())))));
}

// Fractions of the screen for the n-th event: a 10 x 10 grid, so that every event moves.
float gridX(int event)
{
    return float(event % 10 + 1) / 12.0f;
}

float gridY(int event)
{
    return float(event / 10 % 10 + 1) / 12.0f;
}

// Until the pointer is at `expected`, keeping the event loop turning; false after 2 s.
bool waitForPointer(Display* observer, const QPoint& expected, Clock::time_point since)
{
    while (queryPointer(observer) != expected) {
        QCoreApplication::processEvents();
        if (Clock::now() - since > std::chrono::seconds(2)) {
            std::fprintf(stderr, "bench_remoteinput: the pointer never reached (%d, %d)\n", expected.x(),
                         expected.y());
            return false;
        }
    }
    return true;
}

bool measureThroughStream(Display* observer, const QRect& screen)
{
    StreamReceiver room;
    if (!room.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0)) {
        std::fprintf(stderr, "bench_remoteinput: %s\n", qPrintable(room.errorString()));
        return false;
    }
    bool controlsOpen = false;
    QObject::connect(&room, &StreamReceiver::connectionOpened, [&controlsOpen](const QString& role) {
        controlsOpen = controlsOpen || role == QLatin1String("CONTROLS");
    });
    Quorvi client(std::make_unique<MouseKeyboard>());
    client.setStreamedScreen(0);
    client.remoteInteractionActived(true);
    client.start();
    client.streamTo(QStringLiteral("127.0.0.1"), room.port(), 7, true);
    const Clock::time_point connecting = Clock::now();
    while (!controlsOpen) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (Clock::now() - connecting > std::chrono::seconds(10)) {
            std::fprintf(stderr, "bench_remoteinput: the client never connected\n");
            return false;
        }
    }

    std::vector<double> latenciesUs;
    for (int event = 0; event < 100; ++event) {
        const float x = gridX(event);
        const float y = gridY(event);
        const Clock::time_point sent = Clock::now();
        room.sendToRole(
            QStringLiteral("CONTROLS"),
            StreamInputEvents::mouseEvent(StreamInputEvents::Move, StreamInputEvents::LeftButton, x, y));
        if (!waitForPointer(observer, placeOf(x, y, screen), sent)) {
            return false;
        }
        latenciesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    printMedian("room sends MOUS_EVENT to pointer in place (stream connection, manager pass, XTest)",
                latenciesUs);
    client.stop();
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    Display* observer = XOpenDisplay(nullptr);
    if (!observer) {
        std::fprintf(stderr, "bench_remoteinput: no X display\n");
        return 1;
    }
    const QRect screen(0, 0, DisplayWidth(observer, DefaultScreen(observer)),
                       DisplayHeight(observer, DefaultScreen(observer)));
    if (!measureThroughStream(observer, screen)) {
        return 1;
    }

    MouseKeyboard input(std::make_unique<XTestInputBackend>(), [] { return Clock::now(); });
    input.setCapturedScreenRect(screen);

    std::vector<double> latenciesUs;
    for (int event = 0; event < 100; ++event) {
        const float x = gridX(event);
        const float y = gridY(event);
        const Clock::time_point sent = Clock::now();
        input.handleMouseEvent(RemoteInputPackets::mouse("MOUS_EVENT", 0, 0, x, y), false);
        if (!waitForPointer(observer, placeOf(x, y, screen), sent)) {
            return 1;
        }
        latenciesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    printMedian("handleMouseEvent to pointer in place (XTest only)", latenciesUs);

    constexpr int RateEvents = 20000;
    const Clock::time_point start = Clock::now();
    for (int event = 0; event < RateEvents; ++event) {
        const float fraction = float(event % 1000) / 1000.0f;
        input.handleMouseEvent(RemoteInputPackets::mouse("MOUS_EVENT", 0, 0, fraction, fraction), false);
    }
    // A relative move reads the pointer on the injecting connection: a round trip that ends
    // after the server has handled every event before it.
    input.handleMouseEvent(RemoteInputPackets::mouse("RPOS_EVENT", 0, 0, 1, 1), true);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("sustained injection: %d moves in %.3f s = %.0f events/s\n", RateEvents + 1, seconds,
                (RateEvents + 1) / seconds);
    XCloseDisplay(observer);
    return 0;
}
