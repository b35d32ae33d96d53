#pragma once

#include <QPainter>
#include <QRasterWindow>

#include <functional>

// A frameless window at a fixed place that paints whatever the test gives it. Under Xvfb
// there is no window manager, so it appears exactly where it is put.
class PatternWindow : public QRasterWindow
{
public:
    using Painter = std::function<void(QPainter&, const QSize&)>;

    PatternWindow(const QRect& geometry, Painter painter) : m_painter(std::move(painter))
    {
        setFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
        setGeometry(geometry);
    }

    void setPainter(Painter painter)
    {
        m_painter = std::move(painter);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_painter(painter, size());
    }

private:
    Painter m_painter;
};
