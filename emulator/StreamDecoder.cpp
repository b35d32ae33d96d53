/*
 * Decodes single H.264 access units with libavcodec and keeps the last picture, which can be
 * converted to a QImage or sampled for luma. State hides the FFmpeg objects; when the decoder
 * cannot be found or opened, context stays null and every decode reports nothing decoded.
 */
#include "emulator/StreamDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

struct StreamDecoder::State
{
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* picture = nullptr;
    bool hasPicture = false;
};

StreamDecoder::StreamDecoder() : state(std::make_unique<State>())
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec)
        return;
    state->context = avcodec_alloc_context3(codec);
    state->packet = av_packet_alloc();
    state->picture = av_frame_alloc();
    if (state->context) {
        // One picture per packet, at once: no frame threading that would hold pictures back.
        state->context->thread_count = 1;
        // A failed open frees the context and leaves it null, which decode() checks.
        if (avcodec_open2(state->context, codec, nullptr) < 0)
            avcodec_free_context(&state->context);
    }
}

StreamDecoder::~StreamDecoder()
{
    av_frame_free(&state->picture);
    av_packet_free(&state->packet);
    avcodec_free_context(&state->context);
}

StreamDecoder::Result StreamDecoder::decode(const QByteArray& encodedFrame)
{
    Result result;
    State& s = *state;
    if (!s.context || !s.packet || !s.picture || encodedFrame.isEmpty())
        return result;
    // The packet only borrows the caller's bytes, with no copy; the fields are cleared right after
    // sending so the packet never keeps pointing into the array.
    s.packet->data = reinterpret_cast<uint8_t*>(const_cast<char*>(encodedFrame.constData()));
    s.packet->size = encodedFrame.size();
    const int sent = avcodec_send_packet(s.context, s.packet);
    s.packet->data = nullptr;
    s.packet->size = 0;
    if (sent < 0)
        return result;
    // Any nonzero result, including the decoder asking for more input, returns not decoded and
    // keeps the earlier picture.
    if (avcodec_receive_frame(s.context, s.picture) != 0)
        return result;
    s.hasPicture = true;
    result.decoded = true;
    result.keyFrame = s.picture->key_frame != 0;
    result.width = s.picture->width;
    result.height = s.picture->height;
    return result;
}

QImage StreamDecoder::lastPicture() const
{
    const State& s = *state;
    if (!s.hasPicture)
        return QImage();
    QImage image(s.picture->width, s.picture->height, QImage::Format_RGB32);
    SwsContext* converter =
        sws_getContext(s.picture->width, s.picture->height, AVPixelFormat(s.picture->format), image.width(),
                       image.height(), AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (!converter)
        return QImage();
    uint8_t* planes[1] = {image.bits()};
    const int strides[1] = {int(image.bytesPerLine())};
    sws_scale(converter, s.picture->data, s.picture->linesize, 0, s.picture->height, planes, strides);
    sws_freeContext(converter);
    return image;
}

int StreamDecoder::lumaAt(int x, int y) const
{
    const State& s = *state;
    if (!s.hasPicture || x < 0 || y < 0 || x >= s.picture->width || y >= s.picture->height)
        return -1;
    // Reads the first plane, which holds luma for YUV pictures. With linesize 64, the point (3, 2)
    // is byte 131.
    return s.picture->data[0][size_t(y) * size_t(s.picture->linesize[0]) + size_t(x)];
}
