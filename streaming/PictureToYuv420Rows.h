#pragma once

#include <cstdint>

// The row functions behind convertBgr0ToYuv420: one set per kernel. Luma converts one row of
// width pixels; chroma converts two rows (the same row twice for a lone last row) into
// (width + 1) / 2 samples of each of u and v.
struct Yuv420RowFunctions
{
    void (*luma)(const uint8_t* row, int width, uint8_t* y);
    void (*chroma)(const uint8_t* row0, const uint8_t* row1, int width, uint8_t* u, uint8_t* v);
};

// The written-out loop: the reference, and the tail of rows the vector kernels leave over.
void convertLumaRowWrittenOut(const uint8_t* row, int width, uint8_t* y);
void convertChromaRowWrittenOut(const uint8_t* row0, const uint8_t* row1, int width, uint8_t* u, uint8_t* v);

// The vector kernels of this processor family; null where the build or processor has none.
const Yuv420RowFunctions* sse2Yuv420Rows();
const Yuv420RowFunctions* avx2Yuv420Rows();

// The coefficients shared by every kernel: BT.601 in studio range, 15 fractional bits,
// Y = 16 + 219/255 (0.299 R + 0.587 G + 0.114 B). Small enough for 16-bit multiplies.
namespace yuv420 {
constexpr int kShift = 15;
constexpr int kYR = 8414, kYG = 16519, kYB = 3208;
constexpr int kUR = -4857, kUG = -9535, kUB = 14392;
constexpr int kVR = 14392, kVG = -12051, kVB = -2341;
constexpr int kYOffset = (16 << kShift) + (1 << (kShift - 1));
// Chroma sums four pixels: two more fractional bits, rounded at the end.
constexpr int kChromaShift = kShift + 2;
constexpr int kChromaOffset = (128 << kChromaShift) + (1 << (kChromaShift - 1));
} // namespace yuv420
