#include "meeting/CounterShake.h"

#include <cmath>

namespace CounterShake {

namespace {
constexpr double phasePerMs = 0.08;
constexpr double amplitudePx = 5.0;
// Each swing is one turn of the sine (2 pi); the third ends the shake.
constexpr double swingEnds[] = {6.283, 12.566, 18.849};
constexpr double swingFactors[] = {1.0, 2.0 / 3.0, 1.0 / 3.0};
} // namespace

std::optional<int> offsetAt(qint64 elapsedMs)
{
    const double x = phasePerMs * static_cast<double>(elapsedMs);
    if (x >= swingEnds[2])
        return std::nullopt;
    int swing = 0;
    while (x > swingEnds[swing])
        ++swing;
    return static_cast<int>(std::sin(x) * amplitudePx * swingFactors[swing]); // truncated toward zero
}

} // namespace CounterShake
