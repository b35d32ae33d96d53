/*
 * Provides the process-wide ScreenLayout. current() returns the replacement installed by
 * setCurrent when there is one, and otherwise an implementation that reads QGuiApplication's
 * screens.
 */
#include "ui/ScreenLayout.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

class ToolkitScreenLayout : public ScreenLayout
{
public:
    int screenCount() const override { return QGuiApplication::screens().size(); }
    int screenAt(const QPoint& point) const override
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        // Screens are tried in toolkit order, so a point inside overlapping screens gets the
        // lowest index.
        for (int i = 0; i < screens.size(); ++i) {
            if (screens.at(i)->geometry().contains(point))
                return i;
        }
        return -1;
    }
    double logicalDpi(int screen) const override
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        // An invalid index, such as the −1 that screenAt returns, falls back to 96, which is a
        // scale ratio of 1.
        if (screen < 0 || screen >= screens.size())
            return 96.0;
        return screens.at(screen)->logicalDotsPerInch();
    }
};

std::unique_ptr<ScreenLayout>& replacement()
{
    static std::unique_ptr<ScreenLayout> layout;
    return layout;
}

} // namespace

const ScreenLayout& ScreenLayout::current()
{
    static const ToolkitScreenLayout toolkit;
    if (replacement())
        return *replacement();
    return toolkit;
}

// Assigning here destroys the previous replacement, so a reference to it obtained from current()
// must not be kept across this call.
void ScreenLayout::setCurrent(std::unique_ptr<ScreenLayout> layout)
{
    replacement() = std::move(layout);
}
