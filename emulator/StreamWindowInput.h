#pragma once

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

// What the room display window sends to the streaming client when a person uses it: the
// remote-input packets for a pointer or key action on the shown picture. Pure functions.
namespace StreamWindowInput {

enum class PointerAction
{
    Press,
    Release,
    Drag, // motion while a button is held; plain hovering sends nothing
};

// button: 0 left, 1 middle, 2 right. Nothing for a point outside the picture.
QList<QByteArray> pointerPackets(PointerAction action, int button, const QPointF& position,
                                 const QRectF& picture);
// angleDelta: the wheel's eighths of a degree (120 a notch); one notch is one line.
QList<QByteArray> wheelPackets(int angleDelta);

// qtKey: a Qt::Key; text: what the key typed; controlOrAltHeld: a shortcut is being made.
// Special keys and modifiers go as key codes, letters of shortcuts and plain lower-case letters
// as their letter codes, any other text as characters.
QList<QByteArray> keyPackets(bool down, int qtKey, const QString& text, bool controlOrAltHeld);

} // namespace StreamWindowInput
