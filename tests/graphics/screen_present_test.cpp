#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Ombrel.h"
#include "graphics/graph_handles.h"
#include "graphics/screen_images.h"
#include "graphics/screen_settings.h"
#include "support/screen_capture.h"
#include "support/library_session.h"
#include "system/system_state.h"
#include "system/window_mode.h"

namespace {

// The window's client as 0x00RRGGBB values, read back through GDI.
std::vector<uint32_t> CaptureClient(HWND window, int width, int height) {
  HDC windowDc = GetDC(window);
  std::vector<uint32_t> pixels = CaptureDc(windowDc, 0, 0, width, height);
  ReleaseDC(window, windowDc);
  return pixels;
}

uint32_t ScreenPixel(int x, int y) {
  const SOFTIMG* screen = GetPrimaryScreenSoftImg();
  uint32_t v;
  std::memcpy(&v, screen->pixels + y * screen->body->pitch + x * 4, 4);
  return v & 0x00FFFFFF;
}

void SetScreenPixel(int x, int y, uint32_t v) {
  SOFTIMG* screen = GetPrimaryScreenSoftImg();
  std::memcpy(screen->pixels + y * screen->body->pitch + x * 4, &v, 4);
}

// A pattern where no two neighbours match, so a shifted or sheared copy
// shows.
uint32_t Pattern(int x, int y) {
  return static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
         static_cast<uint32_t>((x * 5 + y * 53) & 0xFF) << 8 |
         static_cast<uint32_t>((x ^ y) & 0xFF);
}

void DrawPattern(int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) SetScreenPixel(x, y, Pattern(x, y));
  }
}

class ScreenPresentTest : public StartedLibraryTest {
 protected:
  void SetUp() override {
    StartedLibraryTest::SetUp();
    EnableVSyncWait(0);
    ASSERT_EQ(SelectDrawTarget(-2), 0);
  }
};

TEST_F(ScreenPresentTest, PresentShowsTheScreenStretchedByTheScale) {
  DrawPattern(320, 240);
  ASSERT_EQ(PresentScreen(), 0);
  const IntRect& presented = GetScreenSettings().lastPresentedRect;
  EXPECT_EQ(presented.right, 640);
  EXPECT_EQ(presented.bottom, 480);
  const std::vector<uint32_t> client = CaptureClient(window_, 640, 480);
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (client[y * 640 + x] != Pattern(x / 2, y / 2) && ++wrong < 5) {
        ADD_FAILURE() << "window pixel " << x << "," << y << " " << std::hex << client[y * 640 + x]
                      << " want " << Pattern(x / 2, y / 2);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(ScreenPresentTest, RepaintPresentsTheInvalidRegionAtScale2) {
  DrawPattern(320, 240);
  ASSERT_EQ(PresentScreen(), 0);
  // Blacken the window, then let a repaint bring back one region.
  HDC dc = GetDC(window_);
  RECT all = {0, 0, 640, 480};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(window_, dc);
  RECT region = {100, 60, 300, 200};
  InvalidateRect(window_, &region, FALSE);
  UpdateWindow(window_);
  const std::vector<uint32_t> client = CaptureClient(window_, 640, 480);
  int wrong = 0;
  for (int y = 0; y < 480; y += 3) {
    for (int x = 0; x < 640; x += 3) {
      const bool inside = x >= 100 && x < 300 && y >= 60 && y < 200;
      const uint32_t want = inside ? Pattern(x / 2, y / 2) : 0;
      if (client[y * 640 + x] != want && ++wrong < 5) {
        ADD_FAILURE() << "window pixel " << x << "," << y << " " << std::hex << client[y * 640 + x]
                      << " want " << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The wait stamps the time of the blank it waited for; a repaint leaves the
// stamp alone and the setting as it was.
TEST_F(ScreenPresentTest, ARepaintDoesNotWaitForTheVerticalBlank) {
  DrawPattern(320, 240);
  ASSERT_EQ(PresentScreen(), 0);
  EnableVSyncWait(1);
  ScreenSettings& screen = GetScreenSettings();
  screen.lastVSyncWaitTime = 12345;
  RECT region = {0, 0, 640, 480};
  InvalidateRect(window_, &region, FALSE);
  UpdateWindow(window_);
  EXPECT_EQ(screen.lastVSyncWaitTime, 12345);
  EXPECT_EQ(CheckVSyncWait(), 1);
  // A present of its own waits.
  ASSERT_EQ(PresentScreen(), 0);
  EXPECT_NE(screen.lastVSyncWaitTime, 12345);
  EnableVSyncWait(0);
}

TEST_F(ScreenPresentTest, FrontScreenIsPresentedByTheTimer) {
  // The window shows another colour there first, so that only a present
  // after the pattern is drawn can show it.
  SetScreenPixel(100, 50, 0);
  ASSERT_EQ(PresentScreen(), 0);
  ASSERT_NE(CaptureClient(window_, 640, 480)[101 * 640 + 201], Pattern(100, 50));
  ASSERT_EQ(SelectDrawTarget(-4), 0);
  DrawPattern(320, 240);
  // The timer ticks every 32 ms; a busy machine may hold the ticks up, so
  // the messages are passed until the picture is shown, for 5 s at most.
  uint32_t shown = 0;
  const DWORD start = GetTickCount();
  while (shown != Pattern(100, 50) && GetTickCount() - start < 5000) {
    PumpMessages();
    Sleep(5);
    shown = CaptureClient(window_, 640, 480)[101 * 640 + 201];
  }
  EXPECT_EQ(shown, Pattern(100, 50));
  // Selecting the back screen stops it at its next tick.
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  PumpMessages();
  DrawPattern(1, 1);
  SetScreenPixel(100, 50, 0x00FF0000);
  const DWORD later = GetTickCount();
  while (GetTickCount() - later < 200) {
    PumpMessages();
    Sleep(5);
  }
  EXPECT_EQ(CaptureClient(window_, 640, 480)[101 * 640 + 201], Pattern(100, 50));
}

// Microseconds on the performance counter.
int64_t CounterMicroseconds() {
  LARGE_INTEGER frequency, counter;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counter);
  return counter.QuadPart * 1000000 / frequency.QuadPart;
}

TEST_F(ScreenPresentTest, TheFrontScreenTimerTicksEvery32Milliseconds) {
  // The test passes the window's messages itself and times each of the
  // timer's ticks on both sides. The tick presents and sets the timer again
  // last, so from the end of one tick to the start of the next is the period
  // and how late the next tick came. A busy machine makes some ticks late
  // and can make a span look short by holding the test up between a tick's
  // end and its reading of the clock; the median span is still the period,
  // plus the millisecond or two the middle tick came late. A quarter of a
  // period late leaves room for that on a busy machine and still tells 32 ms
  // from a timer set to 40 ms or more.
  constexpr UINT_PTR kFrontScreenTimer = 0x7FFF;
  constexpr int64_t kPeriod = 32000;
  constexpr int64_t kTimerEarlyAtMost = 1000;  // the timer counts whole milliseconds
  constexpr int64_t kLateAtMost = kPeriod / 4;
  constexpr size_t kTicks = 25;
  ASSERT_EQ(SelectDrawTarget(-4), 0);
  struct Tick {
    int64_t start, end;
  };
  std::vector<Tick> ticks;
  const int64_t begin = CounterMicroseconds();
  while (ticks.size() < kTicks && CounterMicroseconds() - begin < 10000000) {
    MsgWaitForMultipleObjectsEx(0, nullptr, 100, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      const bool tick = message.message == WM_TIMER && message.hwnd == window_ &&
                        message.wParam == kFrontScreenTimer;
      const int64_t start = CounterMicroseconds();
      DispatchMessageA(&message);
      if (tick) ticks.push_back({start, CounterMicroseconds()});
    }
  }
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  ASSERT_GE(ticks.size(), 3u) << "the timer ticked " << ticks.size() << " times in 10 s";
  std::vector<int64_t> spans;
  for (size_t i = 1; i < ticks.size(); ++i) spans.push_back(ticks[i].start - ticks[i - 1].end);
  std::nth_element(spans.begin(), spans.begin() + spans.size() / 2, spans.end());
  const int64_t median = spans[spans.size() / 2];
  std::printf("%zu ticks, from one to the next: median %lld us\n", ticks.size(),
              static_cast<long long>(median));
  EXPECT_GE(median, kPeriod - kTimerEarlyAtMost);
  EXPECT_LE(median, kPeriod + kLateAtMost);
}

TEST_F(ScreenPresentTest, PresentIsRefusedWhenTheEndWasRequestedOrARegionMapsToNothing) {
  ASSERT_EQ(PresentScreen(), 0);
  const IntRect twoPixels = {0, 0, 2, 2};
  EXPECT_EQ(PresentScreenRegion(&twoPixels), 0);
  // One window pixel is half a screen pixel at scale 2.
  const IntRect onePixel = {0, 0, 1, 1};
  EXPECT_EQ(PresentScreenRegion(&onePixel), -1);
  GetSystemState().run.endRequested = 1;
  EXPECT_EQ(PresentScreen(), -1);
  GetSystemState().run.endRequested = 0;
}

TEST_F(ScreenPresentTest, SceneAtScale2) {
  ClearDrawTarget(nullptr);
  const int tile = CreateEmptyGraph(16, 16, 0);
  ASSERT_GE(tile, 0);
  ASSERT_EQ(SelectDrawTarget(tile), 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint32_t c = ComposeColorCode(x * 16, y * 16, 255 - x * 8);
      const IntRect dot = {x, y, x + 1, y + 1};
      FillSoftImgRaw(&GetGraphRecord(tile)->view, &dot, c);
    }
  }
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  for (int i = 0; i < 8; ++i) PutGraph(8 + i * 20, 8, tile, 0);
  SetBlendModeAndParam(1, 128);
  for (int i = 0; i < 8; ++i) PutGraph(8 + i * 20, 16, tile, 0);
  SetBlendModeAndParam(2, 200);
  SetBrightRGB(255, 128, 64);
  PutGraphStretched(180, 10, 300, 90, tile, 0);
  SetBrightRGB(255, 255, 255);
  SetBlendModeAndParam(0, 0);
  PaintBox(20, 120, 140, 220, ComposeColorCode(40, 90, 200), 1);
  PaintBox(10, 110, 150, 230, ComposeColorCode(255, 255, 255), 0);
  SetBlendModeAndParam(1, 128);
  PaintBox(80, 150, 220, 200, ComposeColorCode(255, 200, 0), 1);
  SetBlendModeAndParam(0, 0);
  for (int i = 0; i < 10; ++i) {
    PaintLine(170, 110 + i * 12, 310, 230 - i * 12, ComposeColorCode(0, 255, 128), 1);
  }
  PaintLine(170, 220, 310, 120, ComposeColorCode(255, 64, 64), 5);
  SetDrawClipRect(240, 100, 320, 160);
  PutGraphStretched(230, 90, 330, 170, tile, 0);
  SetDrawClipRect(0, 0, 320, 240);
  ASSERT_EQ(PresentScreen(), 0);
  const std::vector<uint32_t> client = CaptureClient(window_, 640, 480);
  WriteFrameArtifact("graphics_scene_320x240_scale2.png", client, 640, 480);
  // The tile's corner texel at (8, 8) is shown as a 2 x 2 block at (16, 16).
  EXPECT_EQ(client[16 * 640 + 16], ScreenPixel(8, 8));
  EXPECT_EQ(client[17 * 640 + 17], ScreenPixel(8, 8));
}

// Rows of a screen whose width in bytes is not a multiple of the image's
// row alignment must still line up in the window.
TEST(ScreenPresentOddWidthTest, RowsStayAlignedWhateverTheWidth) {
  LibraryOptions options;
  options.title = UniqueWindowTitle("OddWidth");
  options.screenWidth = 322;
  options.screenHeight = 100;
  LibrarySession session(options);
  ASSERT_EQ(session.result(), 0);
  GetSystemState().run.active = 1;
  EnableVSyncWait(0);
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  ASSERT_NE(GetPrimaryScreenSoftImg()->body->pitch, 322 * 4);
  DrawPattern(322, 100);
  ASSERT_EQ(PresentScreen(), 0);
  const std::vector<uint32_t> client = CaptureClient(GetMainWindow(), 322, 100);
  for (int y : {0, 1, 50, 99}) {
    for (int x : {0, 1, 160, 321}) {
      EXPECT_EQ(client[y * 322 + x], Pattern(x, y)) << x << "," << y;
    }
  }
}

TEST_F(ScreenPresentTest, RefreshScreenShowsTheScreenAsAPresentDoes) {
  DrawPattern(320, 240);
  ASSERT_EQ(RefreshScreen(), 0);
  const std::vector<uint32_t> client = CaptureClient(window_, 640, 480);
  for (int y : {0, 1, 241, 479}) {
    for (int x : {0, 3, 320, 639}) {
      EXPECT_EQ(client[y * 640 + x], Pattern(x / 2, y / 2)) << x << "," << y;
    }
  }
  GetSystemState().run.endRequested = 1;
  EXPECT_EQ(RefreshScreen(), -1);
  GetSystemState().run.endRequested = 0;
}

// A 640 x 480 mode under the 320 x 240 emulation shows the screen's top-left
// 320 x 240 pixels stretched to 640 x 480, whatever the window scale.
TEST(ScreenPresentEmulationTest, TheTopLeftQuarterIsShownDoubled) {
  LibraryOptions options;
  options.title = UniqueWindowTitle("Emulation");
  options.screenWidth = 640;
  options.screenHeight = 480;
  options.scale = 1.0;
  LibrarySession session(options);
  ASSERT_EQ(session.result(), 0);
  GetSystemState().run.active = 1;
  EnableVSyncWait(0);
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  EnableScreen320x240Emulation(1);
  DrawPattern(640, 480);
  ASSERT_EQ(PresentScreen(), 0);
  const IntRect& presented = GetScreenSettings().lastPresentedRect;
  EXPECT_EQ(presented.right, 640);
  EXPECT_EQ(presented.bottom, 480);
  const std::vector<uint32_t> client = CaptureClient(GetMainWindow(), 640, 480);
  WriteFrameArtifact("graphics_emulation_320x240_in_640x480.png", client,
           640, 480);
  int wrong = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (client[y * 640 + x] != Pattern(x / 2, y / 2) && ++wrong < 5) {
        ADD_FAILURE() << "window pixel " << x << "," << y << " " << std::hex << client[y * 640 + x]
                      << " want " << Pattern(x / 2, y / 2);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  // Without the emulation the same screen is shown as it is.
  EnableScreen320x240Emulation(0);
  ASSERT_EQ(PresentScreen(), 0);
  const std::vector<uint32_t> plain = CaptureClient(GetMainWindow(), 640, 480);
  EXPECT_EQ(plain[479 * 640 + 639], Pattern(639, 479));
  EXPECT_EQ(plain[300 * 640 + 500], Pattern(500, 300));
}

// With the device the picture is placed below a tool bar, ending at the
// client area's bottom.
TEST(ScreenPresentDeviceTest, ThePictureGoesBelowAToolBar) {
  LibraryOptions options;
  options.title = UniqueWindowTitle("DeviceToolbar");
  options.hardware = true;
  options.runWhileInactive = 1;
  LibrarySession session(options);
  ASSERT_EQ(session.result(), 0);
  ASSERT_EQ(GetScreenSettings().hardwareOn, 1);
  EnableVSyncWait(0);
  ASSERT_EQ(SelectDrawTarget(-2), 0);
  HWND window = GetMainWindow();
  SystemRuntime& run = GetSystemState().run;
  // A window that is never shown stands in for the tool bar: the present
  // needs only to know that there is one and how tall the client became.
  run.toolbar = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 320, 28, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(run.toolbar, nullptr);
  run.toolbarHeight = 28;
  AdjustWindowPlacement();
  RECT client = {};
  GetClientRect(window, &client);
  ASSERT_EQ(client.bottom, 268);
  // The picture is read back from the display, where the device presented
  // it: a window of another test program that covers this one there (every
  // library window opens at the desktop's centre) leaves black in its place.
  // This window is kept above them while the test reads it.
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  PaintFilledBox(0, 0, 320, 240, ComposeColorCode(0xC8, 0x32, 0x64));
  ASSERT_EQ(PresentScreen(), 0);
  const IntRect& presented = GetScreenSettings().lastPresentedRect;
  EXPECT_EQ(presented.top, 28);
  EXPECT_EQ(presented.bottom, 268);
  EXPECT_EQ(presented.right, 320);
  const std::vector<uint32_t> shown = CaptureClient(window, 320, 268);
  EXPECT_EQ(shown[28 * 320 + 5], 0xC83264u);
  EXPECT_EQ(shown[267 * 320 + 319], 0xC83264u);
  DestroyWindow(run.toolbar);
  run.toolbar = nullptr;
  run.toolbarHeight = 0;
}

}  // namespace
