/*
 * Presents a GraphImage, or a ready-made device context, through the layered-window update
 * function held in the runtime state. A private helper keeps one top-down 32-bit DIB section in
 * the runtime and makes it again only when the needed size changes. The image rows are written
 * below a band of captionOffset rows, and the bitmap is selected into a temporary memory DC for
 * the update. A premade DC skips the bitmap and goes straight to the colour-key path. Both device
 * contexts taken after the early return are released on every path.
 */
#include "graphics/layered_window.h"

#include <windows.h>

#include <cstring>

#include "graphics/draw_state.h"
#include "graphics/layered_pixels.h"
#include "graphics/screen_settings.h"
#include "system/os_version.h"
#include "system/system_info.h"
#include "system/system_state.h"

namespace {

// Makes the bitmap again when the size changed; false when it cannot be made.
bool PrepareBitmap(SystemRuntime& run, HDC windowDc, int width, int height) {
  // Reuse needs both a bitmap and a matching size. On a mismatch the old bitmap is deleted and the
  // bits pointer cleared first, so a failed re-creation leaves no stale pointer.
  if (run.layeredBitmap && run.layeredWidth == width && run.layeredHeight == height) return true;
  if (run.layeredBitmap) DeleteObject(run.layeredBitmap);
  run.layeredBitmap = nullptr;
  run.layeredBits = nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height makes the DIB top-down, so row 0 is the window's top row, which the
  // captionOffset arithmetic in RefreshLayeredWindow relies on.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return false;
  }
  // Every pixel starts at zero, including the caption band that the image rows never cover. For
  // example, 640x500 clears 1,280,000 bytes.
  std::memset(bits, 0, static_cast<size_t>(width) * 4 * height);
  run.layeredBitmap = bitmap;
  run.layeredBits = bits;
  run.layeredWidth = width;
  run.layeredHeight = height;
  return true;
}

}  // namespace

void RefreshLayeredWindow(const GraphImage* image, HDC__* premadeDc, int useAlpha) {
  SystemState& state = GetSystemState();
  SystemRuntime& run = state.run;
  if (!run.updateLayeredWindow || !run.mainWindow) return;
  HDC screenDc = GetDC(nullptr);
  HDC windowDc = GetDC(run.mainWindow);
  POINT position = {run.windowRect.left, run.windowRect.top};
  int screenWidth = 0;
  int screenHeight = 0;
  GetScreenModeSize(&screenWidth, &screenHeight);
  // The window is the screen mode's size plus captionOffset rows. For example, 640x480 with an
  // offset of 20 gives a 640x500 layered window.
  SIZE size = {screenWidth, screenHeight + run.captionOffset};
  const uint32_t trans = GetDrawState().transColor;
  // transColor is read as 0x00RRGGBB and reordered into a COLORREF, which keeps red in the low
  // byte. For example, 0x00FF8040 becomes RGB(255,128,64).
  const COLORREF key = RGB((trans >> 16) & 0xFF, (trans >> 8) & 0xFF, trans & 0xFF);
  POINT origin = {0, 0};

  // A premade DC is always colour-keyed, whatever useAlpha says.
  if (premadeDc) {
    run.updateLayeredWindow(run.mainWindow, screenDc, &position, &size, premadeDc, &origin, key,
                            nullptr, ULW_COLORKEY);
  } else if (image && image->pixels &&
             PrepareBitmap(run, windowDc, image->width, image->height + run.captionOffset)) {
    // This flag goes to FillLayeredPixels and also selects the ULW_ALPHA path below even when
    // useAlpha is 0.
    const bool perPixelAlpha = GetOsVersionCode() >= kOsWindowsVista;
    const int pitch = run.layeredWidth * 4;
    // The bitmap has the image's width, so its pitch matches the image row length. Image rows
    // start captionOffset rows down, and the caption band is left as it is.
    auto* rows = static_cast<uint8_t*>(run.layeredBits) + run.captionOffset * pitch;
    FillLayeredPixels(rows, pitch, *image, trans, useAlpha, perPixelAlpha ? 1 : 0);
    HDC bitmapDc = CreateCompatibleDC(windowDc);
    HGDIOBJ old = SelectObject(bitmapDc, run.layeredBitmap);
    // With constant alpha 255 and AC_SRC_ALPHA, the bitmap's own per-pixel alpha alone decides the
    // blend.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (useAlpha || perPixelAlpha) {
      run.updateLayeredWindow(run.mainWindow, screenDc, &position, &size, bitmapDc, &origin, 0,
                              &blend, ULW_ALPHA);
    } else {
      run.updateLayeredWindow(run.mainWindow, screenDc, &position, &size, bitmapDc, &origin, key,
                              nullptr, ULW_COLORKEY);
    }
    // The old object goes back into the DC before DeleteDC, so the kept bitmap is not left
    // selected in a deleted DC.
    SelectObject(bitmapDc, old);
    DeleteDC(bitmapDc);
  }
  ReleaseDC(run.mainWindow, windowDc);
  ReleaseDC(nullptr, screenDc);
}
