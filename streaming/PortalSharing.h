#pragma once

#include "platform/InputBackend.h"
#include "platform/ScreenCapture.h"
#include "platform/linux/PortalScreenSession.h"
#include "streaming/ImageGrabberQt.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// Sharing through the desktop's portal, one portal session per stream: each run of the grabber
// starts a session (the consent dialog, or none with a stored grant) on the grabber's thread,
// shared by that run's capture and by the input backend, and closes it when the run ends. The
// next stream starts a new session.
//
// Threads: prepare() and the setters are called on the facade's (GUI) thread before the
// grabber starts; the capture factory runs on the grabber's thread; the input backend posts
// from the stream manager's thread and reaches the current session, if any, under a lock.
class PortalSharing
{
public:
    using Outcome = PortalScreenSession::Outcome;
    // Opens the capture of a started session; tests give one that needs no PipeWire.
    using CaptureOpener = std::function<std::unique_ptr<ScreenCapture>(std::shared_ptr<PortalScreenSession>)>;

    // sessionOptions: the portal's name and limits (the functions in it are set here).
    explicit PortalSharing(PortalScreenSession::Options sessionOptions = {}, CaptureOpener openCapture = {});
    ~PortalSharing();
    PortalSharing(const PortalSharing&) = delete;
    PortalSharing& operator=(const PortalSharing&) = delete;

    // How each start ended (Stopped when stop() came during the wait), on the grabber's
    // thread; remoteControl: the started session lets the room drive this desktop.
    void setOutcomeHandler(std::function<void(Outcome outcome, bool remoteControl)> handler);
    // A new grant from the desktop, on the grabber's thread.
    void setTokenHandler(std::function<void(const QString& token)> handler);
    // The desktop ended the current session, on the application's main thread.
    void setClosedHandler(std::function<void()> handler);

    // What the next session asks for: remote control only when the user allows it (else a
    // screen-cast session, which the desktop can remember), and the stored grant.
    void prepare(bool remoteControl, const QString& restoreToken);

    ImageGrabberQt::CaptureFactory captureFactory();
    // Posts to the current session's remote desktop; drops events while there is none.
    std::unique_ptr<InputBackend> createInputBackend();

    std::shared_ptr<PortalScreenSession> currentSession() const;

    struct Shared; // the state the capture, the input and the session's callbacks hold on to

private:
    std::unique_ptr<ScreenCapture> open(const std::function<bool()>& stopping);
    void interrupt();

    std::shared_ptr<Shared> shared;
    PortalScreenSession::Options baseOptions;
    CaptureOpener openCapture;
    std::function<void(Outcome, bool)> outcomeHandler;
    std::function<void(const QString&)> tokenHandler;
};
