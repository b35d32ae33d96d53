#pragma once

#include <QByteArray>
#include <QImage>

#include <memory>

// libavcodec's H.264 decoder for one stream: one "FRAME" payload in, one picture out.
// Used from one thread. The decoded picture stays until the next decode.
class StreamDecoder
{
public:
    StreamDecoder();
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    struct Result
    {
        bool decoded = false; // a picture came out
        bool keyFrame = false;
        int width = 0;
        int height = 0;
    };
    Result decode(const QByteArray& encodedFrame);

    // The last picture as 32-bit RGB; null before the first picture.
    QImage lastPicture() const;
    // Brightness (0..255) of the last picture at (x, y); -1 outside it.
    int lumaAt(int x, int y) const;

private:
    struct State;
    std::unique_ptr<State> state;
};
