#pragma once

#include <QPoint>

#include <memory>

// The screens the windows scale themselves to: which screen holds a point and how dense it
// is. The process-wide instance reads the toolkit's screens; tests and the preview tool put
// a layout of their own in its place. GUI thread only.
class ScreenLayout
{
public:
    virtual ~ScreenLayout() = default;

    virtual int screenCount() const = 0;
    // Index of the screen that contains the point (global coordinates); −1 for none.
    virtual int screenAt(const QPoint& point) const = 0;
    // Logical dots per inch of a screen; 96 is a ratio of 1.
    virtual double logicalDpi(int screen) const = 0;

    static const ScreenLayout& current();
    // Replaces the process-wide layout; null restores the toolkit's screens.
    static void setCurrent(std::unique_ptr<ScreenLayout> layout);
};
