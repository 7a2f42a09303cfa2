#include "software_renderer/alpha_copy_avx2.h"

#include <immintrin.h>

// Only the functions marked so are built for AVX2: everything this unit
// takes from headers stays as plain as the rest of the library, so that no
// shared inline function is ever linked in an AVX2 form. The steps below are
// the SSE2 ones written again in 256-bit intrinsics: a template over both
// widths would have to be built for AVX2 to take the 256-bit ones inline,
// and then could not serve the SSE2 code.
#define OMBREL_AVX2 __attribute__((target("avx2")))
#define OMBREL_AVX2_INLINE inline __attribute__((always_inline, target("avx2")))

namespace {

OMBREL_AVX2_INLINE __m256i Select(__m256i mask, __m256i yes, __m256i no) {
  return _mm256_or_si256(_mm256_and_si256(mask, yes), _mm256_andnot_si256(mask, no));
}

// AlphaCopy32 of texel_rules_sse2.h on eight pixels: each colour byte
// becomes d + floor((s - d) w / 256), w the alpha or 256 for alpha 255, and
// the fourth byte takes s's only for alpha 255. Blue and red are worked in the
// low bytes of the 16-bit lanes as the high product of 128 (s - d) and 2 w;
// green and the fourth byte in the high bytes, where the high byte of
// 256 d + (s - d) w (modulo 2^16) is the result.
OMBREL_AVX2_INLINE __m256i AlphaCopy(__m256i s, __m256i d, __m256i twiceLow, __m256i high) {
  const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
  const __m256i highBytes = _mm256_set1_epi16(static_cast<int16_t>(0xFF00));
  const __m256i dLow = _mm256_and_si256(d, lowBytes);
  const __m256i xLow = _mm256_slli_epi16(_mm256_sub_epi16(_mm256_and_si256(s, lowBytes), dLow), 7);
  const __m256i low = _mm256_add_epi16(dLow, _mm256_mulhi_epi16(xLow, twiceLow));
  const __m256i xHigh = _mm256_sub_epi16(_mm256_srli_epi16(s, 8), _mm256_srli_epi16(d, 8));
  const __m256i sumHigh = _mm256_add_epi16(_mm256_and_si256(d, highBytes), _mm256_mullo_epi16(xHigh, high));
  return _mm256_or_si256(low, _mm256_and_si256(sumHigh, highBytes));
}

// Sixteen texels over sixteen pixels, as DrawAlphaCopyPair does eight:
// sixteen none of which is translucent are passed over, copied or picked
// between texel and pixel without weighing.
OMBREL_AVX2_INLINE void DrawSixteen(const uint8_t* sp, uint8_t* dp) {
  const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp));
  const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sp + 32));
  auto* const out = reinterpret_cast<__m256i*>(dp);
  // The alphas in 16-bit lanes. The pack works within each 128-bit half, so
  // the lanes hold s0's first four, s1's first four, s0's last four, s1's
  // last four: widening the low or high words of each half gives back the
  // lanes of s0 or of s1.
  const __m256i alpha = _mm256_packs_epi32(_mm256_srli_epi32(s0, 24), _mm256_srli_epi32(s1, 24));
  const __m256i opaque = _mm256_cmpeq_epi16(alpha, _mm256_set1_epi16(255));
  const __m256i empty = _mm256_cmpeq_epi16(alpha, _mm256_setzero_si256());
  if (_mm256_movemask_epi8(_mm256_or_si256(opaque, empty)) == -1) {
    const int opaqueBits = _mm256_movemask_epi8(opaque);
    if (opaqueBits == 0) return;
    if (opaqueBits == -1) {
      _mm256_storeu_si256(out, s0);
      _mm256_storeu_si256(out + 1, s1);
      return;
    }
    _mm256_storeu_si256(out, Select(_mm256_unpacklo_epi16(opaque, opaque), s0, _mm256_loadu_si256(out)));
    _mm256_storeu_si256(out + 1, Select(_mm256_unpackhi_epi16(opaque, opaque), s1, _mm256_loadu_si256(out + 1)));
    return;
  }
  // The colour weight, 256 for alpha 255; the fourth byte's, 256 or 0.
  const __m256i colour = _mm256_sub_epi16(alpha, opaque);
  const __m256i twice = _mm256_add_epi16(colour, colour);
  const __m256i fourth = _mm256_and_si256(opaque, _mm256_set1_epi16(256));
  _mm256_storeu_si256(out, AlphaCopy(s0, _mm256_loadu_si256(out), _mm256_unpacklo_epi16(twice, twice),
                                     _mm256_unpacklo_epi16(colour, fourth)));
  _mm256_storeu_si256(out + 1, AlphaCopy(s1, _mm256_loadu_si256(out + 1), _mm256_unpackhi_epi16(twice, twice),
                                         _mm256_unpackhi_epi16(colour, fourth)));
}

}  // namespace

OMBREL_AVX2 int32_t DrawAlphaCopyAvx2(const uint8_t* sp, uint8_t* dp, int32_t n) {
  int32_t drawn = 0;
  for (; n - drawn >= 16; drawn += 16) DrawSixteen(sp + 4 * drawn, dp + 4 * drawn);
  return drawn;
}

bool ProcessorRunsAvx2() {
  // The compiler's own test also asks whether the system saves the 256-bit
  // registers (XGETBV), which an older Windows does not.
  static const bool runs = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return runs;
}
