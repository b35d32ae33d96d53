#pragma once

#include "network/NetworkConfig.h"
#include "network/NetworkConfigRead.h"

#include <QList>
#include <QString>

#include <functional>

// Why a complete code finds no room, when the client can tell: the entry window shows it under
// "no server found". Decided from facts gathered once (no sockets, no widgets).
namespace Kov::Network {

enum class NoRoomReason
{
    Unknown,                    // nothing known: the room may be off, elsewhere or show another code
    ConfigurationUnreadable,    // the network configuration file exists but cannot be read
    ConfigurationNotDeciphered, // the enciphered file does not decipher (wrong key)
    NothingSearched,            // no broadcast, no multicast, no "servers": the client looks nowhere
    NoInterfaceUp,              // only the loopback interface is up, and the search goes beyond it
};

struct NetworkInterfaceState
{
    QString name;
    bool up = false; // up and running (a cable in, an association made)
    bool loopback = false;
};

// The machine's interfaces; tests pass a list of their own.
using NetworkInterfaceLister = std::function<QList<NetworkInterfaceState>()>;
QList<NetworkInterfaceState> currentNetworkInterfaces();

struct DiscoveryFacts
{
    NetworkConfigOutcome configOutcome = NetworkConfigOutcome::NoFile;
    NetworkConfig config;
    QList<NetworkInterfaceState> interfaces;
};

// The file's outcome first (it explains a configuration that searches nowhere), then an empty
// search, then the interfaces: those matter only when broadcast, multicast or a server that is
// not a loopback address is configured, so that a room on this machine is never explained away.
NoRoomReason noRoomReason(const DiscoveryFacts& facts);

} // namespace Kov::Network
