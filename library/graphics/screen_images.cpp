/*
 * Holds the three software screen images: the primary screen that software drawing targets and
 * presentation reads, and two work images of the same size and colour type, the second with alpha.
 * CreatePrimaryScreenImage builds the primary from the screen settings, remakes both work images
 * to match it, fills the primary with the background colour and makes it the current draw image.
 * ReleaseScreenImages frees all three and clears the current draw image.
 */
#include "graphics/screen_images.h"

#include <initializer_list>

#include "graphics/draw_target.h"
#include "graphics/screen_settings.h"
#include "system/system_state.h"

namespace {

SOFTIMG primaryScreen = {};
SOFTIMG workScreen = {};
SOFTIMG alphaWorkScreen = {};

}  // namespace

SOFTIMG* GetPrimaryScreenSoftImg() { return &primaryScreen; }

SOFTIMG* GetWorkScreenSoftImg() { return &workScreen; }

SOFTIMG* GetAlphaWorkScreenSoftImg() { return &alphaWorkScreen; }

// 0 for an invalid image; otherwise the settings' background colour packed in the image's own
// format with alpha 0.
uint32_t BackgroundColorValue(const SOFTIMG* image) {
  const SystemSettings& settings = GetSystemState().settings;
  if (!IsSoftImgValid(image)) return 0;
  return PackColorCode(image->body->format, settings.backgroundRed, settings.backgroundGreen,
                       settings.backgroundBlue, 0);
}

int CreatePrimaryScreenImage() {
  const ScreenSettings& screen = GetScreenSettings();
  if (CreateScreenSoftImg(&primaryScreen, screen.width, screen.height, -1) != 0) {
    ExitWithError("プライマリサーフェス用の SOFTIMG の作成に失敗しました\n");
  }
  // The work images take the primary's colour type, which the text blending in string_draw.cpp
  // requires before it uses them.
  const int colorType = primaryScreen.body->colorType;
  ReleaseSoftImg(&workScreen);
  ReleaseSoftImg(&alphaWorkScreen);
  // Zeroed after release, so each call starts both work images from an empty record whatever an
  // earlier call left.
  workScreen = SOFTIMG{};
  alphaWorkScreen = SOFTIMG{};
  CreateSoftImg(&workScreen, screen.width, screen.height, -1, 0, colorType, 0, 0, 0, nullptr);
  CreateSoftImg(&alphaWorkScreen, screen.width, screen.height, -1, 0, colorType, 0, 1, 0,
                nullptr);
  FillSoftImgRaw(&primaryScreen, nullptr, BackgroundColorValue(&primaryScreen));
  SetCurrentDrawSoftImg(&primaryScreen);
  return 0;
}

void ReleaseScreenImages() {
  for (SOFTIMG* image : {&primaryScreen, &workScreen, &alphaWorkScreen}) {
    ReleaseSoftImg(image);
  }
  SetCurrentDrawSoftImg(nullptr);
}
