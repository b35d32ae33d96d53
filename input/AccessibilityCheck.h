#pragma once

#include <functional>

// Whether this program may post input events to the desktop. On Linux that needs an X display
// with the XTest extension; a Wayland session or a missing display answers false, and there is
// no system prompt to show. May be called from any thread.
class AccessibilityCheck
{
public:
    // Answers whether input events can be posted; `prompt` asks the system to prompt the user
    // where the system has such a prompt (not on Linux).
    using Probe = std::function<bool(bool prompt)>;
    // Answers whether the system asks the user for the permission (macOS 10.14 or later).
    using VersionProbe = std::function<bool()>;

    static bool checkAccessibility(bool prompt);
    // Whether the system is macOS 10.14 or later, where remote control needs the user's
    // permission: false on Linux.
    static bool macOSVersion_10_14_OrLater();

    // Replaces the platform's answer (tests of the permission flows); an empty probe restores it.
    // Set while no other thread checks.
    static void setProbe(Probe probe);
    // Replaces the system's version answer, so that the permission flows of a system that
    // prompts can run here; an empty probe restores it. Set while no other thread checks.
    static void setVersionProbe(VersionProbe probe);
};
