#pragma once

#include <QByteArray>
#include <QRegion>

#include <memory>

// libavcodec's H.264 encoder (x264, "ultrafast", "zerolatency") fed with blue-green-red
// pictures of 3 or 4 bytes per pixel, converted to YUV 4:2:0 by libswscale. One picture in, at
// most one packet out. Used from one thread at a time. Every buffer lives as long as the picture
// size stays.
//
// Rate: the pictures carry their capture times in milliseconds; the rate given to x264 follows
// the rate of those times, so the stream holds kBitRate at whatever frame rate is reached.
// A video buffer of kKeyFrameBufferBits bounds every frame, key frames included, so that one
// frame never holds a kBitRate link for longer than kKeyFrameBufferBits / kBitRate seconds.
class H264Encoder
{
public:
    static constexpr int kBitRate = 5'000'000;            // bits per second
    static constexpr int kKeyFrameBufferBits = 1'000'000; // 0.2 s of kBitRate
    static constexpr int kNominalFramesPerSecond = 60;
    H264Encoder();
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    bool hasEncoder() const;
    // Opens the codec for width x height (even numbers); releases what was open before.
    bool open(int width, int height);
    void close();
    bool isOpen() const;
    int width() const;
    int height() const;

    struct Timing
    {
        qint64 convertNs = 0;
        qint64 encodeNs = 0;
    };
    // pixels holds height rows of bytesPerLine bytes: 3 * width (blue, green, red) or 4 * width
    // (blue, green, red, unused). captureMs: when the picture was captured, on any steady
    // millisecond clock; a time not after the previous one counts as 1 ms after it. Returns the
    // encoded packet, or an empty array when the encoder gave none (or bytesPerLine is neither).
    // changes: when given, only these parts differ from the picture of the previous encode(),
    // and only they are converted (4-byte pixels) into the kept planes; the whole picture is
    // converted without them, and after open().
    QByteArray encode(const char* pixels, int bytesPerLine, qint64 captureMs, Timing* timing = nullptr,
                      const QRegion* changes = nullptr);
    // The next picture given to encode() becomes a key frame, whatever the key-frame interval.
    void requestKeyFrame();
    // Whether the packet that the last encode() returned starts a key frame.
    bool lastPacketIsKeyFrame() const;

private:
    void adjustRateToCaptureTimes(qint64 intervalMs);

    struct State;
    std::unique_ptr<State> state;
};
