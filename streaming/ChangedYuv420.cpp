#include "streaming/ChangedYuv420.h"

#include <algorithm>
#include <cstddef>

void convertChangedBgr0ToYuv420(const uint8_t* pixels, int bytesPerLine, int width, int height,
                                const QRegion& changed, const Yuv420Planes& out)
{
    const QRect picture(0, 0, width, height);
    for (const QRect& part : changed) {
        const QRect inside = part & picture;
        if (inside.isEmpty())
            continue;
        // Outwards to even edges; an odd picture size ends the last part at the picture's edge,
        // where the whole conversion lets the last column or row stand alone as well.
        const int left = inside.left() & ~1;
        const int top = inside.top() & ~1;
        const int right = std::min(width, (inside.right() + 2) & ~1);    // exclusive
        const int bottom = std::min(height, (inside.bottom() + 2) & ~1); // exclusive
        const std::ptrdiff_t chromaAt = std::ptrdiff_t(top / 2) * out.chromaStride + left / 2;
        const Yuv420Planes at{out.y + std::ptrdiff_t(top) * out.yStride + left, out.yStride, out.u + chromaAt,
                              out.v + chromaAt, out.chromaStride};
        convertBgr0ToYuv420(pixels + std::ptrdiff_t(top) * bytesPerLine + 4 * left, bytesPerLine,
                            right - left, bottom - top, at);
    }
}
