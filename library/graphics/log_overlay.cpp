/*
 * Keeps the on-screen log's font alive and draws its stored lines. InitLogOverlay resets the
 * overlay record once and makes the font. CreateLogOverlayFont runs again at every draw and makes
 * a new font only when fontDeleted is set; the font system gets a pointer to that flag so it can
 * raise it itself. DrawLogOverlay draws as many lines as the screen height holds, and
 * EndLogOverlay deletes the font and clears the set-up flag.
 */
#include "graphics/log_overlay.h"

#include "graphics/font_system.h"
#include "graphics/presentation.h"
#include "system/system_state.h"

namespace {
constexpr int kLogOverlayLineHeight = 16;
constexpr int kLogOverlayFontThickness = 4;
}  // namespace

int InitLogOverlay() {
  SystemState& state = GetSystemState();
  if (!GetDirectDrawObject() || !state.run.mainWindow) return -1;
  LogOverlayState& overlay = state.logOverlay;
  if (overlay.setUp) return 0;
  overlay = LogOverlayState{};
  overlay.setUp = 1;
  overlay.lineHeight = kLogOverlayLineHeight;
  // A font of -1 with fontDeleted 1 is the no-font state that makes the next CreateLogOverlayFont
  // call build one.
  overlay.font = -1;
  overlay.fontDeleted = 1;
  CreateLogOverlayFont();
  return 0;
}

int CreateLogOverlayFont() {
  LogOverlayState& overlay = GetSystemState().logOverlay;
  // InitLogOverlay sets setUp before calling back here, so the nested call makes the font and this
  // outer call then finds fontDeleted clear. A failed set-up returns 0 and leaves no font.
  if (!overlay.setUp && InitLogOverlay() != 0) return 0;
  if (!overlay.fontDeleted) return 0;
  // The font system sets the flag again when it deletes the font (a reset
  // or a screen-mode change), so the next drawing makes it anew.
  overlay.font = CreateFontToHandle(nullptr, overlay.lineHeight, kLogOverlayFontThickness,
                                    kFontEdge, -1, -1, 0, -1, -1);
  overlay.fontDeleted = 0;
  // The font system gets the flag's address, so it can raise the flag itself when it deletes this
  // font.
  SetFontDeletedFlagPointer(overlay.font, &overlay.fontDeleted);
  return 0;
}

int DrawLogOverlay() {
  CreateLogOverlayFont();
  const LogOverlayState& overlay = GetSystemState().logOverlay;
  if (!overlay.setUp) return 0;
  int width = 0;
  int height = 0;
  QueryScreenState(&width, &height, nullptr);
  // A 480-pixel-high screen gives 30 lines of 16 pixels; the count is then capped by the number of
  // stored lines.
  int lines = height / overlay.lineHeight;
  if (lines > kLogOverlayLineCount) lines = kLogOverlayLineCount;
  for (int i = 0; i < lines; ++i) {
    DrawStringWithFont(0, i * overlay.lineHeight, overlay.lines[i], ComposeColorCode(255, 255, 255),
                       overlay.font, ComposeColorCode(0, 0, 0), 0);
  }
  return 0;
}

void EndLogOverlay() {
  LogOverlayState& overlay = GetSystemState().logOverlay;
  if (!overlay.setUp) return;
  DeleteFontHandle(overlay.font);
  // Setting these returns the record to the no-font state that InitLogOverlay sets up.
  overlay.fontDeleted = 1;
  overlay.font = -1;
  overlay.setUp = 0;
}
