#pragma once

#include <QRect>
#include <QRegion>

#include <memory>

struct _XDisplay;

// What changed on the root window of an X display, as its DAMAGE extension reports it: the
// server sends one event when the damage goes from nothing to something, and the damaged area
// is fetched (one exchange) only then, so asking while nothing happens reads no more than the
// connection's queue. Used on the connection's one thread, by the capture that owns both.
class XDamageTracker
{
public:
    // Null when the display lacks the DAMAGE or XFIXES extension.
    static std::unique_ptr<XDamageTracker> open(_XDisplay* display, unsigned long root);
    ~XDamageTracker();
    XDamageTracker(const XDamageTracker&) = delete;
    XDamageTracker& operator=(const XDamageTracker&) = delete;

    // The parts of rect changed since captureStarts(rect), in rect's coordinates; all of rect
    // when the last capture was of another rectangle or failed.
    QRegion changesSince(const QRect& rect);
    // A capture of rect begins: what changed so far is in it.
    void captureStarts(const QRect& rect);
    // The capture that began could not be taken: the next one counts as wholly new.
    void captureFailed();

private:
    struct State;
    explicit XDamageTracker(std::unique_ptr<State> state);
    void collect();

    std::unique_ptr<State> x11;
    QRegion changed; // desktop coordinates, since the last capture began
    QRect capturedRect;
};
