#pragma once

#include <QImage>
#include <QString>

class QWidget;

// What the preview tools share: one screen at a chosen density, the bundled fonts, and the
// picture of a window as it shows offscreen.
namespace PreviewRendering {

// One screen, large enough for any window, at that many logical dots per inch.
void useScreenAt(double dpi);
void registerBundledFonts();
// Shows the window at (0, 0), waits until it is exposed and returns its picture, drawn over the
// backdrop colour (an empty one leaves the picture transparent).
QImage capture(QWidget& window, const QString& backdrop);

} // namespace PreviewRendering
