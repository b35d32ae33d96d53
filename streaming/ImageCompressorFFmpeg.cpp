#include "streaming/ImageCompressorFFmpeg.h"

#include "platform/ThreadCheckerMarks.h"
#include "streaming/ImageGrabber.h"
#include "streaming/StreamingLog.h"

namespace {
constexpr int IdlePollMs = 20;
}

ImageCompressorFFmpeg::ImageCompressorFFmpeg() = default;

ImageCompressorFFmpeg::~ImageCompressorFFmpeg()
{
    stop();
}

void ImageCompressorFFmpeg::init()
{
    m_keyframeSlot.clear();
    forgetConsumerTiming(); // a new stream
    if (isRunning())
        return;
    m_stopRequested = false;
    start(QThread::InheritPriority);
}

void ImageCompressorFFmpeg::setImageGrabber(ImageGrabber* grabber)
{
    m_grabber = grabber;
}

bool ImageCompressorFFmpeg::hasFrameGenerated()
{
    return m_keyframeSlot.isFull();
}

ImageInfo ImageCompressorFFmpeg::getFrameGenerated()
{
    m_keyframeSlot.clear();
    return m_frameSlot;
}

ImageInfo ImageCompressorFFmpeg::getKeyframeGenerated()
{
    ImageInfo frame = m_keyframeSlot.take().value_or(ImageInfo());
    if (!frame.data.isEmpty()) {
        m_frameTakenNs = m_clock->nowNs();
        recordTaken(frame);
    }
    return frame;
}

void ImageCompressorFFmpeg::recordTaken(const ImageInfo& frame)
{
    const qint64 takenNs = m_clock->nowNs();
    std::lock_guard<std::mutex> locker(m_takenTimesLock);
    ++m_takenTimes.takenFrames;
    m_takenTimes.takenGrabNs += frame.pictureReadyNs - frame.grabStartNs;
    m_takenTimes.mailboxWaitNs += frame.encodeStartNs - frame.pictureReadyNs;
    m_takenTimes.takenEncodeNs += frame.frameReadyNs - frame.encodeStartNs;
    m_takenTimes.slotWaitNs += takenNs - frame.frameReadyNs;
}

int ImageCompressorFFmpeg::getLastKeyframeId()
{
    return m_lastKeyframeId;
}

int ImageCompressorFFmpeg::getLastFrameId()
{
    return m_lastFrameId;
}

void ImageCompressorFFmpeg::setTargetSize(QSize size)
{
    m_targetSize = size; // the encoded size is always the picture size
}

void ImageCompressorFFmpeg::stop()
{
    m_stopRequested = true;
    m_stopWakeup.notify();
    wait(); // one encode at most
}

Codec ImageCompressorFFmpeg::GetCodec()
{
    return CodecH264;
}

bool ImageCompressorFFmpeg::waitForFrameGenerated(int timeoutMs)
{
    return m_keyframeSlot.waitUntilFull(timeoutMs);
}

void ImageCompressorFFmpeg::requestKeyFrame()
{
    m_keyFrameRequested = true;
}

void ImageCompressorFFmpeg::forgetConsumerTiming()
{
    m_forgetTiming = true;
    if (m_grabber)
        m_grabber->forgetConsumerTiming();
}

void ImageCompressorFFmpeg::setConsumerPaced(bool paced)
{
    m_consumerPaced = paced;
    if (m_grabber)
        m_grabber->setConsumerPaced(paced);
}

void ImageCompressorFFmpeg::setFrameWakeup(Wakeup* wakeup)
{
    m_frameWakeup = wakeup;
}

void ImageCompressorFFmpeg::setClock(std::shared_ptr<Clock> clock)
{
    m_clock = std::move(clock);
}

ImageCompressorFFmpeg::StageTimes ImageCompressorFFmpeg::stageTimes() const
{
    std::lock_guard<std::mutex> locker(m_takenTimesLock);
    StageTimes times = m_takenTimes;
    times.convertNs = m_convertNs;
    times.encodeNs = m_encodeNs;
    times.frames = m_encodedFrames;
    return times;
}

void ImageCompressorFFmpeg::run()
{
    while (!m_stopRequested) {
        // Each wait ends at the latest after the 20 ms of a fixed poll, earlier when the
        // neighbouring stage acts: a taken frame or a new picture starts the next encode at once.
        if (m_keyframeSlot.isFull()) {
            m_keyframeSlot.waitUntilEmpty(IdlePollMs);
            continue;
        }
        if (!m_grabber) {
            m_clock->waitForMs(IdlePollMs, m_stopWakeup);
            continue;
        }
        // Encoded just in time for the connections' next take: a frame that waits in the slot
        // only grows older.
        if (m_forgetTiming.exchange(false))
            m_encodeStart.forget();
        m_encodeStart.setConsumerPaced(m_consumerPaced);
        if (const qint64 takenNs = m_frameTakenNs.exchange(0))
            m_encodeStart.recordTaken(takenNs);
        if (const qint64 delayNs = m_encodeStart.delayNs(m_clock->nowNs())) {
            m_clock->waitForNs(delayNs, m_stopWakeup);
            continue;
        }
        if (!m_grabber->hasImageGenerated()) {
            m_grabber->waitForImageGenerated(IdlePollMs);
            continue;
        }
        const ImageInfo picture = m_grabber->getImageGenerated();
        const qint64 encodeStartNs = m_clock->nowNs();
        // Rows of 3-byte or 4-byte pixels (ImageInfo), whole.
        if (picture.width <= 0 || picture.height <= 0 ||
            (picture.bytesPerLine != picture.width * 3 && picture.bytesPerLine != picture.width * 4) ||
            picture.data.size() < qint64(picture.bytesPerLine) * picture.height)
            continue;
        if (picture.width != m_encoderWidth || picture.height != m_encoderHeight) {
            uninitFFmepg();
            m_encoderWidth = picture.width;
            m_encoderHeight = picture.height;
            initFFmepg();
        } else if (!m_encoder.isOpen()) {
            initFFmepg();
        }

        if (m_keyFrameRequested.exchange(false))
            m_encoder.requestKeyFrame();
        H264Encoder::Timing timing;
        // The rate control runs on capture times (a picture without one: now).
        const qint64 captureNs = picture.grabStartNs > 0 ? picture.grabStartNs : encodeStartNs;
        const QByteArray packet =
            m_encoder.encode(picture.data.constData(), picture.bytesPerLine, captureNs / 1'000'000, &timing);
        sharedBufferReadsDone(picture.data.constData()); // the grabber reuses it once we let go
        m_convertNs += timing.convertNs;
        m_encodeNs += timing.encodeNs;
        if (packet.isEmpty())
            continue;
        ++m_encodedFrames;
        ImageInfo frame;
        frame.id = picture.id;
        frame.width = m_encoderWidth;
        frame.height = m_encoderHeight;
        frame.data = packet;
        frame.keyFrame = m_encoder.lastPacketIsKeyFrame();
        frame.captureTime = picture.captureTime;
        frame.grabStartNs = picture.grabStartNs;
        frame.pictureReadyNs = picture.pictureReadyNs;
        frame.encodeStartNs = encodeStartNs;
        frame.frameReadyNs = m_clock->nowNs();
        m_encodeStart.recordWork(frame.frameReadyNs - encodeStartNs);
        m_lastKeyframeId = picture.id;
        if (m_keyframeSlot.tryPut(std::move(frame)) && m_frameWakeup)
            m_frameWakeup->notify();
    }
    uninitFFmepg();
}

void ImageCompressorFFmpeg::initFFmepg()
{
    const bool opened = m_encoder.open(m_encoderWidth, m_encoderHeight);
    if (!opened && !m_openFailureLogged)
        qCInfo(lcStreaming) << "H.264 encoder failed to open for" << m_encoderWidth << "x" << m_encoderHeight;
    m_openFailureLogged = !opened;
}

void ImageCompressorFFmpeg::uninitFFmepg()
{
    m_encoder.close();
}
