#pragma once

#include "input/RemoteInputHandler.h"

#include <QString>

#include <functional>
#include <memory>

class ClientsManager;
class ImageCompressorFFmpeg;
class ImageGrabberQt;

// The streaming engine as the rest of the client sees it: grabber, encoder and stream
// manager started and stopped together, stream connections added when a room asks for the
// screen. Every operation is called from the GUI thread; only stop() and the destructor
// wait for the workers (one capture, one encode, one manager pass).
class Quorvi
{
public:
    // input: receives the rooms' remote-input events; none drops them.
    explicit Quorvi(std::unique_ptr<RemoteInputHandler> input = nullptr);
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

    // For the stream probe and the tests.
    ClientsManager& manager() { return *clientsManager; }
    ImageGrabberQt& grabber() { return *screenGrabber; }
    ImageCompressorFFmpeg& encoder() { return *compressor; }

private:
    std::unique_ptr<ImageCompressorFFmpeg> compressor;
    std::unique_ptr<ClientsManager> clientsManager;
    std::unique_ptr<ImageGrabberQt> screenGrabber;
    std::unique_ptr<RemoteInputHandler> remoteInput;
    bool paused = false;
};
