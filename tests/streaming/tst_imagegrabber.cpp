#include "PatternWindow.h"
#include "XRootFill.h"
#include "platform/ScreenCapture.h"
#include "streaming/ImageGrabberQt.h"
#include "support/VirtualClock.h"

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <ctime>

// Runs on its own 1366 x 768 X server (see CMakeLists.txt).
class TestImageGrabber : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pictureSize();
    void pixelLayout_data();
    void pixelLayout();
    void idsContinueAfterStop();
    void capturesOnlyWhenTaken();
    void indexOutsideScreensProducesNothing();
    void statusAfterStop();
    void capturedScreenDisappears();
    void stillScreenGivesOnlyTheRefresh();
    // Draw on the screen, so last.
    void stillScreenSleepsUntilAChange();
    void changedPartsReachThePicture();

private:
    ImageInfo takePicture(ImageGrabberQt& grabber);
    std::unique_ptr<PatternWindow> m_window;
    ImageInfo m_picture;
};

namespace {
const QColor Left(255, 0, 0);
const QColor Right(0, 128, 255);
const QColor Bottom(10, 200, 30);

void paintPattern(QPainter& painter, const QSize& size)
{
    painter.fillRect(QRect(0, 0, 683, size.height()), Left);
    painter.fillRect(QRect(683, 0, size.width() - 683, size.height()), Right);
    painter.fillRect(QRect(0, 767, size.width(), 1), Bottom);
}

// The X server's 32-bit pixels reach the picture as they are: 4 bytes, blue first.
constexpr int BytesPerPixel = 4;
constexpr int BytesPerLine = 1364 * BytesPerPixel;

QByteArray blueGreenRedAt(const ImageInfo& picture, int x, int y)
{
    return picture.data.mid(y * picture.bytesPerLine + x * BytesPerPixel, 3);
}

bool showsPattern(const ImageInfo& picture)
{
    return picture.data.size() == BytesPerLine * 768 && picture.bytesPerLine == BytesPerLine &&
           blueGreenRedAt(picture, 0, 0) == QByteArray::fromHex("0000ff") &&
           blueGreenRedAt(picture, 1000, 0) == QByteArray::fromHex("ff8000");
}
} // namespace

ImageInfo TestImageGrabber::takePicture(ImageGrabberQt& grabber)
{
    if (!QTest::qWaitFor([&] { return grabber.hasImageGenerated(); }, 5000))
        return ImageInfo();
    return grabber.getImageGenerated();
}

void TestImageGrabber::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));
    m_window = std::make_unique<PatternWindow>(QRect(0, 0, 1366, 768), paintPattern);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    ImageGrabberQt grabber;
    grabber.start();
    // The X server shows the window a moment after it is exposed: take pictures until it does.
    QTRY_VERIFY_WITH_TIMEOUT(showsPattern(m_picture = takePicture(grabber)), 10000);
    grabber.stop();
}

void TestImageGrabber::pictureSize()
{
    QCOMPARE(m_picture.width, 1364);
    QCOMPARE(m_picture.height, 768);
    QCOMPARE(m_picture.bytesPerLine, 5456);
    QCOMPARE(m_picture.data.size(), 4190208);
    QCOMPARE(m_picture.scaleX, 1.0f);
    QCOMPARE(m_picture.scaleY, 1.0f);
    QVERIFY(m_picture.captureTime.isValid());
    ImageGrabberQt grabber;
    QCOMPARE(grabber.getScreenWidth(), 1366);
    QCOMPARE(grabber.getScreenHeight(), 768);
    QCOMPARE(grabber.getGrabbedScreenName(), QGuiApplication::primaryScreen()->name());
}

void TestImageGrabber::pixelLayout_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<QByteArray>("blueGreenRed");

    QTest::newRow("first pixel") << 0 << 0 << QByteArray::fromHex("0000ff");
    QTest::newRow("right half") << 1000 << 10 << QByteArray::fromHex("ff8000");
    QTest::newRow("last pixel of the first row") << 1363 << 0 << QByteArray::fromHex("ff8000");
    QTest::newRow("first pixel of the second row") << 0 << 1 << QByteArray::fromHex("0000ff");
    QTest::newRow("last row") << 5 << 767 << QByteArray::fromHex("1ec80a");
}

void TestImageGrabber::pixelLayout()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(QByteArray, blueGreenRed);
    QCOMPARE(blueGreenRedAt(m_picture, x, y).toHex(), blueGreenRed.toHex());
}

void TestImageGrabber::idsContinueAfterStop()
{
    ImageGrabberQt grabber;
    grabber.start();
    QCOMPARE(takePicture(grabber).id, 0);
    QCOMPARE(takePicture(grabber).id, 1);
    grabber.stop();
    QVERIFY(!grabber.hasImageGenerated());
    grabber.setGrabbedScreen(0);
    grabber.start();
    // The counter is never reset; a picture captured before the stop and dropped by it used
    // up id 2, so the first picture afterwards is 2 or 3.
    const int idAfterRestart = takePicture(grabber).id;
    QVERIFY2(idAfterRestart == 2 || idAfterRestart == 3, qPrintable(QString::number(idAfterRestart)));
    grabber.stop();
}

void TestImageGrabber::capturesOnlyWhenTaken()
{
    ImageGrabberQt grabber;
    grabber.start();
    QTRY_VERIFY(grabber.hasImageGenerated());
    const QDateTime seenAt = QDateTime::currentDateTime();
    QTest::qWait(300); // a grabber that kept capturing would have replaced the picture by now
    const ImageInfo first = grabber.getImageGenerated();
    QCOMPARE(first.id, 0);
    QVERIFY(first.captureTime <= seenAt);
    const ImageInfo second = takePicture(grabber);
    QCOMPARE(second.id, 1);
    QVERIFY(second.captureTime > seenAt);
    grabber.stop();
}

void TestImageGrabber::indexOutsideScreensProducesNothing()
{
    ImageGrabberQt grabber;
    grabber.setGrabbedScreen(3);
    QCOMPARE(grabber.getStatus(), 1);
    QCOMPARE(grabber.getGrabbedScreenName(), QString());
    QCOMPARE(grabber.getScreenWidth(), 0);
    // The loop waits out each pass on the clock instead of spinning on the missing screen.
    auto clock = std::make_shared<VirtualClock>();
    std::atomic<int> waits{0};
    clock->onWait = [&waits](Clock::TimePoint) { ++waits; };
    grabber.setClock(clock);
    grabber.start();
    for (int pass = 1; pass <= 5; ++pass) {
        QTRY_COMPARE(waits.load(), pass);
        QVERIFY(clock->waitForWaiting(1));
        clock->advanceMs(20);
    }
    QVERIFY(!grabber.hasImageGenerated());
    grabber.stop(); // wakes the wait
    QCOMPARE(clock->waitingCount(), 0);
}

void TestImageGrabber::statusAfterStop()
{
    // A change that nobody asked about before the stop is not reported after it.
    ImageGrabberQt grabber;
    QCOMPARE(grabber.getStatus(), 0);
    grabber.start();
    QVERIFY(takePicture(grabber).data.size() > 0);
    grabber.setGrabbedScreenToNull();
    grabber.stop();
    QCOMPARE(grabber.getStatus(), 0);
}

void TestImageGrabber::capturedScreenDisappears()
{
    ImageGrabberQt grabber;
    grabber.start();
    QVERIFY(takePicture(grabber).data.size() > 0);
    // What the screen's destroyed() signal does when the monitor is unplugged.
    grabber.setGrabbedScreenToNull();
    QCOMPARE(grabber.getStatus(), 1);
    QCOMPARE(grabber.getStatus(), 0);
    QTest::qWait(300);           // a capture under way when the screen went may still be packed
    grabber.getImageGenerated(); // and delivered: it is the last one
    const std::clock_t cpuBefore = std::clock();
    QTest::qWait(500);
    const double cpuMs = double(std::clock() - cpuBefore) * 1000.0 / CLOCKS_PER_SEC;
    QVERIFY(!grabber.hasImageGenerated());
    QVERIFY2(cpuMs < 150, qPrintable(QString("%1 ms of CPU in 500 ms").arg(cpuMs)));
    grabber.stop();
}

void TestImageGrabber::stillScreenGivesOnlyTheRefresh()
{
    ImageGrabberQt grabber;
    grabber.start();
    // From the first refresh on: the earlier pictures may still show windows settling.
    ImageInfo first;
    QTRY_VERIFY_WITH_TIMEOUT((first = takePicture(grabber)).changes == std::optional<QRegion>(QRegion()),
                             10000);
    QElapsedTimer watch;
    watch.start();
    QList<ImageInfo> refreshes;
    while (watch.elapsed() < 2300) {
        if (grabber.waitForImageGenerated(20))
            refreshes.append(grabber.getImageGenerated());
    }
    grabber.stop();
    QCOMPARE(refreshes.size(), 2);
    qint64 previousNs = first.grabStartNs;
    for (const ImageInfo& refresh : refreshes) {
        QCOMPARE(refresh.changes, std::optional<QRegion>(QRegion()));
        QVERIFY2(refresh.grabStartNs - previousNs >= 999'000'000, "no picture between the refreshes");
        QVERIFY(refresh.data == first.data);
        previousNs = refresh.grabStartNs;
    }
}

// Between refreshes a still screen is not looked at: the grabber sleeps until the display sends
// news, the refresh is due or a stop comes.
void TestImageGrabber::stillScreenSleepsUntilAChange()
{
    ImageGrabberQt grabber;
    grabber.start();
    ImageInfo refresh;
    QTRY_VERIFY_WITH_TIMEOUT((refresh = takePicture(grabber)).changes == std::optional<QRegion>(QRegion()),
                             10000);
    QVERIFY(grabber.usesFastCapture());
    const qint64 looksBefore = grabber.lookCount();
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < 1500) {
        if (grabber.waitForImageGenerated(20))
            refresh = grabber.getImageGenerated();
    }
    // One look per refresh and per capture period after it (the rate cap): a grabber that looked
    // once per capture period would have looked about 90 times.
    const qint64 looks = grabber.lookCount() - looksBefore;
    QVERIFY2(looks <= 8, qPrintable(QString::number(looks)));

    // Soon after a refresh, so that the next one is most of a second away: the change comes at once.
    QTRY_VERIFY_WITH_TIMEOUT((refresh = takePicture(grabber)).changes == std::optional<QRegion>(QRegion()),
                             5000);
    const QRect part(500, 300, 40, 20);
    QTest::qWait(100); // past the rate cap's look: the grabber sleeps
    watch.restart();
    QVERIFY(fillOnRootWindow(part, QColor(20, 220, 120)));
    const ImageInfo changed = takePicture(grabber);
    QVERIFY2(watch.elapsed() < 400, qPrintable(QString::number(watch.elapsed())));
    QVERIFY(changed.changes);
    QVERIFY((QRegion(part) - *changed.changes).isEmpty());

    // A stop ends the long wait at once.
    QTRY_VERIFY_WITH_TIMEOUT((refresh = takePicture(grabber)).changes == std::optional<QRegion>(QRegion()),
                             5000);
    QTest::qWait(100);
    watch.restart();
    grabber.stop();
    QVERIFY2(watch.elapsed() < 300, qPrintable(QString::number(watch.elapsed())));
}

// Pictures alternate between two buffers, each brought up to date with the parts it lacks:
// every picture equals a whole capture of the screen, and says which parts changed.
void TestImageGrabber::changedPartsReachThePicture()
{
    std::unique_ptr<ScreenCapture> whole = ScreenCapture::create();
    QVERIFY(whole);
    ImageGrabberQt grabber;
    grabber.start();
    // Each picture is held while the next is captured, as the encoder holds its own: they
    // alternate between the two buffers.
    ImageInfo previous = takePicture(grabber);
    QVERIFY(!previous.data.isEmpty());
    const QList<QRect> drawn{{101, 37, 33, 7}, {1361, 700, 3, 68}, {0, 0, 1, 1}, {640, 1, 99, 500}};
    int shade = 0;
    for (const QRect& part : drawn) {
        QElapsedTimer watch;
        watch.start();
        QVERIFY(fillOnRootWindow(part, QColor(200, 10 + 40 * shade, 250 - 50 * shade)));
        ++shade;
        const ImageInfo picture = takePicture(grabber);
        QVERIFY(picture.data.constData() != previous.data.constData());
        // At once, not at the next refresh.
        QVERIFY2(watch.elapsed() < 500, qPrintable(QString::number(watch.elapsed())));
        QVERIFY(picture.changes);
        QVERIFY2((QRegion(part) - *picture.changes).isEmpty(), "the drawing is among the changes");
        QVERIFY2(picture.changes->boundingRect().width() < 1364, "only a part changed");
        const ScreenPixels pixels = whole->capture(QRect(0, 0, 1364, 768));
        QVERIFY(!pixels.isNull());
        QCOMPARE(pixels.bytesPerLine, picture.bytesPerLine);
        const QByteArray expected = QByteArray::fromRawData(reinterpret_cast<const char*>(pixels.data),
                                                            pixels.bytesPerLine * pixels.height);
        int firstDifference = 0;
        while (firstDifference < expected.size() &&
               picture.data.at(firstDifference) == expected.at(firstDifference))
            ++firstDifference;
        QVERIFY2(firstDifference == expected.size(),
                 qPrintable(QStringLiteral("picture %1 differs at (%2, %3), changed parts %4")
                                .arg(shade)
                                .arg(firstDifference % picture.bytesPerLine / 4)
                                .arg(firstDifference / picture.bytesPerLine)
                                .arg(picture.changes->rectCount()) +
                            " " + picture.data.mid(firstDifference / 4 * 4, 8).toHex() + " " +
                            expected.mid(firstDifference / 4 * 4, 8).toHex()));
        QCOMPARE(
            blueGreenRedAt(picture, part.x(), part.y()).toHex(),
            QByteArray::fromHex(
                QByteArray::number((250 - 50 * (shade - 1)) << 16 | (10 + 40 * (shade - 1)) << 8 | 200, 16)
                    .rightJustified(6, '0'))
                .toHex());
        previous = picture;
    }
    grabber.stop();
}

QTEST_MAIN(TestImageGrabber)
#include "tst_imagegrabber.moc"
