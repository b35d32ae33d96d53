/*
 * Turns decoded remote-input packets into backend events. A mouse packet becomes a position
 * callback and a dispatch to press, release, wheel or move, which keep the per-button and
 * double-click state. A keyboard packet is posted as a character, a special key or a layout
 * letter, or only updates the held-modifier flags that later letters and special keys read. The
 * capture setters write the rectangle and size under captureLock, and mapOntoCapturedScreen reads
 * them under it. Touch packets are accepted and dropped.
 */
#include "input/MouseKeyboard.h"

#include "input/RemoteInputPacket.h"
#include "platform/InputBackend.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>

namespace {

// Wire values of the packet's event type; handleMouseEvent drops anything above MouseWheel before
// touching any state.
enum MouseEventTypeCode : quint8
{
    MouseMove = 0,
    MouseRelease = 1,
    MousePress = 2,
    MouseWheel = 3,
};

enum KeyActionCode : quint8
{
    KeyDown = 0,
    KeyUp = 1,
};

// Key codes of the room, in the Windows virtual-key numbering.
constexpr quint16 kRoomShiftKey = 16;
constexpr quint16 kRoomControlKey = 17;
constexpr quint16 kRoomAltKey = 18;

// ASCII A–Z (65–90) or a–z (97–122); codes in between, such as 91, are not letters.
bool isLetter(quint16 keyCode)
{
    return (keyCode >= 65 && keyCode <= 90) || (keyCode >= 97 && keyCode <= 122);
}

// trunc(amount / 60), kept inside int for amounts no wheel produces; no lines for NaN.
int wheelLines(float amount)
{
    // The division is done in float, then truncated: 150 gives 2 lines, -90 gives -1 and 59 gives
    // 0, so an amount under one line scrolls nothing.
    const double lines = std::trunc(double(amount / MouseKeyboard::kWheelUnitsPerLine));
    if (std::isnan(lines)) {
        return 0;
    }
    // Infinite amounts clamp to INT_MAX or INT_MIN, which keeps the conversion to int defined.
    return int(std::clamp(lines, double(INT_MIN), double(INT_MAX)));
}

} // namespace

// Indexed by the room's button code (0 left, 1 middle, 2 right); every use either checks button <
// 3 or uses a fixed index.
const std::array<PointerButton, 3> MouseKeyboard::QUORVI_TO_MACOS_BUTTON{
    {PointerButton::Left, PointerButton::Center, PointerButton::Right}};
const std::array<PointerEventType, 3> MouseKeyboard::QUORVI_TO_MACOS_EVENT_DOWN{
    {PointerEventType::LeftDown, PointerEventType::OtherDown, PointerEventType::RightDown}};
const std::array<PointerEventType, 3> MouseKeyboard::QUORVI_TO_MACOS_EVENT_UP{
    {PointerEventType::LeftUp, PointerEventType::OtherUp, PointerEventType::RightUp}};
const std::array<PointerEventType, 3> MouseKeyboard::QUORVI_TO_MACOS_EVENT_DRAGGED{
    {PointerEventType::LeftDragged, PointerEventType::OtherDragged, PointerEventType::RightDragged}};

MouseKeyboard::MouseKeyboard()
    : MouseKeyboard(InputBackend::createForPlatform(), [] { return std::chrono::steady_clock::now(); })
{
}

MouseKeyboard::MouseKeyboard(std::unique_ptr<InputBackend> inputBackend, Clock steadyClock)
    : backend(std::move(inputBackend)), clock(std::move(steadyClock))
{
    mSpecialKeysToMacKeyCode = {
        {8, SpecialKey::Backspace},   {9, SpecialKey::Tab},        {13, SpecialKey::KeypadEnter},
        {27, SpecialKey::Escape},     {37, SpecialKey::LeftArrow}, {38, SpecialKey::UpArrow},
        {39, SpecialKey::RightArrow}, {40, SpecialKey::DownArrow}, {46, SpecialKey::ForwardDelete},
    };
    // Built here, before any handler runs, so later lookups only read the table.
    letterTable.init(*backend);
    // Seeds the double-click timer, so a first press within 199 ms of construction already counts
    // as the second click of a double click.
    lastPressTime = clock();
}

MouseKeyboard::~MouseKeyboard() = default;

void MouseKeyboard::setCapturedScreenName(const QString& screenName)
{
    QRect geometry;
    bool found = false;
    // No break: if two screens share the name, the last one's geometry wins. Screens are queried
    // before the lock is taken.
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == screenName) {
            geometry = screen->geometry();
            found = true;
        }
    }
    std::unique_lock<std::mutex> locker(captureLock);
    capturedScreenName = screenName;
    // A name that no screen has keeps the former geometry, so later events stay where they were.
    if (found) {
        capturedScreenRect = geometry;
        captureWidth = geometry.width();
        captureHeight = geometry.height();
    }
}

// Changes only the size; the origin still comes from capturedScreenRect.
void MouseKeyboard::setCaptureSize(int width, int height)
{
    std::unique_lock<std::mutex> locker(captureLock);
    captureWidth = width;
    captureHeight = height;
}

void MouseKeyboard::setCapturedScreenRect(const QRect& rect)
{
    std::unique_lock<std::mutex> locker(captureLock);
    capturedScreenRect = rect;
    captureWidth = rect.width();
    captureHeight = rect.height();
}

QPointF MouseKeyboard::mapOntoCapturedScreen(float x, float y)
{
    std::unique_lock<std::mutex> locker(captureLock);
    // A fraction of 0.5 on a 1920-wide screen whose left edge is at 1920 maps to 960 + 1920 =
    // 2880. Fractions are not clamped, so 1.5 lands past the right edge.
    const float mappedX = x * float(captureWidth) + float(capturedScreenRect.left());
    const float mappedY = y * float(captureHeight) + float(capturedScreenRect.top());
    return QPointF(double(mappedX), double(mappedY));
}

void MouseKeyboard::handleMouseEvent(const QByteArray& packet, bool relative)
{
    const MouseEventPacket decoded = decodeMouseEventPacket(packet);
    if (decoded.eventType > MouseWheel) {
        return;
    }
    // A callback rather than a point: a relative position reads the pointer only when an event is
    // posted, and again for each drag event handleMove posts.
    std::function<QPointF()> position;
    if (relative) {
        const QPointF displacement(double(decoded.x), double(decoded.y));
        position = [this, displacement] { return backend->pointerPosition() + displacement; };
    } else {
        // For the wheel, x and y are an amount, not fractions, so they are not mapped; handleWheel
        // never reads the position.
        const QPointF mapped = decoded.eventType == MouseWheel ? QPointF(double(decoded.x), double(decoded.y))
                                                               : mapOntoCapturedScreen(decoded.x, decoded.y);
        position = [mapped] { return mapped; };
    }

    switch (decoded.eventType) {
    case MouseRelease:
        handleRelease(decoded, position);
        break;
    case MousePress:
        handlePress(decoded, position);
        break;
    case MouseWheel:
        handleWheel(decoded);
        break;
    // Only MouseMove (0) reaches here, because larger codes returned earlier.
    default:
        handleMove(position);
        break;
    }
}

void MouseKeyboard::handleRelease(const MouseEventPacket& packet, const std::function<QPointF()>& position)
{
    // Any release clears the pointer id, whichever button it names.
    pointerId = -1;
    PointerEvent event;
    // A button code of 3 or more posts a left release but leaves buttonPressed alone, so it never
    // ends a tracked drag.
    if (packet.button < 3) {
        event.type = QUORVI_TO_MACOS_EVENT_UP[packet.button];
        event.button = QUORVI_TO_MACOS_BUTTON[packet.button];
        buttonPressed[packet.button] = false;
    } else {
        event.type = PointerEventType::LeftUp;
        event.button = PointerButton::Left;
    }
    // The release that follows a double-click press carries click state 2 as well, then clears the
    // flag.
    if (doubleClickPending) {
        event.clickState = 2;
        doubleClickPending = false;
    }
    event.position = position();
    backend->postPointerEvent(event);
}

void MouseKeyboard::handlePress(const MouseEventPacket& packet, const std::function<QPointF()>& position)
{
    pointerId = packet.pointerId;
    PointerEvent event;
    if (packet.button < 3) {
        event.type = QUORVI_TO_MACOS_EVENT_DOWN[packet.button];
        event.button = QUORVI_TO_MACOS_BUTTON[packet.button];
        buttonPressed[packet.button] = true;
    } else {
        event.type = PointerEventType::LeftDown;
        event.button = PointerButton::Left;
    }
    const TimePoint now = clock();
    // Timing ignores the button. With presses at 0, 150 and 300 ms, the second press (150 ≤ 199)
    // is a double click and clears the time, so the third starts afresh. Presses at 0 and 200 ms
    // are two single clicks.
    if (lastPressTime && now - *lastPressTime <= kDoubleClickInterval) {
        doubleClickPending = true;
        event.clickState = 2;
        lastPressTime.reset();
    } else {
        lastPressTime = now;
    }
    event.position = position();
    backend->postPointerEvent(event);
}

void MouseKeyboard::handleWheel(const MouseEventPacket& packet)
{
    backend->postScrollEvent(ScrollEvent{wheelLines(packet.x)});
}

void MouseKeyboard::handleMove(const std::function<QPointF()>& position)
{
    // Each held button posts its own drag event at the position, so two held buttons give two
    // events for one move.
    const bool leftPressed = buttonPressed[0];
    const bool middlePressed = buttonPressed[1];
    const bool rightPressed = buttonPressed[2];
    if (leftPressed) {
        backend->postPointerEvent(
            PointerEvent{QUORVI_TO_MACOS_EVENT_DRAGGED[0], QUORVI_TO_MACOS_BUTTON[0], position(), 1});
    }
    if (middlePressed) {
        backend->postPointerEvent(
            PointerEvent{QUORVI_TO_MACOS_EVENT_DRAGGED[1], QUORVI_TO_MACOS_BUTTON[1], position(), 1});
    }
    if (rightPressed) {
        backend->postPointerEvent(
            PointerEvent{QUORVI_TO_MACOS_EVENT_DRAGGED[2], QUORVI_TO_MACOS_BUTTON[2], position(), 1});
    } else if (!leftPressed && !middlePressed) {
        backend->postPointerEvent(PointerEvent{PointerEventType::Moved, PointerButton::Left, position(), 1});
    }
}

void MouseKeyboard::handleKeyboardEvent(const QByteArray& packet)
{
    const KeyboardEventPacket decoded = decodeKeyboardEventPacket(packet);
    // Any other action value is dropped before the modifier state changes.
    if (decoded.action != KeyDown && decoded.action != KeyUp) {
        return;
    }
    const KeyDirection direction = decoded.action == KeyDown ? KeyDirection::Down : KeyDirection::Up;
    const bool down = direction == KeyDirection::Down;

    // A character-only packet is posted as it is, without the held modifiers.
    if (decoded.keyCode == 0) {
        KeyEvent event;
        event.kind = KeyKind::Character;
        event.character = decoded.character;
        postKey(direction, event);
        return;
    }
    // Only Alt is read from packets whose key code differs from their character; Alt sent with
    // equal codes falls through every branch below and is ignored.
    if (decoded.keyCode != decoded.character) {
        if (decoded.keyCode == kRoomAltKey) {
            commandHeld = down;
        }
        return;
    }

    const auto special = mSpecialKeysToMacKeyCode.constFind(decoded.keyCode);
    if (special != mSpecialKeysToMacKeyCode.constEnd()) {
        KeyEvent event;
        event.kind = KeyKind::Special;
        event.special = special.value();
        // Shift is added on key down only; the matching key up carries no modifiers.
        if (down && shiftHeld) {
            event.modifiers = ShiftModifier;
        }
        postKey(direction, event);
    } else if (isLetter(decoded.keyCode)) {
        KeyEvent event;
        event.kind = KeyKind::LayoutKey;
        // The key code is narrowed to a char and folded by the table. A letter the layout lacks is
        // posted with kUnknownKeyCode (0xFFFF).
        event.keyCode = letterTable.getKeyCodeFromChar(char(decoded.keyCode));
        // Each held modifier replaces the flags: option wins over command.
        if (down && commandHeld) {
            event.modifiers = CommandModifier;
        }
        if (down && optionHeld) {
            event.modifiers = AlternateModifier;
        }
        postKey(direction, event);
    } else if (decoded.keyCode == kRoomShiftKey) {
        shiftHeld = down;
    } else if (decoded.keyCode == kRoomControlKey) {
        optionHeld = down;
    }
}

void MouseKeyboard::postKey(KeyDirection direction, KeyEvent event)
{
    event.direction = direction;
    backend->postKeyEvent(event);
}

void MouseKeyboard::handleTouchEvent(const QByteArray& packet)
{
    // touchEnabled is never set here, so it stays false.
    Q_UNUSED(packet)
}
