/*
 * Picks the NoRoomReason from DiscoveryFacts alone. A failed configuration read wins first. Next
 * comes a configuration that searches nowhere. Last comes a search that needs a non-loopback
 * interface while none is up. Anything else is Unknown.
 */
#include "network/NoRoomReason.h"

#include <QHostAddress>

namespace Kov::Network {

namespace {

bool searchesBeyondLoopback(const NetworkConfig& config)
{
    if (config.broadcast || config.multicast)
        return true;
    for (const ServerEntry& server : config.servers) {
        // A host name may resolve anywhere: it counts as beyond.
        if (!isIPv4(server.host) || !QHostAddress(server.host).isLoopback())
            return true;
    }
    return false;
}

bool anyInterfaceBeyondLoopbackUp(const QList<NetworkInterfaceState>& interfaces)
{
    for (const NetworkInterfaceState& interface : interfaces) {
        // Only an interface that is up, running and not loopback counts.
        if (interface.up && !interface.loopback)
            return true;
    }
    return false;
}

} // namespace

NoRoomReason noRoomReason(const DiscoveryFacts& facts)
{
    switch (facts.configOutcome) {
    case NetworkConfigOutcome::Unreadable:
        return NoRoomReason::ConfigurationUnreadable;
    case NetworkConfigOutcome::NotDeciphered:
        return NoRoomReason::ConfigurationNotDeciphered;
    // Both fall through to checks on the configuration itself, whatever it holds after the read.
    case NetworkConfigOutcome::NoFile:
    case NetworkConfigOutcome::Read:
        break;
    }
    const NetworkConfig& config = facts.config;
    // Every mode off means nothing is ever sent, whatever the interfaces are doing.
    if (!config.broadcast && !config.multicast && config.servers.isEmpty())
        return NoRoomReason::NothingSearched;
    if (searchesBeyondLoopback(config) && !anyInterfaceBeyondLoopbackUp(facts.interfaces))
        return NoRoomReason::NoInterfaceUp;
    return NoRoomReason::Unknown;
}

} // namespace Kov::Network
