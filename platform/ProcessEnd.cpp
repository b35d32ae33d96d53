#include "platform/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

// Flushes every C output stream, then exits without exit handlers or destructors.
void endProcessNow(int status)
{
    std::fflush(nullptr);
    std::_Exit(status);
}
