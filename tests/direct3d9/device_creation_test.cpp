// What the device is made with, without a device: the windowed full-screen
// condition and the presentation parameters of each kind of screen.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <string>

#include "Ombrel.h"
#include "direct3d9/device_life.h"
#include "graphics/device_core_link.h"
#include "graphics/screen_settings.h"
#include "support/log_capture.h"
#include "system/os_version.h"
#include "system/system_state.h"

namespace {

// Not window mode, Vista (0x108) or later, and one of the window-rectangle
// flag, the 320 x 240 emulation request and the emulation being active.
struct WindowedFullScreenCase {
  const char* name;
  int windowMode;
  int osVersionCode;
  int windowRectSet;
  int emulationRequest;
  int emulationActive;
  bool expected;
};

const WindowedFullScreenCase kWindowedFullScreenCases[] = {
    {"window mode", 1, kOsWindows7, 1, 1, 1, false},
    {"before Vista", 0, kOsWindowsXp, 1, 1, 1, false},
    {"plain full screen", 0, kOsWindows7, 0, 0, 0, false},
    {"window rectangle", 0, kOsWindowsVista, 1, 0, 0, true},
    {"emulation asked for", 0, kOsWindowsVista, 0, 1, 0, true},
    {"emulation active", 0, kOsWindows7, 0, 0, 1, true},
};

TEST(DeviceCreationTest, WindowedFullScreenNeedsVistaAndAStandInForTheDisplayMode) {
  LinkDeviceCoreHooks();
  SystemState& system = GetSystemState();
  ScreenSettings& screen = GetScreenSettings();
  const int windowMode = system.settings.windowMode;
  const int osVersionCode = system.info.osVersionCode;
  for (const WindowedFullScreenCase& c : kWindowedFullScreenCases) {
    system.settings.windowMode = c.windowMode;
    system.info.osVersionCode = c.osVersionCode;
    screen.windowRectSet = c.windowRectSet;
    EnableScreen320x240Emulation(c.emulationRequest);
    screen.emulation320x240Active = c.emulationActive;
    EXPECT_EQ(IsWindowedFullScreen(), c.expected) << c.name;
  }
  system.settings.windowMode = windowMode;
  system.info.osVersionCode = osVersionCode;
  screen.windowRectSet = 0;
  EnableScreen320x240Emulation(0);
  screen.emulation320x240Active = 0;
}

enum ScreenKind { kWindow, kWindowedFullScreen, kFullScreen };

struct PresentCase {
  const char* name;
  ScreenKind kind;
  D3DFORMAT desktop;
  bool r5g6b5Modes;
  int colorBits;
  int multiSampleType;
  bool waits;
  // expected
  int result;
  D3DFORMAT format;
  BOOL windowed;
  UINT refreshRate;
  D3DSWAPEFFECT swapEffect;
  DWORD flags;
  UINT interval;
};

constexpr DWORD kLockable = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
constexpr UINT kOne = D3DPRESENT_INTERVAL_ONE;
constexpr UINT kImmediate = D3DPRESENT_INTERVAL_IMMEDIATE;

const PresentCase kPresentCases[] = {
    // A window takes the desktop's format whatever the screen asked for.
    {"window", kWindow, D3DFMT_X8R8G8B8, true, 16, 0, true,
     0, D3DFMT_X8R8G8B8, TRUE, 0, D3DSWAPEFFECT_COPY, kLockable, kOne},
    {"window on a 16-bit desktop", kWindow, D3DFMT_R5G6B5, true, 32, 0, true,
     0, D3DFMT_R5G6B5, TRUE, 0, D3DSWAPEFFECT_COPY, kLockable, kOne},
    {"unpaced window", kWindow, D3DFMT_X8R8G8B8, true, 32, 0, false,
     0, D3DFMT_X8R8G8B8, TRUE, 0, D3DSWAPEFFECT_COPY, kLockable, kImmediate},
    // Windowed full screen: windowed, no refresh rate, format by the bits.
    {"windowed full screen 16", kWindowedFullScreen, D3DFMT_X8R8G8B8, true, 16, 0, true,
     0, D3DFMT_R5G6B5, TRUE, 0, D3DSWAPEFFECT_COPY, kLockable, kOne},
    {"windowed full screen 16, no R5G6B5 mode", kWindowedFullScreen, D3DFMT_X8R8G8B8, false,
     16, 0, true, 0, D3DFMT_X1R5G5B5, TRUE, 0, D3DSWAPEFFECT_COPY, kLockable, kOne},
    {"windowed full screen 32", kWindowedFullScreen, D3DFMT_R5G6B5, true, 32, 0, false,
     0, D3DFMT_X8R8G8B8, TRUE, 0, D3DSWAPEFFECT_COPY, kLockable, kImmediate},
    {"windowed full screen 24", kWindowedFullScreen, D3DFMT_X8R8G8B8, true, 24, 0, true,
     -1, D3DFMT_UNKNOWN, FALSE, 0, D3DSWAPEFFECT_COPY, 0, 0},
    {"full screen 32", kFullScreen, D3DFMT_R5G6B5, true, 32, 0, true,
     0, D3DFMT_X8R8G8B8, FALSE, 60, D3DSWAPEFFECT_COPY, kLockable, kOne},
    {"full screen 24", kFullScreen, D3DFMT_X8R8G8B8, true, 24, 0, true,
     -1, D3DFMT_UNKNOWN, FALSE, 0, D3DSWAPEFFECT_COPY, 0, 0},
    // Multisampling discards and cannot lock the back buffer.
    {"multisampled window", kWindow, D3DFMT_X8R8G8B8, true, 32, 2, true,
     0, D3DFMT_X8R8G8B8, TRUE, 0, D3DSWAPEFFECT_DISCARD, 0, kOne},
};

TEST(DeviceCreationTest, ThePresentationParametersFollowTheKindOfScreen) {
  for (const PresentCase& c : kPresentCases) {
    LogCapture log;
    PresentSetup setup = {};
    setup.windowMode = c.kind == kWindow;
    setup.windowedFullScreen = c.kind == kWindowedFullScreen;
    setup.desktopFormat = c.desktop;
    setup.r5g6b5Modes = c.r5g6b5Modes;
    setup.width = 640;
    setup.height = 480;
    setup.colorBits = c.colorBits;
    setup.refreshRate = 60;
    setup.multiSampleType = c.multiSampleType;
    setup.presentWaitsVSync = c.waits;
    setup.window = reinterpret_cast<HWND>(0x1234);
    D3DPRESENT_PARAMETERS parameters = {};
    D3DDISPLAYMODEEX mode = {};
    ASSERT_EQ(FillPresentParameters(setup, &parameters, &mode), c.result) << c.name;
    const bool refused =
        log.Read().find("非対応のバックバッファービット深度が指定されました") != std::string::npos;
    EXPECT_EQ(refused, c.result == -1) << c.name;
    if (c.result != 0) continue;
    EXPECT_EQ(parameters.BackBufferFormat, c.format) << c.name;
    EXPECT_EQ(parameters.Windowed, c.windowed) << c.name;
    EXPECT_EQ(parameters.FullScreen_RefreshRateInHz, c.refreshRate) << c.name;
    EXPECT_EQ(parameters.SwapEffect, c.swapEffect) << c.name;
    EXPECT_EQ(parameters.Flags, c.flags) << c.name;
    EXPECT_EQ(parameters.PresentationInterval, c.interval) << c.name;
    EXPECT_EQ(parameters.BackBufferWidth, 640u) << c.name;
    EXPECT_EQ(parameters.BackBufferHeight, 480u) << c.name;
    EXPECT_EQ(parameters.BackBufferCount, 1u) << c.name;
    EXPECT_EQ(parameters.hDeviceWindow, setup.window) << c.name;
    EXPECT_FALSE(parameters.EnableAutoDepthStencil) << c.name;
    // Only a device that owns the display gets the display mode of the Ex call.
    if (c.windowed) {
      EXPECT_EQ(mode.Size, 0u) << c.name;
    } else {
      EXPECT_EQ(mode.Size, sizeof mode) << c.name;
      EXPECT_EQ(mode.Width, 640u) << c.name;
      EXPECT_EQ(mode.Height, 480u) << c.name;
      EXPECT_EQ(mode.RefreshRate, 60u) << c.name;
      EXPECT_EQ(mode.Format, c.format) << c.name;
      EXPECT_EQ(mode.ScanLineOrdering, D3DSCANLINEORDERING_PROGRESSIVE) << c.name;
    }
  }
}

}  // namespace
