#include "platform/ProcessorCount.h"

#include <QThread>

#include <sched.h>

int usableProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return qMax(1, QThread::idealThreadCount()); // more processors than the set can hold
    return qMax(1, CPU_COUNT(&allowed));
}
