// The bodies a room sends on the control channel, dispatched as the meeting does into a window and
// a stream that record what they are asked. The input is a run of framed bodies, as on the wire,
// cut out with the channel's own caps (overall and per type, skipped bodies dropped as there):
// every body the channel hands to the meeting reaches it here,
// and the JSON in them is read as the meeting reads it (MeetingPayloads, through JsonText); the
// recording window reads the settings as the toolbar does.
#include "FuzzApplication.h"
#include "meeting/MeetingController.h"
#include "meeting/MeetingFakes.h"
#include "meeting/MeetingPayloads.h"
#include "network/FrameDecoder.h"
#include "network/TcpSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QCoreApplication& application = fuzzApplication();
    RecordingWindow window;
    RecordingStream stream;
    {
        MeetingController controller(&window, stream);
        FrameDecoder decoder(Kov::Network::TcpSocket::kMaxBodyBytes);
        decoder.setKindLimit(MeetingPayloads::maxBodyBytes);
        decoder.append(QByteArray(reinterpret_cast<const char*>(data), int(size)));
        QByteArray body;
        // Each body goes only to the readers of its type, as in the client: a large body of one
        // type is not read again as every other (the fuzzer changes the type field itself).
        FrameDecoder::Status status;
        while ((status = decoder.next(&body)) == FrameDecoder::Status::Frame ||
               status == FrameDecoder::Status::Skipped) {
            if (status == FrameDecoder::Status::Frame)
                controller.onSocketMessageReceived(&controller.channel(), body);
        }
        // The window's part: the settings object is read as the toolbar reads it.
        application.processEvents();
    }
    application.processEvents();
    return 0;
}
