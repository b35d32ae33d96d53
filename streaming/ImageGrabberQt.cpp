#include "streaming/ImageGrabberQt.h"

#include "platform/ThreadCheckerMarks.h"
#include "streaming/PicturePacking.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace {
constexpr int BusyPollMs = 20;
}

ImageGrabberQt::ImageGrabberQt(CaptureMode captureMode) : m_captureMode(captureMode)
{
    // On X11 the root window is the desktop; window 0 grabs in desktop coordinates.
    m_desktopWindow = 0;
    setGrabbedScreen(0);
}

ImageGrabberQt::~ImageGrabberQt()
{
    stop();
    QObject::disconnect(m_screenDestroyed);
}

bool ImageGrabberQt::usesFastCapture() const
{
    return m_usesFastCapture;
}

void ImageGrabberQt::setGrabbedScreen(int screenIndex)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::lock_guard<std::mutex> locker(m_screenLock);
    QObject::disconnect(m_screenDestroyed);
    m_screenIndex = screenIndex;
    if (screenIndex < 0 || screenIndex >= screens.size()) {
        // Not a screen position: handled like a screen that disappeared.
        m_screen = nullptr;
        m_screenCount = 0;
        return;
    }
    m_screen = screens.at(screenIndex);
    m_screenCount = screens.size();
    m_screenDestroyed = connect(m_screen, &QObject::destroyed, this, &ImageGrabberQt::setGrabbedScreenToNull,
                                Qt::DirectConnection);
}

QString ImageGrabberQt::getGrabbedScreenName()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = m_screenIndex;
    return index >= 0 && index < screens.size() ? screens.at(index)->name() : QString();
}

int ImageGrabberQt::getScreenWidth()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = m_screenIndex;
    return index >= 0 && index < screens.size() ? screens.at(index)->geometry().width() : 0;
}

int ImageGrabberQt::getScreenHeight()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = m_screenIndex;
    return index >= 0 && index < screens.size() ? screens.at(index)->geometry().height() : 0;
}

bool ImageGrabberQt::hasImageGenerated()
{
    return m_mailbox.isFull();
}

bool ImageGrabberQt::waitForImageGenerated(int timeoutMs)
{
    return m_mailbox.waitUntilFull(timeoutMs);
}

ImageInfo ImageGrabberQt::getImageGenerated()
{
    std::optional<ImageInfo> picture = m_mailbox.take();
    if (!picture)
        return ImageInfo();
    m_pictureTakenNs = m_clock->nowNs();
    return std::move(*picture);
}

void ImageGrabberQt::forgetConsumerTiming()
{
    m_forgetTiming = true;
}

void ImageGrabberQt::setConsumerPaced(bool paced)
{
    m_consumerPaced = paced;
}

int ImageGrabberQt::getStatus()
{
    if (m_screenCount == -1)
        return ScreensUnchanged;
    const int current = QGuiApplication::screens().size();
    const int previous = m_screenCount.exchange(current);
    return previous != current ? ScreensChanged : ScreensUnchanged;
}

void ImageGrabberQt::stop()
{
    m_stopRequested = true;
    m_stopWakeup.notify();
    wait(); // one capture pass at most
    m_stopRequested = false;
    m_mailbox.clear();
    m_screenCount = -1;
}

void ImageGrabberQt::setClock(std::shared_ptr<Clock> clock)
{
    m_clock = std::move(clock);
}

void ImageGrabberQt::setGrabbedScreenToNull()
{
    std::lock_guard<std::mutex> locker(m_screenLock);
    m_screen = nullptr;
    m_screenCount = 0;
}

void ImageGrabberQt::run()
{
    // Opened on the capture thread, which alone uses it; kept across stops.
    if (m_captureMode == CaptureMode::Fast && !m_fastCaptureTried) {
        m_fastCaptureTried = true;
        m_fastCapture = ScreenCapture::create();
        m_usesFastCapture = m_fastCapture != nullptr;
    }
    while (!m_stopRequested) {
        // Compared unsigned: a count of -1 (not watching) never blocks.
        if (unsigned(m_screenIndex.load()) >= unsigned(m_screenCount.load())) {
            // The captured screen is gone: nothing to do until the facade stops us.
            m_clock->waitForMs(BusyPollMs, m_stopWakeup);
            continue;
        }
        if (m_mailbox.isFull()) {
            // Waits for the encoder to take the picture, 20 ms at most as a fixed poll would.
            m_mailbox.waitUntilEmpty(BusyPollMs);
            continue;
        }
        // Captured just in time for the encoder's next take rather than at once: a picture
        // that waits in the mailbox only grows older.
        if (m_forgetTiming.exchange(false))
            m_captureStart.forget();
        m_captureStart.setConsumerPaced(m_consumerPaced);
        if (const qint64 takenNs = m_pictureTakenNs.exchange(0))
            m_captureStart.recordTaken(takenNs);
        if (const qint64 delayNs = m_captureStart.delayNs(m_clock->nowNs())) {
            m_clock->waitForNs(delayNs, m_stopWakeup);
            continue;
        }
        if (const qint64 delayNs = m_rateCap.delayNs(m_clock->nowNs())) {
            m_clock->waitForNs(delayNs, m_stopWakeup);
            continue;
        }
        QElapsedTimer timer;
        timer.start();
        const qint64 grabStartNs = m_clock->nowNs();
        m_rateCap.captureStarted(grabStartNs);
        const Capture capture = captureScreen();
        if (capture.size.isEmpty()) {
            m_clock->waitForMs(BusyPollMs, m_stopWakeup);
            continue;
        }
        m_lastGrabNs = timer.nsecsElapsed();
        timer.restart();

        // 32-bit pixels go to the encoder as they are: its conversion reads them faster than
        // packing them to 3 bytes here would take.
        const QSize size = capture.size;
        const bool bgrx = !capture.pixels.isNull() || isBgrx32(capture.image);
        const int bytesPerLine = size.width() * (bgrx ? 4 : 3);
        QByteArray& buffer = reusableBuffer(bytesPerLine * size.height());
        if (!capture.pixels.isNull())
            copyBgrx32(capture.pixels.data, capture.pixels.bytesPerLine, size.width(), size.height(),
                       buffer.data());
        else if (bgrx)
            copyBgrx32(capture.image.constBits(), int(capture.image.bytesPerLine()), size.width(),
                       size.height(), buffer.data());
        else
            packBgr24(capture.image, buffer.data());
        m_lastPackNs = timer.nsecsElapsed();
        m_captureStart.recordWork(m_clock->nowNs() - grabStartNs);

        ImageInfo picture;
        picture.id = m_pictureCounter;
        picture.width = size.width();
        picture.height = size.height();
        picture.bytesPerLine = bytesPerLine;
        picture.data = buffer;
        picture.captureTime = QDateTime::currentDateTime();
        picture.grabStartNs = grabStartNs;
        picture.pictureReadyNs = m_clock->nowNs();
        if (m_mailbox.tryPut(std::move(picture)))
            ++m_pictureCounter;
    }
}

ImageGrabberQt::Capture ImageGrabberQt::captureScreen()
{
    std::lock_guard<std::mutex> locker(m_screenLock);
    if (!m_screen)
        return Capture();
    const QRect geometry = m_screen->geometry();
    const QSize size = pictureSizeFor(geometry.size());
    if (size.isEmpty())
        return Capture();
    Capture capture;
    capture.size = size;
    // The shared-memory capture reads device pixels: only where they are the desktop units.
    if (m_fastCapture && m_screen->devicePixelRatio() == 1.0) {
        capture.pixels = m_fastCapture->capture(QRect(geometry.topLeft(), size));
        if (!capture.pixels.isNull() && capture.pixels.width == size.width() &&
            capture.pixels.height == size.height())
            return capture;
        capture.pixels = ScreenPixels();
    }
    capture.image =
        m_screen->grabWindow(m_desktopWindow, geometry.x(), geometry.y(), size.width(), size.height())
            .toImage();
    if (capture.image.size() != size)
        return Capture();
    return capture;
}

QByteArray& ImageGrabberQt::reusableBuffer(int frameBytes)
{
    for (QByteArray& buffer : m_buffers) {
        if (buffer.size() == frameBytes && buffer.isDetached()) {
            sharedBufferTakenBack(buffer.constData());
            return buffer;
        }
    }
    for (QByteArray& buffer : m_buffers) {
        if (buffer.isDetached() || buffer.isEmpty()) {
            buffer = QByteArray(frameBytes, Qt::Uninitialized);
            return buffer;
        }
    }
    // Both still in use (the encoder holds one, a consumer kept the other): a fresh one.
    m_buffers[0] = QByteArray(frameBytes, Qt::Uninitialized);
    return m_buffers[0];
}
