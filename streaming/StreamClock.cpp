/*
 * Gives the system stream clock the stage clock's steady nanoseconds, through one shared instance.
 */
#include "streaming/StreamClock.h"

#include "streaming/StageClock.h"

qint64 SystemStreamClock::nowNs() const
{
    return stageClockNs();
}

StreamClock& SystemStreamClock::instance()
{
    static SystemStreamClock clock;
    return clock;
}
