/*
 * Each question goes first to a probe kept in a function-local static. A set probe's answer is
 * returned as it is. Without one, posting falls back to the backend's platform check and the
 * version question answers false.
 */
#include "input/AccessibilityCheck.h"

#include "platform/InputBackend.h"

namespace {

AccessibilityCheck::Probe& replacementProbe()
{
    // Made on first use, so setProbe() and the checks always reach the same object.
    static AccessibilityCheck::Probe probe;
    return probe;
}

AccessibilityCheck::VersionProbe& replacementVersionProbe()
{
    static AccessibilityCheck::VersionProbe probe;
    return probe;
}

} // namespace

bool AccessibilityCheck::checkAccessibility(bool prompt)
{
    const Probe& probe = replacementProbe();
    if (probe) {
        return probe(prompt);
    }
    return InputBackend::platformCanPostEvents();
}

bool AccessibilityCheck::macOSVersion_10_14_OrLater()
{
    const VersionProbe& probe = replacementVersionProbe();
    return probe ? probe() : false;
}

void AccessibilityCheck::setProbe(Probe probe)
{
    replacementProbe() = std::move(probe);
}

void AccessibilityCheck::setVersionProbe(VersionProbe probe)
{
    replacementVersionProbe() = std::move(probe);
}
