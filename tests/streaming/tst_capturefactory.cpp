// The grabber on a capture opened for each run (the desktop portal's): opened on the grabber's
// thread, closed with the run, never replaced by the toolkit's capture, and a stop during its
// opening (the consent dialog) ends the opening at once.
#include "streaming/ImageGrabberQt.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Pixels of one value, whatever is asked.
class UniformCapture final : public ScreenCapture
{
public:
    UniformCapture(unsigned char value, std::atomic<int>& alive) : value(value), alive(alive) { ++alive; }
    ~UniformCapture() override { --alive; }

    ScreenPixels capture(const QRect& desktopRect) override
    {
        pixels.assign(std::size_t(desktopRect.width()) * std::size_t(desktopRect.height()) * 4, value);
        return {pixels.data(), desktopRect.width(), desktopRect.height(), desktopRect.width() * 4};
    }

private:
    const unsigned char value;
    std::atomic<int>& alive;
    std::vector<unsigned char> pixels;
};

// A factory whose opening waits, as on the desktop's dialog, until it is interrupted or told to
// go on; it records what the grabber did.
struct WaitingFactory
{
    std::mutex mutex;
    std::condition_variable wake;
    bool holdOpening = false;
    bool interrupted = false;
    bool stoppingWhenInterrupted = false;
    bool giveCapture = true;
    std::atomic<int> openings{0};
    std::atomic<int> capturesAlive{0};
    std::atomic<bool> openedOnGuiThread{false};
    std::function<bool()> stoppingSeen;

    ImageGrabberQt::CaptureFactory factory()
    {
        ImageGrabberQt::CaptureFactory made;
        made.open = [this](const std::function<bool()>& stopping) -> std::unique_ptr<ScreenCapture> {
            openedOnGuiThread = QThread::currentThread() == qApp->thread();
            std::unique_lock<std::mutex> lock(mutex);
            stoppingSeen = stopping;
            interrupted = false; // that of the previous run's stop
            ++openings;
            wake.notify_all();
            // Ten seconds unless interrupted: far beyond what a stop may take.
            wake.wait_for(lock, std::chrono::seconds(10), [this] { return !holdOpening || interrupted; });
            if (interrupted || !giveCapture)
                return nullptr;
            return std::make_unique<UniformCapture>(0x5a, capturesAlive);
        };
        made.interrupt = [this] {
            std::lock_guard<std::mutex> lock(mutex);
            interrupted = true;
            stoppingWhenInterrupted = stoppingSeen && stoppingSeen();
            wake.notify_all();
        };
        return made;
    }
};

} // namespace

class TestCaptureFactory : public QObject
{
    Q_OBJECT
private slots:
    // Each run opens its own capture, whose pictures reach the mailbox; it is gone when the
    // run ends, and the next run opens a new one.
    void oneCapturePerRun()
    {
        WaitingFactory opener;
        ImageGrabberQt grabber;
        grabber.setCaptureFactory(opener.factory());
        for (int run = 1; run <= 2; ++run) {
            grabber.start();
            QVERIFY(QTest::qWaitFor([&] { return grabber.hasImageGenerated(); }, 5000));
            const ImageInfo picture = grabber.getImageGenerated();
            QVERIFY(picture.width > 0);
            QCOMPARE(picture.bytesPerLine, picture.width * 4);
            QCOMPARE(picture.data.at(0), char(0x5a));
            QCOMPARE(opener.capturesAlive.load(), 1);
            grabber.stop();
            QCOMPARE(opener.capturesAlive.load(), 0);
            QCOMPARE(opener.openings.load(), run);
        }
        QVERIFY(!opener.openedOnGuiThread);
    }

    // Without a capture (the user refused), no picture at all: the toolkit's capture would show
    // the room what the session's toolkit sees instead of the desktop.
    void noCaptureNoPicture()
    {
        WaitingFactory opener;
        opener.giveCapture = false;
        ImageGrabberQt grabber;
        grabber.setCaptureFactory(opener.factory());
        grabber.start();
        QTRY_COMPARE(opener.openings.load(), 1);
        QTest::qWait(300);
        QVERIFY(!grabber.hasImageGenerated());
        grabber.stop();
    }

    // A stop while the capture opens interrupts the opening, after the grabber says it stops,
    // and returns at once rather than at the opening's limit.
    void stopDuringOpeningReturnsAtOnce()
    {
        WaitingFactory opener;
        opener.holdOpening = true;
        ImageGrabberQt grabber;
        grabber.setCaptureFactory(opener.factory());
        grabber.start();
        QTRY_COMPARE(opener.openings.load(), 1);
        QElapsedTimer timer;
        timer.start();
        grabber.stop();
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(opener.interrupted);
        QVERIFY(opener.stoppingWhenInterrupted);
        QVERIFY(!grabber.isRunning());
        QCOMPARE(opener.capturesAlive.load(), 0);
    }
};

QTEST_MAIN(TestCaptureFactory)
#include "tst_capturefactory.moc"
