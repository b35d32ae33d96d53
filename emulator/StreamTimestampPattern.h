#pragma once

#include <QPoint>

#include <functional>
#include <optional>

class QPainter;

// A time stamp drawn as a row of black and white blocks, readable from a decoded picture:
// one white and one black marker block, then 32 blocks for the bits of the value, most
// significant first. Used to measure the delay from the screen to the room's decoded picture.
namespace StreamTimestampPattern {

constexpr int kBlockPixels = 16;
constexpr int kBits = 32;
constexpr int kWidthPixels = (kBits + 2) * kBlockPixels;

void paint(QPainter& painter, const QPoint& origin, quint32 value);

// luma(x, y) gives the brightness 0..255 of a pixel, or -1 outside the picture. None when
// the markers are not there.
std::optional<quint32> read(const std::function<int(int, int)>& luma, const QPoint& origin);

} // namespace StreamTimestampPattern
