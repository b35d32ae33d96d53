/*
 * Sends discovery datagrams from one UDP socket, either to a single address or to the broadcast
 * address of every IPv4 interface, and reads what comes back without blocking. The constructor
 * binds the socket before any send, so every request leaves from, and every answer returns to, the
 * same port for the socket's lifetime.
 */
#include "network/UdpDiscoveryTransport.h"

#include <QNetworkInterface>

namespace Kov::Network {

UdpDiscoveryTransport::UdpDiscoveryTransport()
{
    // Port 0 lets the system pick a free port.
    socket.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
}

void UdpDiscoveryTransport::sendTo(const QByteArray& datagram, const QHostAddress& address, quint16 port)
{
    // A null address sends nothing.
    if (address.isNull())
        return;
    socket.writeDatagram(datagram, address, port);
}

void UdpDiscoveryTransport::sendBroadcast(const QByteArray& datagram, quint16 port)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces) {
        const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) {
            // Only IPv4 entries that have a broadcast address are used; the others (IPv6, or
            // entries whose broadcast prints as an empty text) are skipped.
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol ||
                entry.broadcast().toString().isEmpty())
                continue;
            socket.writeDatagram(datagram, entry.broadcast(), port);
        }
    }
}

bool UdpDiscoveryTransport::readDatagram(QByteArray* datagram, QHostAddress* sender, int maxBytes)
{
    if (!socket.hasPendingDatagrams())
        return false;
    // Sized to maxBytes first so the read has room; a longer datagram is cut to maxBytes by the
    // socket read.
    datagram->resize(maxBytes);
    const qint64 received = socket.readDatagram(datagram->data(), maxBytes, sender);
    if (received < 0) {
        datagram->clear();
        return false;
    }
    // Shrinks to the bytes actually received.
    datagram->resize(static_cast<int>(received));
    return true;
}

} // namespace Kov::Network
