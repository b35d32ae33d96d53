#include "streaming/H264Encoder.h"

#include <QElapsedTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

struct H264Encoder::State
{
    const AVCodec* codec = nullptr;
    AVCodecContext* context = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* converter = nullptr;
    int width = 0;
    int height = 0;
    bool keyFrameRequested = false;
    bool lastPacketIsKeyFrame = false;
};

H264Encoder::H264Encoder() : m_state(std::make_unique<State>())
{
    // FFmpeg 4 and later register their codecs by themselves. x264 reports every opening and
    // closing at the info level; only errors are worth the standard error.
    av_log_set_level(AV_LOG_ERROR);
    m_state->codec = avcodec_find_encoder(AV_CODEC_ID_H264);
}

H264Encoder::~H264Encoder()
{
    close();
}

bool H264Encoder::hasEncoder() const
{
    return m_state->codec != nullptr;
}

bool H264Encoder::isOpen() const
{
    return m_state->context != nullptr;
}

int H264Encoder::width() const
{
    return m_state->width;
}

int H264Encoder::height() const
{
    return m_state->height;
}

bool H264Encoder::open(int width, int height)
{
    close();
    State& s = *m_state;
    if (!s.codec || width <= 0 || height <= 0)
        return false;
    s.width = width;
    s.height = height;
    s.context = avcodec_alloc_context3(s.codec);
    if (!s.context)
        return false;
    s.context->bit_rate = 5000000;
    s.context->width = width;
    s.context->height = height;
    s.context->time_base = AVRational{1, 25};
    s.context->gop_size = 25;
    s.context->pix_fmt = AV_PIX_FMT_YUV420P;
    s.context->qcompress = 1.0f;
    s.context->thread_count = 4;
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
    s.converter = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, AV_PIX_FMT_YUV420P, 0,
                                 nullptr, nullptr, nullptr);
    if (!s.converter) {
        close();
        return false;
    }
    return true;
}

void H264Encoder::close()
{
    State& s = *m_state;
    if (s.picture) {
        av_freep(&s.picture->data[0]);
        av_frame_free(&s.picture);
    }
    av_packet_free(&s.packet);
    avcodec_free_context(&s.context);
    sws_freeContext(s.converter);
    s.converter = nullptr;
}

QByteArray H264Encoder::encode(const char* bgr, qint64 presentationTime, Timing* timing)
{
    State& s = *m_state;
    if (!s.context)
        return QByteArray();
    QElapsedTimer timer;
    timer.start();
    const uint8_t* planes[1] = {reinterpret_cast<const uint8_t*>(bgr)};
    const int strides[1] = {3 * s.width};
    sws_scale(s.converter, planes, strides, 0, s.height, s.picture->data, s.picture->linesize);
    if (timing)
        timing->convertNs = timer.nsecsElapsed();
    timer.restart();

    s.picture->pts = presentationTime;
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

void H264Encoder::requestKeyFrame()
{
    m_state->keyFrameRequested = true;
}

bool H264Encoder::lastPacketIsKeyFrame() const
{
    return m_state->lastPacketIsKeyFrame;
}
