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

// The H.264 encoder thread: takes a picture from the grabber only when its own mailbox is
// empty, so grabber, encoder and network form a pipeline one item deep at each stage.
class ImageCompressorFFmpeg : public QThread, public ImageCompressor
{
    Q_OBJECT
public:
    ImageCompressorFFmpeg();
    ~ImageCompressorFFmpeg() override;

    void init() override;
    void setImageGrabber(ImageGrabber* grabber) override;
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
    void setClock(std::shared_ptr<Clock> clock);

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

    ImageGrabber* m_grabber = nullptr;
    OneSlotMailbox<ImageInfo> m_keyframeSlot;
    ImageInfo m_frameSlot; // never filled by this encoder
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_keyFrameRequested{false};
    std::atomic<int> m_lastKeyframeId{-1};
    std::atomic<int> m_lastFrameId{-1};
    H264Encoder m_encoder;
    int m_encoderWidth = 0;
    int m_encoderHeight = 0;
    QSize m_targetSize;
    std::atomic<qint64> m_convertNs{0};
    std::atomic<qint64> m_encodeNs{0};
    std::atomic<qint64> m_encodedFrames{0};
    std::atomic<qint64> m_frameTakenNs{0}; // on m_clock; 0 once the encoder loop has seen it
    JustInTimeStart m_encodeStart;         // encoder thread only
    std::atomic<bool> m_forgetTiming{false};
    std::atomic<bool> m_consumerPaced{false};
    Wakeup* m_frameWakeup = nullptr; // set before the thread starts
    std::shared_ptr<Clock> m_clock = systemClock();
    Wakeup m_stopWakeup;
    bool m_openFailureLogged = false; // encoder thread only
    mutable std::mutex m_takenTimesLock;
    StageTimes m_takenTimes; // only its taken* and wait fields
};
