/*
 * Converts blue-green-red-unused pixels to planar YUV 4:2:0 by walking the picture two pixel rows
 * at a time. Each pass hands the rows to a set of row functions: one luma call per pixel row and
 * one chroma call per pair. rowsOf maps a kernel to its function set and falls back to the
 * written-out loops when the vector set is null. fastestYuv420Kernel picks once per process,
 * preferring Avx2, then Sse2. The written-out row functions defined here are also what the vector
 * kernels call for the pixels left at the end of a row.
 */
#include "streaming/PictureToYuv420.h"

#include "streaming/PictureToYuv420Rows.h"

#include <cstddef>

using namespace yuv420;

namespace {

inline uint8_t luma(const uint8_t* pixel)
{
    // Bytes are B, G, R, so pixel[2] is red. kYOffset adds 16 plus half a unit so the shift rounds
    // to nearest: black gives 16 and white gives (28141 * 255 + 540672) >> 15 = 235.
    return uint8_t((kYR * pixel[2] + kYG * pixel[1] + kYB * pixel[0] + kYOffset) >> kShift);
}

inline uint8_t chromaU(int red, int green, int blue)
{
    // The inputs are sums of four pixels, hence the two extra bits in kChromaShift. Any gray gives
    // 128, because kUR + kUG + kUB is 0, and so is the sum for V.
    return uint8_t((kUR * red + kUG * green + kUB * blue + kChromaOffset) >> kChromaShift);
}

inline uint8_t chromaV(int red, int green, int blue)
{
    return uint8_t((kVR * red + kVG * green + kVB * blue + kChromaOffset) >> kChromaShift);
}

const Yuv420RowFunctions kWrittenOut{convertLumaRowWrittenOut, convertChromaRowWrittenOut};

const Yuv420RowFunctions* rowsOf(Yuv420Kernel kernel)
{
    const Yuv420RowFunctions* rows = nullptr;
    if (kernel == Yuv420Kernel::Avx2)
        rows = avx2Yuv420Rows();
    else if (kernel == Yuv420Kernel::Sse2)
        rows = sse2Yuv420Rows();
    // A null set means the build or the processor lacks that kernel.
    return rows ? rows : &kWrittenOut;
}

Yuv420Kernel chooseFastest()
{
    if (yuv420KernelIsAvailable(Yuv420Kernel::Avx2))
        return Yuv420Kernel::Avx2;
    if (yuv420KernelIsAvailable(Yuv420Kernel::Sse2))
        return Yuv420Kernel::Sse2;
    return Yuv420Kernel::WrittenOut;
}

void convertWith(const Yuv420RowFunctions& rows, const uint8_t* pixels, int bytesPerLine, int width,
                 int height, const Yuv420Planes& out)
{
    // With an odd height the last row is paired with itself. For example, height 5 pairs rows 0-1
    // and 2-3, then row 4 with row 4, which writes chroma rows 0, 1 and 2.
    for (int row = 0; row < height; row += 2) {
        const uint8_t* row0 = pixels + std::ptrdiff_t(row) * bytesPerLine;
        const uint8_t* row1 = row + 1 < height ? row0 + bytesPerLine : row0;
        rows.luma(row0, width, out.y + std::ptrdiff_t(row) * out.yStride);
        if (row + 1 < height)
            rows.luma(row1, width, out.y + std::ptrdiff_t(row + 1) * out.yStride);
        // row is even, so row / 2 is this pair's chroma row.
        const std::ptrdiff_t chromaRow = std::ptrdiff_t(row / 2) * out.chromaStride;
        rows.chroma(row0, row1, width, out.u + chromaRow, out.v + chromaRow);
    }
}

} // namespace

void convertLumaRowWrittenOut(const uint8_t* row, int width, uint8_t* y)
{
    for (int x = 0; x < width; ++x)
        y[x] = luma(row + 4 * x);
}

void convertChromaRowWrittenOut(const uint8_t* row0, const uint8_t* row1, int width, uint8_t* u, uint8_t* v)
{
    // With an odd width the last pixel is counted twice to keep the four-sample scale. For
    // example, width 5 gives pairs = 2, and u[2] comes from column 4 alone.
    const int pairs = width / 2;
    for (int x = 0; x < pairs; ++x) {
        const uint8_t* a = row0 + 8 * x;
        const uint8_t* b = row1 + 8 * x;
        // Each pair covers 8 bytes, two pixels, so bytes 0 and 4 are the two blues.
        const int blue = a[0] + a[4] + b[0] + b[4];
        const int green = a[1] + a[5] + b[1] + b[5];
        const int red = a[2] + a[6] + b[2] + b[6];
        u[x] = chromaU(red, green, blue);
        v[x] = chromaV(red, green, blue);
    }
    if (width % 2 != 0) {
        const uint8_t* a = row0 + 8 * pairs;
        const uint8_t* b = row1 + 8 * pairs;
        const int blue = 2 * (a[0] + b[0]);
        const int green = 2 * (a[1] + b[1]);
        const int red = 2 * (a[2] + b[2]);
        u[pairs] = chromaU(red, green, blue);
        v[pairs] = chromaV(red, green, blue);
    }
}

bool yuv420KernelIsAvailable(Yuv420Kernel kernel)
{
    switch (kernel) {
    case Yuv420Kernel::WrittenOut:
        return true;
    case Yuv420Kernel::Sse2:
        return sse2Yuv420Rows() != nullptr;
    case Yuv420Kernel::Avx2:
        return avx2Yuv420Rows() != nullptr;
    }
    // This is reached only for a value outside the enumerators.
    return false;
}

Yuv420Kernel fastestYuv420Kernel()
{
    static const Yuv420Kernel fastest = chooseFastest(); // thread-safe, once per process
    return fastest;
}

void convertBgr0ToYuv420With(Yuv420Kernel kernel, const uint8_t* pixels, int bytesPerLine, int width,
                             int height, const Yuv420Planes& out)
{
    // rowsOf is called each time, so an unavailable kernel runs the written-out loop.
    convertWith(*rowsOf(kernel), pixels, bytesPerLine, width, height, out);
}

void convertBgr0ToYuv420(const uint8_t* pixels, int bytesPerLine, int width, int height,
                         const Yuv420Planes& out)
{
    // The function set is cached in a static, so only the first call looks up the kernel.
    static const Yuv420RowFunctions* const fastest = rowsOf(fastestYuv420Kernel());
    convertWith(*fastest, pixels, bytesPerLine, width, height, out);
}
