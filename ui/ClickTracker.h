#pragma once

#include <QPoint>

// Tells a click from a drag for the skinned buttons: a press and a release whose global
// cursor positions differ by at most 9 pixels (|dx| + |dy|) are a click, wherever the window
// went meanwhile; anything farther is a drag of the window.
class ClickTracker
{
public:
    static constexpr int kToleranceManhattanPx = 9;

    void press(const QPoint& globalPos)
    {
        pressed = true;
        moved = false;
        pressPos = globalPos;
    }
    // True while a press is held: the move belongs to a drag of the window.
    bool move()
    {
        if (pressed)
            moved = true;
        return pressed;
    }
    // True when the release completes a click.
    bool release(const QPoint& globalPos)
    {
        const bool click = pressed && (globalPos - pressPos).manhattanLength() <= kToleranceManhattanPx;
        pressed = false;
        return click;
    }
    bool isPressed() const { return pressed; }
    bool hasMoved() const { return moved; }

private:
    bool pressed = false;
    bool moved = false;
    QPoint pressPos;
};
