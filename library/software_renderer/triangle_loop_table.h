// The loops of the software triangle as templates, instantiated once per
// colour type (triangle_loops_32.cpp, triangle_loops_16.cpp) so that the two
// halves compile side by side.
#ifndef OMBREL_SOFTWARE_RENDERER_TRIANGLE_LOOP_TABLE_H
#define OMBREL_SOFTWARE_RENDERER_TRIANGLE_LOOP_TABLE_H

#include <stddef.h>
#include <stdint.h>

#include "software_renderer/member_grid.h"
#include "software_renderer/texel_rules_sse2.h"
#include "software_renderer/triangle_loops.h"

// Every rule, and every lambda inside the rules, is inlined into the loop: a
// pixel that calls out costs several times what it computes.
#define OMBREL_FLATTEN __attribute__((flatten))

namespace triangle {

// The pixels [*first, *last) of a row of count pixels where f + i * step,
// taken modulo 2^32, lies below limit; with intersect, only those of the
// range already there. The values are read as unsigned, or, where they pass
// below zero along the row (a texture turned past the source's edge), as
// signed, which for a limit up to 2^31 keeps the same pixels below it. False
// when neither reading keeps the values from wrapping along the row: they may
// then leave and re-enter the range, and the caller tests every pixel.
OMBREL_ALWAYS_INLINE bool InsideRun(uint32_t f, uint32_t step, uint32_t limit, int32_t count,
                                    int32_t* first, int32_t* last, bool intersect) {
  const int64_t delta = static_cast<int32_t>(step);
  const int64_t span = delta * (count - 1);
  int64_t start = f;
  if (start + span < 0 || start + span > int64_t{UINT32_MAX}) {
    start = static_cast<int32_t>(f);
    if (limit > 0x80000000u || start + span < INT32_MIN || start + span > INT32_MAX) return false;
  }
  // Unsigned 32-bit divisions, ceil(x / d) as (x - 1) / d + 1: the quotients
  // are found once a row, and on this 32-bit target a 64-bit division is a
  // call that costs a row's pixels.
  const auto clamp = [count](uint64_t i) { return i < static_cast<uint64_t>(count) ? static_cast<int32_t>(i) : count; };
  int32_t lo = 0, hi = count;
  const int64_t end = start + span;
  if (start >= 0 && start < limit && end >= 0 && end < limit) {
    // Both ends inside, and the values go straight from one to the other.
  } else if (delta > 0) {
    // 0 <= start + i step < limit: i from ceil(-start / step), below
    // ceil((limit - start) / step)
    const uint32_t d = step;
    if (start < 0) lo = clamp(uint64_t{static_cast<uint32_t>(-start - 1) / d} + 1);
    hi = start >= limit ? 0 : clamp(uint64_t{static_cast<uint32_t>(limit - start - 1) / d} + 1);
  } else if (delta < 0) {
    // i above (start - limit) / |step|, up to start / |step|
    const uint32_t d = 0u - step;
    if (start >= limit) lo = clamp(uint64_t{static_cast<uint32_t>(start - limit) / d} + 1);
    hi = start < 0 ? 0 : clamp(uint64_t{static_cast<uint32_t>(start) / d} + 1);
  } else if (start < 0 || start >= limit) {
    hi = 0;
  }
  if (intersect) {
    if (lo < *first) lo = *first;
    if (hi > *last) hi = *last;
  }
  *first = lo;
  *last = hi < lo ? lo : hi;
  return true;
}

// The byte offsets of the texels of blocks of Lanes pixels along a row,
// from the texel coordinates (u, v) of the first and their steps: the source
// offset tv * pitch + tu * bytes and the blend graph's tv * its pitch + tu.
// Every texel lies inside the source, whose size in 14.18 fixed point fits
// 32 bits (so tu, tv < 2^14), and the pitches fit 16 bits: one multiply-add
// of 16-bit halves gives each offset.
template <int Lanes>
struct TexelOffsets {
  static constexpr int kQuads = Lanes / 4;
  __m128i u[kQuads], v[kQuads];
  __m128i stepU, stepV;
  __m128i factors, graphFactors;  // (bytes, pitch) and (1, graph pitch) in each 32-bit lane

  TexelOffsets(uint32_t u0, uint32_t v0, uint32_t du, uint32_t dv, int32_t bytes, int32_t pitch,
               int32_t graphPitch) {
    // Lane i starts at step i.
    auto steps = [](uint32_t step) OMBREL_INLINE_LAMBDA {
      return _mm_setr_epi32(0, static_cast<int>(step), static_cast<int>(2 * step), static_cast<int>(3 * step));
    };
    for (int q = 0; q < kQuads; ++q) {
      u[q] = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(u0 + 4u * q * du)), steps(du));
      v[q] = _mm_add_epi32(_mm_set1_epi32(static_cast<int>(v0 + 4u * q * dv)), steps(dv));
    }
    stepU = _mm_set1_epi32(static_cast<int>(Lanes * du));
    stepV = _mm_set1_epi32(static_cast<int>(Lanes * dv));
    factors = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(pitch) << 16 | static_cast<uint32_t>(bytes)));
    graphFactors = _mm_set1_epi32(static_cast<int>(static_cast<uint32_t>(graphPitch) << 16 | 1u));
  }

  // The offsets of the next block, then a step to the one after it. They are
  // unsigned, so that a 64-bit address is formed without a sign extension.
  template <bool Graph>
  OMBREL_ALWAYS_INLINE void Next(uint32_t* at, uint32_t* graphAt) {
    for (int q = 0; q < kQuads; ++q) {
      // (tv << 16) | tu in each lane.
      const __m128i texel = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v[q], kFixed18Shift - 16),
                                                       _mm_set1_epi32(static_cast<int>(0xFFFF0000u))),
                                         _mm_srli_epi32(u[q], kFixed18Shift));
      _mm_store_si128(reinterpret_cast<__m128i*>(at + 4 * q), _mm_madd_epi16(texel, factors));
      if constexpr (Graph) {
        _mm_store_si128(reinterpret_cast<__m128i*>(graphAt + 4 * q), _mm_madd_epi16(texel, graphFactors));
      }
      u[q] = _mm_add_epi32(u[q], stepU);
      v[q] = _mm_add_epi32(v[q], stepV);
    }
  }
};

template <class C>
struct TexturedLoop {
  static OMBREL_FLATTEN void Run(const TriangleJob& job) {
    // Local copies: the pixel stores go through byte pointers, which may
    // alias anything the job points to, so fields read through it would be
    // read again for every pixel.
    const TriangleSetup t = job.setup;
    const blend::BlitRows rules = job.rules;
    uint8_t* const dest = job.dest;
    const int32_t destPitch = job.destPitch;
    const uint8_t* const src = job.src;
    const int32_t srcPitch = job.srcPitch;
    const uint8_t* const graph = job.graph;
    const int32_t graphPitch = job.graphPitch;
    const uint32_t uLimit = job.uLimit;
    const uint32_t vLimit = job.vLimit;
    const blend::sse2::TexelCall<C> call(rules);
    const blend::sse2::TexelConstants& tk = call.tk;
    // Members whose rule is a copy of the texel, the destination unread.
    constexpr bool kTexelCopy = C::kMode == 0 && !C::kBright && !C::kGraph && !C::kTrans && !C::kAlpha &&
                                !C::kPalettised;
    // The offsets are made by 16-bit multiplies: the pitches must fit.
    const bool packedOffsets = srcPitch <= INT16_MAX && (!C::kGraph || graphPitch <= INT16_MAX);
    WalkTriangleRows(t, job.area, [&](int32_t y, int32_t x, int32_t count) {
      // Unsigned wrapping arithmetic: the map is affine modulo 2^32, and a
      // texel outside the source fails the bounds test whatever the wrap.
      const uint32_t dx = static_cast<uint32_t>(x - t.refX);
      const uint32_t dy = static_cast<uint32_t>(y - t.refY);
      uint32_t u = static_cast<uint32_t>(t.refU) + dx * static_cast<uint32_t>(t.dudx) +
                   dy * static_cast<uint32_t>(t.dudy);
      uint32_t v = static_cast<uint32_t>(t.refV) + dx * static_cast<uint32_t>(t.dvdx) +
                   dy * static_cast<uint32_t>(t.dvdy);
      const uint32_t stepU = static_cast<uint32_t>(t.dudx);
      const uint32_t stepV = static_cast<uint32_t>(t.dvdx);
      uint8_t* dp = dest + y * destPitch + x * C::kDestBytes;
      // Where the map does not wrap along the row, the pixels whose texel
      // lies in the source are one run; it is drawn in blocks without a
      // bounds test, and side by side texels (a row of the source, one
      // texel a pixel) as a plain span.
      int32_t first, last;
      if (InsideRun(u, stepU, uLimit, count, &first, &last, false) &&
          InsideRun(v, stepV, vLimit, count, &first, &last, true)) {
        if (first >= last) return;
        u += static_cast<uint32_t>(first) * stepU;
        v += static_cast<uint32_t>(first) * stepV;
        dp += first * C::kDestBytes;
        const int32_t n = last - first;
        auto texelAt = [&](uint32_t tu, uint32_t tv) {
          return src + (tv >> kFixed18Shift) * srcPitch + (tu >> kFixed18Shift) * C::kSourceBytes;
        };
        // The blend graph is indexed like the source, by the texel.
        auto graphAt = [&](uint32_t tu, uint32_t tv) -> const uint8_t* {
          if constexpr (C::kGraph) return graph + (tv >> kFixed18Shift) * graphPitch + (tu >> kFixed18Shift);
          else return nullptr;
        };
        using blend::sse2::Weighing;
        if (stepV == 0 && stepU == (1u << kFixed18Shift)) {
          blend::sse2::TexelSpan<C, Weighing::kPerTexel>(tk, rules, texelAt(u, v), dp, n, graphAt(u, v));
          return;
        }
        constexpr int kN = blend::sse2::kLanes<C>;
        const __m128i none = _mm_setzero_si128();
        int32_t i = 0;
        if (packedOffsets) {
          // The texels' offsets for a whole block at once, the steps kept in
          // vector lanes; a copy takes eight texels a step, which gives its
          // loads more to overlap.
          constexpr int kStep = kTexelCopy ? 8 : kN;
          TexelOffsets<kStep> offsets(u, v, stepU, stepV, C::kSourceBytes, srcPitch, graphPitch);
          alignas(16) uint32_t at[kStep];
          alignas(16) uint32_t graphAt[kStep];
          // Texel by texel: gathering them into a register first costs more
          // than the stores.
          auto copyTexels = [&](int lanes) OMBREL_INLINE_LAMBDA {
#pragma GCC unroll 8
            for (int lane = 0; lane < lanes; ++lane) {
              if constexpr (C::kIs32) blend::Store32(dp + 4 * lane, blend::Load32(src + at[lane]));
              else blend::Store16(dp + 2 * lane, blend::Load16(src + at[lane]));
            }
          };
          for (; i + kStep <= n; i += kStep, dp += kStep * C::kDestBytes) {
            offsets.template Next<C::kGraph>(at, graphAt);
            if constexpr (kTexelCopy) {
              copyTexels(kStep);
            } else {
              blend::sse2::DrawBlock<C, Weighing::kPerTexel, false, false>(
                  tk, rules, [&](int lane) OMBREL_INLINE_LAMBDA { return src + at[lane]; }, dp, none,
                  [&](int lane) OMBREL_INLINE_LAMBDA { return graph[graphAt[lane]]; });
            }
          }
          if constexpr (kTexelCopy) {
            if (i < n) {
              offsets.template Next<false>(at, graphAt);
              copyTexels(n - i);
              dp += (n - i) * C::kDestBytes;
              i = n;
            }
          }
          u += static_cast<uint32_t>(i) * stepU;
          v += static_cast<uint32_t>(i) * stepV;
        }
        for (; i + kN <= n; i += kN, u += kN * stepU, v += kN * stepV, dp += kN * C::kDestBytes) {
          blend::sse2::DrawBlock<C, Weighing::kPerTexel, false, false>(
              tk, rules, [&](int lane) {
                return texelAt(u + static_cast<uint32_t>(lane) * stepU, v + static_cast<uint32_t>(lane) * stepV);
              }, dp, none, [&](int lane) {
                return *graphAt(u + static_cast<uint32_t>(lane) * stepU, v + static_cast<uint32_t>(lane) * stepV);
              });
        }
        for (; i < n; ++i, u += stepU, v += stepV, dp += C::kDestBytes) {
          const uint8_t* tp = texelAt(u, v);
          blend::sse2::DrawBlock<C, Weighing::kPerTexel, false, true>(
              tk, rules, [tp](int) { return tp; }, dp, none, graphAt(u, v));
        }
        return;
      }
      do {
        if (u < uLimit && v < vLimit) {
          const uint32_t tu = u >> kFixed18Shift;
          const uint32_t tv = v >> kFixed18Shift;
          const uint8_t* gp = nullptr;
          if constexpr (C::kGraph) gp = graph + tv * graphPitch + tu;
          blend::BlendTexel<C>(rules, src + tv * srcPitch + tu * C::kSourceBytes, dp, gp);
        }
        u += stepU;
        v += stepV;
        dp += C::kDestBytes;
      } while (--count > 0);
    });
  }
};

// The bright is applied to the colour beforehand, so the mode alone makes a
// solid loop.
template <bool Is32, int Mode>
struct SolidLoop {
  static OMBREL_FLATTEN void Run(const TriangleJob& job) {
    const blend::SolidSpan<Is32, Mode> span(job.color);
    uint8_t* const dest = job.dest;
    const int32_t destPitch = job.destPitch;
    WalkTriangleRows(job.setup, job.area, [&](int32_t y, int32_t x, int32_t count) {
      span(dest + y * destPitch + x * (Is32 ? 4 : 2), count);
    });
  }
};

template <bool Is32, bool Palettised>
using TexturedLoops =
    blend::MemberGrid<Is32, Palettised, true, blend::Path::kTriangle, TexturedLoop>;

template <bool Is32>
TriangleLoop FindLoop(const TriangleLoopKey& key) {
  // 56 palettised, 112 direct and 7 solid loops per colour type.
  static_assert(TexturedLoops<Is32, true>::kCount == 56);
  static_assert(TexturedLoops<Is32, false>::kCount == 112);
  static_assert(blend::SolidMembers<SolidLoop, Is32>::kTable.size() == 7);
  if (!key.textured) {
    return blend::SolidMembers<SolidLoop, Is32>::kTable[static_cast<size_t>(key.modeIndex)];
  }
  if (key.palettised) {
    return TexturedLoops<Is32, true>::Find(key.modeIndex, key.graph, key.bright, false, key.trans);
  }
  return TexturedLoops<Is32, false>::Find(key.modeIndex, key.graph, key.bright, key.alpha,
                                          key.trans);
}

}  // namespace triangle

#endif
