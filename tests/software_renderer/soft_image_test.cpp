/*
 * Tests the soft image lifecycle. Creation works out the pitch, the pitch shift and a static
 * colour format, and a refused creation changes nothing. A body still held by a view left not
 * valid can be made again, sub-views share one reference-counted body, screen images follow a
 * linked screen depth, and raw fills and area copies clip or refuse. Block counts from the tracked
 * memory state, read before and after, show that refused or released images leave no allocations
 * behind.
 */
#include "software_renderer/soft_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "software_renderer/soft_image_convert.h"
#include "system/system_state.h"
#include "system/tracked_memory.h"

namespace {

// The number of blocks tracked memory holds right now. A test reads it before and after to show
// its creations were all released.
int LiveBlocks() { return GetSystemState().memory.blockCount; }

// Releases the view when it leaves scope, so a failed ASSERT that returns early still frees the
// body.
struct Created {
  SOFTIMG view{};
  ~Created() { ReleaseSoftImg(&view); }
};

TEST(SoftImageTest, CreationSetsPitchFormatAndFlags) {
  // The expected pitches are row bytes rounded up to a multiple of 16, for example 3 × 4 = 12 → 16
  // and 5 × 1 → 16. The expected shift is log2 of the pitch in the four-byte cases whose pitch is
  // a power of two (1024 → 10, 16 → 4), and -1 in the others.
  struct Case {
    int width, type, palettised, alpha;
    int pitch, shift, bpp, colorBits;
    uint32_t redMask, alphaMask;
    bool paletteBlock;
  };
  const Case cases[] = {
      {320, 1, 0, 0, 1280, -1, 4, 32, 0x00FF0000, 0, false},
      {256, 1, 0, 0, 1024, 10, 4, 32, 0x00FF0000, 0, false},
      {2, 0, 0, 0, 16, -1, 2, 16, 0xF800, 0, false},
      {3, 0, 0, 1, 16, 4, 4, 32, 0xF800, 0x00FF0000, false},
      {3, 2, 1, 1, 16, -1, 1, 8, 0xFF, 0xFF, false},
      {5, 1, 1, 0, 16, -1, 1, 8, 0x00FF0000, 0, true},
      {4, 1, 0, 1, 16, 4, 4, 32, 0x00FF0000, 0xFF000000, false},
  };
  for (const Case& c : cases) {
    Created img;
    ASSERT_EQ(0, CreateSoftImg(&img.view, c.width, 3, -1, 0, c.type, c.palettised, c.alpha, 0, nullptr));
    const SoftImgBody* b = img.view.body;
    EXPECT_EQ(1, IsSoftImgValid(&img.view));
    EXPECT_EQ(c.pitch, b->pitch) << c.width << " type " << c.type;
    EXPECT_EQ(c.shift, b->pitchShift) << c.width << " type " << c.type;
    EXPECT_EQ(c.bpp, SoftImgBytesPerPixel(b->colorType, b->palettised, b->alpha));
    EXPECT_EQ(c.colorBits, b->format->colorBits);
    EXPECT_EQ(c.redMask, b->format->redMask);
    EXPECT_EQ(c.alphaMask, b->format->alphaMask);
    EXPECT_EQ(c.paletteBlock, b->paletteBlock != nullptr);
    // The type-2 case passes palettised 1 and alpha 1, yet the body is expected to keep neither
    // flag.
    if (c.type == 2) {
      EXPECT_EQ(0, b->palettised + b->alpha);
    }
    EXPECT_EQ(1, b->referenceCount);
  }
}

// Types outside the table get no format. The same arguments give the same pointer, so formats are
// shared statics and not made per call.
TEST(SoftImageTest, StaticFormatsAreSharedAndUnknownTypesHaveNone) {
  EXPECT_EQ(nullptr, GetSoftImgColorFormat(4, 0, 0));
  EXPECT_EQ(nullptr, GetSoftImgColorFormat(-1, 0, 0));
  EXPECT_EQ(GetSoftImgColorFormat(1, 1, 0), GetSoftImgColorFormat(1, 1, 0));
  EXPECT_NE(GetSoftImgColorFormat(1, 1, 0), GetSoftImgColorFormat(1, 0, 0));
  // Type 3 with these flags is a single 16-bit channel, held entirely in the green mask.
  const ColorFormat* single16 = GetSoftImgColorFormat(3, 1, 1);
  EXPECT_EQ(16, single16->colorBits);
  EXPECT_EQ(2, single16->bytesPerPixel);
  EXPECT_EQ(0xFFFFu, single16->greenMask);
  EXPECT_EQ(0u, single16->unusedMask);
  const ColorFormat* x8 = GetSoftImgColorFormat(1, 0, 0);
  EXPECT_EQ(0xFF000000u, x8->unusedMask);
}

TEST(SoftImageTest, RefusedCreationsChangeNothing) {
  Created img;
  ASSERT_EQ(0, CreateSoftImg(&img.view, 8, 8, -1, 0, 1, 0, 0, 0, nullptr));
  const SOFTIMG before = img.view;
  // Creating again on a view that is still valid is refused, and every byte of that view stays as
  // it was.
  EXPECT_EQ(-1, CreateSoftImg(&img.view, 4, 4, -1, 0, 0, 0, 0, 0, nullptr));
  EXPECT_EQ(0, std::memcmp(&before, &img.view, sizeof before));
  const int blocks = LiveBlocks();
  struct Bad { int width, height, pitch, type; };
  // The bad cases are types 4 and -1, negative sizes, a pitch of 16 below the 8 × 4 = 32 bytes a
  // row needs, pitch -2, and 70000 × 70000, which is too large.
  for (const Bad b : {Bad{4, 4, -1, 4}, Bad{4, 4, -1, -1}, Bad{-1, 4, -1, 1}, Bad{4, -1, -1, 1},
                      Bad{8, 4, 16, 1}, Bad{4, 4, -2, 1}, Bad{70000, 70000, -1, 1}}) {
    SOFTIMG view{};
    EXPECT_EQ(-1, CreateSoftImg(&view, b.width, b.height, b.pitch, 0, b.type, 0, 0, 0, nullptr));
    EXPECT_EQ(0, IsSoftImgValid(&view));
    EXPECT_EQ(nullptr, view.body);
  }
  EXPECT_EQ(blocks, LiveBlocks());
}

TEST(SoftImageTest, FailedAllocationLeavesNoBody) {
  const int blocks = LiveBlocks();
  SOFTIMG view{};
  // The expected outcome depends on the pointer width, because only a 32-bit address space runs
  // out.
  if (sizeof(void*) == 4) {
    // Nearly 2 GiB of pixels and their work buffers cannot be had in a 32-bit
    // process: the call fails part-way and leaves nothing behind.
    EXPECT_EQ(-1, CreateSoftImg(&view, 32000, 16000, -1, 0, 1, 0, 1, 1, nullptr));
    EXPECT_EQ(nullptr, view.body);
    EXPECT_EQ(0, IsSoftImgValid(&view));
  } else {
    // A 64-bit process has the room, and sizes stay within 32 bits, so no
    // size makes the allocation fail there: the largest image is made whole
    // and released whole.
    ASSERT_EQ(0, CreateSoftImg(&view, 32000, 16000, -1, 0, 1, 0, 1, 1, nullptr));
    EXPECT_EQ(1, IsSoftImgValid(&view));
    ReleaseSoftImg(&view);
  }
  EXPECT_EQ(blocks, LiveBlocks());
}

TEST(SoftImageTest, ABodyMadeAgainAtALargerSizeReplacesItsWorkBuffers) {
  SOFTIMG view{};
  ASSERT_EQ(0, CreateSoftImg(&view, 4, 2, -1, 0, 1, 0, 1, 1, nullptr));
  // With magic cleared the view is not valid but still holds its body, so the next creation makes
  // that body again instead of refusing.
  view.magic = 0;  // a view left not valid that still holds its body
  ASSERT_EQ(0, CreateSoftImg(&view, 64, 32, -1, 0, 1, 0, 1, 1, nullptr));
  const SoftImgBody* b = view.body;
  // The run table needs width + 5 bytes per row, here 69 × 32 = 2208. Writing the full sizes and
  // then checking tracked memory shows that the buffers were replaced, not left at their 4 × 2
  // size.
  EXPECT_GE(GetTrackedMemoryHeader(b->runTable)->size, uint32_t{(64 + 5) * 32});
  EXPECT_GE(GetTrackedMemoryHeader(b->premultipliedCopy)->size, uint32_t(b->pitch * 32));
  EXPECT_GE(GetTrackedMemoryHeader(b->pixelBuffer)->size, uint32_t(b->pitch * 32));
  std::memset(b->runTable, 0xC0, (64 + 5) * 32);
  std::memset(b->premultipliedCopy, 0, static_cast<size_t>(b->pitch) * 32);
  EXPECT_EQ(0, CheckTrackedMemory());
  ReleaseSoftImg(&view);
}

// The body of a view left not valid is made again at a larger size without
// work buffers: a whole-image transfer must then find none to write into,
// instead of the old, smaller ones.
TEST(SoftImageTest, ABodyMadeAgainWithoutWorkBuffersDropsTheOldOnes) {
  SOFTIMG view{};
  ASSERT_EQ(0, CreateSoftImg(&view, 5, 2, -1, 0, 1, 0, 1, 1, nullptr));
  ASSERT_NE(nullptr, view.body->runTable);
  ASSERT_NE(nullptr, view.body->premultipliedCopy);
  view.magic = 0;
  ASSERT_EQ(0, CreateSoftImg(&view, 64, 40, -1, 0, 1, 0, 1, 0, nullptr));
  EXPECT_EQ(nullptr, view.body->runTable);
  EXPECT_EQ(nullptr, view.body->premultipliedCopy);
  EXPECT_EQ(nullptr, view.premultipliedPixels);

  GraphImage image{};
  ASSERT_EQ(0, AllocGraphImageARGB8(64, 40, &image));
  std::memset(image.pixels, 0x80, static_cast<size_t>(image.pitch) * 40);
  // The transfer still succeeds, but with no run table to fill it leaves the valid flag at 0.
  EXPECT_GE(ConvertGraphImageToSoftImg(&image, nullptr, &view, 0, 0, 64, 40, 0, 0, 0), 0);
  EXPECT_EQ(0, view.body->runTableValid);
  EXPECT_EQ(0, CheckTrackedMemory());
  FreeGraphImage(&image);
  ReleaseSoftImg(&view);
}

// Made again with work buffers but without alpha, or as a blend-graph image,
// the body keeps only the buffers that such an image has.
TEST(SoftImageTest, ABodyMadeAgainKeepsOnlyTheWorkBuffersItsLayoutHas) {
  struct Case {
    int type, alpha;
    bool premultiplied, runTable;
  };
  // A 32-bit image with alpha keeps both buffers, one without alpha keeps only the run table, and
  // a type-2 image keeps neither.
  const Case cases[] = {{1, 1, true, true}, {1, 0, false, true}, {2, 0, false, false}};
  for (const Case& c : cases) {
    SOFTIMG view{};
    ASSERT_EQ(0, CreateSoftImg(&view, 8, 8, -1, 0, 1, 0, 1, 1, nullptr));
    view.magic = 0;
    ASSERT_EQ(0, CreateSoftImg(&view, 8, 8, -1, 0, c.type, 0, c.alpha, 1, nullptr));
    EXPECT_EQ(c.premultiplied, view.body->premultipliedCopy != nullptr) << c.type << c.alpha;
    EXPECT_EQ(c.runTable, view.body->runTable != nullptr) << c.type << c.alpha;
    ReleaseSoftImg(&view);
  }
  EXPECT_EQ(0, CheckTrackedMemory());
}

TEST(SoftImageTest, SubViewsShareTheBodyUntilTheLastRelease) {
  const int blocks = LiveBlocks();
  std::vector<uint8_t> callerPixels(256 * 64);
  SOFTIMG whole{}, part{}, outside{};
  // The body is given the caller's pixels at pitch 256, more than the 64 × 4 bytes a row needs.
  ASSERT_EQ(0, CreateSoftImg(&whole, 64, 64, 256, 0, 1, 0, 0, 0, callerPixels.data()));
  CreateSubSoftImg(&part, &whole, 10, 20, 30, 40);
  // The part starts 20 rows and 10 four-byte pixels in: 20 × 256 + 40.
  EXPECT_EQ(whole.pixels + 20 * 256 + 40, part.pixels);
  EXPECT_EQ(whole.body, part.body);
  EXPECT_EQ(2, whole.body->referenceCount);
  // The area from 40 with width 30 ends at 70, past the 64-pixel width, so the view is not valid
  // and takes no reference.
  CreateSubSoftImg(&outside, &whole, 40, 0, 30, 10);
  EXPECT_EQ(0, IsSoftImgValid(&outside));
  EXPECT_EQ(2, whole.body->referenceCount);

  SoftImgBody* body = whole.body;
  // Releasing one view clears its magic and body but drops only that view's reference.
  ReleaseSoftImg(&part);
  EXPECT_EQ(0u, part.magic);
  EXPECT_EQ(nullptr, part.body);
  EXPECT_EQ(1, body->referenceCount);
  ReleaseSoftImg(&part);  // released twice: left alone
  EXPECT_EQ(1, body->referenceCount);
  ReleaseSoftImg(&whole);
  // After the last release the block count is back to its start, and no tracked block was made for
  // the caller's pixels.
  EXPECT_EQ(blocks, LiveBlocks());
  // The body never took ownership of the buffer, which stays the vector's to free.
  callerPixels[0] = 1;  // still ours
}

TEST(SoftImageTest, ScreenImagesTakeTheGivenDepth) {
  struct Case { int type; int pitch; };
  // The expected pitches are 320 × 4 = 1280 and 320 × 2 = 640.
  for (const Case c : {Case{kSoftImgColor32, 1280}, Case{kSoftImgColor16, 640}}) {
    SOFTIMG view;
    std::memset(&view, 0x5A, sizeof view);  // an old body pointer is dropped, not released
    ASSERT_EQ(0, CreateScreenSoftImg(&view, 320, 240, c.type));
    EXPECT_EQ(c.type, view.body->colorType);
    EXPECT_EQ(c.pitch, view.body->pitch);
    ReleaseSoftImg(&view);
  }
}

// Colour type -1 asks for the screen's layout: 16-bit colour only on a
// screen of exactly 16 bits, 32-bit colour on 8-, 24- and 32-bit screens.
int linkedScreenBits = 0;
// The screen-depth callback the library calls; it reads the global set per case.
int LinkedScreenBits() { return linkedScreenBits; }

TEST(SoftImageTest, ScreenImagesOfTypeMinusOneTakeTheScreensLayout) {
  struct Case { int screenBits; int type; int pitch; };
  const Case cases[] = {{16, kSoftImgColor16, 640}, {32, kSoftImgColor32, 1280},
                        {24, kSoftImgColor32, 1280}, {8, kSoftImgColor32, 1280},
                        {15, kSoftImgColor32, 1280}};
  // Every later type -1 creation asks this callback for the screen's depth.
  LinkScreenColorBits(LinkedScreenBits);
  for (const Case& c : cases) {
    linkedScreenBits = c.screenBits;
    Created img;
    ASSERT_EQ(0, CreateScreenSoftImg(&img.view, 320, 240, -1)) << c.screenBits << " bits";
    EXPECT_EQ(c.type, img.view.body->colorType) << c.screenBits << " bits";
    EXPECT_EQ(c.pitch, img.view.body->pitch) << c.screenBits << " bits";
    EXPECT_EQ(0, img.view.body->alpha);
    EXPECT_EQ(0, img.view.body->palettised);
  }
  // Without the link there is no screen to ask: refused, nothing made.
  LinkScreenColorBits(nullptr);
  // The count is read after unlinking, so a refused call must allocate nothing.
  const int blocks = LiveBlocks();
  SOFTIMG view;
  std::memset(&view, 0x5A, sizeof view);
  EXPECT_EQ(-1, CreateScreenSoftImg(&view, 320, 240, -1));
  EXPECT_EQ(0, IsSoftImgValid(&view));
  EXPECT_EQ(blocks, LiveBlocks());
}

TEST(SoftImageTest, RawFillWritesThePixelSizeAndClips) {
  struct Case { int type; uint32_t expected; };
  // 0x12345678 is cut to the pixel's size, keeping its low bytes: 0x5678 in two bytes and 0x78 in
  // one.
  for (const Case c : {Case{0, 0x5678}, Case{2, 0x78}, Case{1, 0x12345678}}) {
    Created img;
    ASSERT_EQ(0, CreateSoftImg(&img.view, 5, 3, -1, 0, c.type, 0, 0, 0, nullptr));
    const int bpp = SoftImgBytesPerPixel(c.type, 0, 0);
    std::memset(img.view.pixels, 0, static_cast<size_t>(img.view.body->pitch) * 3);
    // Clipped to the 5 × 3 image, the fill covers only x 3 to 4 and y 1 to 2.
    const IntRect rect{3, 1, 9, 9};
    FillSoftImgRaw(&img.view, &rect, 0x12345678);
    // The rectangle starts at x 6, beyond the width, so nothing is written.
    const IntRect outside{6, 0, 9, 3};
    FillSoftImgRaw(&img.view, &outside, 0xFFFFFFFF);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        uint32_t v = 0;
        std::memcpy(&v, img.view.pixels + y * img.view.body->pitch + x * bpp, static_cast<size_t>(bpp));
        EXPECT_EQ((x >= 3 && y >= 1) ? c.expected : 0u, v) << c.type << " " << x << "," << y;
      }
    }
    // Row padding is never written.
    for (int y = 0; y < 3; ++y) {
      for (int i = 5 * bpp; i < img.view.body->pitch; ++i) {
        EXPECT_EQ(0, img.view.pixels[y * img.view.body->pitch + i]);
      }
    }
    // A null rectangle fills the whole image.
    FillSoftImgRaw(&img.view, nullptr, 0);
  }
}

TEST(SoftImageTest, AreaCopyConvertsAndRefusesAreasOutsideTheImages) {
  Created src, dest;
  ASSERT_EQ(0, CreateSoftImg(&src.view, 4, 4, -1, 0, 0, 0, 0, 0, nullptr));
  ASSERT_EQ(0, CreateSoftImg(&dest.view, 4, 4, -1, 0, 1, 0, 0, 0, nullptr));
  FillSoftImgRaw(&src.view, nullptr, 0xFFFF);
  FillSoftImgRaw(&dest.view, nullptr, 0);
  const IntRect rect{1, 1, 3, 3};
  // Rectangle {1, 1, 3, 3} placed at (2, 2) lands on x and y 2 to 3, so (3, 3) is written and (1,
  // 1) stays 0.
  EXPECT_EQ(0, CopySoftImgArea(&dest.view, &src.view, &rect, 2, 2));
  uint32_t v;
  std::memcpy(&v, dest.view.pixels + 3 * dest.view.body->pitch + 3 * 4, 4);
  // White in 16 bits widens to 31 << 3 = 0xF8 and 63 << 2 = 0xFC. Only the low 24 bits are
  // compared.
  EXPECT_EQ(0x00F8FCF8u, v & 0x00FFFFFF);
  std::memcpy(&v, dest.view.pixels + 1 * dest.view.body->pitch + 1 * 4, 4);
  EXPECT_EQ(0u, v);
  // Placed at x 3, the two-wide area would reach x 4, past the destination's width.
  EXPECT_EQ(-1, CopySoftImgArea(&dest.view, &src.view, &rect, 3, 0));
  EXPECT_EQ(-1, CopySoftImgArea(&dest.view, &src.view, nullptr, 1, 0));
  // Right edge 5 lies outside the four-pixel source.
  const IntRect beyond{2, 2, 5, 3};
  EXPECT_EQ(-1, CopySoftImgArea(&dest.view, &src.view, &beyond, 0, 0));
}

}  // namespace
