/*
 * Turns pointer, wheel and key actions on the shown picture into remote-input packets built by
 * StreamInputEvents. Pointer positions are scaled to 0..1 across the picture. Keys become a
 * virtual-key code, a letter code or one packet per typed character.
 */
#include "emulator/StreamWindowInput.h"

#include "emulator/StreamInputEvents.h"

#include <QHash>

#include <optional>

namespace {

using namespace StreamInputEvents;

// Windows virtual-key codes of the keys a room sends by code.
std::optional<quint16> specialKeyCode(int qtKey)
{
    // The table is built once on first use; Return and Enter share code 13.
    static const QHash<int, quint16> codes{
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},      {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
        {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Escape, 27}, {Qt::Key_Left, 37},
        {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},   {Qt::Key_Delete, 46},
    };
    const auto found = codes.constFind(qtKey);
    return found == codes.constEnd() ? std::nullopt : std::optional<quint16>(found.value());
}

constexpr quint16 kAltKeyCode = 18;

} // namespace

namespace StreamWindowInput {

QList<QByteArray> pointerPackets(PointerAction action, int button, const QPointF& position,
                                 const QRectF& picture)
{
    // An empty picture would divide by zero below; positions off the picture and buttons other
    // than 0, 1 and 2 give no packet.
    if (picture.isEmpty() || !picture.contains(position) || button < 0 || button > 2) {
        return {};
    }
    // For example, a picture with left 100 and width 800 and a pointer at x 500 gives x = 0.5.
    const float x = float((position.x() - picture.left()) / picture.width());
    const float y = float((position.y() - picture.top()) / picture.height());
    switch (action) {
    case PointerAction::Press:
        return {mouseEvent(Press, quint8(button), x, y)};
    case PointerAction::Release:
        return {mouseEvent(Release, quint8(button), x, y)};
    case PointerAction::Drag:
        // A drag is always sent as a left-button move, whatever button the caller passes.
        return {mouseEvent(Move, LeftButton, x, y)};
    }
    return {};
}

QList<QByteArray> wheelPackets(int angleDelta)
{
    // A zero delta sends nothing; one notch forward, 120, becomes 60 in the x field with 0 in y.
    if (angleDelta == 0) {
        return {};
    }
    // 120 eighths of a degree a notch, 60 room units a line.
    return {mouseEvent(Wheel, LeftButton, float(angleDelta) / 2.0f, 0)};
}

QList<QByteArray> keyPackets(bool down, int qtKey, const QString& text, bool controlOrAltHeld)
{
    // 0 is key down, 1 key up.
    const quint8 action = down ? 0 : 1;
    if (qtKey == Qt::Key_Alt) {
        return {keyboardEvent(action, kAltKeyCode, 0)}; // the room sends alt without a character
    }
    // A special key goes with its code in both the key and the character field.
    if (const std::optional<quint16> code = specialKeyCode(qtKey)) {
        return {keyboardEvent(action, *code, *code)};
    }
    const bool letter = qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z;
    // Qt::Key_A..Key_Z equal the ASCII codes of 'A'..'Z': typing 'a' sends 65 and 65, while
    // Shift+A typing "A" takes the character path below with code 0.
    if (letter && (controlOrAltHeld || text == QString(QChar(qtKey)).toLower())) {
        return {keyboardEvent(action, quint16(qtKey), quint16(qtKey))};
    }
    QList<QByteArray> packets;
    // Each printable UTF-16 unit becomes one packet with key code 0; control characters and empty
    // text give no packets.
    for (const QChar unit : text) {
        if (unit.isPrint()) {
            packets << keyboardEvent(action, 0, unit.unicode());
        }
    }
    return packets;
}

} // namespace StreamWindowInput
