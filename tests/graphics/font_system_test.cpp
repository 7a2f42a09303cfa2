/*
 * Tests the font handle table of a started library. It checks which fonts exist after start-up,
 * how a handle packs a slot and a check number, and the slot limit. It also checks how the
 * requested type and size become cache cell geometry. Finally it covers how the default-font
 * setters, a full re-creation, a reset and the end of the font system change the live fonts. Most
 * tests run on a library already started by StartedLibraryTest, where the default font and the log
 * overlay's font hold two slots; expected metrics come from GDI fonts made the same way.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Ombrel.h"
#include "graphics/font_system.h"
#include "graphics/screen_images.h"
#include "support/library_session.h"
#include "support/log_capture.h"
#include "system/system_state.h"

namespace {

// Face name given both to the library and to GDI, so the expected metrics belong to the same font.
const char kFace[] = "ＭＳ ゴシック";

// Counts slots that hold a live font by trying every check number 0-2047 on each slot; a slot
// counts once, at its first valid handle, so the result is at most kFontSlotCount.
int LiveFontCount() {
  int live = 0;
  for (int slot = 0; slot < kFontSlotCount; ++slot) {
    for (int check = 0; check < 2048; ++check) {
      // A handle is the slot in the low bits and the check number with bit 0x2000 set in the upper
      // half: slot 30 with check 2047 is 30 | (0x27FF << 16).
      if (IsValidFontHandle(slot | ((check | 0x2000) << 16))) {
        ++live;
        break;
      }
    }
  }
  return live;
}

// Reads GDI metrics for a font made as the library should make it: weight is thickness times 100,
// Shift-JIS charset, no anti-aliasing, fixed pitch; the old object is selected back before the
// memory DC and the font are deleted.
TEXTMETRICA GdiMetrics(int size, int thickness) {
  HFONT font = CreateFontA(size, 0, 0, 0, thickness * 100, 0, 0, 0, SHIFTJIS_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                           FIXED_PITCH, kFace);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  return metrics;
}

class FontSystemTest : public StartedLibraryTest {};

TEST_F(FontSystemTest, StartUpMakesTheDefaultFontAndTheLogFont) {
  // Start-up leaves exactly two fonts: the default one and the log overlay's.
  EXPECT_EQ(LiveFontCount(), 2);
  EXPECT_EQ(IsValidFontHandle(QueryDefaultFontHandle()), 1);
  const LogOverlayState& overlay = GetSystemState().logOverlay;
  ASSERT_EQ(IsValidFontHandle(overlay.font), 1);
  EXPECT_EQ(overlay.fontDeleted, 0);
  // The log font is an edge font of size 16 and thickness 4 with an empty face name.
  const FontRecord* record = GetFontRecord(overlay.font);
  EXPECT_EQ(record->type, kFontEdge);
  EXPECT_EQ(record->size, 16);
  EXPECT_EQ(record->thickness, 4);
  EXPECT_EQ(record->face[0], '\0');
}

TEST_F(FontSystemTest, FortyFontsThenTheLimitIsLogged) {
  LogCapture log;
  std::vector<int> made;
  // Creates until creation fails; the loop bound is only a cap, since two slots are already taken.
  for (int i = 0; i < kFontSlotCount; ++i) {
    const int font = CreateFontToHandle(nullptr, 12, -1, -1, -1, -1, 0, -1, -1);
    if (font == -1) break;
    made.push_back(font);
  }
  EXPECT_EQ(LiveFontCount(), kFontSlotCount);
  // Two slots were taken at start-up, so only kFontSlotCount - 2 creations succeed.
  EXPECT_EQ(made.size(), static_cast<size_t>(kFontSlotCount - 2));
  EXPECT_EQ(CreateFontToHandle(nullptr, 12, -1, -1, -1, -1, 0, -1, -1), -1);
  EXPECT_NE(log.Read().find("作成できるフォントハンドル数 40 の限界を超えました"),
            std::string::npos);
  for (int font : made) EXPECT_EQ(DeleteFontHandle(font), 0);
  // A second delete of the same handle fails, because the first one made it invalid.
  for (int font : made) EXPECT_EQ(DeleteFontHandle(font), -1);
  EXPECT_EQ(LiveFontCount(), 2);
}

TEST_F(FontSystemTest, GivenSlotsAndCheckNumbers) {
  struct Case {
    int slot;
    int check;
    bool made;
  };
  // The last two arguments ask for a slot and a check number; slots run 0-39 and check numbers
  // 0-2047, and a slot already in use is refused.
  const Case cases[] = {
      {30, 2047, true}, {39, 0, true}, {40, 5, false}, {-2, 5, false},
      {31, 2048, false}, {32, -2, false}, {0, 7, false},  // slot 0 holds the default font
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << " " << c.check);
    const int font = CreateFontToHandle(nullptr, 12, -1, -1, -1, -1, 0, c.slot, c.check);
    if (c.made) {
      EXPECT_EQ(font, c.slot | ((c.check | 0x2000) << 16));
      EXPECT_EQ(DeleteFontHandle(font), 0);
    } else {
      EXPECT_EQ(font, -1);
    }
  }
  EXPECT_EQ(LiveFontCount(), 2);
  EXPECT_EQ(IsValidFontHandle(-1), 0);
  // Flipping bit 16 changes the check number by one, so the slot is right but the handle is stale.
  EXPECT_EQ(IsValidFontHandle(QueryDefaultFontHandle() ^ 0x00010000), 0);
  EXPECT_EQ(SetFontHandleSpacing(1, -1), -1);
  EXPECT_EQ(GetFontHandleSize(-1), -1);
}

TEST_F(FontSystemTest, TypeAndCellGeometry) {
  struct Case {
    int size;
    int type;
    int edgeSize;
    int expectedType;
  };
  // Type -1 with edge size 3 picks the edge type 1; sizes 160 and 4 reach the two ends of the
  // slot-count clamp.
  const Case cases[] = {{11, 0, 1, 0}, {11, -1, 3, 1}, {16, 2, -1, 2}, {24, 1, 2, 1},
                        {160, 0, -1, 0}, {4, 0, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " " << c.type << " " << c.edgeSize);
    const int font = CreateFontToHandle(kFace, c.size, 1, c.type, -1, c.edgeSize, 0, -1, -1);
    ASSERT_NE(font, -1);
    const FontRecord* record = GetFontRecord(font);
    EXPECT_EQ(record->type, c.expectedType);
    const TEXTMETRICA m = GdiMetrics(c.size, 1);
    // Edge width counts only for odd, edged types, and edge size -1 means 1.
    const int e = (c.expectedType & 1) ? (c.edgeSize == -1 ? 1 : c.edgeSize) : 0;
    // Cell width is the widest glyph plus 2 and both edges, rounded up to a multiple of 8. Height
    // is the glyph height plus both edges, rounded up to even, and the cell is square at the
    // larger of the two. Example: width 6 with e = 1 gives (6 + 2 + 2 + 7) / 8 * 8 = 16.
    int cell = (m.tmMaxCharWidth + 2 + 2 * e + 7) / 8 * 8;
    const int height = (m.tmHeight + 2 * e + 1) / 2 * 2;
    cell = std::max(cell, height);
    EXPECT_EQ(record->cellSize, cell);
    EXPECT_EQ(record->cellHeight, height);
    // A 16-pixel cell gives 327680 / 256 = 1280 slots; the count is clamped to 20-2024, so an
    // 8-pixel cell's 5120 becomes 2024.
    const int slots = std::min(std::max(327680 / (cell * cell), 20), 2024);
    EXPECT_EQ(record->slotCount, slots);
    // Plain glyphs are cached at 1 bit per pixel; edged or anti-aliased glyphs at 8.
    EXPECT_EQ(record->cacheBitsPerPixel, c.expectedType == 0 ? 1 : 8);
    if (c.size == 160) { EXPECT_EQ(record->slotCount, 20); }
    if (c.size == 4) { EXPECT_EQ(record->slotCount, 2024); }
    EXPECT_EQ(DeleteFontHandle(font), 0);
  }
}

TEST_F(FontSystemTest, UnusableSizesAreRefusedAndEdgesKeptAtOnePixel) {
  LogCapture log;
  // Cells this large cannot be cached; the slot stays free.
  for (int edgeSize : {20000, 1 << 29}) {
    // Edges this large make a cell too big to allocate, so creation fails and logs the memory
    // message instead of taking a slot.
    EXPECT_EQ(CreateFontToHandle(nullptr, 12, -1, 1, -1, edgeSize, 0, -1, -1), -1);
  }
  EXPECT_NE(log.Read().find("フォントのキャッシュ用メモリの確保に失敗しました"), std::string::npos);
  EXPECT_EQ(LiveFontCount(), 2);
  for (int edgeSize : {0, -5}) {
    const int font = CreateFontToHandle(nullptr, 12, -1, 1, -1, edgeSize, 0, -1, -1);
    ASSERT_NE(font, -1);
    // Edge sizes of 0 and below are raised to 1.
    EXPECT_EQ(GetFontRecord(font)->edgeSize, 1);
    // The glyph is edged by one pixel: its cell holds edge pixels.
    EXPECT_GT(DrawOrMeasureString(0, 0, 0, 0, 1.0, 1.0, "a", 0, nullptr, nullptr, 1, font, 0, -1, 0,
                                  nullptr),
              2);
    const GlyphSlot* slot = GetFontRecord(font)->index['a'].slot;
    ASSERT_NE(slot, nullptr);
    EXPECT_GT(slot->width, 2);
    EXPECT_EQ(DeleteFontHandle(font), 0);
  }
}

TEST_F(FontSystemTest, DefaultFontFollowsItsSetters) {
  ASSERT_EQ(SetDefaultFontSize(11), 0);
  int font = QueryDefaultFontHandle();
  EXPECT_EQ(GetFontHandleSize(font), 11);
  // Setting what is set already keeps the font.
  ASSERT_EQ(SetDefaultFontSize(11), 0);
  EXPECT_EQ(QueryDefaultFontHandle(), font);
  // A new thickness re-makes the default font under a new handle, while spacing below is changed
  // in place.
  ASSERT_EQ(SetDefaultFontThickness(1), 0);
  EXPECT_NE(QueryDefaultFontHandle(), font);
  font = QueryDefaultFontHandle();
  ASSERT_EQ(SetDefaultFontSpacing(-1), 0);
  EXPECT_EQ(QueryDefaultFontHandle(), font);
  EXPECT_EQ(GetFontRecord(font)->spacing, -1);
  // A new face also re-makes the font; with charset -1 the record's text code reads 1.
  ASSERT_EQ(SetDefaultFontFace(kFace, -1), 0);
  EXPECT_NE(QueryDefaultFontHandle(), font);
  font = QueryDefaultFontHandle();
  char face[256] = {};
  int size = 0;
  int thickness = 0;
  ASSERT_EQ(GetFontHandleInfo(face, &size, &thickness, font), 0);
  EXPECT_STREQ(face, kFace);
  EXPECT_EQ(size, 11);
  EXPECT_EQ(thickness, 1);
  // The spacing is carried to the re-made font.
  EXPECT_EQ(GetFontRecord(font)->spacing, -1);
  EXPECT_EQ(GetFontRecord(font)->charsetCode, 1);
  // The screen-mode change hands the settings back through this call.
  ASSERT_EQ(SetDefaultFontSizeAndThickness(nullptr, 14, -1), 0);
  EXPECT_EQ(GetFontHandleSize(QueryDefaultFontHandle()), 14);
  // Thickness -1 falls back to 6.
  EXPECT_EQ(GetFontRecord(QueryDefaultFontHandle())->thickness, 6);
  // Each re-make deleted the old default font, so the count stays at two.
  EXPECT_EQ(LiveFontCount(), 2);
}

TEST_F(FontSystemTest, RecreateAllFontsKeepsHandlesAndSpacing) {
  // One edged font with a face and a spacing to carry over, and one anti-aliased font that gets a
  // watcher.
  const int first = CreateFontToHandle(kFace, 20, 3, 1, -1, 2, 0, -1, -1);
  const int second = CreateFontToHandle(nullptr, 12, -1, 2, -1, -1, 0, -1, -1);
  ASSERT_NE(first, -1);
  ASSERT_NE(second, -1);
  ASSERT_EQ(SetFontHandleSpacing(3, first), 0);
  // The watcher starts at -5, so the 0 below proves that registering wrote it; re-creation then
  // sets it to 1.
  int watcher = -5;
  ASSERT_EQ(SetFontDeletedFlagPointer(second, &watcher), 0);
  EXPECT_EQ(watcher, 0);
  const FontRecord* old = GetFontRecord(first);
  const int oldCell = old->cellSize;
  const int defaultFont = QueryDefaultFontHandle();
  // Re-creation keeps every handle, the default and log fonts included, and rebuilds each record
  // from its own settings.
  ASSERT_EQ(RecreateAllFonts(), 0);
  EXPECT_EQ(QueryDefaultFontHandle(), defaultFont);
  EXPECT_EQ(IsValidFontHandle(defaultFont), 1);
  ASSERT_EQ(IsValidFontHandle(first), 1);
  ASSERT_EQ(IsValidFontHandle(second), 1);
  EXPECT_EQ(IsValidFontHandle(GetSystemState().logOverlay.font), 1);
  EXPECT_EQ(GetFontRecord(first)->spacing, 3);
  EXPECT_EQ(GetFontRecord(first)->edgeSize, 2);
  EXPECT_EQ(GetFontRecord(first)->cellSize, oldCell);
  EXPECT_EQ(GetFontRecord(second)->type, 2);
  EXPECT_EQ(watcher, 1);
  // The log's watcher was told too, so its next drawing makes a new font.
  EXPECT_EQ(GetSystemState().logOverlay.fontDeleted, 1);
  EXPECT_EQ(DeleteFontHandle(first), 0);
  EXPECT_EQ(DeleteFontHandle(second), 0);
}

TEST_F(FontSystemTest, ResetDeletesEveryFontAndRemakesTheDefault) {
  ASSERT_EQ(SetDefaultFontSize(13), 0);
  const int extra = CreateFontToHandle(nullptr, 12, -1, -1, -1, -1, 0, -1, -1);
  ASSERT_NE(extra, -1);
  // Reset deletes the extra font and the log font, then makes only the default font again, at its
  // current size of 13.
  ASSERT_EQ(ResetFontSystem(), 0);
  EXPECT_EQ(IsValidFontHandle(extra), 0);
  EXPECT_EQ(LiveFontCount(), 1);
  EXPECT_EQ(GetFontHandleSize(QueryDefaultFontHandle()), 13);
  EXPECT_EQ(GetSystemState().logOverlay.fontDeleted, 1);
}

TEST_F(FontSystemTest, TheEndOfTheFontSystemResetsItAndLogsBothLines) {
  const int extra = CreateFontToHandle(nullptr, 12, -1, -1, -1, -1, 0, -1, -1);
  ASSERT_NE(extra, -1);
  LogCapture log;
  ASSERT_EQ(EndFontSystem(), 0);
  const std::string text = log.Read();
  // The start line must come first; the success line is searched for after it.
  const size_t begun = text.find("フォントの初期化を行います\r\n");
  ASSERT_NE(begun, std::string::npos);
  EXPECT_NE(text.find("フォントの初期化は正常に終了しました\r\n", begun), std::string::npos);
  EXPECT_EQ(IsValidFontHandle(extra), 0);
  // Ending the font system deletes the two start-up fonts as well.
  EXPECT_EQ(LiveFontCount(), 0);
}

TEST(FontSystemLifeTest, ShutDownLeavesNoFont) {
  int logFont = -1;
  int defaultFont = -1;
  {
    LibraryOptions options;
    // The test runs its own session so that its end can be checked after the scope closes.
    options.title = UniqueWindowTitle("Fonts");
    LibrarySession session(options);
    ASSERT_EQ(session.result(), 0);
    logFont = GetSystemState().logOverlay.font;
    defaultFont = QueryDefaultFontHandle();
    ASSERT_EQ(IsValidFontHandle(logFont), 1);
  }
  // Leaving the scope ends the library, which invalidates both start-up fonts and sets the
  // overlay's font to -1.
  EXPECT_EQ(IsValidFontHandle(logFont), 0);
  EXPECT_EQ(IsValidFontHandle(defaultFont), 0);
  EXPECT_EQ(LiveFontCount(), 0);
  EXPECT_EQ(GetSystemState().logOverlay.font, -1);
}

}  // namespace
