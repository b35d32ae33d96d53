#pragma once
// What a test reads from a picture of the test session's monitor (desktop-input's "picture"):
// on Wayland the compositor places the windows, and the picture is how a test finds them.
#include "emulator/StreamTimestampPattern.h"

#include <QImage>
#include <QRect>

#include <optional>

namespace DesktopPictures {

inline bool near(QRgb seen, QRgb expected, int tolerance)
{
    return qAbs(qRed(seen) - qRed(expected)) <= tolerance &&
           qAbs(qGreen(seen) - qGreen(expected)) <= tolerance &&
           qAbs(qBlue(seen) - qBlue(expected)) <= tolerance;
}

// The one rectangle of the given size drawn with a one-pixel outline of the given colour (its
// corners may be rounded: only the middle of each side is read); none when there is none or
// more than one.
inline std::optional<QRect> findOutlined(const QImage& picture, const QSize& size, QRgb outline)
{
    constexpr int cornerPixels = 32;
    constexpr int tolerance = 3;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    if (size.width() <= 2 * cornerPixels || size.height() <= 2 * cornerPixels)
        return std::nullopt;
    auto sideMatches = [&](QPoint from, QPoint step, int count) {
        for (int i = 0; i < count; ++i, from += step) {
            if (!near(image.pixel(from), outline, tolerance))
                return false;
        }
        return true;
    };
    std::optional<QRect> found;
    for (int y = 0; y + size.height() <= image.height(); ++y) {
        for (int x = 0; x + size.width() <= image.width(); ++x) {
            // The middle of the left side first: most places fail there.
            if (!near(image.pixel(x, y + size.height() / 2), outline, tolerance))
                continue;
            const int across = size.width() - 2 * cornerPixels;
            const int down = size.height() - 2 * cornerPixels;
            const int right = x + size.width() - 1;
            const int bottom = y + size.height() - 1;
            if (sideMatches(QPoint(x, y + cornerPixels), QPoint(0, 1), down) &&
                sideMatches(QPoint(right, y + cornerPixels), QPoint(0, 1), down) &&
                sideMatches(QPoint(x + cornerPixels, y), QPoint(1, 0), across) &&
                sideMatches(QPoint(x + cornerPixels, bottom), QPoint(1, 0), across)) {
                if (found)
                    return std::nullopt;
                found = QRect(QPoint(x, y), size);
            }
        }
    }
    return found;
}

// The pixels of exactly this colour.
inline int countColour(const QImage& picture, QRgb colour)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            count += (line[x] & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    }
    return count;
}

// The time stamp block pattern at origin, as the room reads it from a decoded picture.
inline std::optional<quint32> timestampAt(const QImage& picture, const QPoint& origin)
{
    return StreamTimestampPattern::read(
        [&picture](int x, int y) { return picture.valid(x, y) ? qGray(picture.pixel(x, y)) : -1; }, origin);
}

} // namespace DesktopPictures
