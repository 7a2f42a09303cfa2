// Helpers of the window tests: the library started, a data folder whose
// system pictures (window skin, cursor, list arrows, mark) the test writes
// itself, and the back screen read back pixel by pixel.
#ifndef MOONLITCAIRN_TESTS_GAME_WINDOW_FIXTURE_H
#define MOONLITCAIRN_TESTS_GAME_WINDOW_FIXTURE_H

#include <direct.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CDataManager.h"
#include "CManipulator.h"
#include "GameSettings.h"
#include "Ombrel.h"
#include "game_fixture.h"
#include "graphics/screen_images.h"
#include "software_renderer/soft_image.h"
#include "support/image_fixtures.h"
#include "support/library_session.h"
#include "support/screen_capture.h"

constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kBlack = {0, 0, 0};

// Whether any pixel of the rectangle (right and bottom exclusive) has the colour.
inline bool AnyPixelIs(int left, int top, int right, int bottom, Rgb colour) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (ScreenPixel(x, y) == colour) return true;
    }
  }
  return false;
}

// Pixel (px, py) of skin chip i: red names the chip, green and blue the
// place inside it; pixel (7, 2) is black, the transparent colour.
inline Rgb SkinChipPixel(int i, int px, int py) {
  if (px == 7 && py == 2) return kBlack;
  return {40 + 20 * i, px * 16, py * 16};
}

// The skin's background at screen row y: band k is a line 8 pixels thick
// centred on row 8 k (rows 8 k - 4 to 8 k + 3), coloured (c, c, 255) with
// c = (15360 - 1024 k) / 120 for the upper 15 bands, then (0, 0, 367 - 8 k).
inline Rgb BandColour(int y) {
  const int k = (y + 4) / 8;
  if (k < 15) {
    const int c = (15360 - 1024 * k) / 120;
    return {c, c, 255};
  }
  return {0, 0, 367 - 8 * k};
}

constexpr Rgb kCursorColour = {250, 160, 20};
constexpr Rgb kUpArrowColour = {250, 10, 10};
constexpr Rgb kDownArrowColour = {10, 250, 10};
constexpr Rgb kMarkColour = {10, 10, 250};

// A text where a screen lays it out, and its colour. A text of a dimmed
// window has a black box of the given opacity (0 to 255) over it, and a text
// that another window partly covers shows only inside its visible rectangle.
struct PlacedText {
  int x, y;
  std::string text;
  Rgb colour;
  int dimAlpha = 0;
  IntRect visible = {0, 0, 320, 240};
};

// How the texts of the frame on the back screen agree with the same texts
// drawn one by one with the game's font (11 points, thickness 1, spacing -1,
// "ＭＳ ゴシック", a font of its own, not the default font) at their places.
struct TextLayoutCheck {
  // Pixels around the texts (their glyphs' boxes grown by 2 pixels, outside
  // the pictures) where the frame is not what the texts alone give: a glyph
  // pixel in another colour, or a text-coloured pixel where no glyph is.
  int mismatches = 0;
  int glyphPixels = 0;
  std::string emptyTexts;     // texts the font draws nothing of
  std::string touchingTexts;  // pairs whose glyphs touch or overlap
};

inline TextLayoutCheck CheckTextLayout(const std::vector<PlacedText>& texts,
                                       const std::vector<IntRect>& pictures) {
  constexpr int kWidth = 320, kHeight = 240, kMargin = 2;
  const auto index = [](int x, int y) { return static_cast<size_t>(y * kWidth + x); };
  // Sets the flags of the pixels within reach of (x, y).
  const auto markAround = [&](std::vector<char>* flags, int x, int y, int reach) {
    for (int ry = std::max(y - reach, 0); ry <= std::min(y + reach, kHeight - 1); ++ry) {
      for (int rx = std::max(x - reach, 0); rx <= std::min(x + reach, kWidth - 1); ++rx) {
        (*flags)[index(rx, ry)] = 1;
      }
    }
  };
  TextLayoutCheck result;
  std::vector<Rgb> frame;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) frame.push_back(ScreenPixel(x, y));
  }
  const int font = CreateFontToHandle("ＭＳ ゴシック", 11, 1, -1, -1, -1, 0, -1, -1);
  SetFontHandleSpacing(-1, font);
  std::vector<std::vector<size_t>> glyphs;  // the pixels of each text drawn alone
  std::vector<Rgb> alone(kWidth * kHeight, kBlack);
  std::vector<Rgb> textColours;  // as the texts' glyphs show, dimmed or not
  std::vector<char> region(kWidth * kHeight, 0);
  for (const PlacedText& t : texts) {
    ClearDrawTarget(nullptr);
    const Rgb& c = t.colour;
    DrawStringWithFont(t.x, t.y, t.text.c_str(), ComposeColorCode(c.red, c.green, c.blue), font, 0,
                       0);
    if (t.dimAlpha > 0) {
      SetBlendModeAndParam(1, t.dimAlpha);
      PaintBox(0, 0, kWidth, kHeight, ComposeColorCode(0, 0, 0), 1);
      SetBlendModeAndParam(0, 255);
    }
    std::vector<size_t> pixels;
    const IntRect& v = t.visible;
    for (int y = std::max(v.top, 0); y < std::min(v.bottom, kHeight); ++y) {
      for (int x = std::max(v.left, 0); x < std::min(v.right, kWidth); ++x) {
        const Rgb shown = ScreenPixel(x, y);
        if (shown == kBlack) continue;
        pixels.push_back(index(x, y));
        alone[index(x, y)] = shown;
        if (std::find(textColours.begin(), textColours.end(), shown) == textColours.end()) {
          textColours.push_back(shown);
        }
        markAround(&region, x, y, kMargin);
      }
    }
    if (pixels.empty()) result.emptyTexts += "[" + t.text + "]";
    result.glyphPixels += static_cast<int>(pixels.size());
    glyphs.push_back(pixels);
  }
  DeleteFontHandle(font);
  for (const IntRect& r : pictures) {
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, kHeight); ++y) {
      for (int x = std::max(r.left, 0); x < std::min(r.right, kWidth); ++x) region[index(x, y)] = 0;
    }
  }
  const auto isTextColour = [&](const Rgb& c) {
    return std::find(textColours.begin(), textColours.end(), c) != textColours.end();
  };
  for (size_t p = 0; p < region.size(); ++p) {
    if (region[p] == 0) continue;
    const bool glyph = !(alone[p] == kBlack);
    if (glyph ? !(frame[p] == alone[p]) : isTextColour(frame[p])) ++result.mismatches;
  }
  // Two texts touch when a pixel of one lies on or next to a pixel of the other.
  for (size_t a = 0; a < glyphs.size(); ++a) {
    std::vector<char> around(kWidth * kHeight, 0);
    for (size_t p : glyphs[a]) {
      markAround(&around, static_cast<int>(p % kWidth), static_cast<int>(p / kWidth), 1);
    }
    for (size_t b = a + 1; b < glyphs.size(); ++b) {
      for (size_t p : glyphs[b]) {
        if (around[p] == 0) continue;
        result.touchingTexts += "[" + texts[a].text + "|" + texts[b].text + "]";
        break;
      }
    }
  }
  return result;
}

class WindowTest : public StartedLibraryTest {
 protected:
  void SetUp() override {
    StartedLibraryTest::SetUp();
    for (const char* folder : {"fixture", "fixture\\graphs", "fixture\\graphs\\system"}) {
      _mkdir(folder);
    }
    WritePngFile("fixture\\graphs\\system\\wnd_frame_chip.png", 144, 16,
                 [](int x, int y) { return SkinChipPixel(x / 16, x % 16, y); });
    // A cursor of 8 x 8 with a transparent top-left pixel.
    WritePngFile("fixture\\graphs\\system\\cursor.png", 8, 8,
                 [](int x, int y) { return x == 0 && y == 0 ? kBlack : kCursorColour; });
    WritePngFile("fixture\\graphs\\system\\list_arrow_up.png", 8, 8,
                 [](int, int) { return kUpArrowColour; });
    WritePngFile("fixture\\graphs\\system\\list_arrow_down.png", 8, 8,
                 [](int, int) { return kDownArrowColour; });
    WritePngFile("fixture\\graphs\\system\\mark.png", 8, 8, [](int, int) { return kMarkColour; });
    SetGameDataFolder("fixture");
    // The data manager lives for the process; each test loads its own skin.
    CDataManager::GetInstance().windowSkinLoaded = 0;
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    ClearDrawTarget(nullptr);
  }
  void TearDown() override {
    CDataManager::GetInstance().windowSkinLoaded = 0;
    SetGameDataFolder("..\\data");
    StartedLibraryTest::TearDown();
  }
};

// Counts one frame with the given keys down into the keyboard.
inline void PressKeys(CManipulator* keyboard, std::initializer_list<int> held) {
  char states[kKeyCount] = {};
  for (int key : held) states[key] = 1;
  keyboard->Update(states);
}

#endif
