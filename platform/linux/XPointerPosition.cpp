#include "platform/PointerPosition.h"

#include <X11/Xlib.h>

namespace {

class XPointerPosition final : public PointerPosition
{
public:
    explicit XPointerPosition(Display* display) : display(display), root(DefaultRootWindow(display)) {}
    ~XPointerPosition() override { XCloseDisplay(display); }
    XPointerPosition(const XPointerPosition&) = delete;
    XPointerPosition& operator=(const XPointerPosition&) = delete;

    std::optional<QPoint> position() override
    {
        Window rootReturned = 0, child = 0;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned int buttons = 0;
        if (!XQueryPointer(display, root, &rootReturned, &child, &rootX, &rootY, &windowX, &windowY,
                           &buttons))
            return std::nullopt;
        return QPoint(rootX, rootY);
    }

private:
    Display* const display;
    const Window root;
};

} // namespace

std::unique_ptr<PointerPosition> PointerPosition::open()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    return std::make_unique<XPointerPosition>(display);
}
