// Folding after Intel's "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ": four
// 128-bit lanes are folded 64 bytes at a time, then into one lane, then reduced to 32 bits with a
// Barrett step. The constants are those of the bit-reflected CRC-32 polynomial 0x04C11DB7.
#include "setup/services/crc32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HALVO_CRC_FOLD 1
#endif

namespace unzip {
namespace {

#ifdef HALVO_CRC_FOLD
alignas(16) constexpr std::uint64_t kFold4[2] = {0x0154442bd4, 0x01c6e41596};  // 512 bits apart
alignas(16) constexpr std::uint64_t kFold1[2] = {0x01751997d0, 0x00ccaa009e};  // 128 bits apart
alignas(16) constexpr std::uint64_t kFold64[2] = {0x0163cd6124, 0};
alignas(16) constexpr std::uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641};  // P(x), mu

__m128i Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// x folded over the distance that k stands for, plus the next 128 bits.
__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldIn(__m128i k, __m128i x, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

// crc is the register before the data (already complemented); n >= 64, a multiple of 16.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t Fold(const std::uint8_t* p, std::size_t n,
                                                            std::uint32_t crc) {
    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(p + 16), x3 = Load(p + 32), x4 = Load(p + 48);
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
    p += 64;
    n -= 64;
    for (; n >= 64; p += 64, n -= 64) {
        x1 = FoldIn(k, x1, Load(p));
        x2 = FoldIn(k, x2, Load(p + 16));
        x3 = FoldIn(k, x3, Load(p + 32));
        x4 = FoldIn(k, x4, Load(p + 48));
    }
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
    x1 = FoldIn(k, x1, x2);
    x1 = FoldIn(k, x1, x3);
    x1 = FoldIn(k, x1, x4);
    for (; n >= 16; p += 16, n -= 16) x1 = FoldIn(k, x1, Load(p));

    // 128 bits to 64, then Barrett reduction to 32.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2);
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), k, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}

bool CanFold() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}
#endif

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t n) {
#ifdef HALVO_CRC_FOLD
    if (n >= 64 && CanFold()) {
        const std::size_t bulk = n & ~std::size_t{15};
        crc = ~Fold(data, bulk, ~crc);
        data += bulk;
        n -= bulk;
    }
#endif
    return static_cast<std::uint32_t>(crc32_z(crc, data, n));
}

}  // namespace unzip
