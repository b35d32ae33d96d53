#include "streaming/PictureToYuv420.h"

#include <cstddef>

namespace {

// BT.601 in studio range, 15 fractional bits: Y = 16 + 219/255 (0.299 R + 0.587 G + 0.114 B).
constexpr int kShift = 15;
constexpr int kYR = 8414, kYG = 16519, kYB = 3208;
constexpr int kUR = -4857, kUG = -9535, kUB = 14392;
constexpr int kVR = 14392, kVG = -12051, kVB = -2341;
constexpr int kYOffset = (16 << kShift) + (1 << (kShift - 1));

inline uint8_t luma(const uint8_t* pixel)
{
    return uint8_t((kYR * pixel[2] + kYG * pixel[1] + kYB * pixel[0] + kYOffset) >> kShift);
}

void convertLumaRow(const uint8_t* row, int width, uint8_t* y)
{
    for (int x = 0; x < width; ++x)
        y[x] = luma(row + 4 * x);
}

// Chroma of two pixel rows (the same row twice for a lone last row).
void convertChromaRow(const uint8_t* row0, const uint8_t* row1, int width, uint8_t* u, uint8_t* v)
{
    const int pairs = width / 2;
    // Sums of four pixels: two more fractional bits, rounded at the end.
    constexpr int kChromaOffset = (128 << (kShift + 2)) + (1 << (kShift + 1));
    for (int x = 0; x < pairs; ++x) {
        const uint8_t* a = row0 + 8 * x;
        const uint8_t* b = row1 + 8 * x;
        const int blue = a[0] + a[4] + b[0] + b[4];
        const int green = a[1] + a[5] + b[1] + b[5];
        const int red = a[2] + a[6] + b[2] + b[6];
        u[x] = uint8_t((kUR * red + kUG * green + kUB * blue + kChromaOffset) >> (kShift + 2));
        v[x] = uint8_t((kVR * red + kVG * green + kVB * blue + kChromaOffset) >> (kShift + 2));
    }
    if (width % 2 != 0) {
        const uint8_t* a = row0 + 8 * pairs;
        const uint8_t* b = row1 + 8 * pairs;
        const int blue = 2 * (a[0] + b[0]);
        const int green = 2 * (a[1] + b[1]);
        const int red = 2 * (a[2] + b[2]);
        u[pairs] = uint8_t((kUR * red + kUG * green + kUB * blue + kChromaOffset) >> (kShift + 2));
        v[pairs] = uint8_t((kVR * red + kVG * green + kVB * blue + kChromaOffset) >> (kShift + 2));
    }
}

} // namespace

void convertBgr0ToYuv420(const uint8_t* pixels, int bytesPerLine, int width, int height,
                         const Yuv420Planes& out)
{
    for (int row = 0; row < height; row += 2) {
        const uint8_t* row0 = pixels + std::ptrdiff_t(row) * bytesPerLine;
        const uint8_t* row1 = row + 1 < height ? row0 + bytesPerLine : row0;
        convertLumaRow(row0, width, out.y + std::ptrdiff_t(row) * out.yStride);
        if (row + 1 < height)
            convertLumaRow(row1, width, out.y + std::ptrdiff_t(row + 1) * out.yStride);
        const std::ptrdiff_t chromaRow = std::ptrdiff_t(row / 2) * out.chromaStride;
        convertChromaRow(row0, row1, width, out.u + chromaRow, out.v + chromaRow);
    }
}
