#pragma once

#include "platform/ScreenCapture.h"

#include <memory>

// Captures the X server's root window through the shared-memory extension (XShmGetImage):
// the server writes the pixels straight into a segment that is kept while the size stays
// the same, so a full-screen picture costs one copy in the server and no transfer over the
// socket. Has its own connection to the display named by DISPLAY, on which it also follows
// what changes on the screen (XDamageTracker).
class XShmScreenCapture : public ScreenCapture
{
public:
    // Null when the display cannot be opened, has no shared memory, or its root window is not
    // 24-bit true colour with the usual red-green-blue masks.
    static std::unique_ptr<XShmScreenCapture> open();
    ~XShmScreenCapture() override;

    ScreenPixels capture(const QRect& desktopRect) override;
    // Known where the display has the damage extension; nullopt elsewhere.
    std::optional<QRegion> changesSinceLastCapture(const QRect& desktopRect) override;
    // The connection to the display, where the damage extension's notices arrive.
    int changeDescriptor() const override;

private:
    ScreenPixels takeImage(const QRect& desktopRect);
    struct State;
    explicit XShmScreenCapture(std::unique_ptr<State> state);
    bool prepareSegment(int width, int height);
    void releaseSegment();

    std::unique_ptr<State> x11; // the X connection and the shared-memory image
};
