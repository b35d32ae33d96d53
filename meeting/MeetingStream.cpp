#include "meeting/MeetingStream.h"

#include "input/MouseKeyboard.h"
#include "streaming/Quorvi.h"

void QuorviMeetingStream::remoteInteractionActived(bool allowed)
{
    facade.remoteInteractionActived(allowed);
}

void QuorviMeetingStream::start()
{
    facade.start();
}

void QuorviMeetingStream::streamTo(const QString& address, unsigned short port, unsigned int distantId,
                                   bool advancedMode)
{
    facade.streamTo(address, port, distantId, advancedMode);
}

bool QuorviMeetingStream::isStreaming()
{
    return facade.isStreaming();
}

std::unique_ptr<Quorvi> createMeetingFacade()
{
    return std::make_unique<Quorvi>(std::make_unique<MouseKeyboard>());
}
