// The translucent sprite's copy in both of its vector forms: the 256-bit
// steps where the processor runs AVX2, and the SSE2 steps every build keeps.
#include "software_renderer/alpha_copy_avx2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "software_renderer/blend_tables.h"
#include "software_renderer/texel_rules_sse2.h"

namespace {

// A 32-bit texel with alpha drawn in mode 0 under transparency, bright off,
// no blend graph: alpha 0 leaves the pixel; alpha 255 writes the whole texel,
// all four bytes; any other alpha a weighs each colour byte as
// d + ((t - d) a >> 8), the shift an arithmetic one, and the fourth byte stays.
void ReferencePixel(const uint8_t* texel, uint8_t* pixel) {
  const int a = texel[3];
  if (a == 0) return;
  if (a == 255) {
    std::memcpy(pixel, texel, 4);
    return;
  }
  for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>(pixel[c] + (((texel[c] - pixel[c]) * a) >> 8));
}

TEST(AlphaCopyAvx2Test, TheReferenceGivesTheWorkedExample) {
  // Texel blue 0, green 0, red 255, alpha 128 over (255, 0, 0, 0).
  const uint8_t texel[4] = {0, 0, 255, 128};
  uint8_t pixel[4] = {255, 0, 0, 0};
  ReferencePixel(texel, pixel);
  EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{127, 0, 127, 0}));
}

enum class Group { kEmpty, kOpaque, kEmptyOrOpaque, kOneTranslucent, kAny };

// A row of groups of sixteen texels, each group of one kind, so that every
// way a step of sixteen (and of eight) can go is met, and every alpha from 0
// to 255 in the rest.
std::vector<uint8_t> MakeTexels(std::mt19937& rng, int count) {
  std::vector<uint8_t> texels(static_cast<size_t>(count) * 4);
  for (int first = 0; first < count; first += 16) {
    const auto kind = static_cast<Group>(rng() % 5);
    const int translucent = first + static_cast<int>(rng() % 16);
    for (int i = first; i < count && i < first + 16; ++i) {
      uint8_t* t = &texels[static_cast<size_t>(i) * 4];
      for (int c = 0; c < 3; ++c) t[c] = static_cast<uint8_t>(rng());
      switch (kind) {
        case Group::kEmpty: t[3] = 0; break;
        case Group::kOpaque: t[3] = 255; break;
        case Group::kEmptyOrOpaque: t[3] = rng() % 2 ? 255 : 0; break;
        case Group::kOneTranslucent: t[3] = i == translucent ? 1 + rng() % 254 : rng() % 2 ? 255 : 0; break;
        case Group::kAny: t[3] = static_cast<uint8_t>(rng()); break;
      }
    }
  }
  return texels;
}

std::vector<uint8_t> RandomPixels(std::mt19937& rng, int count) {
  std::vector<uint8_t> pixels(static_cast<size_t>(count) * 4);
  for (uint8_t& b : pixels) b = static_cast<uint8_t>(rng());
  return pixels;
}

std::vector<uint8_t> Expected(const std::vector<uint8_t>& texels, std::vector<uint8_t> pixels, int count) {
  for (int i = 0; i < count; ++i) ReferencePixel(&texels[static_cast<size_t>(i) * 4], &pixels[static_cast<size_t>(i) * 4]);
  return pixels;
}

TEST(AlphaCopyAvx2Test, SixteenAStepGivesTheRuleAndLeavesTheRest) {
  if (!ProcessorRunsAvx2()) GTEST_SKIP() << "this processor does not run AVX2";
  std::mt19937 rng(41);
  for (int n = 0; n <= 100; ++n) {
    SCOPED_TRACE(n);
    const std::vector<uint8_t> texels = MakeTexels(rng, n);
    const std::vector<uint8_t> before = RandomPixels(rng, n);
    std::vector<uint8_t> pixels = before;
    const int32_t drawn = DrawAlphaCopyAvx2(texels.data(), pixels.data(), n);
    ASSERT_EQ(drawn, n - n % 16);
    std::vector<uint8_t> expected = Expected(texels, before, drawn);
    EXPECT_EQ(pixels, expected);
  }
}

// The span the plain blit and the triangle's side-by-side rows run, in the
// SSE2 form alone and, where the processor allows, with the 256-bit steps
// first: rows of every width to 100 at every alignment of both pointers.
TEST(AlphaCopyAvx2Test, SpansInBothFormsGiveTheRule) {
  using Member = blend::Settings<true, false, 0, false, false, true, true, blend::Path::kPlain>;
  static_assert(blend::sse2::kAlphaCopy32<Member>);
  InitSoftImgBlendTables();
  blend::BlitRows rows{};
  rows.transColor = 0;  // an alpha source's transparency is its alpha 0
  rows.param = 255;
  rows.scaleParam = BlendScaleTable[255];
  for (int ch = 0; ch < 3; ++ch) rows.scaleBright[ch] = BlendScaleTable[255];
  rows.diffParam = &BlendDiffTable[255][256];
  rows.lerp6 = &BlendLerp6Table[63][0][0];
  std::mt19937 rng(42);
  std::vector<bool> forms{false};
  if (ProcessorRunsAvx2()) forms.push_back(true);
  for (const bool avx2 : forms) {
    blend::sse2::TexelCall<Member> call(rows);
    call.tk.alphaCopyAvx2 = avx2;
    int failures = 0;
    for (int n = 0; n <= 100; ++n) {
      for (int align = 0; align < 4; ++align) {
        // Texels and pixels each start 1 to 15 bytes into their buffer.
        const int srcOffset = 4 * align + 1;
        const int dstOffset = 15 - 4 * align;
        std::vector<uint8_t> texels(srcOffset), pixels(dstOffset);
        const std::vector<uint8_t> row = MakeTexels(rng, n);
        const std::vector<uint8_t> before = RandomPixels(rng, n);
        texels.insert(texels.end(), row.begin(), row.end());
        pixels.insert(pixels.end(), before.begin(), before.end());
        blend::sse2::TexelSpan<Member, blend::sse2::Weighing::kPerTexel>(call.tk, rows, texels.data() + srcOffset,
                                                                         pixels.data() + dstOffset, n);
        const std::vector<uint8_t> drawn(pixels.begin() + dstOffset, pixels.end());
        if (drawn != Expected(row, before, n) && ++failures <= 5) {
          ADD_FAILURE() << (avx2 ? "with" : "without") << " AVX2, width " << n << ", alignment " << align;
        }
      }
    }
    EXPECT_EQ(failures, 0) << (avx2 ? "with" : "without") << " AVX2";
  }
}

}  // namespace
