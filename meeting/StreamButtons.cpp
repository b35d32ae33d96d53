#include "meeting/StreamButtons.h"

#include <QtGlobal>

namespace {
// The toolbar translates the keys in its own context.
constexpr const char* kStopStreamText =
    QT_TRANSLATE_NOOP("Plivora::Advanced::UiMainWindowAdvanced", "StopStreamText");
} // namespace

StreamButtonsLook streamButtonsLook(const StreamFlags& flags)
{
    StreamButtonsLook look;
    if (flags.loading) {
        look.loaderVisible = true;
        look.fluxImage = 3;
        look.fluxToolTipKey = kStopStreamText;
        return look;
    }
    if (!flags.streaming)
        return look;

    look.fluxImage = 2;
    look.fluxToolTipKey = kStopStreamText;
    look.pause = {true, true, flags.paused ? 2 : 1};
    look.pauseAnimationVisible = flags.paused;
    if (!flags.fullscreenOffered)
        return look;
    // The second picture is the disabled look.
    const int image = flags.fullscreenAllowedNow ? 1 : 2;
    if (flags.shownFullscreen) {
        look.maximize = {false, false, image};
        look.minimize = {true, flags.fullscreenAllowedNow, image};
    } else {
        look.maximize = {true, flags.fullscreenAllowedNow, image};
        look.minimize = {false, false, image};
    }
    return look;
}

StreamStart afterTick(StreamStart start, bool facadeStreaming)
{
    start.streaming = facadeStreaming;
    if (start.streaming) {
        start.loading = false;
    } else if (start.loading) {
        ++start.loadingTicks;
        // At or past the limit: a room's late stream parameters (which keep the count) would
        // otherwise keep a failed start loading, and the button locked, for ever.
        if (start.loadingTicks >= kLoadingTicksGiveUp) {
            start.loading = false;
            start.streaming = false;
        }
    }
    return start;
}
