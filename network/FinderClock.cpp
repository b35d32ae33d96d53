/*
 * Supplies the real UTC clock and thread sleeps used by the finder and its validations.
 */
#include "network/FinderClock.h"

#include <QThread>

namespace Kov::Network {

QDateTime SystemFinderClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}

void SystemFinderClock::sleepMs(int milliseconds)
{
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

} // namespace Kov::Network
