/*
 * Starts the system and the main window. InitSystemAndWindow resets the shared state and records
 * memory, desktop and timer facts. It then seeds the random generator, suspends the screen saver
 * and picks a charset. It refuses to go on when a window of the same class already exists, and
 * otherwise registers the class and creates a window-mode or a full-screen window. windowCreating
 * is set from the class registration until the window is placed, and the screen-saver pair keeps
 * the user's own setting in SystemRuntime between them.
 */
#include "system/main_window.h"

#include "system/bound_dlls.h"
#include "system/charset.h"
#include "system/clock.h"
#include "system/key_input.h"
#include "system/log.h"
#include "system/os_version.h"
#include "system/random.h"
#include "system/string_helpers.h"
#include "system/system_state.h"
#include "system/window_geometry.h"
#include "system/window_links.h"
#include "system/window_mode.h"

namespace {

constexpr int kTimerTestChanges = 60;
constexpr DWORD kTimerTestMilliseconds = 1000;
// The reciprocal of 1024 × 1024 bytes, so multiplying gives megabytes.
constexpr double kBytesPerMegabyte = 1.0 / 1048576.0;

// The entry stays as it was when user32 cannot be loaded, and becomes null when the function is
// missing.
void BindUpdateLayeredWindow(SystemRuntime& run) {
  HMODULE user32 = LoadLibraryA("user32");
  if (!user32) return;
  run.updateLayeredWindow = reinterpret_cast<decltype(run.updateLayeredWindow)>(
      reinterpret_cast<void*>(GetProcAddress(user32, "UpdateLayeredWindow")));
  // user32 stays loaded for the life of any window, so the entry outlives
  // this reference.
  FreeLibrary(user32);
}

// GlobalMemoryStatusEx is used on Windows 2000 and later when it is found. If the total is still
// 0, the older GlobalMemoryStatus fills in both values.
void MeasureMemory(SystemRuntime& run) {
  uint64_t total = 0;
  uint64_t free = 0;
  if (GetSystemState().info.osVersionCode >= kOsWindows2000) {
    HMODULE kernel = LoadLibraryA("Kernel32.dll");
    auto statusEx = kernel ? reinterpret_cast<BOOL(WINAPI*)(MEMORYSTATUSEX*)>(
                                 reinterpret_cast<void*>(GetProcAddress(kernel,
                                                                        "GlobalMemoryStatusEx")))
                           : nullptr;
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof status;
    if (statusEx && statusEx(&status)) {
      total = status.ullTotalPhys;
      free = status.ullAvailPhys;
    }
    if (kernel) FreeLibrary(kernel);
  }
  if (total == 0) {
    MEMORYSTATUS status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    total = static_cast<uint32_t>(status.dwTotalPhys);
    free = static_cast<uint32_t>(status.dwAvailPhys);
  }
  const double totalMegabytes = static_cast<double>(total) * kBytesPerMegabyte;
  const double freeMegabytes = static_cast<double>(free) * kBytesPerMegabyte;
  AppendLogFormat("メモリ総量:%.2fMB  空きメモリ領域:%.2fMB ", totalMegabytes, freeMegabytes);
  char line[64];
  // The free amount is also sent to the debugger on a line of its own.
  FormatString(line, sizeof line, "%.2fMB\n", freeMegabytes);
  OutputDebugStringA(line);
  run.physicalMemoryTotal = total;
  run.physicalMemoryFree = free;
}

// Keeps the performance counter as the clock unless the multimedia timer
// turns out to update more often.
void ChooseTimer(SystemRuntime& run) {
  // Without a performance counter, the multimedia timer is already the only clock and nothing is
  // measured.
  if (!run.performanceCounter) return;
  AppendLog("タイマーの精度を検査します\n");
  const DWORD start = ReadMultimediaTime();
  DWORD lastTime = start;
  LARGE_INTEGER lastCounter;
  QueryPerformanceCounter(&lastCounter);
  int timeChanges = 0;
  int counterChanges = 0;
  // Both clocks are read in a tight loop for up to one second, or until either one has changed 60
  // times. Whichever changed more often wins, and a tie keeps the counter. Example: 45 changes of
  // the multimedia time against 60 of the counter keeps the counter.
  while (timeChanges < kTimerTestChanges && counterChanges < kTimerTestChanges) {
    const DWORD now = ReadMultimediaTime();
    if (now - start >= kTimerTestMilliseconds) break;
    if (now != lastTime) {
      ++timeChanges;
      lastTime = now;
    }
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    if (counter.QuadPart != lastCounter.QuadPart) {
      ++counterChanges;
      lastCounter = counter;
    }
  }
  AppendLogFormat("精度結果 更新回数 マルチメディアタイマー：%d  パフォーマンスカウンター：%d",
                  timeChanges, counterChanges);
  AppendLog(" ");
  if (timeChanges > counterChanges) {
    AppendLogFormat("Multi Media Timer を使用します Timer 精度 : %d.00 ms ",
                    static_cast<int>(GetBegunTimerPeriod()));
    run.performanceCounter = 0;
  } else {
    AppendLogFormat("パフォーマンスカウンターを使用します タイマー精度 : %lf KHz ",
                    static_cast<double>(run.counterFrequency) / 1000.0);
  }
  AppendLog(" ");
}

void ChooseCharset() {
  // A charset that was already chosen is kept; only the default one is replaced by the one for the
  // OEM code page.
  if (GetCharsetCode() != kCharsetDefault) return;
  int codePage = 0;
  const int charset = ChooseCharsetForCodePage(GetOEMCP(), &codePage);
  SetCharsetCode(charset, codePage);
}

HICON LoadWindowIcon(HINSTANCE instance, int resourceId) {
  // A resource id of 0 selects the system's stock application icon.
  return LoadIconA(resourceId ? instance : nullptr,
                   resourceId ? MAKEINTRESOURCEA(resourceId) : IDI_APPLICATION);
}

bool RegisterWindowClass(SystemState& state) {
  WNDCLASSEXA windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.hInstance = state.run.instance;
  windowClass.hIcon = LoadWindowIcon(state.run.instance, state.settings.iconResourceId);
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // A null brush keeps the system from erasing the client area with any colour.
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  windowClass.lpszClassName = state.settings.windowClassName;
  return RegisterClassExA(&windowClass) != 0;
}

HWND CreateWindowModeWindow(SystemState& state) {
  AppendLog("ウインドウモード起動用のウインドウを作成します\n");
  SystemRuntime& run = state.run;
  run.cursorVisible = 1;
  const WindowStyles styles = GetWindowModeStyles(
      state.settings.windowStyleNumber, state.settings.layeredWindow, run.visibleStyle);
  int width = 0;
  int height = 0;
  // The scaled client size grows by the frame, and captionOffset is how far the outer top lies
  // above the client top. Example: a 640×480 client with outer.top at -30 gives a captionOffset of
  // 30.
  GetScaledClientSize(&width, &height);
  RECT outer = {0, 0, width, height};
  AdjustWindowRectEx(&outer, styles.style, FALSE, styles.exStyle);
  run.captionOffset = -outer.top;
  const int outerWidth = outer.right - outer.left;
  const int outerHeight = outer.bottom - outer.top;
  // The outer window is centred on the primary screen.
  const int x = CentreOffset(GetSystemMetrics(SM_CXSCREEN), outerWidth);
  const int y = CentreOffset(GetSystemMetrics(SM_CYSCREEN), outerHeight);
  return CreateWindowExA(styles.exStyle, state.settings.windowClassName,
                         state.settings.windowTitle, styles.style, x, y, outerWidth,
                         outerHeight, nullptr, nullptr, run.instance, nullptr);
}

HWND CreateFullScreenWindow(SystemState& state) {
  AppendLog("フルスクリーンモード用のウインドウを作成します\n");
  // Full screen starts with the cursor hidden and a topmost popup at the origin, sized to the
  // screen mode.
  state.run.cursorVisible = 0;
  int width = 0;
  int height = 0;
  GetWindowLinks().screenModeSize(&width, &height);
  return CreateWindowExA(WS_EX_TOPMOST, state.settings.windowClassName,
                         state.settings.windowTitle, WS_POPUP, 0, 0, width, height, nullptr,
                         nullptr, state.run.instance, nullptr);
}

}  // namespace

void SuspendScreenSaver() {
  SystemRuntime& run = GetSystemState().run;
  // The user's setting is read only once until the next restore, so repeated suspends do not
  // record the suspended state as the user's. When the query fails, the saver is taken as active.
  if (!run.screenSaverSaved) {
    BOOL active = FALSE;
    if (!SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0)) active = TRUE;
    run.screenSaverWasActive = active ? 1 : 0;
    run.screenSaverSaved = 1;
  }
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, FALSE, nullptr, SPIF_SENDWININICHANGE);
}

void RestoreScreenSaver() {
  SystemRuntime& run = GetSystemState().run;
  // The setting is put back only when it was saved, and clearing the flag makes a second restore
  // do nothing.
  if (!run.screenSaverSaved) return;
  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, run.screenSaverWasActive ? TRUE : FALSE,
                        nullptr, SPIF_SENDWININICHANGE);
  run.screenSaverSaved = 0;
}

int InitSystemAndWindow() {
  SystemState& state = GetSystemState();
  ClearSystemStateForStartup();
  SystemRuntime& run = state.run;
  SystemSettings& settings = state.settings;

  BindUpdateLayeredWindow(run);
  // The class name must be settled here because the second-copy check below finds windows by it.
  // An empty title leaves it as kDefaultWindowClassName.
  if (settings.windowClassName[0] == '\0') {
    CopyString(settings.windowClassName,
               settings.windowTitle[0] != '\0' ? settings.windowTitle : kDefaultWindowClassName);
  }
  run.instance = GetModuleHandleA(nullptr);
  run.mainThreadId = GetCurrentThreadId();
  MeasureMemory(run);

  run.desktopWidth = GetSystemMetrics(SM_CXSCREEN);
  run.desktopHeight = GetSystemMetrics(SM_CYSCREEN);
  HDC desktop = GetDC(nullptr);
  run.desktopColorBits = GetDeviceCaps(desktop, PLANES) * GetDeviceCaps(desktop, BITSPIXEL);
  ReleaseDC(nullptr, desktop);

  LARGE_INTEGER frequency = {};
  QueryPerformanceFrequency(&frequency);
  run.counterFrequency = frequency.QuadPart;
  run.performanceCounter = frequency.QuadPart != 0 ? 1 : 0;
  // The finest timer period is begun before ChooseTimer, so the multimedia timer is measured at
  // its best resolution.
  BeginSmallestTimerPeriod();
  ChooseTimer(run);
  // The seed is masked to 31 bits.
  SeedMersenneTwister(ReadMultimediaTime() & 0x7FFFFFFF);
  SuspendScreenSaver();
  ChooseCharset();

  AppendLog("ソフトの二重起動検査... ");
  // An existing window with this class name means another copy is running; start-up asks for the
  // end and returns -1 before any class is registered.
  if (FindWindowA(settings.windowClassName, nullptr)) {
    AppendLog("二重起動されています、ソフトを終了します\n");
    run.endRequested = 1;
    return -1;
  }
  AppendLog("二重起動はされていませんでした\n");

  run.windowCreating = 1;
  AppendLog("ウインドウクラスを登録します... ");
  // A failed registration sets endRequested but start-up still goes on to create the window.
  if (RegisterWindowClass(state)) {
    AppendLog("登録に成功しました\n");
  } else {
    run.endRequested = 1;
  }
  if (settings.windowTitle[0] == '\0') CopyString(settings.windowTitle, kDefaultWindowTitle);

  HWND window =
      settings.windowMode ? CreateWindowModeWindow(state) : CreateFullScreenWindow(state);
  if (!window) {
    run.endRequested = 1;
    run.windowCreating = 0;
    AppendLog("ウインドウの作成に失敗しました\n");
    return -1;
  }
  run.mainWindow = window;
  AppendLog("ウインドウの作成に成功しました\n");
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  run.closeRequested = 0;
  run.windowDestroyed = 0;
  run.active = 1;
  if (!settings.windowMode) {
    AppendLog("カーソルを不可視にしました\n");
    SetCursor(nullptr);
  }
  AppendLog("ＩＭＥを無効にしました\n");
  // The IME is switched off only when no key input uses it and the function was bound.
  if (!GetKeyInputState().ime.use && state.dlls.user32.WINNLSEnableIME) {
    state.dlls.user32.WINNLSEnableIME(window, FALSE);
  }
  // The client rectangle in screen coordinates is kept only in window mode, where
  // GetMouseClientPos subtracts it.
  if (settings.windowMode) run.clientScreenRect = ReadClientScreenRect(window);
  SetCursorVisible(run.cursorVisible);
  BringWindowToTop(window);
  AdjustWindowPlacement();
  run.windowCreating = 0;
  return 0;
}
