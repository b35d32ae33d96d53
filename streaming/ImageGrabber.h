#pragma once

#include "streaming/ImageInfo.h"

#include <QString>
#include <QThread>

#include <atomic>

class Wakeup;

// Captures one screen, picture after picture, on its own thread (run()), into a one-picture
// mailbox: a new picture is captured only after the previous one was taken. Pictures hold
// 3-byte (blue, green, red) or 4-byte (blue, green, red, unused) pixels; bytesPerLine says which.
// setGrabbedScreen() and getStatus() are called from the GUI thread; hasImageGenerated() and
// getImageGenerated() from the encoder's thread. stop() blocks until the capture pass in
// progress has ended. Nothing throws; failures give no picture.
class ImageGrabber : public QThread
{
    Q_OBJECT
public:
    using QThread::QThread;

    virtual void setGrabbedScreen(int screenIndex) = 0;
    virtual QString getGrabbedScreenName() = 0;
    virtual int getScreenWidth() = 0;
    virtual int getScreenHeight() = 0;
    virtual bool hasImageGenerated() = 0;
    virtual ImageInfo getImageGenerated() = 0;
    // What getStatus() says.
    static constexpr int kScreensUnchanged = 0;
    static constexpr int kScreensChanged = 1; // once, after the number changed or the captured one went
    virtual int getStatus() = 0;
    virtual void stop() = 0;

    // Waits at most timeoutMs for a picture; the encoder's idle wait. Without a way to be
    // woken, it simply sleeps that long.
    virtual bool waitForImageGenerated(int timeoutMs)
    {
        msleep(unsigned(timeoutMs));
        return hasImageGenerated();
    }
    // Forgets how often pictures were taken (a new stream, a pause, another connection): the
    // capture starts at once until it has learned the new pace. Any thread.
    virtual void forgetConsumerTiming() {}
    // Whether the encoder is held back by pacing further down (see ImageCompressor). Any thread.
    virtual void setConsumerPaced(bool) {}
    // Notified each time a picture is ready, so that the encoder sleeps until then instead of
    // polling. Set by the encoder before either thread runs; null: nobody is told.
    void setPictureWakeup(Wakeup* wakeup) { pictureWakeup = wakeup; }

protected:
    // Implementations call this once a picture can be taken.
    void pictureReady();

private:
    std::atomic<Wakeup*> pictureWakeup{nullptr};
};
