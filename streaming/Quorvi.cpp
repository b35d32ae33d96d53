#include "streaming/Quorvi.h"

#include "input/RemoteInputHandler.h"
#include "platform/PointerPosition.h"
#include "streaming/ClientsManager.h"
#include "streaming/ImageCompressorFFmpeg.h"
#include "streaming/ImageGrabberQt.h"
#include "streaming/PortalSharing.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHostAddress>
#include <QPointer>
#include <QScreen>

#include <algorithm>

namespace {

// The pointer for the stream's mouse positions, asked of the X display on a connection of its
// own where the desktop is in the display's pixels; elsewhere through the toolkit.
ClientConnexion::CursorSource cursorSourceForX11()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    const bool displayPixels = std::all_of(screens.begin(), screens.end(), [](const QScreen* screen) {
        return screen->devicePixelRatio() == 1.0;
    });
    std::shared_ptr<PointerPosition> pointer;
    if (displayPixels)
        pointer = PointerPosition::open();
    if (!pointer)
        return [] { return QCursor::pos(); };
    return [pointer] {
        if (const std::optional<QPoint> position = pointer->position())
            return *position;
        return QCursor::pos();
    };
}

} // namespace

Quorvi::Quorvi(std::unique_ptr<RemoteInputHandler> input) : Quorvi(std::move(input), nullptr) {}

Quorvi::Quorvi(std::unique_ptr<RemoteInputHandler> input, std::unique_ptr<PortalSharing> portalSharing)
    : compressor(std::make_unique<ImageCompressorFFmpeg>()),
      clientsManager(std::make_unique<ClientsManager>()), portal(std::move(portalSharing)),
      screenGrabber(std::make_unique<ImageGrabberQt>()), remoteInput(std::move(input)),
      guiContext(std::make_unique<QObject>())
{
    if (portal) {
        screenGrabber->setCaptureFactory(portal->captureFactory());
        // The workers' news is handled here, on the facade's thread; dropped once it is gone.
        const QPointer<QObject> context = guiContext.get();
        portal->setOutcomeHandler([this, context](PortalScreenSession::Outcome outcome, bool remoteControl) {
            // A stop asked here (the meeting ended) has nothing to undo or tell.
            if (outcome == PortalScreenSession::Outcome::Stopped)
                return;
            QMetaObject::invokeMethod(
                context, [this, outcome, remoteControl] { portalStartEnded(outcome, remoteControl); },
                Qt::QueuedConnection);
        });
        portal->setTokenHandler([this, context](const QString& token) {
            QMetaObject::invokeMethod(
                context,
                [this, token] {
                    if (writeRestoreToken)
                        writeRestoreToken(token);
                },
                Qt::QueuedConnection);
        });
        portal->setClosedHandler([this, context] {
            QMetaObject::invokeMethod(
                context, [this] { portalStartEnded(PortalScreenSession::Outcome::Stopped, false); },
                Qt::QueuedConnection);
        });
    }
    if (!portal)
        clientsManager->setCursorSource(cursorSourceForX11());
    clientsManager->setImageCompressor(compressor.get());
    clientsManager->setMouseKeyboard(remoteInput.get());
    clientsManager->init();
    compressor->setImageGrabber(screenGrabber.get());
}

Quorvi::~Quorvi()
{
    compressor->stop();
    clientsManager->stop();
    clientsManager->wait();
    screenGrabber->stop();
    // Members go in reverse order: input, grabber, manager (which still knows the input
    // until it is gone), encoder. The manager must forget the input first.
    clientsManager->setMouseKeyboard(nullptr);
}

void Quorvi::setRemoteInputHandler(std::unique_ptr<RemoteInputHandler> input)
{
    clientsManager->setMouseKeyboard(input.get());
    remoteInput = std::move(input);
    const QString screenName = screenGrabber->getGrabbedScreenName();
    if (remoteInput && !screenName.isEmpty())
        remoteInput->setCapturedScreenName(screenName);
}

void Quorvi::setSharingHandler(std::function<void(PortalScreenSession::Outcome, bool)> handler)
{
    sharingHandler = std::move(handler);
}

void Quorvi::setRestoreTokenStore(std::function<QString()> read, std::function<void(const QString&)> write)
{
    readRestoreToken = std::move(read);
    writeRestoreToken = std::move(write);
}

void Quorvi::portalStartEnded(PortalScreenSession::Outcome outcome, bool remoteControl)
{
    if (outcome != PortalScreenSession::Outcome::Started)
        stop();
    if (sharingHandler)
        sharingHandler(outcome, remoteControl);
}

void Quorvi::start()
{
    clientsManager->init();
    if (!screenGrabber->isRunning()) {
        // Read here, on the facade's thread: the grabber's session only gets the values.
        if (portal)
            portal->prepare(remoteAllowed, readRestoreToken ? readRestoreToken() : QString());
        screenGrabber->start(QThread::InheritPriority);
    }
    clientsManager->startLoop();
    compressor->init();
}

void Quorvi::stop()
{
    paused = false;
    clientsManager->stop();
    // Waiting for the manager as well lets a later start() run the loop again at once.
    clientsManager->wait();
    screenGrabber->stop();
    compressor->stop();
}

void Quorvi::pause()
{
    paused = true;
    clientsManager->pause();
}

void Quorvi::restart()
{
    paused = false;
    clientsManager->restart();
}

void Quorvi::streamTo(const QString& address, unsigned short port, unsigned int distantId, bool advancedMode)
{
    // A text that is not an address gives a null address: the connection then fails at once.
    clientsManager->addClient(QHostAddress(address), port, distantId, advancedMode);
}

bool Quorvi::isStreaming()
{
    if (screenGrabber->getStatus() == ImageGrabber::kScreensChanged)
        stop();
    return clientsManager->isStreaming();
}

void Quorvi::setStreamedScreen(int screenIndex)
{
    screenGrabber->setGrabbedScreen(screenIndex);
    const QString screenName = screenGrabber->getGrabbedScreenName();
    clientsManager->setCapturedScreenName(screenName);
    if (remoteInput)
        remoteInput->setCapturedScreenName(screenName);
}

int Quorvi::getStreamedScreenWidth()
{
    return screenGrabber->getScreenWidth();
}

int Quorvi::getStreamedScreenHeight()
{
    return screenGrabber->getScreenHeight();
}

QString Quorvi::getGrabbedScreenName()
{
    return screenGrabber->getGrabbedScreenName();
}

void Quorvi::remoteInteractionActived(bool allowed)
{
    remoteAllowed = allowed;
    clientsManager->remoteInteractionActived(allowed);
}

void Quorvi::setInputReceivedCallback(std::function<void()> callback)
{
    clientsManager->setInputReceivedCallback(std::move(callback));
}

void Quorvi::setImageQuality(int)
{
    // The encoder works at a fixed bit rate; the quality setting is accepted for callers.
}

int Quorvi::getCurrentFPS() const
{
    return 0;
}
