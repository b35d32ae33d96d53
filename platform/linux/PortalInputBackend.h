#pragma once

#include "platform/InputBackend.h"

#include <memory>

class PortalScreenSession;

// Input events of a Wayland desktop, sent to the portal's remote-desktop session that also
// carries the shared screen. Pointer positions are absolute on the shared stream; buttons are
// the Linux codes (left 272, right 273, middle 274); the wheel sends discrete steps; keys are
// keysyms from the same table as the X backend (modifiers as there: Shift, Control for the
// room's control key, Alt for its alt key), layout keys are X key codes sent as keycodes.
// Every call is a D-Bus message sent without waiting for its answer. The portal cannot tell
// where the pointer is: pointerPosition() is the last position this backend sent, and the
// keyboard layout cannot be read (empty).
class PortalInputBackend : public InputBackend
{
public:
    explicit PortalInputBackend(std::shared_ptr<PortalScreenSession> session);

    QPointF pointerPosition() override;
    void postPointerEvent(const PointerEvent& event) override;
    void postScrollEvent(const ScrollEvent& event) override;
    void postKeyEvent(const KeyEvent& event) override;
    std::vector<KeyboardLayoutKey> keyboardLayout() override;

private:
    std::shared_ptr<PortalScreenSession> session;
    QPointF lastPosition;
};

// The input backend on a started portal session; null when the session has no remote control.
std::unique_ptr<InputBackend> createPortalInputBackend(std::shared_ptr<PortalScreenSession> session);
