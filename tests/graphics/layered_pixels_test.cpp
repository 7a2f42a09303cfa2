/*
 * Tests FillLayeredPixels, which turns a GraphImage in several colour formats into 32-bit
 * premultiplied ARGB rows for a layered window. Pixels with alpha 0 or matching the transparent
 * colour become zero. A table of one-pixel cases covers each format and flag combination, and a
 * second test checks that rows follow the source and destination pitches.
 */
#include "graphics/layered_pixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/pixel_formats.h"

namespace {

// bytes is the size of one source pixel, and want is the 32-bit word expected in the destination.
struct Case {
  const char* name;
  ColorFormat format;
  int bytes;
  uint32_t pixel;
  uint32_t trans;  // 0x00RRGGBB
  int useAlpha;
  int perPixelAlpha;
  uint32_t want;
};

// Channels of different values, and a transparent colour whose red and blue
// differ and whose low bits a 16-bit pixel cannot hold, so that a channel
// taken for another, a division by 255 for the shift by 8, or a key compared
// in the wrong layout shows.
TEST(LayeredPixelsTest, EachLayoutBecomesPremultipliedArgbWithHoles) {
  const uint32_t magenta = 0x00FF00FF;
  const uint32_t orange = 0x00FF8040;  // as R5G6B5 0xFC08
  // As worked examples, alpha 254 on 0x10 gives 0x10 * 254 >> 8 = 15, and R5G6B5 0xA8E3 splits
  // into fields 0x15, 0x07 and 0x03, which shift up by 3, 2 and 3 to give 0xA8, 0x1C and 0x18 with
  // no low-bit fill.
  const Case cases[] = {
      {"alpha 128 on red 200", A8R8G8B8Format(), 4, 0x80C80000, magenta, 1, 1, 0x80640000},
      {"alpha 128: c x 128 >> 8 per channel", A8R8G8B8Format(), 4, 0x80FF7F01, magenta, 1, 1, 0x807F3F00},
      {"alpha 1", A8R8G8B8Format(), 4, 0x01FFFFFF, magenta, 1, 1, 0x01000000},
      {"alpha 254", A8R8G8B8Format(), 4, 0xFE10FF80, magenta, 1, 1, 0xFE0FFD7F},
      {"alpha 255 copied", A8R8G8B8Format(), 4, 0xFF123456, magenta, 1, 1, 0xFF123456},
      {"alpha 0 is a hole", A8R8G8B8Format(), 4, 0x00123456, magenta, 1, 1, 0},
      {"transparent colour with alpha", A8R8G8B8Format(), 4, 0x80FF8040, orange, 1, 0, 0},
      {"swapped transparent colour with alpha", A8R8G8B8Format(), 4, 0xFF4080FF, orange, 1, 0, 0xFF4080FF},
      // Converted to 0x88FF8844, then premultiplied by 136.
      {"A4R4G4B4 converted, then premultiplied", A4R4G4B4Format(), 2, 0x8F84, magenta, 1, 1, 0x88874824},
      {"16-bit without alpha converted", R5G6B5Format(), 2, 0xFFFF, magenta, 1, 1, 0xFFFFFFFF},
      {"XRGB opaque", X8R8G8B8Format(), 4, 0x00102030, orange, 0, 1, 0xFF102030},
      {"XRGB transparent", X8R8G8B8Format(), 4, 0x77FF8040, orange, 0, 1, 0},
      {"XRGB of the swapped colour", X8R8G8B8Format(), 4, 0x004080FF, orange, 0, 1, 0xFF4080FF},
      {"R5G6B5 fields shifted up", R5G6B5Format(), 2, 0xA8E3, orange, 0, 1, 0xFFA81C18},
      {"R5G6B5 of the reduced key", R5G6B5Format(), 2, 0xFC08, orange, 0, 1, 0},
      {"R5G6B5 one off the key", R5G6B5Format(), 2, 0xFC09, orange, 0, 1, 0xFFF88048},
      {"R5G6B5 of the swapped key", R5G6B5Format(), 2, 0x441F, orange, 0, 1, 0xFF4080F8},
      {"R5G6B5 of a key whose green field is odd", R5G6B5Format(), 2, 0xFC28, 0x00FF8440, 0, 1, 0},
      {"R5G6B5 a green step below that key", R5G6B5Format(), 2, 0xFC08, 0x00FF8440, 0, 1, 0xFFF88040},
      {"colour key on older systems", X8R8G8B8Format(), 4, 0x00102030, magenta, 0, 0, 0x00102030},
  };
  for (const Case& c : cases) {
    PixelBuffer source(1, 1, c.bytes);
    source.Set(0, 0, c.pixel);
    GraphImage image = {};
    image.format = c.format;
    image.width = 1;
    image.height = 1;
    image.pitch = source.pitch;
    image.pixels = source.data();
    // The destination pitch is 4 and the buffer is 8 bytes of 0xCD, so byte 4 left as 0xCD shows
    // that only one pixel's four bytes were written.
    std::vector<uint8_t> dest(8, 0xCD);
    FillLayeredPixels(dest.data(), 4, image, c.trans, c.useAlpha, c.perPixelAlpha);
    uint32_t got;
    std::memcpy(&got, dest.data(), 4);
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(dest[4], 0xCD) << c.name;
  }
}

TEST(LayeredPixelsTest, RowsFollowTheBitmapPitch) {
  // Both pitches are 12 bytes for two 4-byte pixels, so each row ends with 4 bytes that must stay
  // untouched, and dest[2] keeps its sentinel.
  PixelBuffer source(2, 2, 4, 12);
  source.Set(0, 0, 0x010203);
  source.Set(1, 0, 0x040506);
  source.Set(0, 1, 0x070809);
  source.Set(1, 1, 0x0A0B0C);
  GraphImage image = {};
  image.format = X8R8G8B8Format();
  image.width = 2;
  image.height = 2;
  image.pitch = 12;
  image.pixels = source.data();
  std::vector<uint32_t> dest(6, 0xDEADBEEF);
  FillLayeredPixels(reinterpret_cast<uint8_t*>(dest.data()), 12, image, 0, 0, 1);
  EXPECT_EQ(dest[0], 0xFF010203u);
  EXPECT_EQ(dest[1], 0xFF040506u);
  EXPECT_EQ(dest[2], 0xDEADBEEFu);
  EXPECT_EQ(dest[3], 0xFF070809u);
  EXPECT_EQ(dest[4], 0xFF0A0B0Cu);
}

}  // namespace
