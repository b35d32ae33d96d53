#pragma once

#include "platform/Clock.h"
#include "streaming/H264Encoder.h"
#include "streaming/ImageCompressor.h"
#include "streaming/JustInTimeStart.h"
#include "streaming/OneSlotMailbox.h"

#include <QThread>
#include <mutex>

#include <atomic>
#include <memory>
#include <optional>

// The H.264 encoder thread: takes a picture from the grabber only when its own mailbox is
// empty, so grabber, encoder and network form a pipeline one item deep at each stage.
class ImageCompressorFFmpeg : public QThread, public ImageCompressor
{
    Q_OBJECT
public:
    ImageCompressorFFmpeg();
    ~ImageCompressorFFmpeg() override;

    void init() override;
    void setImageGrabber(ImageGrabber* newGrabber) override;
    bool hasFrameGenerated() override;
    ImageInfo getFrameGenerated() override;
    ImageInfo getKeyframeGenerated() override;
    int getLastKeyframeId() override;
    int getLastFrameId() override;
    void setTargetSize(QSize size) override;
    void stop() override;
    Codec GetCodec() override;
    bool waitForFrameGenerated(int timeoutMs) override;
    void requestKeyFrame() override;
    void forgetConsumerTiming() override;
    void setConsumerPaced(bool paced) override;
    void setFrameWakeup(Wakeup* wakeup) override;
    // The clock of the stage times and of the waits between encodes; set before init().
    void setClock(std::shared_ptr<Clock> newClock);

    struct StageTimes
    {
        qint64 convertNs = 0;
        qint64 encodeNs = 0;
        qint64 frames = 0;
        // Frames taken by the connections, and for them: capture, wait in the grabber's
        // mailbox, convert and encode, wait in the frame slot (sums).
        qint64 takenFrames = 0;
        qint64 takenGrabNs = 0;
        qint64 mailboxWaitNs = 0;
        qint64 takenEncodeNs = 0;
        qint64 slotWaitNs = 0;
    };
    // Totals since construction, for the stream statistics.
    StageTimes stageTimes() const;

protected:
    void run() override;

private:
    void initFFmepg();
    void uninitFFmepg();
    void recordTaken(const ImageInfo& frame);

    ImageGrabber* grabber = nullptr;
    OneSlotMailbox<ImageInfo> keyframeSlot;
    ImageInfo frameSlot; // never filled by this encoder
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> keyFrameRequested{false};
    std::atomic<int> lastKeyframeId{-1};
    std::atomic<int> lastFrameId{-1};
    H264Encoder encoder;
    int encoderWidth = 0;
    int encoderHeight = 0;
    QSize targetSize;
    std::atomic<qint64> totalConvertNs{0};
    std::atomic<qint64> totalEncodeNs{0};
    std::atomic<qint64> encodedFrames{0};
    std::atomic<qint64> frameTakenNs{0}; // on clock; 0 once the encoder loop has seen it
    JustInTimeStart encodeStart;         // encoder thread only
    std::atomic<bool> forgetTiming{false};
    std::atomic<bool> consumerPaced{false};
    Wakeup* frameWakeup = nullptr; // set before the thread starts
    std::shared_ptr<Clock> clock = systemClock();
    Wakeup wakeup;                              // a stop, or a picture from the grabber
    bool openFailureLogged = false;             // encoder thread only
    std::optional<qint32> lastEncodedPictureId; // encoder thread only
    mutable std::mutex takenTimesLock;
    StageTimes takenTimes; // only its taken* and wait fields
};
