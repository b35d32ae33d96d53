// What a room sends on a stream connection: feedback packets and remote input, framed as on the
// wire, handed to the real input handler over a backend that records instead of posting.
#include "input/MouseKeyboard.h"
#include "input/RecordingInputBackend.h"
#include "network/FrameDecoder.h"
#include "streaming/StreamWire.h"

#include <chrono>
#include <memory>

namespace {
constexpr int kMaxPacketBytes = 64 * 1024; // remote input and feedback are small packets
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto log = std::make_shared<RecordingInputBackend::Log>();
    log->layout = {{38, QStringLiteral("a")}, {18, QStringLiteral("1")}};
    std::chrono::steady_clock::time_point now{};
    MouseKeyboard input(std::make_unique<RecordingInputBackend>(log), [&now] {
        now += std::chrono::milliseconds(7);
        return now;
    });
    input.setCaptureSize(1920, 1080);
    input.setCapturedScreenRect(QRect(0, 0, 1920, 1080));

    FrameDecoder decoder(kMaxPacketBytes);
    decoder.append(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    QByteArray packet;
    while (decoder.next(&packet) == FrameDecoder::Status::Frame) {
        const QString tag = StreamWire::packetTag(packet);
        if (tag == QLatin1String("MOUS_EVENT"))
            input.handleMouseEvent(packet, false);
        else if (tag == QLatin1String("RPOS_EVENT"))
            input.handleMouseEvent(packet, true);
        else if (tag == QLatin1String("TACT_EVENT"))
            input.handleTouchEvent(packet);
        else if (tag == QLatin1String("KEYB_EVENT"))
            input.handleKeyboardEvent(packet);
        else if (tag == QLatin1String("PENDINGFRA"))
            StreamWire::pendingFrameCount(packet);
        else
            StreamWire::parseMousePosition(packet);
    }
    return 0;
}
