#pragma once

#include "network/DiscoveryTransport.h"

#include <QUdpSocket>

namespace Kov::Network {

// The real transport: one UDP socket bound to an ephemeral IPv4 port (servers answer to the
// request's source), living on the thread that created it.
class UdpDiscoveryTransport final : public DiscoveryTransport
{
public:
    UdpDiscoveryTransport();

    void sendTo(const QByteArray& datagram, const QHostAddress& address, quint16 port) override;
    void sendBroadcast(const QByteArray& datagram, quint16 port) override;
    bool readDatagram(QByteArray* datagram, QHostAddress* sender, int maxBytes) override;

private:
    QUdpSocket socket;
};

} // namespace Kov::Network
