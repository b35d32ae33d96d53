/*
 * Picks the toolbar's streaming facade. With screen sharing on, createToolbarFacade returns a
 * wrapper that forwards every call to the object createMeetingFacade makes for the chosen backend.
 * With it off, it returns a facade whose calls do nothing and whose queries report no screen, a
 * zero size and no stream. The caller owns the result through the unique_ptr, and the wrapper owns
 * its Quorvi, so destroying the facade destroys both.
 */
#include "meeting/MeetingFacade.h"

#include "streaming/Quorvi.h"

namespace {

// Each override passes its arguments straight to the wrapped object and adds no checks or state of
// its own; callbacks are moved on rather than copied again.
class QuorviToolbarFacade final : public MeetingFacade
{
public:
    // The wrapped object is built once, here, for the given backend and lives exactly as long as
    // the wrapper.
    explicit QuorviToolbarFacade(CaptureBackend backend) : facade(createMeetingFacade(backend)) {}

    void remoteInteractionActived(bool allowed) override { facade->remoteInteractionActived(allowed); }
    void start() override { facade->start(); }
    void streamTo(const QString& address, unsigned short port, unsigned int distantId,
                  bool advancedMode) override
    {
        facade->streamTo(address, port, distantId, advancedMode);
    }
    void setImageQuality(int quality) override { facade->setImageQuality(quality); }
    void setInputReceivedCallback(std::function<void()> callback) override
    {
        facade->setInputReceivedCallback(std::move(callback));
    }
    void setStreamedScreen(int screenIndex) override { facade->setStreamedScreen(screenIndex); }
    QString getGrabbedScreenName() override { return facade->getGrabbedScreenName(); }
    int getStreamedScreenWidth() override { return facade->getStreamedScreenWidth(); }
    int getStreamedScreenHeight() override { return facade->getStreamedScreenHeight(); }
    bool isStreaming() override { return facade->isStreaming(); }
    bool isPaused() override { return facade->isPaused(); }
    void pause() override { facade->pause(); }
    void restart() override { facade->restart(); }
    void stop() override { facade->stop(); }
    // Only this facade overrides the two optional hooks; NoSharingFacade keeps MeetingFacade's
    // empty defaults for them.
    void setSharingHandler(std::function<void(PortalScreenSession::Outcome, bool)> handler) override
    {
        facade->setSharingHandler(std::move(handler));
    }
    void setRestoreTokenStore(std::function<QString()> read,
                              std::function<void(const QString&)> write) override
    {
        facade->setRestoreTokenStore(std::move(read), std::move(write));
    }

private:
    std::unique_ptr<Quorvi> facade;
};

// A session without X: stream parameters a room sends anyway are ignored.
class NoSharingFacade final : public MeetingFacade
{
public:
    void remoteInteractionActived(bool) override {}
    void start() override {}
    void streamTo(const QString&, unsigned short, unsigned int, bool) override {}
    void setImageQuality(int) override {}
    void setInputReceivedCallback(std::function<void()>) override {}
    void setStreamedScreen(int) override {}
    // An empty name and a 0 x 0 size: anything sized from these queries gets zero.
    QString getGrabbedScreenName() override { return QString(); }
    int getStreamedScreenWidth() override { return 0; }
    int getStreamedScreenHeight() override { return 0; }
    // With false reported on every call, no stream ever looks open through this facade.
    bool isStreaming() override { return false; }
    bool isPaused() override { return false; }
    void pause() override {}
    void restart() override {}
    void stop() override {}
};

} // namespace

std::unique_ptr<MeetingFacade> createToolbarFacade(bool screenSharing, CaptureBackend backend)
{
    // The backend argument is unused on this path, so no capture or input backend is constructed.
    if (!screenSharing)
        return std::make_unique<NoSharingFacade>();
    return std::make_unique<QuorviToolbarFacade>(backend);
}
