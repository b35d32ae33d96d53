#pragma once

#include <chrono>
#include <functional>

namespace Kov::Network {

// The time that the sockets' limits are measured on: the steady clock, unless a test drives it.
// Read from the thread that waits; a clock given by a test is safe to read from any thread.
using SocketClock = std::function<std::chrono::steady_clock::time_point()>;

inline SocketClock steadySocketClock()
{
    return [] { return std::chrono::steady_clock::now(); };
}

} // namespace Kov::Network
