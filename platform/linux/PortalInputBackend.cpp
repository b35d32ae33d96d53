/*
 * Translates the room's pointer, wheel and key events into remote-desktop notifications on a
 * shared PortalScreenSession. Each pointer event first moves the pointer to an absolute position
 * inside the shared stream, then presses or releases a button if the event type calls for it.
 * Wheel events become a clamped, sign-flipped count of discrete steps. Each key event is wrapped
 * in presses and releases of the modifier keysyms it carries. The portal cannot report the
 * pointer, so the backend remembers the last position it sent, and the factory gives no backend
 * when the session lacks remote control.
 */
#include "platform/linux/PortalInputBackend.h"

#include "platform/linux/PortalScreenSession.h"
#include "platform/linux/XTestInputBackend.h"
#include "platform/linux/XTestKeySymbols.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLinuxButtonLeft = 272;
constexpr int kLinuxButtonRight = 273;
constexpr int kLinuxButtonMiddle = 274;
// X key codes are the kernel's plus this offset.
constexpr int kXKeycodeOffset = 8;

// Maps the three buttons to their Linux codes; a value outside the enum falls back to the left
// button.
int linuxButton(PointerButton button)
{
    switch (button) {
    case PointerButton::Left:
        return kLinuxButtonLeft;
    case PointerButton::Right:
        return kLinuxButtonRight;
    case PointerButton::Center:
        return kLinuxButtonMiddle;
    }
    return kLinuxButtonLeft;
}

} // namespace

PortalInputBackend::PortalInputBackend(std::shared_ptr<PortalScreenSession> portalSession)
    : session(std::move(portalSession))
{
}

QPointF PortalInputBackend::pointerPosition()
{
    return lastPosition;
}

void PortalInputBackend::postPointerEvent(const PointerEvent& event)
{
    if (!std::isfinite(event.position.x()) || !std::isfinite(event.position.y())) {
        return;
    }
    // Event positions are desktop coordinates; subtracting the stream's origin gives stream
    // coordinates, e.g. a stream at (1920, 0) and an event at (2000, 100) give (80, 100).
    const QPointF inStream = event.position - QPointF(session->streamPosition());
    const QSize size = session->streamSize();
    // The pointer is kept on the stream's last pixel, e.g. a width of 1920 allows x up to 1919, so
    // positions outside the shared monitor land on its edge; with no known size only a fixed upper
    // bound applies.
    const double limitX = size.isEmpty() ? 32767.0 : size.width() - 1;
    const double limitY = size.isEmpty() ? 32767.0 : size.height() - 1;
    const double x = std::clamp(inStream.x(), 0.0, limitX);
    const double y = std::clamp(inStream.y(), 0.0, limitY);
    // Every event type moves the pointer first, so a press or release lands at the event's own
    // position.
    session->notifyPointerMotionAbsolute(x, y);
    // The unclamped desktop position is stored, so pointerPosition() returns what the caller asked
    // for even when it was clamped.
    lastPosition = event.position;

    switch (event.type) {
    case PointerEventType::LeftDown:
    case PointerEventType::RightDown:
    case PointerEventType::OtherDown:
        session->notifyPointerButton(linuxButton(event.button), true);
        break;
    case PointerEventType::LeftUp:
    case PointerEventType::RightUp:
    case PointerEventType::OtherUp:
        session->notifyPointerButton(linuxButton(event.button), false);
        break;
    case PointerEventType::Moved:
    case PointerEventType::LeftDragged:
    case PointerEventType::RightDragged:
    case PointerEventType::OtherDragged:
        break;
    }
}

void PortalInputBackend::postScrollEvent(const ScrollEvent& event)
{
    if (event.lines == 0) {
        return;
    }
    // Positive steps scroll down on Wayland; positive lines scroll up.
    const int steps = std::clamp(event.lines, -XTestInputBackend::kMaxWheelClicksPerEvent,
                                 XTestInputBackend::kMaxWheelClicksPerEvent);
    session->notifyPointerAxisDiscrete(-steps);
}

void PortalInputBackend::postKeyEvent(const KeyEvent& event)
{
    // Any direction other than Down is sent as a release.
    const bool pressed = event.direction == KeyDirection::Down;
    std::vector<int> modifiers;
    if (event.modifiers & ShiftModifier) {
        modifiers.push_back(XK_Shift_L);
    }
    if (event.modifiers & AlternateModifier) {
        modifiers.push_back(XK_Control_L);
    }
    if (event.modifiers & CommandModifier) {
        modifiers.push_back(XK_Alt_L);
    }

    unsigned long keysym = 0;
    int evdevKeycode = 0;
    switch (event.kind) {
    case KeyKind::Special:
        keysym = XTestKeySymbols::keysymForSpecialKey(event.special);
        break;
    case KeyKind::Character:
        keysym = XTestKeySymbols::keysymForCharacter(event.character);
        break;
    case KeyKind::LayoutKey:
        // X key codes start at 8; the letter table's 0xFFFF names no key.
        if (event.keyCode >= kXKeycodeOffset && event.keyCode < 0xFFFF) {
            evdevKeycode = event.keyCode - kXKeycodeOffset;
        }
        break;
    }
    // Neither a keysym nor a keycode was found: nothing is sent, not even the modifiers.
    if (keysym == 0 && evdevKeycode == 0) {
        return;
    }

    // Modifiers are pressed before the key and released after it in reverse order, for a key press
    // and a key release alike, so no modifier stays held between events.
    for (int modifier : modifiers) {
        session->notifyKeyboardKeysym(modifier, true);
    }
    if (keysym != 0) {
        session->notifyKeyboardKeysym(int(keysym), pressed);
    } else {
        // Only layout keys reach this branch, e.g. X key code 38 is sent as evdev keycode 30.
        session->notifyKeyboardKeycode(evdevKeycode, pressed);
    }
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
        session->notifyKeyboardKeysym(*modifier, false);
    }
}

std::vector<KeyboardLayoutKey> PortalInputBackend::keyboardLayout()
{
    return {};
}

std::unique_ptr<InputBackend> createPortalInputBackend(std::shared_ptr<PortalScreenSession> session)
{
    // No backend for a missing session or one that started without remote control, since every
    // notify would then be dropped.
    if (!session || !session->remoteControlAvailable()) {
        return nullptr;
    }
    return std::make_unique<PortalInputBackend>(std::move(session));
}
