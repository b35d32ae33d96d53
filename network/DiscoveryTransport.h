#pragma once

#include <QByteArray>
#include <QHostAddress>

// How the server finder sends discovery requests and reads replies. Created, used and
// destroyed on the finder thread only (through the finder's factory), so a real socket never
// crosses threads. Sends that fail (an invalid address, no route) fail silently.
namespace Kov::Network {

class DiscoveryTransport
{
public:
    virtual ~DiscoveryTransport() = default;

    virtual void sendTo(const QByteArray& datagram, const QHostAddress& address, quint16 port) = 0;
    // To the broadcast address of every IPv4 address of every network interface.
    virtual void sendBroadcast(const QByteArray& datagram, quint16 port) = 0;
    // Reads one waiting datagram, cut to maxBytes, and its sender. Returns false when none is
    // waiting. Never blocks.
    virtual bool readDatagram(QByteArray* datagram, QHostAddress* sender, int maxBytes) = 0;
};

} // namespace Kov::Network
