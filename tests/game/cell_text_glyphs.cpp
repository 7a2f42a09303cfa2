// Prints the characters of the game's cell text (the player's cell "[x:y]"
// that the field shows in its top-left corner) as the game's own font draws
// them, so that the end-to-end checks can read the player's cell from the
// window:
//   cell_text_glyphs TITLE
// starts the library with the game's screen and font, draws each of
// "0123456789[:]" alone in white on black and prints, for each, a line
// "glyph C TOP WIDTH HEIGHT" (the box of its lit pixels, TOP rows below where
// it was drawn) and HEIGHT rows of '#' (lit) and '.'. The font draws without
// smoothing, so a lit pixel is exactly the text's white. Its last line,
// "glyphs done", comes after the library has ended, when all went well.
#include <stdio.h>

#include "GameEntry.h"
#include "Ombrel.h"
#include "support/screen_capture.h"

namespace {

constexpr int kDrawX = 8;
constexpr int kDrawY = 8;
constexpr int kCell = 24;  // the square searched for the glyph's pixels

bool Lit(int x, int y) { return ScreenPixel(x, y) == Rgb{255, 255, 255}; }

bool PrintGlyph(char c) {
  ClearDrawTarget(nullptr);
  const char text[2] = {c, '\0'};
  DrawStringFormatted(kDrawX, kDrawY, ComposeColorCode(255, 255, 255), "%s", text);
  int left = kCell, top = kCell, right = -1, bottom = -1;
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kCell; ++x) {
      if (!Lit(kDrawX + x, kDrawY + y)) continue;
      if (x < left) left = x;
      if (x > right) right = x;
      if (y < top) top = y;
      if (y > bottom) bottom = y;
    }
  }
  if (right < 0) {
    fprintf(stderr, "cell_text_glyphs: '%c' drew nothing\n", c);
    return false;
  }
  printf("glyph %c %d %d %d\n", c, top, right - left + 1, bottom - top + 1);
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) putchar(Lit(kDrawX + x, kDrawY + y) ? '#' : '.');
    putchar('\n');
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: cell_text_glyphs TITLE\n", stderr);
    return 3;
  }
  EnableLogOutput(0);
  SetRunWhileInactive(1);
  EnableHardwareRender(0);
  ChangeWindowMode(1);
  SetScreenMode(320, 240, 32, 60);
  SetMainWindowTitle(argv[1]);
  if (InitLibrary() != 0) return 4;
  SelectDrawTarget(-2);
  UseGameFont();
  bool ok = true;
  for (const char* c = "0123456789[:]"; *c != '\0' && ok; ++c) ok = PrintGlyph(*c);
  EndLibrary();
  if (!ok) return 1;
  // Said before the exit, so that a caller that sees the process killed after
  // it (Wine's server does that to one slow to go) knows the work was done.
  puts("glyphs done");
  fflush(stdout);
  return 0;
}
