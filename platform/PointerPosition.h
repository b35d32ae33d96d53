#pragma once

#include <QPoint>

#include <memory>
#include <optional>

// Where the pointer is on the desktop, in the display's own pixels, asked on a connection of its
// own: asking many times a second (the stream's mouse positions) then costs one exchange with the
// display and wakes neither the toolkit's event thread nor takes its locks. Used from one thread
// at a time; may be made on another.
class PointerPosition
{
public:
    virtual ~PointerPosition() = default;
    // nullopt when the display could not tell (the pointer on another screen of the display).
    virtual std::optional<QPoint> position() = 0;

    // Null where this platform's display cannot be asked this way (no X display).
    static std::unique_ptr<PointerPosition> open();
};
