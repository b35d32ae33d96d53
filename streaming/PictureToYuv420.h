#pragma once

#include <cstdint>

// The encoder's input planes: full-size luma, chroma at half the width and half the height.
struct Yuv420Planes
{
    uint8_t* y = nullptr;
    int yStride = 0;
    uint8_t* u = nullptr;
    uint8_t* v = nullptr;
    int chromaStride = 0; // for u and v alike
};

// Converts 32-bit pixels (blue, green, red and an unused byte, in memory order) to studio-range
// BT.601 YUV 4:2:0, the colours the toolkit's scaler gives by default, each chroma sample the
// mean of its 2 x 2 pixels. Written out because the toolkit's general scaler takes two to three
// times as long for this one case, and the conversion runs for every picture of the stream.
// Odd sizes: the last column or row stands alone in its chroma samples. Reads exactly
// height rows of width pixels. Safe to call from any thread; uses the fastest kernel the
// processor has (Yuv420Kernel), whose samples equal the written-out loop's.
void convertBgr0ToYuv420(const uint8_t* pixels, int bytesPerLine, int width, int height,
                         const Yuv420Planes& out);

// The ways of doing the same conversion: the written-out loop (every processor, the reference)
// and vector versions the processor may or may not have.
enum class Yuv420Kernel
{
    WrittenOut,
    Sse2,
    Avx2,
};

// Whether this build and this processor can run the kernel; WrittenOut always can.
bool yuv420KernelIsAvailable(Yuv420Kernel kernel);

// The kernel convertBgr0ToYuv420 uses: the fastest available one, chosen once.
Yuv420Kernel fastestYuv420Kernel();

// The conversion with a given kernel (comparisons and measurements); an unavailable kernel falls
// back to the written-out loop.
void convertBgr0ToYuv420With(Yuv420Kernel kernel, const uint8_t* pixels, int bytesPerLine, int width,
                             int height, const Yuv420Planes& out);
