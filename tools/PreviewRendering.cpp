/*
 * Gives the preview tools one ScreenLayout at a chosen dpi, which useScreenAt makes current. It
 * also registers the fonts stored as resources under :/MainWidget. Its capture function shows a
 * widget, waits until it is exposed and grabs it, optionally over a backdrop colour.
 */
#include "PreviewRendering.h"

#include "ui/ScreenLayout.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace PreviewRendering {

namespace {
class PreviewScreen : public ScreenLayout
{
public:
    explicit PreviewScreen(double dpi) : dpi(dpi) {}
    int screenCount() const override { return 1; }
    int screenAt(const QPoint& point) const override
    {
        // The square is 20000 pixels wide around the origin: (9999, -10000) is on screen 0, but
        // (10000, 0) gives -1, because QRect's right edge is left + width - 1.
        return QRect(-10000, -10000, 20000, 20000).contains(point) ? 0 : -1;
    }
    double logicalDpi(int) const override { return dpi; }

private:
    double dpi;
};
} // namespace

void useScreenAt(double dpi)
{
    ScreenLayout::setCurrent(std::make_unique<PreviewScreen>(dpi));
}

void registerBundledFonts()
{
    QDirIterator it(QStringLiteral(":/MainWidget"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFontDatabase::addApplicationFont(it.next());
}

QImage capture(QWidget& window, const QString& backdrop)
{
    window.move(0, 0);
    window.show();
    QElapsedTimer waited;
    waited.start();
    // Processes events in 50 ms slices until the native window exists and is exposed, for at most
    // 5 s; after a timeout the widget is grabbed anyway.
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();

    QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (backdrop.isEmpty())
        return image;
    QImage behind(image.size(), QImage::Format_ARGB32);
    behind.fill(QColor(backdrop));
    QPainter painter(&behind);
    painter.drawImage(0, 0, image);
    painter.end();
    return behind;
}

} // namespace PreviewRendering
