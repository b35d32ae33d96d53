#pragma once

#include <QtGlobal>

#include <chrono>

// One monotonic clock for the stage times that pictures and frames carry between threads.
inline qint64 stageClockNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
