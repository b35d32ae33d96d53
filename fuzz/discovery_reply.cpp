// The reply datagram of a room to a discovery request (UDP, any sender on the LAN).
#include "network/DiscoveryDatagram.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char*>(data), int(size));
    const auto reply = Kov::Network::parseDiscoveryReply(datagram);
    if (reply && datagram.size() < Kov::Network::kDiscoveryReplyBytes)
        abort(); // a short datagram cannot describe a room
    return 0;
}
