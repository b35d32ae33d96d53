/*
 * Turns a cycle number and the enabled discovery ways into one cycle's plan. The caller feeds
 * nextCycle back in as the next cycle number.
 */
#include "network/DiscoverySchedule.h"

namespace Kov::Network {

namespace {

constexpr quint32 kDirectRequestCycles = 3; // multicast and direct UDP in cycles 0..3
constexpr quint32 kWrapAfterCycle = 50;
constexpr quint32 kTidyEveryCycles = 10;

} // namespace

DiscoveryCycle planDiscoveryCycle(quint32 cycle, const DiscoveryModes& modes)
{
    DiscoveryCycle plan;
    const bool direct = cycle <= kDirectRequestCycles;
    plan.sendMulticast = direct && modes.multicast;
    plan.sendToConfiguredServers = direct && modes.udpUnicast;
    // This uses the raw cycle, while the tidying below uses the wrapped one.
    plan.validateConfiguredServers = cycle % kTidyEveryCycles == 0;
    // For example, cycles 10 and 11 broadcast but 12 does not, unless neither multicast nor
    // configured servers are on.
    const bool broadcastCycle = cycle % kTidyEveryCycles <= 1;
    const bool broadcastOnly = !modes.multicast && !modes.configuredServers;
    plan.sendBroadcast = modes.broadcast && (broadcastCycle || broadcastOnly);
    plan.readReplies = modes.broadcast || modes.multicast || modes.udpUnicast;
    // Cycle 51 wraps to 0, so it tidies and hands on nextCycle 1. Cycle 50 stays 50 and tidies
    // too.
    const quint32 wrapped = cycle > kWrapAfterCycle ? 0 : cycle;
    const bool tidy = wrapped % kTidyEveryCycles == 0;
    plan.validateUnseenItems = tidy && !modes.broadcast;
    plan.removeDeadItems = tidy;
    plan.nextCycle = wrapped + 1;
    return plan;
}

} // namespace Kov::Network
