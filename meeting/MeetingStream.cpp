/*
 * Ties the meeting's stream calls to the streaming facade and builds that facade for the capture
 * backend. QuorviMeetingStream passes each call unchanged to the Quorvi it refers to, which it
 * does not own. createMeetingFacade always gives the facade a MouseKeyboard input handler. On
 * Portal, that handler drives the portal's input backend with a steady clock, and the portal
 * sharing goes to the facade as well. On any other backend, the handler is a default
 * MouseKeyboard.
 */
#include "meeting/MeetingStream.h"

#include "input/MouseKeyboard.h"
#include "streaming/PortalSharing.h"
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

std::unique_ptr<Quorvi> createMeetingFacade(CaptureBackend backend)
{
    if (backend == CaptureBackend::Portal) {
        auto portal = std::make_unique<PortalSharing>();
        // Built before the portal is moved into the facade, because the input backend is taken
        // from the portal.
        auto input = std::make_unique<MouseKeyboard>(portal->createInputBackend(),
                                                     [] { return std::chrono::steady_clock::now(); });
        return std::make_unique<Quorvi>(std::move(input), std::move(portal));
    }
    return std::make_unique<Quorvi>(std::make_unique<MouseKeyboard>());
}
