/*
 * Paints and reads the block-row time stamp. block gives the square of the index-th block to the
 * right of origin. paint fills the two marker blocks and then one block per bit, and read samples
 * the centre pixel of the same blocks through the caller's luma function.
 */
#include "emulator/StreamTimestampPattern.h"

#include <QPainter>

namespace StreamTimestampPattern {

namespace {
QRect block(const QPoint& origin, int index)
{
    return QRect(origin.x() + index * kBlockPixels, origin.y(), kBlockPixels, kBlockPixels);
}
} // namespace

void paint(QPainter& painter, const QPoint& origin, quint32 value)
{
    painter.fillRect(block(origin, 0), Qt::white);
    painter.fillRect(block(origin, 1), Qt::black);
    for (int bit = 0; bit < kBits; ++bit) {
        // Most significant bit first: value 5 paints blocks 2 to 30 black, block 31 white, block
        // 32 black and block 33 white.
        const bool set = (value >> (kBits - 1 - bit)) & 1u;
        painter.fillRect(block(origin, bit + 2), set ? Qt::white : Qt::black);
    }
}

std::optional<quint32> read(const std::function<int(int, int)>& luma, const QPoint& origin)
{
    auto centre = [&](int index) {
        const QPoint point = block(origin, index).center();
        return luma(point.x(), point.y());
    };
    // The white marker must be at least 192 and the black one between 0 and 64; a marker outside
    // the picture (-1) fails both tests.
    if (centre(0) < 192 || centre(1) < 0 || centre(1) > 64)
        return std::nullopt;
    quint32 value = 0;
    for (int bit = 0; bit < kBits; ++bit) {
        const int brightness = centre(bit + 2);
        // One bit block outside the picture makes the whole reading fail instead of giving a
        // partial value.
        if (brightness < 0)
            return std::nullopt;
        // Each bit is set at brightness 128 or more, so moderate compression noise in the blocks
        // still reads the same value.
        value = (value << 1) | (brightness >= 128 ? 1u : 0u);
    }
    return value;
}

} // namespace StreamTimestampPattern
