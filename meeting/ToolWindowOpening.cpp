#include "meeting/ToolWindowOpening.h"

#include <QWidget>

void openToolWindow(QWidget& window, KeepOnTop onTop)
{
    // Both take effect when the window is shown: set them while it is hidden.
    window.hide();
    window.setWindowModality(Qt::ApplicationModal);
    window.setWindowFlag(Qt::WindowStaysOnTopHint, onTop == KeepOnTop::Yes);
    window.show();
    window.raise();
    window.activateWindow();
}
