// The network configuration file an administrator deploys, plain or enciphered. The first byte
// chooses the form; the enciphered form uses a fixed key of the right length.
#include "FuzzInput.h"
#include "network/NetworkConfig.h"
#include "network/NetworkConfigFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QByteArray key("0123456789abcdef0123456789abcdef");
    FuzzInput input(data, size);
    const bool enciphered = input.byte() & 1;
    QByteArray content = input.rest();
    if (enciphered)
        content = Kov::Network::decipherNetworkFile(content, key);
    Kov::Network::parseNetworkConfig(content);
    return 0;
}
