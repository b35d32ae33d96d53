#pragma once

#include "network/SocketWaiter.h"
#include "platform/Clock.h"
#include "platform/ScreenCapture.h"
#include "streaming/CaptureTrigger.h"
#include "streaming/ImageGrabber.h"
#include "streaming/JustInTimeStart.h"
#include "streaming/OneSlotMailbox.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QWindow>
#include <mutex>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QScreen;

// The grabber on the GUI toolkit's screen capture (QScreen::grabWindow), or, where the
// platform has one and the mode allows it, on a faster capture into reused shared memory
// (the toolkit's capture then remains the fallback for each picture it cannot take). Where that
// capture tells what changed, a still screen is captured only for the refresh of CaptureTrigger,
// and only the changed parts are copied into the picture and marked for the encoder; where it
// also says when news arrives (its descriptor), a still screen is not even looked at between
// refreshes: the thread sleeps until the display sends something, the refresh or a stop.
// Lock order: the mailbox's lock is never held while the screen lock is taken; the capture
// holds only the screen lock, the disappearance handler only the screen lock.
class ImageGrabberQt : public ImageGrabber
{
    Q_OBJECT
public:
    enum class CaptureMode
    {
        Fast,
        ToolkitOnly
    };
    explicit ImageGrabberQt(CaptureMode mode = CaptureMode::Fast);
    ~ImageGrabberQt() override;

    void setGrabbedScreen(int newScreenIndex) override;
    QString getGrabbedScreenName() override;
    int getScreenWidth() override;
    int getScreenHeight() override;
    bool hasImageGenerated() override;
    ImageInfo getImageGenerated() override;
    int getStatus() override;
    void stop() override;
    bool waitForImageGenerated(int timeoutMs) override;
    void forgetConsumerTiming() override;
    void setConsumerPaced(bool paced) override;

    // Time the last capture took, for the stream statistics.
    qint64 lastGrabNs() const { return latestGrabNs; }
    qint64 lastPackNs() const { return latestPackNs; }
    // The clock of the stage times and of the waits between captures; set before start().
    void setClock(std::shared_ptr<Clock> newClock);
    // Whether the fast capture is in use; known once the first picture is ready.
    bool usesFastCapture() const;
    // Looks at the screen for changes so far: what a still screen costs between its refreshes.
    qint64 lookCount() const { return looks; }

    // A capture opened for each run instead of the platform's (kept across runs), and closed
    // when the run ends; the toolkit's capture is then never used. open() runs on the capture
    // thread and may wait long (a consent dialog); stopping() turns true once stop() was
    // asked. interrupt() is called by stop(), on the thread that stops, after stopping() turned
    // true and before the wait for the thread: it ends a wait in open() at once. A null
    // capture gives no picture until the next run. Set before start().
    struct CaptureFactory
    {
        std::function<std::unique_ptr<ScreenCapture>(const std::function<bool()>& stopping)> open;
        std::function<void()> interrupt;
    };
    void setCaptureFactory(CaptureFactory factory);

public slots:
    void setGrabbedScreenToNull();

protected:
    void run() override;

private:
    void runCaptureLoop();
    struct Capture
    {
        QSize size;          // empty: nothing captured
        QRect desktopRect;   // what the fast capture was asked for
        ScreenPixels pixels; // the fast capture's, or null
        QImage image;        // the toolkit's, when pixels are null
    };
    // The desktop rectangle of the next capture, when the fast capture will be asked for it.
    std::optional<QRect> fastCaptureRect();
    Capture captureScreen();
    // One of the buffers, of frameBytes; *fresh when its content is not a previous picture.
    int reusableBuffer(int frameBytes, bool* fresh);
    void handOver(const Capture& capture, std::optional<QRegion> changes, qint64 grabStartNs,
                  QElapsedTimer& timer);
    // Waits waitNs, or less when the fast capture's descriptor says the display sent something.
    void waitForChange(qint64 waitNs);

    OneSlotMailbox<ImageInfo> mailbox;
    qint32 pictureCounter = 0;
    std::atomic<bool> stopRequested{false};
    QScreen* screen = nullptr; // guarded by screenLock; null once the screen is gone
    WId desktopWindow = 0;
    std::atomic<int> screenIndex{0};
    std::atomic<int> screenCount{-1}; // -1 not watching, 0 captured screen gone
    std::mutex screenLock;
    QMetaObject::Connection screenDestroyed;
    // Two picture buffers used in turn: the encoder still reads one while the next capture
    // fills the other, and neither is reallocated while the size stays the same.
    std::array<QByteArray, 2> buffers;
    // For each buffer, the parts older than the latest picture (picture coordinates); capture thread only.
    std::array<QRegion, 2> staleParts;
    std::optional<QRegion> changesNotHandedOver{QRegion()}; // of a picture the mailbox refused
    std::atomic<qint64> latestGrabNs{0};
    std::atomic<qint64> latestPackNs{0};
    const CaptureMode captureMode;
    CaptureFactory captureFactory;
    bool fastCaptureTried = false; // capture thread only
    std::unique_ptr<ScreenCapture> fastCapture;
    std::atomic<bool> fastCaptureInUse{false};
    std::atomic<qint64> pictureTakenNs{0};   // on clock; 0 once the capture loop has seen it
    JustInTimeStart captureStart;            // capture thread only
    std::unique_ptr<CaptureTrigger> trigger; // capture thread only, on the clock of the run
    std::atomic<bool> forgetTiming{false};
    std::atomic<bool> consumerPaced{false};
    std::shared_ptr<Clock> clock = systemClock();
    Wakeup stopWakeup;
    SocketWaiter changeWaiter; // woken by stop(), for the waits on the display's descriptor
    std::atomic<qint64> looks{0};
};
