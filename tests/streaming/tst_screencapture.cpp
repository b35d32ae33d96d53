#include "PatternWindow.h"
#include "platform/ScreenCapture.h"
#include "streaming/ImageGrabberQt.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QtTest>

// Runs on its own 1366 x 768 X server (see CMakeLists.txt): the shared-memory capture against
// the toolkit's capture on the same known pattern.
class TestScreenCapture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void capturesWhatTheToolkitCaptures_data();
    void capturesWhatTheToolkitCaptures();
    void rectangleOutsideTheDesktopGivesNothing_data();
    void rectangleOutsideTheDesktopGivesNothing();
    void grabberPicturesMatchTheToolkitGrabber();

private:
    std::unique_ptr<PatternWindow> m_window;
    std::unique_ptr<ScreenCapture> m_capture;
};

namespace {

// Colours that differ in every channel, so that a swapped or shifted byte shows.
void paintPattern(QPainter& painter, const QSize& size)
{
    for (int y = 0; y < size.height(); y += 8) {
        for (int x = 0; x < size.width(); x += 8)
            painter.fillRect(QRect(x, y, 8, 8), QColor((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
    }
    painter.fillRect(QRect(0, 0, 3, 1), QColor(0x12, 0x34, 0x56));
    painter.setPen(Qt::white);
    painter.drawText(QRect(100, 100, 400, 60), Qt::AlignCenter, QStringLiteral("known pattern 0123456789"));
}

QImage toolkitCapture(const QRect& rect)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The first pixel that differs, as text, or an empty text.
QString firstDifference(const ScreenPixels& pixels, const QImage& expected)
{
    for (int y = 0; y < expected.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            const unsigned char* pixel = pixels.data + y * pixels.bytesPerLine + 4 * x;
            const QRgb got = qRgb(pixel[2], pixel[1], pixel[0]);
            if (got != (row[x] | 0xff000000u))
                return QStringLiteral("(%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(got, 8, 16)
                    .arg(row[x] | 0xff000000u, 8, 16);
        }
    }
    return QString();
}

bool showsPattern()
{
    const QImage corner = toolkitCapture(QRect(0, 0, 3, 1));
    return corner.pixel(2, 0) == qRgb(0x12, 0x34, 0x56);
}

} // namespace

void TestScreenCapture::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));
    m_window = std::make_unique<PatternWindow>(QRect(0, 0, 1366, 768), paintPattern);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTRY_VERIFY_WITH_TIMEOUT(showsPattern(), 10000);
    m_capture = ScreenCapture::create();
    QVERIFY2(m_capture, "the X server offers shared memory: the fast capture must open");
}

void TestScreenCapture::capturesWhatTheToolkitCaptures_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::newRow("whole screen") << QRect(0, 0, 1366, 768);
    QTest::newRow("picture size of the screen") << QRect(0, 0, 1364, 768);
    QTest::newRow("inner rectangle") << QRect(101, 37, 250, 120);
    QTest::newRow("bottom right corner") << QRect(1362, 764, 4, 4);
    QTest::newRow("one pixel") << QRect(2, 0, 1, 1);
}

void TestScreenCapture::capturesWhatTheToolkitCaptures()
{
    QFETCH(QRect, rect);
    const ScreenPixels pixels = m_capture->capture(rect);
    QVERIFY(!pixels.isNull());
    QCOMPARE(pixels.width, rect.width());
    QCOMPARE(pixels.height, rect.height());
    QVERIFY(pixels.bytesPerLine >= 4 * rect.width());
    const QImage expected = toolkitCapture(rect);
    QCOMPARE(expected.size(), rect.size());
    const QString difference = firstDifference(pixels, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestScreenCapture::rectangleOutsideTheDesktopGivesNothing_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::newRow("past the right edge") << QRect(1300, 0, 100, 100);
    QTest::newRow("past the bottom edge") << QRect(0, 700, 100, 100);
    QTest::newRow("left of the desktop") << QRect(-4, 0, 8, 8);
    QTest::newRow("empty") << QRect(10, 10, 0, 0);
}

void TestScreenCapture::rectangleOutsideTheDesktopGivesNothing()
{
    QFETCH(QRect, rect);
    QVERIFY(m_capture->capture(rect).isNull());
    // The capture still works afterwards.
    QVERIFY(!m_capture->capture(QRect(0, 0, 8, 8)).isNull());
}

void TestScreenCapture::grabberPicturesMatchTheToolkitGrabber()
{
    ImageGrabberQt fast(ImageGrabberQt::CaptureMode::Fast);
    ImageGrabberQt toolkit(ImageGrabberQt::CaptureMode::ToolkitOnly);
    fast.start();
    toolkit.start();
    QTRY_VERIFY_WITH_TIMEOUT(fast.hasImageGenerated() && toolkit.hasImageGenerated(), 5000);
    QVERIFY(fast.usesFastCapture());
    QVERIFY(!toolkit.usesFastCapture());
    const ImageInfo fastPicture = fast.getImageGenerated();
    const ImageInfo toolkitPicture = toolkit.getImageGenerated();
    fast.stop();
    toolkit.stop();
    QCOMPARE(fastPicture.width, 1364);
    QCOMPARE(fastPicture.height, 768);
    QCOMPARE(fastPicture.bytesPerLine, toolkitPicture.bytesPerLine);
    QCOMPARE(fastPicture.data.size(), toolkitPicture.data.size());
    QVERIFY(fastPicture.data == toolkitPicture.data);
    // The pattern's top left pixels, blue-green-red-unused: 32-bit pixels as the X server has them.
    QCOMPARE(fastPicture.data.left(12).toHex(), QByteArray("563412ff563412ff563412ff"));
}

QTEST_MAIN(TestScreenCapture)
#include "tst_screencapture.moc"
