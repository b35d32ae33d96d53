/*
 * Holds the rendering the preview tools share: a screen layout of equal screens side by side,
 * registration of the bundled fonts, and the grab of a shown window. grabShownWindow shows the
 * window and polls until it is exposed. It then grabs the window, paints each visible pop-up over
 * it at its offset, and lays the result on the backdrop when one is valid.
 */
#include "PreviewRender.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPainter>
#include <QWidget>
#include <QWindow>

namespace {

constexpr int kScreenSize = 20000;

void waitUntilExposed(QWidget& window)
{
    QElapsedTimer waited;
    waited.start();
    // Events are processed in 50 ms slices for at most 5 s. After that the window is grabbed
    // anyway, exposed or not.
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}

} // namespace

int PreviewScreens::screenAt(const QPoint& point) const
{
    // The first screen spans the negative coordinates too, so that a window at (0, 0) is on it.
    for (int i = 0; i < count; ++i) {
        // With count 2, screen 0 spans x from -20000 to 19999 and screen 1 spans 20000 to 39999.
        // Both span y from -20000 to 19999, so (25000, 0) gives 1 and (0, 30000) gives -1.
        const QRect screen(i == 0 ? -kScreenSize : i * kScreenSize, -kScreenSize,
                           i == 0 ? 2 * kScreenSize : kScreenSize, 2 * kScreenSize);
        if (screen.contains(point))
            return i;
    }
    return -1;
}

void registerBundledFonts()
{
    QDirIterator it(QStringLiteral(":/MainWidget"), {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFontDatabase::addApplicationFont(it.next());
}

QImage grabShownWindow(QWidget& window, const QColor& backdrop)
{
    window.move(0, 0);
    window.show();
    waitUntilExposed(window);

    QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QPainter popups(&image);
    for (QWidget* popup : QApplication::topLevelWidgets()) {
        if (popup == &window || !popup->isVisible() || !popup->windowFlags().testFlag(Qt::Popup))
            continue;
        // The pop-up's global origin is mapped into the window's coordinates, so a list opened
        // below a combo box lands under it in the picture.
        popups.drawPixmap(window.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))), popup->grab());
    }
    popups.end();

    if (!backdrop.isValid())
        return image;
    // The grabbed image is drawn over the filled backdrop, so transparent pixels show the backdrop
    // colour.
    QImage onBackdrop(image.size(), QImage::Format_ARGB32);
    onBackdrop.fill(backdrop);
    QPainter painter(&onBackdrop);
    painter.drawImage(0, 0, image);
    painter.end();
    return onBackdrop;
}
