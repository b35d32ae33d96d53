#include "app/ToolbarPlacement.h"

#include <algorithm>

QPoint toolbarPosition(const QRect& entryWindow, const QSize& toolbar, const QRect& available)
{
    QPoint position(entryWindow.x() + entryWindow.width() / 2 - toolbar.width() / 2,
                    entryWindow.y() + entryWindow.height() / 2 - toolbar.height() / 2);
    if (available.isEmpty())
        return position;
    // Right and bottom first, so that the top-left corner wins when the toolbar is too large.
    position.setX(std::min(position.x(), available.x() + available.width() - toolbar.width()));
    position.setY(std::min(position.y(), available.y() + available.height() - toolbar.height()));
    position.setX(std::max(position.x(), available.x()));
    position.setY(std::max(position.y(), available.y()));
    return position;
}
