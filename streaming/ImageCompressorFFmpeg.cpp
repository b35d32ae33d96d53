#include "streaming/ImageCompressorFFmpeg.h"

#include "streaming/ImageGrabber.h"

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
    return m_keyframeSlot.take().value_or(ImageInfo());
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
    wait(); // one encode or one 20 ms sleep at most
}

Codec ImageCompressorFFmpeg::GetCodec()
{
    return CodecH264;
}

bool ImageCompressorFFmpeg::waitForFrameGenerated(int timeoutMs)
{
    return m_keyframeSlot.waitUntilFull(timeoutMs);
}

ImageCompressorFFmpeg::StageTimes ImageCompressorFFmpeg::stageTimes() const
{
    return StageTimes{m_convertNs, m_encodeNs, m_encodedFrames};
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
            msleep(IdlePollMs);
            continue;
        }
        if (!m_grabber->hasImageGenerated()) {
            m_grabber->waitForImageGenerated(IdlePollMs);
            continue;
        }
        const ImageInfo picture = m_grabber->getImageGenerated();
        if (picture.width <= 0 || picture.height <= 0 ||
            picture.data.size() < qint64(picture.width) * picture.height * 3)
            continue;
        if (picture.width != m_encoderWidth || picture.height != m_encoderHeight) {
            uninitFFmepg();
            m_encoderWidth = picture.width;
            m_encoderHeight = picture.height;
            initFFmepg();
        } else if (!m_encoder.isOpen()) {
            initFFmepg();
        }

        H264Encoder::Timing timing;
        const QByteArray packet = m_encoder.encode(picture.data.constData(), picture.id, &timing);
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
        frame.captureTime = picture.captureTime;
        m_lastKeyframeId = picture.id;
        m_keyframeSlot.tryPut(std::move(frame));
    }
    uninitFFmepg();
}

void ImageCompressorFFmpeg::initFFmepg()
{
    m_encoder.open(m_encoderWidth, m_encoderHeight);
}

void ImageCompressorFFmpeg::uninitFFmepg()
{
    m_encoder.close();
}
