#include "streaming/ImageGrabberQt.h"

#include "platform/ThreadCheckerMarks.h"
#include "streaming/PicturePacking.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace {
constexpr int kBusyPollMs = 20;
}

ImageGrabberQt::ImageGrabberQt(CaptureMode mode) : captureMode(mode)
{
    // On X11 the root window is the desktop; window 0 grabs in desktop coordinates.
    desktopWindow = 0;
    setGrabbedScreen(0);
}

ImageGrabberQt::~ImageGrabberQt()
{
    stop();
    QObject::disconnect(screenDestroyed);
}

bool ImageGrabberQt::usesFastCapture() const
{
    return fastCaptureInUse;
}

void ImageGrabberQt::setGrabbedScreen(int newScreenIndex)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    std::lock_guard<std::mutex> locker(screenLock);
    QObject::disconnect(screenDestroyed);
    screenIndex = newScreenIndex;
    if (newScreenIndex < 0 || newScreenIndex >= screens.size()) {
        // Not a screen position: handled like a screen that disappeared.
        screen = nullptr;
        screenCount = 0;
        return;
    }
    screen = screens.at(newScreenIndex);
    screenCount = screens.size();
    screenDestroyed = connect(screen, &QObject::destroyed, this, &ImageGrabberQt::setGrabbedScreenToNull,
                              Qt::DirectConnection);
    changeWaiter.wake(); // another screen: its first picture at once
}

QString ImageGrabberQt::getGrabbedScreenName()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = screenIndex;
    return index >= 0 && index < screens.size() ? screens.at(index)->name() : QString();
}

int ImageGrabberQt::getScreenWidth()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = screenIndex;
    return index >= 0 && index < screens.size() ? screens.at(index)->geometry().width() : 0;
}

int ImageGrabberQt::getScreenHeight()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = screenIndex;
    return index >= 0 && index < screens.size() ? screens.at(index)->geometry().height() : 0;
}

bool ImageGrabberQt::hasImageGenerated()
{
    return mailbox.isFull();
}

bool ImageGrabberQt::waitForImageGenerated(int timeoutMs)
{
    return mailbox.waitUntilFull(timeoutMs);
}

ImageInfo ImageGrabberQt::getImageGenerated()
{
    std::optional<ImageInfo> picture = mailbox.take();
    if (!picture)
        return ImageInfo();
    pictureTakenNs = clock->nowNs();
    return std::move(*picture);
}

void ImageGrabberQt::forgetConsumerTiming()
{
    forgetTiming = true;
    changeWaiter.wake(); // a new consumer wants its picture now, not at the next refresh
}

void ImageGrabberQt::setConsumerPaced(bool paced)
{
    consumerPaced = paced;
}

int ImageGrabberQt::getStatus()
{
    if (screenCount == -1)
        return kScreensUnchanged;
    const int current = QGuiApplication::screens().size();
    const int previous = screenCount.exchange(current);
    return previous != current ? kScreensChanged : kScreensUnchanged;
}

void ImageGrabberQt::setCaptureFactory(CaptureFactory factory)
{
    captureFactory = std::move(factory);
}

void ImageGrabberQt::stop()
{
    stopRequested = true;
    stopWakeup.notify();
    changeWaiter.wake();
    // A capture still opening (the desktop's dialog) would hold the wait below.
    if (captureFactory.interrupt)
        captureFactory.interrupt();
    wait(); // one capture pass at most
    threadEndSeen(this);
    stopRequested = false;
    mailbox.clear();
    screenCount = -1;
}

void ImageGrabberQt::setClock(std::shared_ptr<Clock> newClock)
{
    clock = std::move(newClock);
}

void ImageGrabberQt::setGrabbedScreenToNull()
{
    std::lock_guard<std::mutex> locker(screenLock);
    screen = nullptr;
    screenCount = 0;
}

void ImageGrabberQt::run()
{
    const ThreadEndMark endMark(this);
    if (captureFactory.open) {
        // This run's own capture, closed as the run ends; no toolkit capture beside it.
        fastCapture = captureFactory.open([this] { return stopRequested.load(); });
        fastCaptureInUse = fastCapture != nullptr;
        runCaptureLoop();
        fastCapture.reset();
        return;
    }
    // Opened on the capture thread, which alone uses it; kept across stops.
    if (captureMode == CaptureMode::Fast && !fastCaptureTried) {
        fastCaptureTried = true;
        fastCapture = ScreenCapture::create();
        fastCaptureInUse = fastCapture != nullptr;
    }
    runCaptureLoop();
}

void ImageGrabberQt::runCaptureLoop()
{
    // A new run starts with a picture at once, whatever changed. A capture that says when the
    // display sends news wakes the thread on a change: no looks while the screen is still.
    const bool wokenByChanges = fastCapture && fastCapture->changeDescriptor() >= 0;
    trigger = std::make_unique<CaptureTrigger>(clock, wokenByChanges ? CaptureTrigger::Looking::WhenWoken
                                                                     : CaptureTrigger::Looking::EveryPeriod);
    while (!stopRequested) {
        // Compared unsigned: a count of -1 (not watching) never blocks.
        if (unsigned(screenIndex.load()) >= unsigned(screenCount.load())) {
            // The captured screen is gone: nothing to do until the facade stops us.
            clock->waitForMs(kBusyPollMs, stopWakeup);
            continue;
        }
        if (mailbox.isFull()) {
            // Waits for the encoder to take the picture, 20 ms at most as a fixed poll would.
            mailbox.waitUntilEmpty(kBusyPollMs);
            continue;
        }
        // Captured just in time for the encoder's next take rather than at once: a picture
        // that waits in the mailbox only grows older.
        if (forgetTiming.exchange(false)) {
            captureStart.forget();
            trigger->forget();
        }
        captureStart.setConsumerPaced(consumerPaced);
        if (const qint64 takenNs = pictureTakenNs.exchange(0))
            captureStart.recordTaken(takenNs);
        if (const qint64 delayNs = captureStart.delayNs(clock->nowNs())) {
            clock->waitForNs(delayNs, stopWakeup);
            continue;
        }
        // A still screen costs a look per refresh (or per capture period, where the capture
        // cannot wake us); a change is captured at once.
        const std::optional<QRect> fastRect = fastCaptureRect();
        std::optional<QRegion> changes;
        if (fastRect)
            changes = fastCapture->changesSinceLastCapture(*fastRect);
        ++looks;
        const bool changed = !changes || !changes->isEmpty();
        const CaptureTrigger::Decision decision = trigger->decide(changed);
        if (decision.action == CaptureTrigger::Action::Wait) {
            if (changed)
                clock->waitForNs(decision.waitNs, stopWakeup); // the rate cap: the change is known
            else
                waitForChange(decision.waitNs);
            continue;
        }
        QElapsedTimer timer;
        timer.start();
        const qint64 grabStartNs = clock->nowNs();
        trigger->captureStarted(changed);
        const Capture capture = captureScreen();
        if (capture.size.isEmpty()) {
            clock->waitForMs(kBusyPollMs, stopWakeup);
            continue;
        }
        // The changes are those of the rectangle captured, from the fast capture only.
        if (capture.pixels.isNull() || !fastRect || capture.desktopRect != *fastRect)
            changes.reset();
        handOver(capture, std::move(changes), grabStartNs, timer);
    }
}

void ImageGrabberQt::handOver(const Capture& capture, std::optional<QRegion> changes, qint64 grabStartNs,
                              QElapsedTimer& timer)
{
    latestGrabNs = timer.nsecsElapsed();
    timer.restart();
    // Changes of a picture that never reached the encoder belong to the next one.
    if (changes && changesNotHandedOver)
        *changes += *changesNotHandedOver;
    else
        changes.reset();

    // 32-bit pixels go to the encoder as they are: its conversion reads them faster than
    // packing them to 3 bytes here would take.
    const QSize size = capture.size;
    const QRect whole(QPoint(0, 0), size);
    const bool bgrx = !capture.pixels.isNull() || isBgrx32(capture.image);
    const int bytesPerLine = size.width() * (bgrx ? 4 : 3);
    bool fresh = false;
    const int index = reusableBuffer(bytesPerLine * size.height(), &fresh);
    char* out = buffers[size_t(index)].data();
    for (QRegion& stale : staleParts)
        stale += changes ? *changes : QRegion(whole);
    if (fresh || !changes)
        staleParts[size_t(index)] = whole;
    if (!capture.pixels.isNull()) {
        // Only what this buffer lacks: the changes since it last held a picture.
        for (const QRect& part : staleParts[size_t(index)] & whole) {
            const qint64 offset = qint64(part.y()) * capture.pixels.bytesPerLine + 4 * part.x();
            copyBgrx32Into(capture.pixels.data + offset, capture.pixels.bytesPerLine, part.width(),
                           part.height(), out + qint64(part.y()) * bytesPerLine + 4 * part.x(), bytesPerLine);
        }
    } else if (bgrx) {
        copyBgrx32(capture.image.constBits(), int(capture.image.bytesPerLine()), size.width(), size.height(),
                   out);
    } else {
        packBgr24(capture.image, out);
    }
    staleParts[size_t(index)] = QRegion();
    latestPackNs = timer.nsecsElapsed();
    captureStart.recordWork(clock->nowNs() - grabStartNs);

    ImageInfo picture;
    picture.id = pictureCounter;
    picture.width = size.width();
    picture.height = size.height();
    picture.bytesPerLine = bytesPerLine;
    picture.data = buffers[size_t(index)];
    picture.changes = changes;
    picture.captureTime = QDateTime::currentDateTime();
    picture.grabStartNs = grabStartNs;
    picture.pictureReadyNs = clock->nowNs();
    if (mailbox.tryPut(std::move(picture))) {
        ++pictureCounter;
        changesNotHandedOver = QRegion();
        pictureReady();
    } else {
        changesNotHandedOver = changes;
    }
}

void ImageGrabberQt::waitForChange(qint64 waitNs)
{
    const int descriptor = fastCapture ? fastCapture->changeDescriptor() : -1;
    if (descriptor < 0) {
        clock->waitForNs(waitNs, stopWakeup);
        return;
    }
    // As the stream sockets wait: on the descriptor in real time, the clock read again by the
    // next decision. Whatever the display sent is read by the next look.
    changeWaiter.wait(descriptor, false, int((waitNs + 999'999) / 1'000'000));
}

std::optional<QRect> ImageGrabberQt::fastCaptureRect()
{
    std::lock_guard<std::mutex> locker(screenLock);
    if (!fastCapture || !screen || screen->devicePixelRatio() != 1.0)
        return std::nullopt;
    const QRect geometry = screen->geometry();
    const QSize size = pictureSizeFor(geometry.size());
    if (size.isEmpty())
        return std::nullopt;
    return QRect(geometry.topLeft(), size);
}

ImageGrabberQt::Capture ImageGrabberQt::captureScreen()
{
    std::lock_guard<std::mutex> locker(screenLock);
    if (!screen)
        return Capture();
    const QRect geometry = screen->geometry();
    const QSize size = pictureSizeFor(geometry.size());
    if (size.isEmpty())
        return Capture();
    Capture capture;
    capture.size = size;
    // The shared-memory capture reads device pixels: only where they are the desktop units.
    if (fastCapture && screen->devicePixelRatio() == 1.0) {
        capture.desktopRect = QRect(geometry.topLeft(), size);
        capture.pixels = fastCapture->capture(capture.desktopRect);
        if (!capture.pixels.isNull() && capture.pixels.width == size.width() &&
            capture.pixels.height == size.height())
            return capture;
        capture.pixels = ScreenPixels();
    }
    if (captureFactory.open)
        return Capture(); // the toolkit cannot see this desktop
    capture.image =
        screen->grabWindow(desktopWindow, geometry.x(), geometry.y(), size.width(), size.height()).toImage();
    if (capture.image.size() != size)
        return Capture();
    return capture;
}

int ImageGrabberQt::reusableBuffer(int frameBytes, bool* fresh)
{
    *fresh = false;
    for (size_t i = 0; i < buffers.size(); ++i) {
        if (buffers[i].size() == frameBytes && buffers[i].isDetached()) {
            sharedBufferTakenBack(buffers[i].constData());
            return int(i);
        }
    }
    *fresh = true;
    for (size_t i = 0; i < buffers.size(); ++i) {
        if (buffers[i].isDetached() || buffers[i].isEmpty()) {
            buffers[i] = QByteArray(frameBytes, Qt::Uninitialized);
            return int(i);
        }
    }
    // Both still in use (the encoder holds one, a consumer kept the other): a fresh one.
    buffers[0] = QByteArray(frameBytes, Qt::Uninitialized);
    return 0;
}
