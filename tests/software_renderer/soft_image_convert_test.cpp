#include "software_renderer/soft_image_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/pixel_formats.h"

namespace {

struct Image {
  GraphImage image{};
  ~Image() { FreeGraphImage(&image); }
  void Set(int x, int y, uint32_t v) {
    std::memcpy(static_cast<uint8_t*>(image.pixels) + y * image.pitch + x * image.format.bytesPerPixel,
                &v, image.format.bytesPerPixel);
  }
};

struct Soft {
  SOFTIMG view{};
  ~Soft() { ReleaseSoftImg(&view); }
};

std::vector<uint8_t> RunRow(const SOFTIMG& view, size_t count) {
  return std::vector<uint8_t>(view.body->runTable, view.body->runTable + count);
}

TEST(SoftImageConvertTest, RunTableCodesEachRow) {
  struct Case {
    int width;
    std::vector<uint32_t> alphas;  // per pixel, repeated to the width
    std::vector<int> counts;       // pixels per alpha in order
    std::vector<uint8_t> codes;
  };
  const Case cases[] = {
      {100, {0, 255}, {30, 70}, {0x1D, 0x7F, 0x45, 0xC0}},
      {3, {0, 128, 255}, {1, 1, 1}, {0x00, 0x80, 0x40, 0xC0}},
      {1, {255}, {1}, {0x40, 0xC0}},
  };
  for (const Case& c : cases) {
    Image src;
    ASSERT_EQ(0, AllocGraphImageARGB8(c.width, 2, &src.image));
    for (int y = 0; y < 2; ++y) {
      int x = 0;
      for (size_t i = 0; i < c.alphas.size(); ++i) {
        for (int n = 0; n < c.counts[i]; ++n) src.Set(x++, y, c.alphas[i] << 24 | 0x123456);
      }
    }
    Soft dest;
    ASSERT_EQ(0, CreateSoftImg(&dest.view, c.width, 2, -1, 0, 1, 0, 1, 1, nullptr));
    EXPECT_GE(ConvertGraphImageToSoftImg(&src.image, nullptr, &dest.view, 0, 0, c.width, 2, 0, 0, 0), 0);
    EXPECT_EQ(1, dest.view.body->runTableValid);
    std::vector<uint8_t> both = c.codes;
    both.insert(both.end(), c.codes.begin(), c.codes.end());
    EXPECT_EQ(both, RunRow(dest.view, both.size())) << c.width;
  }
}

// The draws skip a pixel of a 32-bit image without alpha when it equals the
// image's transparent value, 0xFF000000 | the colour (what PackColorCode
// makes of it), all 32 bits compared. A pixel that the source holds in the
// transparent colour, as the source's layout cuts it, is stored as that
// value, whatever the source keeps in its unused bits or how its channels
// widen; every other pixel is stored as the conversion makes it.
TEST(SoftImageConvertTest, TransparentColourPixelsHoldTheTransparentValue) {
  struct Case {
    const char* name;
    ColorFormat format;
    uint32_t key;       // 0x00RRGGBB
    uint32_t keyPixel;  // the key as the source holds it
    uint32_t near;      // a neighbour of the key in the source
    uint32_t nearStored;
  };
  const Case cases[] = {
      {"X8R8G8B8, unused byte 0", X8R8G8B8Format(), 0x000000, 0x00000000, 0x00000001,
       0x00000001},
      {"X8R8G8B8, unused byte set", X8R8G8B8Format(), 0x007575, 0xFF007575, 0x00007574,
       0x00007574},
      {"R8G8B8", R8G8B8Format(), 0x007575, 0x007575, 0x017575, 0xFF017575},
      {"R5G6B5", R5G6B5Format(), 0xFF00FF, 0xF81F, 0xF81E, 0x00F800F0},
      {"X1R5G5B5", X1R5G5B5Format(), 0x0808FF, 0x043F, 0x043E, 0xFF0808F6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int bytes = c.format.bytesPerPixel;
    // A 4 x 3 source whose part from (1, 1) goes to (2, 0) of a 6 x 2 image.
    std::vector<uint8_t> pixels(4 * 3 * bytes, 0x5A);
    auto set = [&](int x, int y, uint32_t v) { std::memcpy(&pixels[(y * 4 + x) * bytes], &v, bytes); };
    set(1, 1, c.keyPixel);
    set(2, 1, c.near);
    set(3, 2, c.keyPixel);
    set(0, 0, c.keyPixel);  // outside the part
    GraphImage image{};
    image.format = c.format;
    image.width = 4;
    image.height = 3;
    image.pitch = 4 * bytes;
    image.pixels = pixels.data();
    const uint32_t value = 0xFF000000 | c.key;
    Soft dest;
    ASSERT_EQ(0, CreateSoftImg(&dest.view, 6, 2, -1, value, 1, 0, 0, 0, nullptr));
    FillSoftImgRaw(&dest.view, nullptr, 0x11111111);
    ASSERT_GE(ConvertGraphImageToSoftImg(&image, nullptr, &dest.view, 1, 1, 3, 2, 2, 0, 1), 0);
    auto at = [&](int x, int y) {
      uint32_t v;
      std::memcpy(&v, dest.view.pixels + y * dest.view.body->pitch + x * 4, 4);
      return v;
    };
    EXPECT_EQ(at(2, 0), value);
    EXPECT_EQ(at(3, 0), c.nearStored);
    EXPECT_EQ(at(4, 1), value);
    EXPECT_EQ(at(1, 0), 0x11111111u);  // outside the part
  }
}

TEST(SoftImageConvertTest, PalettisedImagesTakeTheirPaletteAndCount) {
  Image src;
  ColorFormat format{};
  SetColorFormatPalette8(&format);
  format.palette[3] = ColorPaletteEntry{0x20, 0x40, 0x80, 0x99};
  format.palette[4] = ColorPaletteEntry{0xFF, 0xFF, 0xFF, 0};
  ASSERT_EQ(0, AllocGraphImage(130, 1, &format, &src.image));
  for (int x = 0; x < 130; ++x) src.Set(x, 0, x % 38);
  for (int type : {0, 1}) {
    Soft dest;
    ASSERT_EQ(0, CreateSoftImg(&dest.view, 130, 1, -1, 0xFFFF, type, 1, 0, 1, nullptr));
    EXPECT_EQ(37, ConvertGraphImageToSoftImg(&src.image, nullptr, &dest.view, 0, 0, 130, 1, 0, 0, 0));
    const SoftImgBody* b = dest.view.body;
    EXPECT_EQ(38, b->paletteCount);
    EXPECT_EQ((std::vector<uint8_t>{0x7F, 0x7F, 0x41, 0xC0}), RunRow(dest.view, 4));
    if (type == 0) {
      uint16_t e3, e4;
      std::memcpy(&e3, b->paletteBlock + 6, 2);
      std::memcpy(&e4, b->paletteBlock + 8, 2);
      EXPECT_EQ(0x8204, e3);
      EXPECT_EQ(0xFFFF, e4);
    } else {
      uint32_t e3;
      std::memcpy(&e3, b->paletteBlock + 12, 4);
      EXPECT_EQ(0x00804020u, e3);
    }
    EXPECT_EQ(0, std::memcmp(b->paletteBlock, b->paletteCopy, type ? 1024 : 512));
  }
}

TEST(SoftImageConvertTest, PremultipliedCopyScalesByAlpha) {
  // Type 1: alpha 128, red 255, green 128, blue 64.
  Image argb;
  ASSERT_EQ(0, AllocGraphImageARGB8(1, 1, &argb.image));
  argb.Set(0, 0, 0x80FF8040);
  Soft wide;
  ASSERT_EQ(0, CreateSoftImg(&wide.view, 1, 1, -1, 0, 1, 0, 1, 1, nullptr));
  ASSERT_GE(ConvertGraphImageToSoftImg(&argb.image, nullptr, &wide.view, 0, 0, 1, 1, 0, 0, 0), 0);
  uint32_t v;
  std::memcpy(&v, wide.view.premultipliedPixels, 4);
  EXPECT_EQ(0x807F4020u, v);
  EXPECT_EQ(1, wide.view.body->premultipliedValid);

  // Type 0: red 31, green 63, blue 31, alpha 128, in the layout with alpha.
  Image rgb16;
  ColorFormat format{};
  SetColorFormatFromMasks(&format, 32, 0xF800, 0x07E0, 0x001F, 0x00FF0000);
  ASSERT_EQ(0, AllocGraphImage(1, 1, &format, &rgb16.image));
  rgb16.Set(0, 0, 0x0080FFFF);
  Soft narrow;
  ASSERT_EQ(0, CreateSoftImg(&narrow.view, 1, 1, -1, 0, 0, 0, 1, 1, nullptr));
  ASSERT_GE(ConvertGraphImageToSoftImg(&rgb16.image, nullptr, &narrow.view, 0, 0, 1, 1, 0, 0, 0), 0);
  std::memcpy(&v, narrow.view.premultipliedPixels, 4);
  EXPECT_EQ(0x00800000u | 15u << 11 | 31u << 5 | 15u, v);
}

TEST(SoftImageConvertTest, PartialOrSingleChannelTransfersBuildNothing) {
  Image src;
  ASSERT_EQ(0, AllocGraphImageARGB8(4, 4, &src.image));
  std::memset(src.image.pixels, 0xFF, static_cast<size_t>(src.image.pitch) * 4);
  Soft dest;
  ASSERT_EQ(0, CreateSoftImg(&dest.view, 4, 4, -1, 0, 1, 0, 1, 1, nullptr));
  ASSERT_GE(ConvertGraphImageToSoftImg(&src.image, nullptr, &dest.view, 0, 0, 4, 4, 0, 0, 0), 0);
  EXPECT_EQ(1, dest.view.body->runTableValid);
  ASSERT_GE(ConvertGraphImageToSoftImg(&src.image, nullptr, &dest.view, 0, 0, 2, 4, 0, 0, 0), 0);
  EXPECT_EQ(0, dest.view.body->runTableValid);
  EXPECT_EQ(0, dest.view.body->premultipliedValid);

  // A transfer that fills a view of part of the image is partial too: the
  // table would describe the part as if it were the whole.
  ASSERT_GE(ConvertGraphImageToSoftImg(&src.image, nullptr, &dest.view, 0, 0, 4, 4, 0, 0, 0), 0);
  Soft part;
  CreateSubSoftImg(&part.view, &dest.view, 2, 0, 2, 4);
  ASSERT_GE(ConvertGraphImageToSoftImg(&src.image, nullptr, &part.view, 0, 0, 2, 4, 0, 0, 0), 0);
  EXPECT_EQ(0, dest.view.body->runTableValid);
  EXPECT_EQ(0, dest.view.body->premultipliedValid);

  Soft graph;
  ASSERT_EQ(0, CreateSoftImg(&graph.view, 4, 4, -1, 0, 2, 0, 0, 1, nullptr));
  ASSERT_GE(ConvertGraphImageToSoftImg(&src.image, nullptr, &graph.view, 0, 0, 4, 4, 0, 0, 0), 0);
  EXPECT_EQ(0, graph.view.body->runTableValid);
  EXPECT_EQ(0xFF, graph.view.pixels[0]);  // alpha from red
}

TEST(SoftImageConvertTest, FailuresAreReportedAndTouchNothing) {
  Image src;
  ASSERT_EQ(0, AllocGraphImageARGB8(4, 4, &src.image));
  std::memset(src.image.pixels, 0x11, static_cast<size_t>(src.image.pitch) * 4);
  struct Case { int type, x, y, width, height, destX, destY; };
  for (const Case c : {Case{2, 0, 0, 0, 4, 0, 0}, Case{1, 0, 0, 0, 4, 0, 0}, Case{1, 2, 0, 3, 4, 0, 0},
                       Case{1, 0, 0, 4, 4, 1, 0}, Case{2, -1, 0, 2, 2, 0, 0}, Case{0, 0, 0, 2, 2, 3, 3}}) {
    Soft dest;
    ASSERT_EQ(0, CreateSoftImg(&dest.view, 4, 4, -1, 0, c.type, 0, 0, 0, nullptr));
    std::memset(dest.view.pixels, 0x5A, static_cast<size_t>(dest.view.body->pitch) * 4);
    dest.view.body->runTableValid = 1;  // a failure keeps the old flags
    EXPECT_LT(ConvertGraphImageToSoftImg(&src.image, nullptr, &dest.view, c.x, c.y, c.width, c.height,
                                         c.destX, c.destY, 0), 0) << c.type << " " << c.width;
    EXPECT_EQ(1, dest.view.body->runTableValid);
    for (int i = 0; i < dest.view.body->pitch * 4; ++i) ASSERT_EQ(0x5A, dest.view.pixels[i]);
  }
}

}  // namespace
