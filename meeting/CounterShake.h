#pragma once

#include <QtGlobal>

#include <optional>

// The shake of the note's counter when a key is refused: three swings of 5, about 3.3 and about
// 1.7 pixels, about 236 ms in all.
namespace CounterShake {

constexpr int stepMs = 10;

// How far right of its resting place the counter stands that long after the shake started
// (negative: left); none once the shake is over.
std::optional<int> offsetAt(qint64 elapsedMs);

} // namespace CounterShake
