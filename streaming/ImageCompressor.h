#pragma once

#include "streaming/Codec.h"
#include "streaming/ImageInfo.h"

#include <QSize>
#include <QThread>

class ImageGrabber;
class Wakeup;

// Turns the grabber's pictures into encoded frames on its own thread, one at a time, and
// publishes each frame in a one-frame mailbox. The stream manager's thread reads the mailbox
// (hasFrameGenerated, get*Generated, getLast*Id); init() and stop() come from the GUI thread.
// Taking a frame empties the mailbox, so each frame reaches exactly one reader. stop() blocks
// until the current pass has ended. A picture the encoder cannot handle yields no frame.
class ImageCompressor
{
public:
    virtual void init() = 0;
    virtual void setImageGrabber(ImageGrabber* grabber) = 0;
    virtual bool hasFrameGenerated() = 0;
    virtual ImageInfo getFrameGenerated() = 0;
    virtual ImageInfo getKeyframeGenerated() = 0;
    virtual int getLastKeyframeId() = 0;
    virtual int getLastFrameId() = 0;
    virtual void setTargetSize(QSize size) = 0;
    virtual void stop() = 0;
    virtual Codec GetCodec() = 0;
    // Asks for a key frame soon, for a connection whose room missed frames. Any thread.
    // Without a way to force one, the encoder's own key-frame interval brings it.
    virtual void requestKeyFrame() {}
    // Forgets how often frames were taken, here and at the grabber (a new stream, a pause,
    // another connection): the next frames are made at once. Any thread.
    virtual void forgetConsumerTiming() {}
    // Whether the stream connections are held back by the rooms' pacing; only then do the
    // encoder and the grabber time their work to the takes. Any thread.
    virtual void setConsumerPaced(bool) {}
    // Notified each time a frame is published, so that the stream manager need not sleep out
    // its pass. Set before init(); without it the manager finds frames on its 20 ms passes.
    virtual void setFrameWakeup(Wakeup* wakeup) { (void)wakeup; }
    // Waits at most timeoutMs for a frame; without a way to be woken, simply sleeps.
    virtual bool waitForFrameGenerated(int timeoutMs)
    {
        QThread::msleep(unsigned(timeoutMs));
        return hasFrameGenerated();
    }

protected:
    ~ImageCompressor() = default; // never deleted through this interface
};
