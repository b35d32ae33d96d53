// The body of a room's answer to a code test on its TCP port.
#include "network/CodeValidation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kov::Network::parseCodeValidationReply(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    return 0;
}
