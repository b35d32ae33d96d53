#include "streaming/H264Encoder.h"

#include "platform/ProcessorCount.h"
#include "streaming/ChangedYuv420.h"
#include "streaming/PictureToYuv420.h"

#include <QElapsedTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Every slice costs bits: the number of slices stays bounded on machines with many processors.
constexpr int kMostEncoderThreads = 4;

} // namespace

struct H264Encoder::State
{
    const AVCodec* codec = nullptr;
    AVCodecContext* context = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* converter = nullptr;
    qint64 lastPts = 0;
    bool hasPts = false;
    double framesPerSecond = 0; // of the capture times, smoothed
    int width = 0;
    int height = 0;
    bool keyFrameRequested = false;
    bool lastPacketIsKeyFrame = false;
    bool planesHoldPrevious = false; // the planes hold the whole previous picture
};

H264Encoder::H264Encoder() : state(std::make_unique<State>())
{
    // FFmpeg 4 and later register their codecs by themselves. x264 reports every opening and
    // closing at the info level; only errors are worth the standard error.
    av_log_set_level(AV_LOG_ERROR);
    state->codec = avcodec_find_encoder(AV_CODEC_ID_H264);
}

H264Encoder::~H264Encoder()
{
    close();
}

bool H264Encoder::hasEncoder() const
{
    return state->codec != nullptr;
}

bool H264Encoder::isOpen() const
{
    return state->context != nullptr;
}

int H264Encoder::width() const
{
    return state->width;
}

int H264Encoder::height() const
{
    return state->height;
}

bool H264Encoder::open(int width, int height)
{
    close();
    State& s = *state;
    if (!s.codec || width <= 0 || height <= 0)
        return false;
    s.width = width;
    s.height = height;
    s.context = avcodec_alloc_context3(s.codec);
    if (!s.context)
        return false;
    s.context->bit_rate = kBitRate;
    s.context->rc_max_rate = kBitRate;
    s.context->rc_buffer_size = kKeyFrameBufferBits;
    s.context->width = width;
    s.context->height = height;
    // "zerolatency" counts every picture as 1 / kNominalFramesPerSecond s whatever its time
    // stamp (a variable rate would cost a picture of delay); the rates given to x264 are scaled
    // by the rate of the capture times instead (adjustRateToCaptureTimes).
    s.context->time_base = AVRational{1, 1000};
    s.context->framerate = AVRational{kNominalFramesPerSecond, 1};
    s.context->gop_size = 25;
    s.context->pix_fmt = AV_PIX_FMT_YUV420P;
    s.context->qcompress = 1.0f;
    // "zerolatency" encodes the slices of one picture on threads of their own: one per processor
    // this thread may use gives all the parallel work there is; more only add slices (bits) and
    // thread switches, which on a single usable processor cost time on every picture.
    s.context->thread_count = qBound(1, usableProcessorCount(), kMostEncoderThreads);
    s.context->max_b_frames = 0;
    av_opt_set(s.context->priv_data, "preset", "ultrafast", 0);
    av_opt_set(s.context->priv_data, "tune", "zerolatency", 0);
    s.picture = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (avcodec_open2(s.context, s.codec, nullptr) < 0 || !s.picture || !s.packet) {
        close();
        return false;
    }
    s.picture->format = s.context->pix_fmt;
    s.picture->width = width;
    s.picture->height = height;
    if (av_image_alloc(s.picture->data, s.picture->linesize, width, height, s.context->pix_fmt, 32) < 0) {
        close();
        return false;
    }
    s.hasPts = false;
    s.framesPerSecond = kNominalFramesPerSecond;
    s.planesHoldPrevious = false;
    return true;
}

void H264Encoder::close()
{
    State& s = *state;
    if (s.picture) {
        av_freep(&s.picture->data[0]);
        av_frame_free(&s.picture);
    }
    av_packet_free(&s.packet);
    avcodec_free_context(&s.context);
    sws_freeContext(s.converter);
    s.converter = nullptr;
}

QByteArray H264Encoder::encode(const char* pixels, int bytesPerLine, qint64 captureMs, Timing* timing,
                               const QRegion* changes)
{
    State& s = *state;
    if (!s.context)
        return QByteArray();
    QElapsedTimer timer;
    timer.start();
    const bool onlyChanges = changes && s.planesHoldPrevious;
    s.planesHoldPrevious = false; // until this conversion is through
    const Yuv420Planes planes{s.picture->data[0], s.picture->linesize[0], s.picture->data[1],
                              s.picture->data[2], s.picture->linesize[1]};
    const auto* bgr0 = reinterpret_cast<const uint8_t*>(pixels);
    if (bytesPerLine == 4 * s.width && onlyChanges) {
        convertChangedBgr0ToYuv420(bgr0, bytesPerLine, s.width, s.height, *changes, planes);
    } else if (bytesPerLine == 4 * s.width) {
        convertBgr0ToYuv420(bgr0, bytesPerLine, s.width, s.height, planes);
    } else if (bytesPerLine == 3 * s.width) {
        if (!s.converter) {
            s.converter = sws_getContext(s.width, s.height, AV_PIX_FMT_BGR24, s.width, s.height,
                                         AV_PIX_FMT_YUV420P, 0, nullptr, nullptr, nullptr);
            if (!s.converter)
                return QByteArray();
        }
        const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(pixels)};
        const int strides[1] = {bytesPerLine};
        sws_scale(s.converter, planes, strides, 0, s.height, s.picture->data, s.picture->linesize);
    } else {
        return QByteArray();
    }
    s.planesHoldPrevious = true;
    if (timing)
        timing->convertNs = timer.nsecsElapsed();
    timer.restart();

    // Times that only go forward, as the encoder wants them.
    const qint64 pts = s.hasPts && captureMs <= s.lastPts ? s.lastPts + 1 : captureMs;
    if (s.hasPts)
        adjustRateToCaptureTimes(pts - s.lastPts);
    s.picture->pts = pts;
    s.lastPts = pts;
    s.hasPts = true;
    s.picture->pict_type = s.keyFrameRequested ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    s.keyFrameRequested = false;
    s.lastPacketIsKeyFrame = false;
    QByteArray frame;
    if (avcodec_send_frame(s.context, s.picture) >= 0 && avcodec_receive_packet(s.context, s.packet) == 0) {
        frame = QByteArray(reinterpret_cast<const char*>(s.packet->data), s.packet->size);
        s.lastPacketIsKeyFrame = (s.packet->flags & AV_PKT_FLAG_KEY) != 0;
        av_packet_unref(s.packet);
    }
    if (timing)
        timing->encodeNs = timer.nsecsElapsed();
    return frame;
}

void H264Encoder::adjustRateToCaptureTimes(qint64 intervalMs)
{
    State& s = *state;
    // Smoothed over about 16 pictures; a pause of the stream counts as one slow picture only.
    const double interval = double(qBound<qint64>(1, intervalMs, 1000));
    s.framesPerSecond += (1000.0 / interval - s.framesPerSecond) / 16.0;
    // x264 spends bit_rate / kNominalFramesPerSecond on each picture: scaled so that the
    // pictures of one second of capture get kBitRate. Changed only when it moves by 5 %, since
    // every change reconfigures the encoder.
    const qint64 scaled = qint64(double(kBitRate) * kNominalFramesPerSecond / qMax(1.0, s.framesPerSecond));
    if (qAbs(scaled - s.context->bit_rate) * 20 > s.context->bit_rate) {
        s.context->bit_rate = scaled;
        s.context->rc_max_rate = scaled;
    }
}

void H264Encoder::requestKeyFrame()
{
    state->keyFrameRequested = true;
}

bool H264Encoder::lastPacketIsKeyFrame() const
{
    return state->lastPacketIsKeyFrame;
}
