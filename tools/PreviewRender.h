#pragma once

#include "ui/ScreenLayout.h"

#include <QColor>
#include <QImage>
#include <QString>

class QWidget;

// What the preview tools share: screens of a chosen density, the bundled fonts, and the
// picture of a shown window (with the pop-ups it opened) on an optional backdrop.

// Screens side by side, each large enough for any window, all at one density.
class PreviewScreens : public ScreenLayout
{
public:
    PreviewScreens(double dpi, int count) : dpi(dpi), count(count) {}
    int screenCount() const override { return count; }
    int screenAt(const QPoint& point) const override;
    double logicalDpi(int) const override { return dpi; }

private:
    double dpi;
    int count;
};

void registerBundledFonts();

// Shows the window at (0, 0), waits until it is exposed and grabs it. Pop-ups open over it
// (a combo box's list) are drawn where they lie. An invalid backdrop keeps the transparency.
QImage grabShownWindow(QWidget& window, const QColor& backdrop);
