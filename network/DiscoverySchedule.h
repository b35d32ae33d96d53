#pragma once

#include <QtGlobal>

// The server finder's send schedule as a pure function of the cycle number, so that it can be
// read and tested apart from the finder thread that carries it out.
namespace Kov::Network {

// The discovery ways the network configuration turns on.
struct DiscoveryModes
{
    bool multicast = false;
    bool udpUnicast = false; // UDP requests straight to the configured servers
    bool broadcast = false;
    bool configuredServers = false; // at least one server in "servers" (resolved)
};

// What one cycle does.
struct DiscoveryCycle
{
    bool sendMulticast = false;
    bool sendToConfiguredServers = false;
    bool validateConfiguredServers = false; // those not asked for 500 ms
    bool sendBroadcast = false;
    bool readReplies = false;
    bool validateUnseenItems = false; // items not seen for 500 ms
    bool removeDeadItems = false;     // items not seen for 2 s
    quint32 nextCycle = 0;            // unless a new code restarts the schedule at 0
};

// Cycles 0 to 3 send the direct requests, every tenth cycle validates and tidies the list, and
// broadcast goes out in cycles whose number modulo 10 is 0 or 1 (in every cycle when it is the
// only way). After cycle 51 the count goes on at 1: cycle 51 sends as cycle 51 and tidies as
// cycle 0.
DiscoveryCycle planDiscoveryCycle(quint32 cycle, const DiscoveryModes& modes);

} // namespace Kov::Network
