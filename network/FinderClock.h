#pragma once

#include <QDateTime>

// Time as the server finder and its code validations see it: the current time of item stamps
// and expiry, and the fixed sleeps between cycles. Called from the finder thread and from
// validation threads at once; implementations are thread-safe.
namespace Kov::Network {

class FinderClock
{
public:
    virtual ~FinderClock() = default;
    virtual QDateTime now() const = 0;
    virtual void sleepMs(int milliseconds) = 0;
};

class SystemFinderClock final : public FinderClock
{
public:
    QDateTime now() const override;
    void sleepMs(int milliseconds) override;
};

} // namespace Kov::Network
