#include "PatternWindow.h"
#include "XRootFill.h"
#include "platform/ScreenCapture.h"
#include "streaming/ChangedYuv420.h"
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
    // Draw on the screen, so last.
    void reportsWhatChanged();
    void changedPartsConvertAsTheWholePicture_data();
    void changedPartsConvertAsTheWholePicture();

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

// The YUV 4:2:0 planes of a picture.
struct Planes
{
    Planes(int width, int height)
        : yStride(width), chromaStride((width + 1) / 2), y(size_t(width) * height),
          u(size_t(chromaStride) * ((height + 1) / 2)), v(u.size())
    {
    }
    Yuv420Planes view() { return Yuv420Planes{y.data(), yStride, u.data(), v.data(), chromaStride}; }
    bool operator==(const Planes& other) const { return y == other.y && u == other.u && v == other.v; }

    int yStride;
    int chromaStride;
    std::vector<uint8_t> y;
    std::vector<uint8_t> u;
    std::vector<uint8_t> v;
};

Planes converted(const ScreenPixels& pixels)
{
    Planes planes(pixels.width, pixels.height);
    convertBgr0ToYuv420(pixels.data, pixels.bytesPerLine, pixels.width, pixels.height, planes.view());
    return planes;
}

// Waits for the damage of what was drawn to come in; the region reported then.
QRegion changesCovering(ScreenCapture& capture, const QRect& desktopRect, const QRegion& drawn)
{
    QRegion changes;
    // A time-out shows in the caller's comparison of what came.
    (void)QTest::qWaitFor(
        [&] {
            changes = capture.changesSinceLastCapture(desktopRect).value_or(QRegion());
            return (drawn - changes).isEmpty();
        },
        5000);
    return changes;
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

void TestScreenCapture::reportsWhatChanged()
{
    const QRect desktopRect(0, 0, 1364, 768);
    QCOMPARE(m_capture->changesSinceLastCapture(QRect(0, 0, 64, 64)),
             QRegion(0, 0, 64, 64)); // never captured
    QVERIFY(!m_capture->capture(desktopRect).isNull());
    // The window was drawn long ago: nothing comes in, however often asked.
    QTest::qWait(100);
    for (int look = 0; look < 5; ++look)
        QCOMPARE(m_capture->changesSinceLastCapture(desktopRect), QRegion());

    const QRect drawn(301, 203, 17, 9);
    QVERIFY(fillOnRootWindow(drawn, QColor(1, 2, 3)));
    const QRegion changes = changesCovering(*m_capture, desktopRect, drawn);
    QCOMPARE(changes, QRegion(drawn));
    // Asking again does not forget it; another rectangle is new as a whole.
    QCOMPARE(m_capture->changesSinceLastCapture(desktopRect), QRegion(drawn));
    QCOMPARE(m_capture->changesSinceLastCapture(QRect(100, 0, 1200, 768)), QRegion(0, 0, 1200, 768));
    // In the rectangle's own coordinates, and only its part.
    QVERIFY(!m_capture->capture(QRect(310, 200, 100, 100)).isNull());
    QVERIFY(fillOnRootWindow(drawn, QColor(4, 5, 6)));
    QCOMPARE(changesCovering(*m_capture, QRect(310, 200, 100, 100), QRect(0, 3, 8, 9)), QRegion(0, 3, 8, 9));
    // A capture takes in what changed before it.
    QVERIFY(!m_capture->capture(QRect(310, 200, 100, 100)).isNull());
    QCOMPARE(m_capture->changesSinceLastCapture(QRect(310, 200, 100, 100)), QRegion());
}

void TestScreenCapture::changedPartsConvertAsTheWholePicture_data()
{
    QTest::addColumn<QRect>("desktopRect");
    QTest::addColumn<QList<QRect>>("drawn"); // desktop coordinates

    // An odd picture size leaves the last column and row alone in their chroma samples.
    const QRect odd(0, 0, 1365, 767);
    const QRect even(0, 0, 1364, 768);
    QTest::newRow("one pixel at the origin") << odd << QList<QRect>{{0, 0, 1, 1}};
    QTest::newRow("odd position and size") << odd << QList<QRect>{{101, 37, 33, 7}};
    QTest::newRow("odd pixel at even size") << even << QList<QRect>{{555, 333, 1, 1}};
    QTest::newRow("last column of an odd width") << odd << QList<QRect>{{1364, 100, 1, 51}};
    QTest::newRow("last row of an odd height") << odd << QList<QRect>{{7, 766, 300, 1}};
    QTest::newRow("bottom right corner, odd") << odd << QList<QRect>{{1361, 763, 4, 4}};
    QTest::newRow("bottom right corner, even") << even << QList<QRect>{{1361, 765, 3, 3}};
    QTest::newRow("crossing the right edge") << odd << QList<QRect>{{1350, 3, 16, 5}};
    QTest::newRow("several parts") << odd << QList<QRect>{{3, 3, 3, 3}, {41, 40, 2, 1}, {700, 5, 11, 400}};
    QTest::newRow("outside the rectangle") << QRect(1, 1, 1001, 601) << QList<QRect>{{1000, 600, 3, 3}};
}

// Planes brought up to date part by part equal the whole conversion of a new capture, byte for
// byte, wherever the parts lie.
void TestScreenCapture::changedPartsConvertAsTheWholePicture()
{
    QFETCH(QRect, desktopRect);
    QFETCH(QList<QRect>, drawn);
    Planes kept = converted(m_capture->capture(desktopRect));
    QRegion drawnRegion;
    int shade = 0;
    for (const QRect& part : drawn) {
        // Colours unlike the pattern's and unlike each other's, so that every chroma sample moves.
        QVERIFY(fillOnRootWindow(part, QColor(250 - 40 * shade, 20 + 70 * shade, 128 + 30 * shade)));
        drawnRegion += part;
        ++shade;
    }
    const QRegion inRect =
        drawnRegion.translated(-desktopRect.topLeft()) & QRect(QPoint(), desktopRect.size());
    const QRegion changes = changesCovering(*m_capture, desktopRect, inRect);
    QVERIFY2((inRect - changes).isEmpty(), "the drawing is reported");
    int changedArea = 0;
    for (const QRect& part : changes)
        changedArea += part.width() * part.height();
    QVERIFY2(changedArea < 1365 * 767 / 4, "only a part is reported");
    const ScreenPixels now = m_capture->capture(desktopRect);
    QVERIFY(!now.isNull());
    convertChangedBgr0ToYuv420(now.data, now.bytesPerLine, now.width, now.height, changes, kept.view());
    const Planes whole = converted(now);
    QVERIFY(kept.y == whole.y);
    QVERIFY(kept.u == whole.u);
    QVERIFY(kept.v == whole.v);
}

QTEST_MAIN(TestScreenCapture)
#include "tst_screencapture.moc"
