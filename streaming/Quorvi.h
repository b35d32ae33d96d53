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
    bool isPaused() const { return m_paused; }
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
    ClientsManager& manager() { return *m_manager; }
    ImageGrabberQt& grabber() { return *m_grabber; }
    ImageCompressorFFmpeg& encoder() { return *m_encoder; }

private:
    std::unique_ptr<ImageCompressorFFmpeg> m_encoder;
    std::unique_ptr<ClientsManager> m_manager;
    std::unique_ptr<ImageGrabberQt> m_grabber;
    std::unique_ptr<RemoteInputHandler> m_input;
    bool m_paused = false;
};
