#include <windows.h>
#include <initguid.h>
#include <ddraw.h>

#include <cstring>

#include "direct3d9/direct3d_state.h"
#include "graphics/blank_timing.h"
#include "graphics/presentation.h"
#include "graphics/screen_settings.h"
#include "system/log.h"
#include "system/system_state.h"
#include "system/window_mode.h"

namespace {

constexpr int kDefaultRefreshRate = 60;

IDirectDraw7* directDraw = nullptr;
BlankWaitFunction blankWaitInstead = nullptr;
const VSyncClock* clockInstead = nullptr;

bool HasBlankWait() { return blankWaitInstead || directDraw; }

void WaitForBlank(void*) {
  if (blankWaitInstead) {
    blankWaitInstead();
  } else if (directDraw) {
    directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  }
}

int64_t ReadClock(void*) { return clockInstead ? clockInstead->now() : GetTickMicroseconds(0); }

void SleepOnClock(void*, int milliseconds) {
  if (clockInstead) {
    clockInstead->sleep(milliseconds);
  } else {
    Sleep(static_cast<DWORD>(milliseconds));
  }
}

constexpr BlankTiming kTiming = {
    .context = nullptr, .now = ReadClock, .sleep = SleepOnClock, .waitForBlank = WaitForBlank};

// The refresh the screen mode asked for, else the one the display reports.
int PacingRefreshRate(const ScreenSettings& screen) {
  if (screen.refreshRate > 0) return screen.refreshRate;
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  // 0 and 1 stand for the hardware's default rate, which is not told.
  if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1) {
    return static_cast<int>(mode.dmDisplayFrequency);
  }
  return kDefaultRefreshRate;
}

}  // namespace

void SetBlankWaitFunction(BlankWaitFunction wait) { blankWaitInstead = wait; }

void SetVSyncClock(const VSyncClock* clock) { clockInstead = clock; }

IDirectDraw7* GetDirectDrawObject() { return directDraw; }

void ReleaseDirectDrawObject() {
  if (directDraw) directDraw->Release();
  directDraw = nullptr;
}

int CreateDirectDrawObject() {
  ReleaseDirectDrawObject();
  SystemState& state = GetSystemState();
  AppendLog("DirectDraw オブジェクトの取得を行います....  ");
  const auto coCreateInstance = state.dlls.ole32.CoCreateInstance;
  void* object = nullptr;
  if (!coCreateInstance ||
      coCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER |
                                                       CLSCTX_LOCAL_SERVER,
                       IID_IDirectDraw7, &object) < 0 ||
      !object) {
    AppendLog("オブジェクトの取得に失敗しました\n");
    return -1;
  }
  directDraw = static_cast<IDirectDraw7*>(object);
  AppendLog("成功\n");
  AppendLog("引き続き初期化処理... ");
  if (directDraw->Initialize(nullptr) < 0) {
    AppendLog("DirectDrawオブジェクトの初期化に失敗しました\n");
    ReleaseDirectDrawObject();
    return -1;
  }
  AppendLog("初期化に成功しました\n");
  DWORD level = DDSCL_NORMAL;
  if (GetDirect3DState().useMultiThread) level |= DDSCL_MULTITHREADED;
  // No window, as the normal level allows: given the main window, Wine makes
  // the object a GL swap chain there whose pixel format a Direct3D device on
  // the same window then sets and gives back around every draw and present
  // (1.5 ms a draw, under a frame a second for a tiled field).
  directDraw->SetCooperativeLevel(nullptr, level);
  if (GetDirect3DState().disableDwm) EnableDwmComposition(0);
  return 0;
}

void* QueryDirectDrawCaps(void* caps) {
  static_assert(sizeof(DDCAPS_DX7) == 380, "the capability record is 380 bytes");
  std::memset(caps, 0, sizeof(DDCAPS_DX7));
  return caps;
}

void WaitVSyncByTimer() {
  ScreenSettings& screen = GetScreenSettings();
  if (screen.vsyncPacedByClock) {
    WaitByClock(kTiming, screen.vsyncIntervalMicroseconds, &screen.lastVSyncWaitTime);
  } else {
    WaitBlankAfterLimit(kTiming, screen.vsyncIntervalMicroseconds, &screen.lastVSyncWaitTime);
  }
}

int MeasureVSyncInterval() {
  ScreenSettings& screen = GetScreenSettings();
  const int64_t modeInterval = 1000000 / PacingRefreshRate(screen);
  screen.vsyncIntervalMicroseconds = -1;
  screen.vsyncPacedByClock = 0;
  if (HasBlankWait() && BlankWaitBlocks(kTiming, modeInterval)) {
    screen.vsyncIntervalMicroseconds = MeasureBlankInterval(kTiming, modeInterval);
  } else {
    // Without a blank wait that holds presents to the mode's refresh, the
    // spacing of the waits would only measure this loop's own sleeps (or a
    // display faster than the mode asks for): the mode's refresh paces.
    screen.vsyncPacedByClock = 1;
    screen.vsyncIntervalMicroseconds = modeInterval;
  }
  WaitVSyncByTimer();
  return 0;
}
