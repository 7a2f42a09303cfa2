#include <windows.h>
#include <initguid.h>
#include <ddraw.h>

#include <cstring>

#include "direct3d9/direct3d_state.h"
#include "graphics/presentation.h"
#include "graphics/screen_settings.h"
#include "system/log.h"
#include "system/system_state.h"
#include "system/window_mode.h"

namespace {

constexpr int64_t kUnmeasuredWaitMicroseconds = 4000;
constexpr int64_t kLeftToVerticalBlankMicroseconds = 3000;
constexpr int kIntervalSamplesWanted = 10;
constexpr int kIntervalPassLimit = 60;
constexpr int64_t kIntervalTolerance = 999;
// Two blank waits in a row take a whole refresh each where the wait blocks
// (4 ms together even at 500 Hz); where both are over sooner, it does not wait.
constexpr int64_t kTwoBlockingWaitsAtLeast = 1000;
constexpr int kDefaultRefreshRate = 60;
// Sleep(1) can oversleep by about a millisecond: the end of a clock-paced
// wait is spun instead, so that frames keep their length.
constexpr int64_t kSpunMicroseconds = 1500;

IDirectDraw7* directDraw = nullptr;
BlankWaitFunction blankWaitInstead = nullptr;

bool HasBlankWait() { return blankWaitInstead || directDraw; }

void WaitForBlank() {
  if (blankWaitInstead) {
    blankWaitInstead();
  } else if (directDraw) {
    directDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
  }
}

bool BlankWaitBlocks() {
  WaitForBlank();
  const int64_t start = GetTickMicroseconds(0);
  WaitForBlank();
  WaitForBlank();
  return GetTickMicroseconds(0) - start >= kTwoBlockingWaitsAtLeast;
}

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

void MeasureBlankSpacing(ScreenSettings& screen) {
  WaitForBlank();
  int64_t previousTime = GetTickMicroseconds(0);
  int64_t previousDelta = 0;
  int count = 0;
  int64_t sum = 0;
  for (int pass = 0; pass < kIntervalPassLimit && count < kIntervalSamplesWanted; ++pass) {
    WaitForBlank();
    const int64_t now = GetTickMicroseconds(0);
    const int64_t delta = now - previousTime;
    previousTime = now;
    const int64_t change = delta > previousDelta ? delta - previousDelta : previousDelta - delta;
    // The first delta is compared with 0 and so always starts the count
    // afresh.
    if (change > kIntervalTolerance || pass == 0) {
      count = 0;
      sum = 0;
    } else {
      ++count;
      sum += delta;
      if (count == kIntervalSamplesWanted) screen.vsyncIntervalMicroseconds = sum / count;
    }
    previousDelta = delta;
    Sleep(5);
  }
}

// Waits until a whole interval has passed since the last paced present. A
// present that came up to one interval late is not waited for and keeps the
// cadence, so that the frames of a second stay the display's; later than that
// the cadence starts again from now.
void WaitByClock(ScreenSettings& screen) {
  const int64_t interval = screen.vsyncIntervalMicroseconds;
  const int64_t due = screen.lastVSyncWaitTime + interval;
  int64_t now = GetTickMicroseconds(0);
  if (now - due >= interval) {
    screen.lastVSyncWaitTime = now;
    return;
  }
  while (due - now > kSpunMicroseconds) {
    Sleep(1);
    now = GetTickMicroseconds(0);
  }
  while (now < due) {
    Sleep(0);
    now = GetTickMicroseconds(0);
  }
  screen.lastVSyncWaitTime = due;
}

}  // namespace

void SetBlankWaitFunction(BlankWaitFunction wait) { blankWaitInstead = wait; }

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
    WaitByClock(screen);
    return;
  }
  const int64_t limit = screen.vsyncIntervalMicroseconds >= 0
                            ? screen.vsyncIntervalMicroseconds - kLeftToVerticalBlankMicroseconds
                            : kUnmeasuredWaitMicroseconds;
  if (GetTickMicroseconds(0) - screen.lastVSyncWaitTime < limit) {
    Sleep(0);
    while (GetTickMicroseconds(0) - screen.lastVSyncWaitTime < limit) Sleep(1);
    WaitForBlank();
    screen.lastVSyncWaitTime = GetTickMicroseconds(0);
  } else {
    WaitForBlank();
    screen.lastVSyncWaitTime = GetTickMicroseconds(0);
    Sleep(0);
  }
}

int MeasureVSyncInterval() {
  ScreenSettings& screen = GetScreenSettings();
  screen.vsyncIntervalMicroseconds = -1;
  screen.vsyncPacedByClock = 0;
  if (HasBlankWait() && BlankWaitBlocks()) {
    MeasureBlankSpacing(screen);
  } else {
    // Without a blank wait that waits, the spacing of the waits would only
    // measure this loop's own sleeps: the mode's refresh paces instead.
    screen.vsyncPacedByClock = 1;
    screen.vsyncIntervalMicroseconds = 1000000 / PacingRefreshRate(screen);
  }
  WaitVSyncByTimer();
  return 0;
}
