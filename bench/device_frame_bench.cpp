// Whole frames a second, drawn and presented without waiting for the
// vertical blank, by the Direct3D 9 renderer against the software renderer
// in the same run: a field of 900 16 x 16 parts of one 256 x 256 sheet, and
// the game's field with its rate text, each on a 320 x 240 screen in a
// window at scale 2.
#include <windows.h>

#include <stdio.h>

#include "CFrameRate.h"
#include "CGame.h"
#include "GameEntry.h"
#include "Ombrel.h"
#include "game_bench_setup.h"

namespace {

constexpr int kSheetSize = 256;
constexpr int kPart = 16;
constexpr int kFieldParts = 900;

double Now() {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / frequency;
}

// Frames a second of frame(), after ten frames to settle, over at least one
// second and 30 frames, best of three.
template <class F>
double FramesPerSecond(F frame) {
  for (int i = 0; i < 10; ++i) frame();
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    int frames = 0;
    const double start = Now();
    double elapsed = 0;
    do {
      frame();
      ++frames;
      elapsed = Now() - start;
    } while (elapsed < 1.0 || frames < 30);
    if (frames / elapsed > best) best = frames / elapsed;
  }
  return best;
}

int StartLibrary(bool hardware) {
  EnableLogOutput(0);
  SetRunWhileInactive(1);
  EnableHardwareRender(hardware ? 1 : 0);
  EnableVSyncWait(0);
  ChangeWindowMode(1);
  SetWindowScale(2.0, -1.0);
  SetScreenMode(320, 240, 32, 60);
  SetMainWindowTitle("device_frame_bench");
  if (InitLibrary() != 0) return -1;
  SelectDrawTarget(-2);
  return 0;
}

// A sheet of 256 distinct parts, each with its own colours.
int MakeSheet() {
  GraphImage image = {};
  if (AllocGraphImageXRGB8(kSheetSize, kSheetSize, &image) != 0) return -1;
  for (int y = 0; y < kSheetSize; ++y)
    for (int x = 0; x < kSheetSize; ++x)
      SetGraphImagePixel(&image, x, y, x, y, (x / kPart * 16 + y / kPart) & 0xFF, 255);
  int sheet = CreateEmptyGraph(kSheetSize, kSheetSize, 0);
  if (sheet != -1 && UpdateGraphFromGraphImage(&image, sheet) != 0) sheet = -1;
  FreeGraphImage(&image);
  return sheet;
}

// 30 x 30 parts, half a part off the left edge and 60 % of them over the
// bottom, as a map scrolled to a corner draws them.
void DrawField(int sheet) {
  ClearDrawTarget(nullptr);
  for (int i = 0; i < kFieldParts; ++i) {
    const int column = i % 30, row = i / 30;
    const int part = (i * 7) % 256;
    PutGraphPart(column * kPart - 8, row * kPart, (part % 16) * kPart, (part / 16) * kPart, kPart,
                 kPart, sheet, 0, 0);
  }
  PresentScreen();
}

struct Rates {
  double field;
  double game;
};

int MeasureRenderer(bool hardware, Rates* rates) {
  if (StartLibrary(hardware) != 0) return -1;
  const int sheet = MakeSheet();
  rates->field = sheet == -1 ? 0 : FramesPerSecond([&] { DrawField(sheet); });

  SetUpGameFrames();
  CGame game;
  game.Init();
  CFrameRate frameRate;
  frameRate.Init(10000.0f);
  rates->game = FramesPerSecond([&] {
    StepGameFrame(game);
    frameRate.Update();
    PresentScreen();
  });
  game.Term();
  EndLibrary();
  return 0;
}

}  // namespace

int main() {
  Rates software = {}, hardware = {};
  if (MeasureRenderer(false, &software) != 0 || MeasureRenderer(true, &hardware) != 0) {
    printf("the library did not start\n");
    return 1;
  }
  printf("%-44s %10s %10s %8s\n", "frames a second, unpaced", "software", "Direct3D", "ratio");
  printf("%-44s %10.1f %10.1f %8.2f\n", "900 parts of one sheet, 320 x 240 at scale 2",
         software.field, hardware.field, hardware.field / software.field);
  printf("%-44s %10.1f %10.1f %8.2f\n", "the game's field and rate text", software.game,
         hardware.game, hardware.game / software.game);
  return 0;
}
