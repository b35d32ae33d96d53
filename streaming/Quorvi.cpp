#include "streaming/Quorvi.h"

#include "input/RemoteInputHandler.h"
#include "streaming/ClientsManager.h"
#include "streaming/ImageCompressorFFmpeg.h"
#include "streaming/ImageGrabberQt.h"

#include <QHostAddress>

Quorvi::Quorvi(std::unique_ptr<RemoteInputHandler> input)
    : m_encoder(std::make_unique<ImageCompressorFFmpeg>()), m_manager(std::make_unique<ClientsManager>()),
      m_grabber(std::make_unique<ImageGrabberQt>()), m_input(std::move(input))
{
    m_manager->setImageCompressor(m_encoder.get());
    m_manager->setMouseKeyboard(m_input.get());
    m_manager->init();
    m_encoder->setImageGrabber(m_grabber.get());
}

Quorvi::~Quorvi()
{
    m_encoder->stop();
    m_manager->stop();
    m_manager->wait();
    m_grabber->stop();
    // Members go in reverse order: input, grabber, manager (which still knows the input
    // until it is gone), encoder. The manager must forget the input first.
    m_manager->setMouseKeyboard(nullptr);
}

void Quorvi::setRemoteInputHandler(std::unique_ptr<RemoteInputHandler> input)
{
    m_manager->setMouseKeyboard(input.get());
    m_input = std::move(input);
    const QString screenName = m_grabber->getGrabbedScreenName();
    if (m_input && !screenName.isEmpty())
        m_input->setCapturedScreenName(screenName);
}

void Quorvi::start()
{
    m_manager->init();
    if (!m_grabber->isRunning())
        m_grabber->start(QThread::InheritPriority);
    m_manager->startLoop();
    m_encoder->init();
}

void Quorvi::stop()
{
    m_paused = false;
    m_manager->stop();
    // Waiting for the manager as well lets a later start() run the loop again at once.
    m_manager->wait();
    m_grabber->stop();
    m_encoder->stop();
}

void Quorvi::pause()
{
    m_paused = true;
    m_manager->pause();
}

void Quorvi::restart()
{
    m_paused = false;
    m_manager->restart();
}

void Quorvi::streamTo(const QString& address, unsigned short port, unsigned int distantId, bool advancedMode)
{
    // A text that is not an address gives a null address: the connection then fails at once.
    m_manager->addClient(QHostAddress(address), port, distantId, advancedMode);
}

bool Quorvi::isStreaming()
{
    if (m_grabber->getStatus() == ImageGrabber::ScreensChanged)
        stop();
    return m_manager->isStreaming();
}

void Quorvi::setStreamedScreen(int screenIndex)
{
    m_grabber->setGrabbedScreen(screenIndex);
    const QString screenName = m_grabber->getGrabbedScreenName();
    m_manager->setCapturedScreenName(screenName);
    if (m_input)
        m_input->setCapturedScreenName(screenName);
}

int Quorvi::getStreamedScreenWidth()
{
    return m_grabber->getScreenWidth();
}

int Quorvi::getStreamedScreenHeight()
{
    return m_grabber->getScreenHeight();
}

QString Quorvi::getGrabbedScreenName()
{
    return m_grabber->getGrabbedScreenName();
}

void Quorvi::remoteInteractionActived(bool allowed)
{
    m_manager->remoteInteractionActived(allowed);
}

void Quorvi::setInputReceivedCallback(std::function<void()> callback)
{
    m_manager->setInputReceivedCallback(std::move(callback));
}

void Quorvi::setImageQuality(int)
{
    // The encoder works at a fixed bit rate; the quality setting is accepted for callers.
}

int Quorvi::getCurrentFPS() const
{
    return 0;
}
