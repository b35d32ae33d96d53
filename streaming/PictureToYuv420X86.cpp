// The vector kernels of x86-64: SSE2, which every such processor has, and AVX2, chosen at run
// time. Both compute exactly what the written-out loop does (the same 16-bit coefficients, sums
// in 32 bits, the same rounding), so their samples equal its samples.
#include "streaming/PictureToYuv420Rows.h"

#include <immintrin.h>

using namespace yuv420;

namespace {

// ---- SSE2: 16 pixels a step ----

// Weighted sums of eight 16-bit quadruples (four in each of a and b) with one coefficient
// quadruple, rounded and shifted: four 32-bit results in the order of a's then b's quadruples.
inline __m128i weigh(__m128i a, __m128i b, __m128i coefficients, __m128i offset, int shift)
{
    const __m128 halvesA = _mm_castsi128_ps(_mm_madd_epi16(a, coefficients));
    const __m128 halvesB = _mm_castsi128_ps(_mm_madd_epi16(b, coefficients));
    const __m128i first = _mm_castps_si128(_mm_shuffle_ps(halvesA, halvesB, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i second = _mm_castps_si128(_mm_shuffle_ps(halvesA, halvesB, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_sra_epi32(_mm_add_epi32(_mm_add_epi32(first, second), offset), _mm_cvtsi32_si128(shift));
}

inline __m128i lumaOf4(__m128i pixels, __m128i coefficients, __m128i offset)
{
    const __m128i zero = _mm_setzero_si128();
    return weigh(_mm_unpacklo_epi8(pixels, zero), _mm_unpackhi_epi8(pixels, zero), coefficients, offset,
                 kShift);
}

// The channel sums of the two 2 x 2 blocks of four pixels of two rows, as 16-bit quadruples.
inline __m128i blockSums(__m128i top, __m128i bottom)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
    const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
    return _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
}

inline __m128i load128(const uint8_t* bytes)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

void lumaRowSse2(const uint8_t* row, int width, uint8_t* y)
{
    const __m128i coefficients = _mm_setr_epi16(kYB, kYG, kYR, 0, kYB, kYG, kYR, 0);
    const __m128i offset = _mm_set1_epi32(kYOffset);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* p = row + 4 * x;
        const __m128i low = _mm_packs_epi32(lumaOf4(load128(p), coefficients, offset),
                                            lumaOf4(load128(p + 16), coefficients, offset));
        const __m128i high = _mm_packs_epi32(lumaOf4(load128(p + 32), coefficients, offset),
                                             lumaOf4(load128(p + 48), coefficients, offset));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + x), _mm_packus_epi16(low, high));
    }
    convertLumaRowWrittenOut(row + 4 * x, width - x, y + x);
}

void chromaRowSse2(const uint8_t* row0, const uint8_t* row1, int width, uint8_t* u, uint8_t* v)
{
    const __m128i uCoefficients = _mm_setr_epi16(kUB, kUG, kUR, 0, kUB, kUG, kUR, 0);
    const __m128i vCoefficients = _mm_setr_epi16(kVB, kVG, kVR, 0, kVB, kVG, kVR, 0);
    const __m128i offset = _mm_set1_epi32(kChromaOffset);
    int x = 0; // in pixels, even
    for (; x + 16 <= width; x += 16) {
        const uint8_t* a = row0 + 4 * x;
        const uint8_t* b = row1 + 4 * x;
        const __m128i sums0 = blockSums(load128(a), load128(b));
        const __m128i sums1 = blockSums(load128(a + 16), load128(b + 16));
        const __m128i sums2 = blockSums(load128(a + 32), load128(b + 32));
        const __m128i sums3 = blockSums(load128(a + 48), load128(b + 48));
        const __m128i uWords = _mm_packs_epi32(weigh(sums0, sums1, uCoefficients, offset, kChromaShift),
                                               weigh(sums2, sums3, uCoefficients, offset, kChromaShift));
        const __m128i vWords = _mm_packs_epi32(weigh(sums0, sums1, vCoefficients, offset, kChromaShift),
                                               weigh(sums2, sums3, vCoefficients, offset, kChromaShift));
        const __m128i bytes = _mm_packus_epi16(uWords, vWords);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), bytes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_unpackhi_epi64(bytes, bytes));
    }
    convertChromaRowWrittenOut(row0 + 4 * x, row1 + 4 * x, width - x, u + x / 2, v + x / 2);
}

const Yuv420RowFunctions kSse2{lumaRowSse2, chromaRowSse2};

// ---- AVX2: 32 pixels a step. Its unpacks, packs and shuffles work within 128-bit lanes;
// a permutation across them puts the results back in order. ----

#define PLIVORA_AVX2 __attribute__((target("avx2")))

PLIVORA_AVX2 inline __m256i weigh(__m256i a, __m256i b, __m256i coefficients, __m256i offset, int shift)
{
    const __m256 halvesA = _mm256_castsi256_ps(_mm256_madd_epi16(a, coefficients));
    const __m256 halvesB = _mm256_castsi256_ps(_mm256_madd_epi16(b, coefficients));
    const __m256i first = _mm256_castps_si256(_mm256_shuffle_ps(halvesA, halvesB, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i second = _mm256_castps_si256(_mm256_shuffle_ps(halvesA, halvesB, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm256_sra_epi32(_mm256_add_epi32(_mm256_add_epi32(first, second), offset),
                            _mm_cvtsi32_si128(shift));
}

// Eight luma values of eight pixels, in order (a lane holds four pixels, each lane in order).
PLIVORA_AVX2 inline __m256i lumaOf8(__m256i pixels, __m256i coefficients, __m256i offset)
{
    const __m256i zero = _mm256_setzero_si256();
    return weigh(_mm256_unpacklo_epi8(pixels, zero), _mm256_unpackhi_epi8(pixels, zero), coefficients, offset,
                 kShift);
}

// Blocks 0 and 1 in the low lane, 2 and 3 in the high lane.
PLIVORA_AVX2 inline __m256i blockSums(__m256i top, __m256i bottom)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i left =
        _mm256_add_epi16(_mm256_unpacklo_epi8(top, zero), _mm256_unpacklo_epi8(bottom, zero));
    const __m256i right =
        _mm256_add_epi16(_mm256_unpackhi_epi8(top, zero), _mm256_unpackhi_epi8(bottom, zero));
    return _mm256_add_epi16(_mm256_unpacklo_epi64(left, right), _mm256_unpackhi_epi64(left, right));
}

PLIVORA_AVX2 inline __m256i load256(const uint8_t* bytes)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

// Packs four vectors of eight in-order 32-bit values (0-7, 8-15, ...) to 32 bytes in order.
PLIVORA_AVX2 inline __m256i packInOrder(__m256i a, __m256i b, __m256i c, __m256i d)
{
    // Lanes after the packs hold quadruples 0 2 4 6 | 1 3 5 7.
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

PLIVORA_AVX2 void lumaRowAvx2(const uint8_t* row, int width, uint8_t* y)
{
    const __m256i coefficients =
        _mm256_setr_epi16(kYB, kYG, kYR, 0, kYB, kYG, kYR, 0, kYB, kYG, kYR, 0, kYB, kYG, kYR, 0);
    const __m256i offset = _mm256_set1_epi32(kYOffset);
    int x = 0;
    for (; x + 32 <= width; x += 32) {
        const uint8_t* p = row + 4 * x;
        const __m256i bytes = packInOrder(
            lumaOf8(load256(p), coefficients, offset), lumaOf8(load256(p + 32), coefficients, offset),
            lumaOf8(load256(p + 64), coefficients, offset), lumaOf8(load256(p + 96), coefficients, offset));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + x), bytes);
    }
    lumaRowSse2(row + 4 * x, width - x, y + x);
}

// Eight chroma values of 32 pixels' blocks, in order.
PLIVORA_AVX2 inline __m256i chromaOf8(__m256i sums0, __m256i sums1, __m256i coefficients, __m256i offset)
{
    // weigh gives blocks 0 1 4 5 | 2 3 6 7.
    return _mm256_permutevar8x32_epi32(weigh(sums0, sums1, coefficients, offset, kChromaShift),
                                       _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

PLIVORA_AVX2 void chromaRowAvx2(const uint8_t* row0, const uint8_t* row1, int width, uint8_t* u, uint8_t* v)
{
    const __m256i uCoefficients =
        _mm256_setr_epi16(kUB, kUG, kUR, 0, kUB, kUG, kUR, 0, kUB, kUG, kUR, 0, kUB, kUG, kUR, 0);
    const __m256i vCoefficients =
        _mm256_setr_epi16(kVB, kVG, kVR, 0, kVB, kVG, kVR, 0, kVB, kVG, kVR, 0, kVB, kVG, kVR, 0);
    const __m256i offset = _mm256_set1_epi32(kChromaOffset);
    int x = 0; // in pixels, even
    for (; x + 32 <= width; x += 32) {
        const uint8_t* a = row0 + 4 * x;
        const uint8_t* b = row1 + 4 * x;
        const __m256i sums0 = blockSums(load256(a), load256(b));
        const __m256i sums1 = blockSums(load256(a + 32), load256(b + 32));
        const __m256i sums2 = blockSums(load256(a + 64), load256(b + 64));
        const __m256i sums3 = blockSums(load256(a + 96), load256(b + 96));
        // u 0-15, then v 0-15.
        const __m256i bytes = packInOrder(
            chromaOf8(sums0, sums1, uCoefficients, offset), chromaOf8(sums2, sums3, uCoefficients, offset),
            chromaOf8(sums0, sums1, vCoefficients, offset), chromaOf8(sums2, sums3, vCoefficients, offset));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_extracti128_si256(bytes, 1));
    }
    chromaRowSse2(row0 + 4 * x, row1 + 4 * x, width - x, u + x / 2, v + x / 2);
}

const Yuv420RowFunctions kAvx2{lumaRowAvx2, chromaRowAvx2};

} // namespace

const Yuv420RowFunctions* sse2Yuv420Rows()
{
    return &kSse2; // part of x86-64 itself
}

const Yuv420RowFunctions* avx2Yuv420Rows()
{
    // Checks the operating system's saving of the wide registers as well as the processor.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &kAvx2 : nullptr;
}
