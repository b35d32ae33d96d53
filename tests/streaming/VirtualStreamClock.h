#pragma once

#include "streaming/StreamClock.h"
#include "support/VirtualSteadyClock.h"

#include <chrono>

// The test's virtual steady time as the stream manager, its connections and sockets read it:
// still until the test moves it (VirtualSteadyClock::setMs), reads counted the same way.
class VirtualStreamClock final : public StreamClock
{
public:
    explicit VirtualStreamClock(const VirtualSteadyClock& time) : m_read(time.clock()) {}
    qint64 nowNs() const override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(m_read().time_since_epoch()).count();
    }

private:
    Kov::Network::SocketClock m_read;
};
