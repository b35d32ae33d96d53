#include "streaming/PictureToYuv420.h"

#include <cstddef>

namespace {

// BT.601 in studio range, 15 fractional bits: Y = 16 + 219/255 (0.299 R + 0.587 G + 0.114 B).
constexpr int Shift = 15;
constexpr int YR = 8414, YG = 16519, YB = 3208;
constexpr int UR = -4857, UG = -9535, UB = 14392;
constexpr int VR = 14392, VG = -12051, VB = -2341;
constexpr int YOffset = (16 << Shift) + (1 << (Shift - 1));

inline uint8_t luma(const uint8_t* pixel)
{
    return uint8_t((YR * pixel[2] + YG * pixel[1] + YB * pixel[0] + YOffset) >> Shift);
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
    constexpr int ChromaOffset = (128 << (Shift + 2)) + (1 << (Shift + 1));
    for (int x = 0; x < pairs; ++x) {
        const uint8_t* a = row0 + 8 * x;
        const uint8_t* b = row1 + 8 * x;
        const int blue = a[0] + a[4] + b[0] + b[4];
        const int green = a[1] + a[5] + b[1] + b[5];
        const int red = a[2] + a[6] + b[2] + b[6];
        u[x] = uint8_t((UR * red + UG * green + UB * blue + ChromaOffset) >> (Shift + 2));
        v[x] = uint8_t((VR * red + VG * green + VB * blue + ChromaOffset) >> (Shift + 2));
    }
    if (width % 2 != 0) {
        const uint8_t* a = row0 + 8 * pairs;
        const uint8_t* b = row1 + 8 * pairs;
        const int blue = 2 * (a[0] + b[0]);
        const int green = 2 * (a[1] + b[1]);
        const int red = 2 * (a[2] + b[2]);
        u[pairs] = uint8_t((UR * red + UG * green + UB * blue + ChromaOffset) >> (Shift + 2));
        v[pairs] = uint8_t((VR * red + VG * green + VB * blue + ChromaOffset) >> (Shift + 2));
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
