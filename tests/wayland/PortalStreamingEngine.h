#pragma once
// A client's streaming engine on a Wayland desktop, as the tests of the session build it: the
// room's remote input goes through the desktop's portal session given. The one place that
// composes it, so that the tests follow the client's own wiring when it changes.
#include "input/MouseKeyboard.h"
#include "platform/linux/PortalInputBackend.h"
#include "platform/linux/PortalScreenSession.h"
#include "streaming/Quorvi.h"

#include <chrono>
#include <memory>

// The session has started with remote control; the engine streams the first screen.
inline std::unique_ptr<Quorvi> portalStreamingEngine(const std::shared_ptr<PortalScreenSession>& session)
{
    auto input = std::make_unique<MouseKeyboard>(createPortalInputBackend(session),
                                                 [] { return std::chrono::steady_clock::now(); });
    auto engine = std::make_unique<Quorvi>(std::move(input));
    engine->setStreamedScreen(0);
    engine->remoteInteractionActived(true);
    return engine;
}
