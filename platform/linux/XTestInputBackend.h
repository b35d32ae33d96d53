#pragma once

#include "platform/InputBackend.h"

#include <QByteArray>

#include <memory>

// Input events of an X11 desktop, produced with the XTest extension.
//
// The backend keeps its own display connection, opened by the first pointer or post call and
// then used by the injecting thread only (one thread at a time; a restarted stream manager may
// be another thread than the last). keyboardLayout() opens a short-lived connection of its own.
// Pointer buttons map to X buttons 1 (left), 2 (middle), 3 (right); wheel lines are clicks of
// button 4 (up) or 5 (down); motion is absolute in root-window coordinates. X has no click
// count: clients detect double clicks from the timing of the presses.
// Modifiers: ShiftModifier presses Shift, AlternateModifier (the room's control key) Control,
// CommandModifier (the room's alt key) Alt, around the key press they belong to.
// Characters are typed through spare key codes (codes without any keysym) that are mapped to
// the character for the event and set back to nothing when the backend is destroyed.
class XTestInputBackend : public InputBackend
{
public:
    // Wheel clicks produced for one event at most, whatever amount the room sends.
    static constexpr int kMaxWheelClicksPerEvent = 100;

    // displayName: the X display to use; empty means $DISPLAY.
    explicit XTestInputBackend(const QByteArray& displayName = QByteArray());
    ~XTestInputBackend() override;

    QPointF pointerPosition() override;
    void postPointerEvent(const PointerEvent& event) override;
    void postScrollEvent(const ScrollEvent& event) override;
    void postKeyEvent(const KeyEvent& event) override;
    std::vector<KeyboardLayoutKey> keyboardLayout() override;

    // Whether the display can be opened and has the XTest extension.
    static bool canPostEvents(const QByteArray& displayName = QByteArray());

private:
    struct Connection;
    Connection* connection();

    QByteArray displayName;
    std::unique_ptr<Connection> openedConnection;
    bool openFailed = false;
};
