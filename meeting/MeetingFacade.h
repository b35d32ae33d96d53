#pragma once

#include "meeting/MeetingStream.h"
#include "platform/linux/PortalScreenSession.h"

#include <functional>
#include <memory>

// The streaming facade as the meeting toolbar drives it: the calls of a StreamParameters message
// (MeetingStream) and those of the toolbar's buttons and tick. GUI thread only, like the facade
// itself; stop() waits for the facade's workers, nothing else blocks.
class MeetingFacade : public MeetingStream
{
public:
    virtual void setImageQuality(int quality) = 0;
    // Called when remote input arrives from a room (on the facade's worker thread).
    virtual void setInputReceivedCallback(std::function<void()> callback) = 0;
    virtual void setStreamedScreen(int screenIndex) = 0;
    // The system name of the screen the facade grabs (set by setStreamedScreen).
    virtual QString getGrabbedScreenName() = 0;
    virtual int getStreamedScreenWidth() = 0;
    virtual int getStreamedScreenHeight() = 0;
    virtual bool isPaused() = 0;
    virtual void pause() = 0;
    virtual void restart() = 0;
    virtual void stop() = 0;

    // How a share through the desktop's portal went (Quorvi::setSharingHandler); GUI thread.
    virtual void setSharingHandler(std::function<void(PortalScreenSession::Outcome, bool remoteControl)>) {}
    // Where the desktop's grant to share again without asking is kept (GUI thread).
    virtual void setRestoreTokenStore(std::function<QString()>, std::function<void(const QString&)>) {}
};

// The toolbar's facade: a Quorvi whose remote input reaches this desktop (createMeetingFacade).
// Without screen sharing, a facade that never streams and makes no capture or input backend.
std::unique_ptr<MeetingFacade> createToolbarFacade(bool screenSharing = true,
                                                   CaptureBackend backend = CaptureBackend::X11);
