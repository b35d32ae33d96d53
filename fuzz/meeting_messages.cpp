// The bodies a room sends on the control channel, dispatched as the meeting does into a window and
// a stream that record what they are asked. The input is a run of framed bodies, as on the wire.
#include "FuzzApplication.h"
#include "meeting/MeetingController.h"
#include "meeting/MeetingFakes.h"
#include "meeting/MeetingPayloads.h"
#include "network/FrameDecoder.h"

#include <QJsonObject>

namespace {
constexpr int kMaxBodyBytes = 1 << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QCoreApplication& application = fuzzApplication();
    RecordingWindow window;
    RecordingStream stream;
    {
        MeetingController controller(&window, stream);
        FrameDecoder decoder(kMaxBodyBytes);
        decoder.append(QByteArray(reinterpret_cast<const char*>(data), int(size)));
        QByteArray body;
        while (decoder.next(&body) == FrameDecoder::Status::Frame) {
            controller.onSocketMessageReceived(&controller.channel(), body);
            if (const auto settings = MeetingPayloads::serverSettingsObject(body))
                MeetingPayloads::meetingSettings(*settings);
            MeetingPayloads::fullscreenState(body);
            MeetingPayloads::streamParameters(body);
        }
        application.processEvents();
    }
    application.processEvents();
    return 0;
}
