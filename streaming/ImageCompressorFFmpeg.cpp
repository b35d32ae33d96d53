#include "streaming/ImageCompressorFFmpeg.h"

#include "platform/ThreadCheckerMarks.h"
#include "streaming/ImageGrabber.h"
#include "streaming/StreamingLog.h"

namespace {
constexpr int kIdlePollMs = 20;
// The longest sleep without a picture: the grabber's notice ends it, so on a still screen the
// encoder wakes about once per refresh.
constexpr int kPictureWaitMs = 1000;
} // namespace

ImageCompressorFFmpeg::ImageCompressorFFmpeg() = default;

ImageCompressorFFmpeg::~ImageCompressorFFmpeg()
{
    stop();
}

void ImageCompressorFFmpeg::init()
{
    keyframeSlot.clear();
    forgetConsumerTiming(); // a new stream
    if (isRunning())
        return;
    stopRequested = false;
    start(QThread::InheritPriority);
}

void ImageCompressorFFmpeg::setImageGrabber(ImageGrabber* newGrabber)
{
    if (grabber)
        grabber->setPictureWakeup(nullptr);
    grabber = newGrabber;
    if (grabber)
        grabber->setPictureWakeup(&wakeup);
}

bool ImageCompressorFFmpeg::hasFrameGenerated()
{
    return keyframeSlot.isFull();
}

ImageInfo ImageCompressorFFmpeg::getFrameGenerated()
{
    keyframeSlot.clear();
    return frameSlot;
}

ImageInfo ImageCompressorFFmpeg::getKeyframeGenerated()
{
    ImageInfo frame = keyframeSlot.take().value_or(ImageInfo());
    if (!frame.data.isEmpty()) {
        frameTakenNs = clock->nowNs();
        recordTaken(frame);
    }
    return frame;
}

void ImageCompressorFFmpeg::recordTaken(const ImageInfo& frame)
{
    const qint64 takenNs = clock->nowNs();
    std::lock_guard<std::mutex> locker(takenTimesLock);
    ++takenTimes.takenFrames;
    takenTimes.takenGrabNs += frame.pictureReadyNs - frame.grabStartNs;
    takenTimes.mailboxWaitNs += frame.encodeStartNs - frame.pictureReadyNs;
    takenTimes.takenEncodeNs += frame.frameReadyNs - frame.encodeStartNs;
    takenTimes.slotWaitNs += takenNs - frame.frameReadyNs;
}

int ImageCompressorFFmpeg::getLastKeyframeId()
{
    return lastKeyframeId;
}

int ImageCompressorFFmpeg::getLastFrameId()
{
    return lastFrameId;
}

void ImageCompressorFFmpeg::setTargetSize(QSize size)
{
    targetSize = size; // the encoded size is always the picture size
}

void ImageCompressorFFmpeg::stop()
{
    stopRequested = true;
    wakeup.notify();
    wait(); // one encode at most
    threadEndSeen(this);
}

Codec ImageCompressorFFmpeg::GetCodec()
{
    return CodecH264;
}

bool ImageCompressorFFmpeg::waitForFrameGenerated(int timeoutMs)
{
    return keyframeSlot.waitUntilFull(timeoutMs);
}

void ImageCompressorFFmpeg::requestKeyFrame()
{
    keyFrameRequested = true;
}

void ImageCompressorFFmpeg::forgetConsumerTiming()
{
    forgetTiming = true;
    if (grabber)
        grabber->forgetConsumerTiming();
}

void ImageCompressorFFmpeg::setConsumerPaced(bool paced)
{
    consumerPaced = paced;
    if (grabber)
        grabber->setConsumerPaced(paced);
}

void ImageCompressorFFmpeg::setFrameWakeup(Wakeup* wakeup)
{
    frameWakeup = wakeup;
}

void ImageCompressorFFmpeg::setClock(std::shared_ptr<Clock> newClock)
{
    clock = std::move(newClock);
}

ImageCompressorFFmpeg::StageTimes ImageCompressorFFmpeg::stageTimes() const
{
    std::lock_guard<std::mutex> locker(takenTimesLock);
    StageTimes times = takenTimes;
    times.convertNs = totalConvertNs;
    times.encodeNs = totalEncodeNs;
    times.frames = encodedFrames;
    return times;
}

void ImageCompressorFFmpeg::run()
{
    const ThreadEndMark endMark(this);
    while (!stopRequested) {
        // Each wait ends at the latest after the 20 ms of a fixed poll, earlier when the
        // neighbouring stage acts: a taken frame or a new picture starts the next encode at once.
        if (keyframeSlot.isFull()) {
            keyframeSlot.waitUntilEmpty(kIdlePollMs);
            continue;
        }
        if (!grabber) {
            clock->waitForMs(kIdlePollMs, wakeup);
            continue;
        }
        // Encoded just in time for the connections' next take: a frame that waits in the slot
        // only grows older.
        if (forgetTiming.exchange(false))
            encodeStart.forget();
        encodeStart.setConsumerPaced(consumerPaced);
        if (const qint64 takenNs = frameTakenNs.exchange(0))
            encodeStart.recordTaken(takenNs);
        if (const qint64 delayNs = encodeStart.delayNs(clock->nowNs())) {
            clock->waitForNs(delayNs, wakeup);
            continue;
        }
        if (!grabber->hasImageGenerated()) {
            clock->waitForMs(kPictureWaitMs, wakeup); // ended by the grabber's next picture
            continue;
        }
        const ImageInfo picture = grabber->getImageGenerated();
        const qint64 encodeStartNs = clock->nowNs();
        // Rows of 3-byte or 4-byte pixels (ImageInfo), whole.
        if (picture.width <= 0 || picture.height <= 0 ||
            (picture.bytesPerLine != picture.width * 3 && picture.bytesPerLine != picture.width * 4) ||
            picture.data.size() < qint64(picture.bytesPerLine) * picture.height)
            continue;
        if (picture.width != encoderWidth || picture.height != encoderHeight) {
            uninitFFmepg();
            encoderWidth = picture.width;
            encoderHeight = picture.height;
            initFFmepg();
        } else if (!encoder.isOpen()) {
            initFFmepg();
        }

        if (keyFrameRequested.exchange(false))
            encoder.requestKeyFrame();
        H264Encoder::Timing timing;
        // The rate control runs on capture times (a picture without one: now).
        const qint64 captureNs = picture.grabStartNs > 0 ? picture.grabStartNs : encodeStartNs;
        // Only what changed is converted when the encoder's previous picture is the one the
        // changes are counted from (none was dropped between grabber and encoder).
        const bool follows =
            picture.changes && lastEncodedPictureId && picture.id == *lastEncodedPictureId + 1;
        const QByteArray packet =
            encoder.encode(picture.data.constData(), picture.bytesPerLine, captureNs / 1'000'000, &timing,
                           follows ? &*picture.changes : nullptr);
        lastEncodedPictureId = picture.id;
        sharedBufferReadsDone(picture.data.constData()); // the grabber reuses it once we let go
        totalConvertNs += timing.convertNs;
        totalEncodeNs += timing.encodeNs;
        if (packet.isEmpty())
            continue;
        ++encodedFrames;
        ImageInfo frame;
        frame.id = picture.id;
        frame.width = encoderWidth;
        frame.height = encoderHeight;
        frame.data = packet;
        frame.keyFrame = encoder.lastPacketIsKeyFrame();
        frame.captureTime = picture.captureTime;
        frame.grabStartNs = picture.grabStartNs;
        frame.pictureReadyNs = picture.pictureReadyNs;
        frame.encodeStartNs = encodeStartNs;
        frame.frameReadyNs = clock->nowNs();
        encodeStart.recordWork(frame.frameReadyNs - encodeStartNs);
        lastKeyframeId = picture.id;
        if (keyframeSlot.tryPut(std::move(frame)) && frameWakeup)
            frameWakeup->notify();
    }
    uninitFFmepg();
}

void ImageCompressorFFmpeg::initFFmepg()
{
    const bool opened = encoder.open(encoderWidth, encoderHeight);
    if (!opened && !openFailureLogged)
        qCInfo(lcStreaming) << "H.264 encoder failed to open for" << encoderWidth << "x" << encoderHeight;
    openFailureLogged = !opened;
}

void ImageCompressorFFmpeg::uninitFFmepg()
{
    encoder.close();
}
