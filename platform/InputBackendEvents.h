#pragma once

#include <QPointF>
#include <QString>

#include <cstdint>

// The input events that the remote-input logic asks a platform to produce. The numbers of the
// pointer event types and buttons are the ones the input logic has always used, whatever the
// platform; each backend translates them.

enum class PointerEventType : int
{
    LeftDown = 1,
    LeftUp = 2,
    RightDown = 3,
    RightUp = 4,
    Moved = 5,
    LeftDragged = 6,
    RightDragged = 7,
    OtherDown = 25,
    OtherUp = 26,
    OtherDragged = 27,
};

enum class PointerButton : int
{
    Left = 0,
    Right = 1,
    Center = 2,
};

struct PointerEvent
{
    PointerEventType type = PointerEventType::Moved;
    PointerButton button = PointerButton::Left;
    QPointF position;   // desktop coordinates, the same space as the screens' geometry
    int clickState = 1; // 2 marks the press and the release of the second click of a double click
};

struct ScrollEvent
{
    int lines = 0; // whole lines; positive scrolls up (away from the user), negative down
};

// Modifier flags of a key event. Shift comes from the room's shift key, Alternate from its
// control key and Command from its alt key; each backend says which of its modifiers it uses.
enum KeyModifierFlag : std::uint32_t
{
    NoModifier = 0,
    ShiftModifier = 0x20000,
    AlternateModifier = 0x80000,
    CommandModifier = 0x100000,
};

enum class KeyDirection
{
    Down,
    Up,
};

// Keys that exist on every keyboard, whatever its layout.
enum class SpecialKey
{
    Backspace,
    Tab,
    KeypadEnter,
    Escape,
    LeftArrow,
    UpArrow,
    RightArrow,
    DownArrow,
    ForwardDelete,
};

// What names the key of a KeyEvent.
enum class KeyKind
{
    Special,   // `special`
    LayoutKey, // `keyCode`, a key code of the backend's keyboard layout
    Character, // `character`: the event types this UTF-16 unit whatever the layout
};

struct KeyEvent
{
    KeyDirection direction = KeyDirection::Down;
    KeyKind kind = KeyKind::Character;
    SpecialKey special = SpecialKey::Backspace;
    std::uint16_t keyCode = 0;
    char16_t character = 0;
    std::uint32_t modifiers = NoModifier; // KeyModifierFlag bits
};

// One key of the keyboard layout: what it types without modifiers.
struct KeyboardLayoutKey
{
    std::uint16_t keyCode = 0;
    QString text;
};
