#pragma once

#include "input/RemoteInputHandler.h"
#include "platform/linux/PortalScreenSession.h"

#include <QString>

#include <functional>
#include <memory>

class ClientsManager;
class ImageCompressorFFmpeg;
class ImageGrabberQt;
class PortalSharing;
class QObject;

// The streaming engine as the rest of the client sees it: grabber, encoder and stream
// manager started and stopped together, stream connections added when a room asks for the
// screen. Every operation is called from the GUI thread; only stop() and the destructor
// wait for the workers (one capture, one encode, one manager pass).
class Quorvi
{
public:
    // input: receives the rooms' remote-input events; none drops them. portal: the screen is
    // shared through the desktop's portal, one portal session per stream (its input backend is
    // the one input's handler posts to); none: the platform's capture, kept across streams.
    explicit Quorvi(std::unique_ptr<RemoteInputHandler> input = nullptr);
    Quorvi(std::unique_ptr<RemoteInputHandler> input, std::unique_ptr<PortalSharing> portal);
    ~Quorvi();
    Quorvi(const Quorvi&) = delete;
    Quorvi& operator=(const Quorvi&) = delete;

    void setRemoteInputHandler(std::unique_ptr<RemoteInputHandler> input);

    void start();
    void stop();
    void pause();
    void restart();
    bool isPaused() const { return paused; }
    void streamTo(const QString& address, unsigned short port, unsigned int distantId, bool advancedMode);
    bool isStreaming();
    void setStreamedScreen(int screenIndex);
    int getStreamedScreenWidth();
    int getStreamedScreenHeight();
    QString getGrabbedScreenName();
    void remoteInteractionActived(bool allowed);
    void setInputReceivedCallback(std::function<void()> callback);
    void setImageQuality(int quality);
    int getCurrentFPS() const;

    // How a share through the portal went, on this (GUI) thread: Started with whether the room
    // can drive the desktop; Refused, Failed, NoPortal or TimedOut after the stream was stopped;
    // Stopped after the desktop ended the sharing and the stream was stopped. A stop asked here
    // (the meeting ended) is not reported.
    void
    setSharingHandler(std::function<void(PortalScreenSession::Outcome outcome, bool remoteControl)> handler);
    // Where the desktop's grant to share again without asking is kept; both on this thread.
    void setRestoreTokenStore(std::function<QString()> read, std::function<void(const QString&)> write);

    // For the stream probe and the tests.
    ClientsManager& manager() { return *clientsManager; }
    ImageGrabberQt& grabber() { return *screenGrabber; }
    ImageCompressorFFmpeg& encoder() { return *compressor; }

private:
    void portalStartEnded(PortalScreenSession::Outcome outcome, bool remoteControl);

    std::unique_ptr<ImageCompressorFFmpeg> compressor;
    std::unique_ptr<ClientsManager> clientsManager;
    std::unique_ptr<PortalSharing> portal; // outlives the grabber, which calls it
    std::unique_ptr<ImageGrabberQt> screenGrabber;
    std::unique_ptr<RemoteInputHandler> remoteInput;
    std::unique_ptr<QObject> guiContext; // what the workers post to; gone with the facade
    std::function<void(PortalScreenSession::Outcome, bool)> sharingHandler;
    std::function<QString()> readRestoreToken;
    std::function<void(const QString&)> writeRestoreToken;
    bool remoteAllowed = false;
    bool paused = false;
};
