#include "platform/linux/XDamageTracker.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>

struct XDamageTracker::State
{
    Display* display = nullptr;
    Damage damage = 0;
    XserverRegion parts = 0; // reused for every fetch
    int notifyEvent = 0;
};

std::unique_ptr<XDamageTracker> XDamageTracker::open(_XDisplay* display, unsigned long root)
{
    int damageEventBase = 0, damageErrorBase = 0, fixesEventBase = 0, fixesErrorBase = 0;
    if (!XDamageQueryExtension(display, &damageEventBase, &damageErrorBase) ||
        !XFixesQueryExtension(display, &fixesEventBase, &fixesErrorBase))
        return nullptr;
    // Regions need XFIXES 2; the version must be asked before the first use in any case.
    int major = 0, minor = 0;
    if (!XFixesQueryVersion(display, &major, &minor) || major < 2)
        return nullptr;
    if (!XDamageQueryVersion(display, &major, &minor))
        return nullptr;
    auto state = std::make_unique<State>();
    state->display = display;
    state->notifyEvent = damageEventBase + XDamageNotify;
    state->damage = XDamageCreate(display, root, XDamageReportNonEmpty);
    state->parts = XFixesCreateRegion(display, nullptr, 0);
    // The server reports the whole window as damaged when the damage is created: taken in now,
    // since the first capture counts as wholly new anyway.
    XSync(display, False);
    auto tracker = std::unique_ptr<XDamageTracker>(new XDamageTracker(std::move(state)));
    tracker->collect();
    tracker->changed = QRegion();
    return tracker;
}

XDamageTracker::XDamageTracker(std::unique_ptr<State> state) : x11(std::move(state)) {}

XDamageTracker::~XDamageTracker()
{
    XFixesDestroyRegion(x11->display, x11->parts);
    XDamageDestroy(x11->display, x11->damage);
    XFlush(x11->display);
}

void XDamageTracker::collect()
{
    State& s = *x11;
    // Reads what already came, without waiting and without asking the server anything.
    bool damaged = false;
    while (XEventsQueued(s.display, QueuedAfterReading) > 0) {
        XEvent event;
        XNextEvent(s.display, &event);
        damaged = damaged || event.type == s.notifyEvent;
    }
    if (!damaged)
        return;
    // Emptying the damage re-arms the event: a change from now on is reported again.
    XDamageSubtract(s.display, s.damage, None, s.parts);
    int count = 0;
    XRectangle* rectangles = XFixesFetchRegion(s.display, s.parts, &count);
    if (!rectangles) {
        // Unknown extent: everything counts as changed.
        changed = QRegion(QRect(0, 0, 1 << 16, 1 << 16));
        return;
    }
    // Many small parts (text, say) are joined into their bounding box: cheaper to keep and
    // hardly more to convert.
    constexpr int kMostParts = 64;
    QRect bounds;
    for (int i = 0; i < count; ++i) {
        const QRect part(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
        if (count > kMostParts)
            bounds |= part;
        else
            changed += part;
    }
    XFree(rectangles);
    if (count > kMostParts)
        changed += bounds;
}

QRegion XDamageTracker::changesSince(const QRect& rect)
{
    collect();
    if (rect != capturedRect)
        return QRegion(QRect(QPoint(0, 0), rect.size()));
    return (changed & rect).translated(-rect.topLeft());
}

void XDamageTracker::captureStarts(const QRect& rect)
{
    collect();
    changed = QRegion();
    capturedRect = rect;
}

void XDamageTracker::captureFailed()
{
    capturedRect = QRect();
}
