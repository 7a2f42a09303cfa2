/*
 * Starts the game. A console for printf output is opened when the DebugLogWindow setting asks for
 * one. The library is then configured before InitLibrary: windowed, software rendering, a 320 x
 * 240 x 32 screen scaled by the setting, and a title holding the product version. Each loop pass
 * steps the game, updates the frame-rate counter and presents the back screen, until PumpMessages
 * reports the window closed. The game is then terminated before the library.
 */
#include <stdio.h>
#include <time.h>

#include <windows.h>

#include "CFrameRate.h"
#include "CGame.h"
#include "ErrorMessage.h"
#include "GameEntry.h"
#include "GameSettings.h"
#include "Ombrel.h"

namespace {

constexpr int kIconResource = 102;
constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 240;
constexpr int kBackScreen = -2;
// Far above what the loop reaches, so the frame rate never waits.
constexpr float kUnpacedFramesPerSecond = 10000.0f;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (ReadDebugSetting("System", "DebugLogWindow", 0) == 1) {
    // A process holds at most one console, so any inherited one is released before a new one is
    // made.
    FreeConsole();
    AllocConsole();
    freopen("CONOUT$", "w", stdout);
    printf("program start\n");
  }
  EnableLogOutput(0);
  SetRunWhileInactive(1);
  EnableHardwareRender(0);
  ChangeWindowMode(1);
  SetWindowScale(WindowScaleForSetting(ReadDebugSetting("System", "WindowSizeExtendRate", 0)),
                 -1.0);
  SetScreenMode(kScreenWidth, kScreenHeight, 32, 60);

  char version[kVersionTextSize];
  // The version is needed for the title, so failing to read it is fatal.
  if (GetProductVersion(version) == 0) ShowFatalError("バージョン番号取得失敗");
  char title[64];
  snprintf(title, sizeof title, "Moonlitcairn ver %s", version);
  SetMainWindowTitle(title);
  printf("program version is %s\n", version);
  SetWindowIconResource(kIconResource);

  if (InitLibrary() == -1) return -1;
  // After start-up the front screen is the target, so drawing is moved to the back screen that
  // PresentScreen shows.
  SelectDrawTarget(kBackScreen);
  UseGameFont();
  SeedRandom(static_cast<uint32_t>(time(nullptr)));

  CFrameRate frameRate;
  frameRate.Init(kUnpacedFramesPerSecond);
  frameRate.textX = 0;
  frameRate.textY = 0;
  frameRate.textColour = ComposeColorCode(255, 255, 255);

  CGame* game = CGame::GetInstance();
  game->Init();

  while (PumpMessages() == 0) {
    StepGameFrame(*game);
    frameRate.Update();
    PresentScreen();
  }

  // Term runs while the library is still up.
  game->Term();
  EndLibrary();
  printf("program finished\n");
  fflush(stdout);
  FreeConsole();
  return 0;
}
