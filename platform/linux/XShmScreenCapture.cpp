#include "platform/linux/XShmScreenCapture.h"

#include "platform/linux/XDamageTracker.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>

struct XShmScreenCapture::State
{
    Display* display = nullptr;
    Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    XShmSegmentInfo segment{};
    XImage* image = nullptr;
    bool attachRefused = false;             // the server cannot reach our memory: not asked again
    std::unique_ptr<XDamageTracker> damage; // null without the extension
};

namespace {

std::atomic<bool> attachFailed{false};

int recordAttachFailure(Display*, XErrorEvent*)
{
    attachFailed = true;
    return 0;
}

// XShmAttach fails asynchronously (BadAccess when the server cannot reach the segment, for
// instance a display on another machine): the error is caught here instead of ending the
// process through Xlib's default handler.
bool attachChecked(Display* display, XShmSegmentInfo* segment)
{
    XSync(display, False);
    attachFailed = false;
    XErrorHandler previous = XSetErrorHandler(recordAttachFailure);
    const Bool accepted = XShmAttach(display, segment);
    XSync(display, False);
    XSetErrorHandler(previous);
    return accepted && !attachFailed;
}

} // namespace

std::unique_ptr<ScreenCapture> ScreenCapture::create()
{
    return XShmScreenCapture::open();
}

std::unique_ptr<XShmScreenCapture> XShmScreenCapture::open()
{
    auto state = std::make_unique<State>();
    state->display = XOpenDisplay(nullptr);
    if (!state->display)
        return nullptr;
    Display* display = state->display;
    const int screen = DefaultScreen(display);
    state->root = RootWindow(display, screen);
    state->visual = DefaultVisual(display, screen);
    state->depth = DefaultDepth(display, screen);
    // Only the common layout is handled directly: 32 bits per pixel in memory, blue first.
    const bool usualLayout = state->depth == 24 && state->visual->red_mask == 0xff0000 &&
                             state->visual->green_mask == 0xff00 && state->visual->blue_mask == 0xff &&
                             ImageByteOrder(display) == LSBFirst;
    if (!XShmQueryExtension(display) || !usualLayout) {
        XCloseDisplay(display);
        return nullptr;
    }
    state->damage = XDamageTracker::open(display, state->root);
    return std::unique_ptr<XShmScreenCapture>(new XShmScreenCapture(std::move(state)));
}

XShmScreenCapture::XShmScreenCapture(std::unique_ptr<State> state) : x11(std::move(state)) {}

XShmScreenCapture::~XShmScreenCapture()
{
    releaseSegment();
    x11->damage.reset(); // before its connection goes
    XCloseDisplay(x11->display);
}

std::optional<QRegion> XShmScreenCapture::changesSinceLastCapture(const QRect& desktopRect)
{
    if (!x11->damage)
        return std::nullopt;
    return x11->damage->changesSince(desktopRect);
}

int XShmScreenCapture::changeDescriptor() const
{
    if (!x11->damage)
        return -1;
    // Nothing of ours may wait in the output buffer: the server would not answer it.
    XFlush(x11->display);
    return ConnectionNumber(x11->display);
}

ScreenPixels XShmScreenCapture::capture(const QRect& desktopRect)
{
    // What changes from here on shows in the next capture, and so in the next report too.
    if (x11->damage)
        x11->damage->captureStarts(desktopRect);
    const ScreenPixels pixels = takeImage(desktopRect);
    if (pixels.isNull() && x11->damage)
        x11->damage->captureFailed();
    return pixels;
}

ScreenPixels XShmScreenCapture::takeImage(const QRect& desktopRect)
{
    State& s = *x11;
    if (desktopRect.isEmpty())
        return ScreenPixels();
    // A rectangle that leaves the root window would make the server answer with an error,
    // which Xlib turns into the end of the process: checked first, the root may have shrunk.
    Window root = 0;
    int x = 0, y = 0;
    unsigned int rootWidth = 0, rootHeight = 0, border = 0, depth = 0;
    if (!XGetGeometry(s.display, s.root, &root, &x, &y, &rootWidth, &rootHeight, &border, &depth))
        return ScreenPixels();
    if (desktopRect.left() < 0 || desktopRect.top() < 0 || desktopRect.right() >= int(rootWidth) ||
        desktopRect.bottom() >= int(rootHeight))
        return ScreenPixels();
    if (!prepareSegment(desktopRect.width(), desktopRect.height()))
        return ScreenPixels();
    if (!XShmGetImage(s.display, s.root, s.image, desktopRect.x(), desktopRect.y(), AllPlanes))
        return ScreenPixels();
    if (s.image->bits_per_pixel != 32)
        return ScreenPixels();
    return ScreenPixels{reinterpret_cast<const unsigned char*>(s.image->data), s.image->width,
                        s.image->height, s.image->bytes_per_line};
}

bool XShmScreenCapture::prepareSegment(int width, int height)
{
    State& s = *x11;
    if (s.image && s.image->width == width && s.image->height == height)
        return true;
    releaseSegment();
    if (s.attachRefused)
        return false;
    s.image = XShmCreateImage(s.display, s.visual, unsigned(s.depth), ZPixmap, nullptr, &s.segment,
                              unsigned(width), unsigned(height));
    if (!s.image)
        return false;
    s.segment.shmid = shmget(IPC_PRIVATE, size_t(s.image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (s.segment.shmid < 0) {
        XDestroyImage(s.image);
        s.image = nullptr;
        return false;
    }
    s.segment.shmaddr = static_cast<char*>(shmat(s.segment.shmid, nullptr, 0));
    s.image->data = s.segment.shmaddr;
    s.segment.readOnly = False;
    const bool attached =
        s.segment.shmaddr != reinterpret_cast<char*>(-1) && attachChecked(s.display, &s.segment);
    // Marked for removal at once: the segment goes away with the last detach, even after a crash.
    shmctl(s.segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        s.attachRefused = true;
        if (s.segment.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(s.segment.shmaddr);
        s.image->data = nullptr;
        XDestroyImage(s.image);
        s.image = nullptr;
        s.segment = XShmSegmentInfo{};
        return false;
    }
    return true;
}

void XShmScreenCapture::releaseSegment()
{
    State& s = *x11;
    if (!s.image)
        return;
    XShmDetach(s.display, &s.segment);
    XSync(s.display, False);
    shmdt(s.segment.shmaddr);
    s.image->data = nullptr;
    XDestroyImage(s.image);
    s.image = nullptr;
    s.segment = XShmSegmentInfo{};
}
