#pragma once

#include <QByteArray>

#include <memory>

// libavcodec's H.264 encoder (x264, "ultrafast", "zerolatency") fed with blue-green-red
// pictures, converted to YUV 4:2:0 by libswscale. One picture in, at most one packet out.
// Used from one thread at a time. Every buffer lives as long as the picture size stays.
class H264Encoder
{
public:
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
    // bgr holds height rows of 3 * width bytes. Returns the encoded packet, or an empty
    // array when the encoder gave none for this picture.
    QByteArray encode(const char* bgr, qint64 presentationTime, Timing* timing = nullptr);
    // The next picture given to encode() becomes a key frame, whatever the key-frame interval.
    void requestKeyFrame();
    // Whether the packet that the last encode() returned starts a key frame.
    bool lastPacketIsKeyFrame() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
