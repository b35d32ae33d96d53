#pragma once

#include <optional>

// The rules of the toolbar's stream buttons, without widgets: what the buttons show for the
// stream's flags, and what one tick of the toolbar's timer does to a stream start.

struct StreamFlags
{
    bool loading = false;   // a stream start is under way
    bool streaming = false; // last value sampled from the facade
    bool paused = false;
    bool fullscreenOffered = false; // by the room's settings
    bool fullscreenAllowedNow = true;
    bool shownFullscreen = false;
};

// One button: its picture (1 to 3, the description's images) when the rule sets one.
struct ButtonLook
{
    bool visible = false;
    bool enabled = false;
    std::optional<int> image;
};

struct StreamButtonsLook
{
    bool loaderVisible = false;
    int fluxImage = 1;
    const char* fluxToolTipKey = "StartStreamText";
    ButtonLook pause;
    bool pauseAnimationVisible = false;
    ButtonLook maximize;
    ButtonLook minimize;
};

StreamButtonsLook streamButtonsLook(const StreamFlags& flags);

struct StreamStart
{
    bool loading = false;
    bool streaming = false;
    int loadingTicks = 0;
};

// Ticks of waiting after which a start that produced no stream is given up (about 3 s).
constexpr int kLoadingTicksGiveUp = 6;

// One tick while loading or streaming, with the facade's answer sampled at that tick: a running
// stream ends the loading; a start still waiting at its sixth tick (or later: stream parameters
// that come after a give-up keep the count) falls back to idle.
StreamStart afterTick(StreamStart start, bool facadeStreaming);
