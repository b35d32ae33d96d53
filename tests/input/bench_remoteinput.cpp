// Measures the remote-input path on the X display in $DISPLAY: how long a "MOUS_EVENT" handed
// to MouseKeyboard takes to put the pointer at its place (median of 100, read back through a
// connection of its own), and how many events per second the XTest backend sustains.
#include "input/MouseKeyboard.h"
#include "input/RemoteInputPackets.h"
#include "platform/linux/XTestInputBackend.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QPoint queryPointer(Display* display)
{
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                  &mask);
    return QPoint(rootX, rootY);
}

} // namespace

int main()
{
    Display* observer = XOpenDisplay(nullptr);
    if (!observer) {
        std::fprintf(stderr, "bench_remoteinput: no X display\n");
        return 1;
    }
    const QRect screen(0, 0, DisplayWidth(observer, DefaultScreen(observer)),
                       DisplayHeight(observer, DefaultScreen(observer)));
    MouseKeyboard input(std::make_unique<XTestInputBackend>(), [] { return Clock::now(); });
    input.setCapturedScreenRect(screen);

    std::vector<double> latenciesUs;
    for (int event = 0; event < 100; ++event) {
        const float x = float(event % 10 + 1) / 12.0f;
        const float y = float(event / 10 + 1) / 12.0f;
        const QPoint expected(qRound(double(x) * screen.width()), qRound(double(y) * screen.height()));
        const Clock::time_point sent = Clock::now();
        input.handleMouseEvent(RemoteInputPackets::mouse("MOUS_EVENT", 0, 0, x, y), false);
        while (queryPointer(observer) != expected) {
            if (Clock::now() - sent > std::chrono::seconds(2)) {
                std::fprintf(stderr, "bench_remoteinput: the pointer never reached (%d, %d)\n", expected.x(),
                             expected.y());
                return 1;
            }
        }
        latenciesUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - sent).count());
    }
    std::sort(latenciesUs.begin(), latenciesUs.end());
    std::printf(
        "handleMouseEvent to pointer in place: median %.0f us, min %.0f us, max %.0f us (100 events)\n",
        (latenciesUs[49] + latenciesUs[50]) / 2, latenciesUs.front(), latenciesUs.back());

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
