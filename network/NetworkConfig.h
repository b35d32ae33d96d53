#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The network configuration file tells the server finder how to look for servers.
//
// Plain form, "network.json" (UTF-8, one JSON object; every key optional):
//   {
//       "broadcast": false,                  // send discovery requests to every IPv4 broadcast address
//       "multicast": false,                  // send discovery requests to "multicastAddress"
//       "multicastAddress": "239.42.33.63",  // IPv4 multicast group
//       "tcpPort": 18413,                    // TCP port of "servers" entries without ":port"
//       "udpUnicast": false,                 // also send discovery requests to each "servers" entry
//       "servers": ["127.0.0.2", "127.0.0.3:18414", "room-12.example"]
//   }
// Every configured server is also asked over TCP whether it shows the code, so a
// loopback-only set-up needs nothing but "servers" (add "udpUnicast": true for UDP requests).
// Discovery requests always go to UDP port 48504. A key present with the wrong JSON type reads
// as false, 0 or "" (the defaults apply only to absent keys). Without any file, every discovery
// method is off and no server is probed.
//
// Enciphered form, "network": the same JSON enciphered by KovAES with the network file key
// (network/KovAES.h; plivora-network-file-tool writes and reads it). Where the files are looked up and
// in which order: network/NetworkConfigFile.h.
namespace Kov::Network {

// One element of "servers" as written: a host (IPv4 text or host name) and a TCP port.
struct ServerEntry
{
    QString host;
    int port = 0;

    bool operator==(const ServerEntry& other) const { return host == other.host && port == other.port; }
};

struct NetworkConfig
{
    bool broadcast = false;
    bool multicast = false;
    QString multicastAddress = QStringLiteral("239.42.33.63");
    int tcpPort = 18413;
    bool udpUnicast = false;
    QList<ServerEntry> servers; // in file order
};

// Content that is empty, not JSON or not an object gives the defaults. An element of
// "servers" is split at every colon: host = first part, port = second part read in base 10
// (0 when not a number); without a colon the port is "tcpPort" of the same file.
NetworkConfig parseNetworkConfig(const QByteArray& content);

// True when the text is four dot-separated base-10 numbers from 0 to 255.
bool isIPv4(const QString& text);

} // namespace Kov::Network
