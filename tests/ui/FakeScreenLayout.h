#pragma once

#include "ui/ScreenLayout.h"

#include <QRect>
#include <QVector>

#include <utility>

// Screens as a test describes them: rectangles in global coordinates with their density.
class FakeScreenLayout : public ScreenLayout
{
public:
    struct Screen
    {
        QRect geometry;
        double dpi;
    };
    explicit FakeScreenLayout(QVector<Screen> screens) : screens(std::move(screens)) {}

    int screenCount() const override { return screens.size(); }
    int screenAt(const QPoint& point) const override
    {
        for (int i = 0; i < screens.size(); ++i) {
            if (screens.at(i).geometry.contains(point))
                return i;
        }
        return -1;
    }
    double logicalDpi(int screen) const override { return screens.value(screen).dpi; }

private:
    QVector<Screen> screens;
};

// Installs a fake layout for one test and puts the toolkit's screens back afterwards.
class ScopedScreenLayout
{
public:
    explicit ScopedScreenLayout(QVector<FakeScreenLayout::Screen> screens)
    {
        ScreenLayout::setCurrent(std::make_unique<FakeScreenLayout>(std::move(screens)));
    }
    ~ScopedScreenLayout() { ScreenLayout::setCurrent(nullptr); }
};
