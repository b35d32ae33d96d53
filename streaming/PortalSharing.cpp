/*
 * Ties one portal session per grabber run to that run's capture and to an input backend that
 * outlives the sessions. The parts meet in Shared, a mutex-guarded record of the current session,
 * its input, the settings for the next start and the closed handler. The capture and the
 * forwarding input hold Shared strongly, while the session's closed callback holds it only weakly.
 * open builds the options from prepare()'s settings, publishes the session, starts it and opens
 * the capture; on success it wraps the capture in SessionCapture, whose destruction clears the
 * session from Shared. interrupt stops whichever session is published.
 */
#include "streaming/PortalSharing.h"

#include "platform/linux/PipeWireScreenCapture.h"
#include "platform/linux/PortalInputBackend.h"

struct PortalSharing::Shared
{
    mutable std::mutex mutex; // guards the fields below
    // Published by open before start so interrupt can reach it; cleared by forget.
    std::shared_ptr<PortalScreenSession> session;
    // Set only when the started session offers remote control.
    std::shared_ptr<InputBackend> input;
    bool remoteControl = false;
    QString restoreToken;
    std::function<void()> closedHandler;

    // The pointer comparison keeps a late-ending older capture from clearing a newer session.
    void forget(const std::shared_ptr<PortalScreenSession>& ended)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (session == ended) {
            session.reset();
            input.reset();
        }
    }
    std::shared_ptr<InputBackend> currentInput() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The caller gets its own reference, so it can post after the lock is released even if
        // forget runs meanwhile.
        return input;
    }
};

namespace {

// The run's capture: forgets its session in the shared state before the session closes.
class SessionCapture final : public ScreenCapture
{
public:
    SessionCapture(std::unique_ptr<ScreenCapture> streamCapture,
                   std::shared_ptr<PortalSharing::Shared> shared,
                   std::shared_ptr<PortalScreenSession> session)
        : streamCapture(std::move(streamCapture)), shared(std::move(shared)), session(std::move(session))
    {
    }
    // The body runs before the members are destroyed, so Shared drops the session while this
    // capture still holds it.
    ~SessionCapture() override { shared->forget(session); }

    ScreenPixels capture(const QRect& desktopRect) override { return streamCapture->capture(desktopRect); }
    std::optional<QRegion> changesSinceLastCapture(const QRect& desktopRect) override
    {
        return streamCapture->changesSinceLastCapture(desktopRect);
    }

private:
    std::unique_ptr<ScreenCapture> streamCapture;
    std::shared_ptr<PortalSharing::Shared> shared;
    std::shared_ptr<PortalScreenSession> session;
};

// The input backend the input handler keeps for its whole life: the sessions come and go.
class ForwardingInput final : public InputBackend
{
public:
    explicit ForwardingInput(std::shared_ptr<PortalSharing::Shared> shared) : shared(std::move(shared)) {}

    QPointF pointerPosition() override
    {
        const std::shared_ptr<InputBackend> input = shared->currentInput();
        // With no session the position is a default QPointF.
        return input ? input->pointerPosition() : QPointF();
    }
    void postPointerEvent(const PointerEvent& event) override
    {
        if (const std::shared_ptr<InputBackend> input = shared->currentInput())
            input->postPointerEvent(event);
    }
    void postScrollEvent(const ScrollEvent& event) override
    {
        if (const std::shared_ptr<InputBackend> input = shared->currentInput())
            input->postScrollEvent(event);
    }
    void postKeyEvent(const KeyEvent& event) override
    {
        if (const std::shared_ptr<InputBackend> input = shared->currentInput())
            input->postKeyEvent(event);
    }
    // This backend always reports an empty layout.
    std::vector<KeyboardLayoutKey> keyboardLayout() override { return {}; }

private:
    std::shared_ptr<PortalSharing::Shared> shared;
};

} // namespace

// An empty opener falls back to createPortalScreenCapture.
PortalSharing::PortalSharing(PortalScreenSession::Options sessionOptions, CaptureOpener opener)
    : shared(std::make_shared<Shared>()), baseOptions(std::move(sessionOptions)),
      openCapture(opener ? std::move(opener) : createPortalScreenCapture)
{
}

PortalSharing::~PortalSharing() = default;

void PortalSharing::setOutcomeHandler(std::function<void(Outcome, bool)> handler)
{
    outcomeHandler = std::move(handler);
}

void PortalSharing::setTokenHandler(std::function<void(const QString&)> handler)
{
    tokenHandler = std::move(handler);
}

void PortalSharing::setClosedHandler(std::function<void()> handler)
{
    // The closed callback reads closedHandler under this mutex from another thread.
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->closedHandler = std::move(handler);
}

void PortalSharing::prepare(bool remoteControl, const QString& restoreToken)
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->remoteControl = remoteControl;
    shared->restoreToken = restoreToken;
}

ImageGrabberQt::CaptureFactory PortalSharing::captureFactory()
{
    ImageGrabberQt::CaptureFactory factory;
    // The lambdas capture this, so the factory must not outlive this PortalSharing.
    factory.open = [this](const std::function<bool()>& stopping) { return open(stopping); };
    factory.interrupt = [this] { interrupt(); };
    return factory;
}

std::unique_ptr<InputBackend> PortalSharing::createInputBackend()
{
    // Every backend shares Shared, so it keeps working as sessions change.
    return std::make_unique<ForwardingInput>(shared);
}

std::shared_ptr<PortalScreenSession> PortalSharing::currentSession() const
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->session;
}

std::unique_ptr<ScreenCapture> PortalSharing::open(const std::function<bool()>& stopping)
{
    // The copy leaves baseOptions unchanged for later runs.
    PortalScreenSession::Options options = baseOptions;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        options.remoteControl = shared->remoteControl;
        const QString token = shared->restoreToken;
        // The token is copied under the lock, so a later prepare() does not change this session's
        // token.
        options.readRestoreToken = [token] { return token; };
    }
    options.writeRestoreToken = tokenHandler;
    std::shared_ptr<PortalScreenSession> session;
    // Only the current session's end counts: an older one may close late.
    const std::weak_ptr<Shared> weakShared = shared;
    // The callback must exist before the session does, so the session is stored into this shared
    // slot after construction, where the callback sees it.
    auto closedSession = std::make_shared<std::weak_ptr<PortalScreenSession>>();
    options.closedByDesktop = [weakShared, closedSession] {
        const std::shared_ptr<Shared> state = weakShared.lock();
        if (!state)
            return;
        std::function<void()> handler;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            // A session that is no longer current is ignored. The handler is copied here and
            // called after the lock is released, so it may lock the mutex again.
            if (!state->session || state->session != closedSession->lock())
                return;
            handler = state->closedHandler;
        }
        if (handler)
            handler();
    };
    session = std::make_shared<PortalScreenSession>(options);
    *closedSession = session;
    {
        // stop() asks first, then interrupts: either it sees this session or this sees it.
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (stopping())
            return nullptr;
        shared->session = session;
        // Drops the previous session's input, so events are dropped until the new session grants
        // remote control.
        shared->input.reset();
    }
    // start runs without the lock, so interrupt can take it and stop the session while start
    // waits.
    Outcome outcome = session->start();
    std::unique_ptr<ScreenCapture> capture;
    if (outcome == Outcome::Started) {
        capture = openCapture(session);
        // A capture that fails to open is reported like a failed start.
        if (!capture)
            outcome = Outcome::Failed;
    }
    if (outcome != Outcome::Started) {
        // The session is cleared only if it is still the current one.
        shared->forget(session);
        if (outcomeHandler)
            outcomeHandler(outcome, false);
        return nullptr;
    }
    const bool remoteControl = session->remoteControlAvailable();
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        if (remoteControl)
            shared->input = std::shared_ptr<InputBackend>(createPortalInputBackend(session));
    }
    if (outcomeHandler)
        outcomeHandler(outcome, remoteControl);
    // The capture keeps both the session and Shared alive until the run ends.
    return std::make_unique<SessionCapture>(std::move(capture), shared, std::move(session));
}

void PortalSharing::interrupt()
{
    std::lock_guard<std::mutex> lock(shared->mutex);
    // This only stops the session; it leaves Shared unchanged, because forget clears the session
    // and its input.
    if (shared->session)
        shared->session->stop();
}
