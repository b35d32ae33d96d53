#pragma once

#include "platform/InputBackendEvents.h"

#include <QPointF>

#include <memory>
#include <vector>

// Produces real input events of the desktop: pointer motion and buttons, wheel and keys.
//
// Threads: pointerPosition() and the post functions are called from one thread only, the
// thread that injects (the stream manager's); the backend may bind its resources to that
// thread on first use. keyboardLayout() may be called from any thread and never shares those
// resources. The backend is created and destroyed while no thread injects.
// Failures: an event the platform cannot produce is dropped silently; nothing throws and no
// call blocks for long.
class InputBackend
{
public:
    virtual ~InputBackend() = default;

    // Current pointer position in desktop coordinates; (0, 0) when it cannot be read.
    virtual QPointF pointerPosition() = 0;
    virtual void postPointerEvent(const PointerEvent& event) = 0;
    virtual void postScrollEvent(const ScrollEvent& event) = 0;
    virtual void postKeyEvent(const KeyEvent& event) = 0;

    // The keys of the current keyboard layout, lowest key code first, with what each types
    // without modifiers; empty when the layout cannot be read.
    virtual std::vector<KeyboardLayoutKey> keyboardLayout() = 0;

    // The backend of the platform the program was built for.
    static std::unique_ptr<InputBackend> createForPlatform();
    // Whether this program can post input events to the desktop it runs on.
    static bool platformCanPostEvents();
};
