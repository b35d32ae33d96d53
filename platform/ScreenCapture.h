#pragma once

#include <QRect>
#include <QRegion>

#include <memory>
#include <optional>

// 32-bit pixels of a captured rectangle, bytes blue, green, red, unused in memory order.
struct ScreenPixels
{
    const unsigned char* data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;

    bool isNull() const { return data == nullptr; }
};

// Fast capture of a rectangle of the desktop into memory the capture owns and reuses while
// the size stays the same. Used from one thread at a time (the grabber's). capture() returns
// pixels valid until the next capture or the destruction, or null pixels when the rectangle
// cannot be captured this way (outside the desktop, an unusual pixel format); the caller
// then uses the toolkit's slower capture. Nothing throws and nothing is logged.
class ScreenCapture
{
public:
    virtual ~ScreenCapture() = default;
    virtual ScreenPixels capture(const QRect& desktopRect) = 0;
    // The parts of desktopRect that changed since the previous capture() of that same
    // rectangle, in the rectangle's own coordinates (the whole of it before a first capture or
    // after a capture of another rectangle); nullopt when this capture cannot tell, and every
    // picture is then wholly new. A change made after this call and before the next capture()
    // is reported again by the call after that capture, so nothing is missed. Cheap enough for
    // every capture period: no exchange with the display when nothing happened.
    virtual std::optional<QRegion> changesSinceLastCapture(const QRect& desktopRect)
    {
        Q_UNUSED(desktopRect);
        return std::nullopt;
    }
    // A descriptor that turns readable when the display has news that may be a change, so that
    // a caller can sleep until then instead of asking changesSinceLastCapture() again and
    // again; -1 when there is none. Only meaningful right after changesSinceLastCapture(): it
    // reads what the display had already sent, so whatever comes later makes the descriptor
    // readable. Valid while the capture lives.
    virtual int changeDescriptor() const { return -1; }

    // The fast capture of this platform's display, or null when there is none (no display,
    // no shared-memory extension).
    static std::unique_ptr<ScreenCapture> create();
};
