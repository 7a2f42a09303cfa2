/*
 * Switches the main window between windowed and full-screen presentation and keeps the shared
 * settings and runtime state in step with it. ChangeWindowMode stores the new flag and calls
 * ApplyWindowStyle, which takes the windowed or the full-screen path. It then asks the window
 * links to apply the screen mode and, if the desktop mode really changed, waits for the window
 * procedure to report the display change. The window scale lives in settings: GetWindowScale
 * repairs non-positive stored values to 1 and reports 1 in full-screen, and GetScaledClientSize
 * multiplies the screen-mode size by that scale. The title, icon and DWM setters always store
 * their value, and touch the window only once it exists.
 */
#include "system/window_mode.h"

#include "system/charset.h"
#include "system/log.h"
#include "system/message_pump.h"
#include "system/string_helpers.h"
#include "system/system_state.h"
#include "system/window_geometry.h"
#include "system/window_links.h"

namespace {

SystemState& State() { return GetSystemState(); }

// Returns the stored scale, first rewriting a zero or negative value to 1.0 in place, so later
// reads of the setting also see the repaired value.
double StoredScale(double* scale) {
  if (*scale <= 0.0) *scale = 1.0;
  return *scale;
}

// Desktop size in pixels and its colour depth in bits.
struct DesktopMode {
  int width;
  int height;
  int colorBits;
};

// Takes the primary screen size from system metrics and the depth as planes times bits per pixel
// from a screen device context, which is released before returning; for example 1 plane of 32 bits
// gives 32.
DesktopMode ReadDesktopMode() {
  DesktopMode mode = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0};
  HDC screen = GetDC(nullptr);
  mode.colorBits = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return mode;
}

// Gives the main window windowed styles and sizes it so the client area equals the scaled screen
// size plus the toolbar height. It then centres the window on the desktop, stores the client
// rectangle in screen coordinates and shows the cursor.
void ApplyWindowModeStyle(SystemState& state) {
  SystemRuntime& run = state.run;
  HWND window = run.mainWindow;
  AppendLog("ウインドウスタイルをウインドウモード用に変更します... ");
  const WindowStyles styles = GetWindowModeStyles(
      state.settings.windowStyleNumber, state.settings.layeredWindow, run.visibleStyle);
  SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(styles.exStyle));
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(styles.style));
  int width = 0;
  int height = 0;
  GetScaledClientSize(&width, &height);
  RECT outer = {0, 0, width, height + run.toolbarHeight};
  // Grows the wanted client rectangle by the frame and caption of the chosen styles; for example a
  // 640×480 client with a 30-pixel toolbar starts as 640×510 before the frame is added.
  AdjustWindowRectEx(&outer, styles.style, FALSE, styles.exStyle);
  const int outerWidth = outer.right - outer.left;
  const int outerHeight = outer.bottom - outer.top;
  int x = CentreOffset(GetSystemMetrics(SM_CXSCREEN), outerWidth);
  int y = CentreOffset(GetSystemMetrics(SM_CYSCREEN), outerHeight);
  // The first call drops any topmost flag left over from full-screen; the second raises the window
  // to the top of the ordinary z-order at the same place.
  SetWindowPos(window, HWND_NOTOPMOST, x, y, outerWidth, outerHeight, 0);
  SetWindowPos(window, HWND_TOP, x, y, outerWidth, outerHeight, 0);

  // A window larger than the desktop keeps its client's top-left corner on
  // the desktop, so the picture's start is always visible.
  RECT client = ReadClientScreenRect(window);
  if (client.left < 0 || client.top < 0) {
    // Example: a client at (-8,-20) gives dx=8 and dy=20. The window moves by that amount, and the
    // stored rectangle is shifted by the same amount instead of being read again.
    const int dx = client.left < 0 ? -client.left : 0;
    const int dy = client.top < 0 ? -client.top : 0;
    x += dx;
    y += dy;
    SetWindowPos(window, HWND_TOP, x, y, outerWidth, outerHeight, 0);
    client = {client.left + dx, client.top + dy, client.right + dx, client.bottom + dy};
  }
  run.clientScreenRect = client;
  SetCursorVisible(1);
  AppendLog("完了\n");
}

// Gives the main window full-screen styles, places it topmost at the origin with the screen mode's
// size, records that size as the client rectangle and hides the cursor.
void ApplyFullScreenStyle(SystemState& state) {
  SystemRuntime& run = state.run;
  HWND window = run.mainWindow;
  AppendLog("ウインドウスタイルをフルスクリーンモード用に変更します... ");
  SetWindowLongA(window, GWL_EXSTYLE, static_cast<LONG>(kFullScreenExStyle));
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(kFullScreenStyle));
  int width = 0;
  int height = 0;
  GetWindowLinks().screenModeSize(&width, &height);
  run.clientScreenRect = {0, 0, width, height};
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetWindowPos(window, HWND_TOPMOST, 0, 0, width, height, SWP_NOREDRAW);
  SetCursorVisible(0);
  AppendLog("完了\n");
}

}  // namespace

// GetClientRect always starts at (0,0), so the converted corners give the client area's position
// and size on the screen.
RECT ReadClientScreenRect(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  POINT topLeft = {client.left, client.top};
  POINT bottomRight = {client.right, client.bottom};
  ClientToScreen(window, &topLeft);
  ClientToScreen(window, &bottomRight);
  return {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// Because GetWindowScale reports 1 in full-screen, this gives the unscaled screen-mode size there
// and the scaled size in windowed mode.
void GetScaledClientSize(int* width, int* height) {
  int screenWidth = 0;
  int screenHeight = 0;
  GetWindowLinks().screenModeSize(&screenWidth, &screenHeight);
  double scaleX = 1.0;
  double scaleY = 1.0;
  GetWindowScale(&scaleX, &scaleY);
  *width = ScaleScreenLength(screenWidth, scaleX);
  *height = ScaleScreenLength(screenHeight, scaleY);
}

// Only records and logs the flag; it does not restyle the window. It always returns 0.
int StoreWindowModeFlag(int flag) {
  State().settings.windowMode = flag;
  AppendLog(flag ? "ウインドウモードフラグが立てられました\n" : "ウインドウモードフラグが倒されました\n");
  return 0;
}

// Returns 0 and does nothing when the flag matches the current mode. It returns -1, before
// touching any state, when a switch to full-screen finds prepareFullScreen failing. Without a
// window only the flag is stored; with one, the result is what applyScreenMode returns.
int ChangeWindowMode(int flag) {
  SystemState& state = State();
  SystemRuntime& run = state.run;
  AppendLog("ChangeWindowMode実行 \n");
  if (flag == state.settings.windowMode) return 0;
  if (flag == 0 && run.mainWindow && GetWindowLinks().prepareFullScreen() != 0) return -1;
  // With visibleStyle at 1, AdjustWindowPlacement will not restyle a second time. Clearing
  // displayChanged means the wait below ends only on a notice that arrives after this point.
  run.visibleStyle = 1;
  run.displayChanged = 0;
  StoreWindowModeFlag(flag);
  if (!run.mainWindow) return 0;

  // While this is set, the window procedure answers WM_DISPLAYCHANGE only by setting
  // displayChanged, and ignores WM_MOVE, so the client rectangle set by the style paths stays as
  // it is.
  run.modeChangeInProgress = 1;
  const DesktopMode before = ReadDesktopMode();
  ApplyWindowStyle();
  const int result = GetWindowLinks().applyScreenMode();
  // The display reports its change with WM_DISPLAYCHANGE; there is nothing
  // to wait for when the desktop kept its mode, and a display that never
  // reports must not hold the program.
  const DesktopMode after = ReadDesktopMode();
  const bool desktopChanged = before.width != after.width || before.height != after.height ||
                              before.colorBits != after.colorBits;
  if (result == 0 && desktopChanged) {
    // Pumping messages lets WM_DISPLAYCHANGE reach the window procedure. The loop ends on that
    // notice, on the timeout, or when PumpMessagesCore returns non-zero.
    const int start = GetTickMilliseconds();
    while (!run.displayChanged && GetTickMilliseconds() - start < kDisplayChangeWaitMilliseconds &&
           PumpMessagesCore() == 0) {
      Sleep(1);
    }
  }
  run.modeChangeInProgress = 0;
  return result;
}

// Does nothing when there is no window. After the style path runs, it activates the window and
// posts WM_SETCURSOR so the cursor visibility chosen by that path takes effect.
int ApplyWindowStyle() {
  SystemState& state = State();
  if (!state.run.mainWindow) return 0;
  if (state.settings.windowMode) {
    ApplyWindowModeStyle(state);
  } else {
    ApplyFullScreenStyle(state);
  }
  SetActiveWindow(state.run.mainWindow);
  PostMessageA(state.run.mainWindow, WM_SETCURSOR, reinterpret_cast<WPARAM>(state.run.mainWindow),
               0);
  return 0;
}

// A non-positive y takes x, so (2.0, 0) gives 2×2. A non-positive value is stored as 1.0, and the
// window is restyled only in windowed mode.
int SetWindowScale(double x, double y) {
  SystemSettings& settings = State().settings;
  if (y <= 0.0) y = x;
  if (x == settings.windowScaleX && y == settings.windowScaleY) return 0;
  settings.windowScaleX = x > 0.0 ? x : 1.0;
  settings.windowScaleY = y > 0.0 ? y : 1.0;
  if (settings.windowMode) ApplyWindowStyle();
  return 0;
}

// Returns the X scale; either output pointer may be null.
double GetWindowScale(double* x, double* y) {
  SystemSettings& settings = State().settings;
  double scaleX = StoredScale(&settings.windowScaleX);
  double scaleY = StoredScale(&settings.windowScaleY);
  if (!settings.windowMode) {
    scaleX = 1.0;
    scaleY = 1.0;
  }
  if (x) *x = scaleX;
  if (y) *y = scaleY;
  return scaleX;
}

// Measures the frame as the outer size minus the client size, then resizes the window, keeping its
// top-left corner, so the client area becomes the scaled size plus the toolbar. Example: an outer
// 656×549 around a 640×510 client gives a 16×39 frame; a scaled 1280×960 with a 30-pixel toolbar
// then gives 1296×1029.
int AdjustWindowPlacement() {
  SystemState& state = State();
  SystemRuntime& run = state.run;
  int width = 0;
  int height = 0;
  GetScaledClientSize(&width, &height);
  RECT outer;
  RECT client;
  GetWindowRect(run.mainWindow, &outer);
  if (!GetClientRect(run.mainWindow, &client)) return 0;
  // Brings the stored client rectangle's right and bottom edges up to the current client size
  // before the resize.
  run.clientScreenRect.right = run.clientScreenRect.left + client.right;
  run.clientScreenRect.bottom = run.clientScreenRect.top + client.bottom;
  const int frameWidth = (outer.right - outer.left) - client.right;
  const int frameHeight = (outer.bottom - outer.top) - client.bottom;
  MoveWindow(run.mainWindow, outer.left, outer.top, frameWidth + width,
             frameHeight + height + run.toolbarHeight, TRUE);
  if (state.settings.windowMode && !run.visibleStyle) {
    run.visibleStyle = 1;
    ApplyWindowStyle();
  }
  return 0;
}

// Copies at most kWindowTitleSize-1 bytes. It steps two bytes over a double-byte lead byte of the
// current charset, but one byte when that lead byte is followed by the terminator.
int SetMainWindowTitle(const char* text) {
  SystemState& state = State();
  char* title = state.settings.windowTitle;
  // A longer title is cut before the character that would not fit whole.
  int length = 0;
  while (text[length] != '\0' && length < kWindowTitleSize - 1) {
    const int step = IsDbcsLeadByte(text + length, GetCharsetCode()) && text[length + 1] != '\0'
                         ? 2
                         : 1;
    // When only one byte of room is left and the next character takes two, the loop stops there,
    // so the title ends one byte short of the limit.
    if (length + step > kWindowTitleSize - 1) break;
    length += step;
  }
  CopyStringN(title, text, length);
  if (state.run.mainWindow) SetWindowTextA(state.run.mainWindow, title);
  return 0;
}

// Resource 0 selects the system's default application icon, and any other id is loaded from the
// program's instance. The class icon is replaced only when the window exists.
int SetWindowIconResource(int resourceId) {
  SystemState& state = State();
  state.settings.iconResourceId = resourceId;
  if (state.run.mainWindow) {
    HICON icon = LoadIconA(resourceId ? state.run.instance : nullptr,
                           resourceId ? MAKEINTRESOURCEA(resourceId) : IDI_APPLICATION);
    SetClassLongPtrA(state.run.mainWindow, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
  }
  return 0;
}

int SetRunWhileInactive(int flag) {
  State().settings.runWhileInactive = flag;
  return 0;
}

// Tracks the inverse of the flag in dwmCompositionOff and skips a call when the state already
// matches. The state is updated even when the DWM function was not loaded and so is not called.
int EnableDwmComposition(int flag) {
  SystemState& state = State();
  const int off = flag == 0 ? 1 : 0;
  if (off == state.run.dwmCompositionOff) return 0;
  if (state.dlls.dwmapi.DwmEnableComposition) state.dlls.dwmapi.DwmEnableComposition(flag);
  state.run.dwmCompositionOff = off;
  return 0;
}

int IsEndRequested() { return State().run.endRequested; }

HWND__* GetMainWindow() { return State().run.mainWindow; }

int IsWindowMode() { return State().settings.windowMode; }

int IsAppActive() { return State().run.active; }

int IsRunWhileInactive() { return State().settings.runWhileInactive; }

int IsCloseRequested() { return State().run.closeRequested; }

// Once the runtime is initialised, this returns the desktop values stored there instead of live
// ones; before that it reads the screen directly. Null outputs are skipped.
int GetDesktopMode(int* width, int* height, int* colorBits) {
  const SystemRuntime& run = State().run;
  DesktopMode mode;
  if (run.initialised) {
    mode = {run.desktopWidth, run.desktopHeight, run.desktopColorBits};
  } else {
    mode = ReadDesktopMode();
  }
  if (width) *width = mode.width;
  if (height) *height = mode.height;
  if (colorBits) *colorBits = mode.colorBits;
  return 0;
}
