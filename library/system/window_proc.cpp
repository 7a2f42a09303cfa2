/*
 * Main window procedure and its helpers. Activation, painting, sizing, display changes, character
 * input, IME, file drops, sockets and close messages go to handlers that update the shared runtime
 * state and call into the window links. Closing runs as RequestMainWindowClose, then a posted
 * WM_CLOSE, then DestroyWindow, then WM_DESTROY, which sets windowDestroyed and endRequested.
 * EndWindow drives that sequence by pumping messages until the window is destroyed, and then
 * releases the window class, key input, dropped-file paths, the timer period and the layered
 * bitmap. Each dropped path is a separate tracked allocation that only ClearDroppedFiles frees.
 */
#include <windows.h>
#include <shellapi.h>

#include "system/clock.h"
#include "system/ime.h"
#include "system/input_devices.h"
#include "system/key_input.h"
#include "system/log.h"
#include "system/main_window.h"
#include "system/message_pump.h"
#include "system/network.h"
#include "system/os_version.h"
#include "system/system_info.h"
#include "system/system_state.h"
#include "system/tracked_memory.h"
#include "system/window_links.h"
#include "system/window_geometry.h"
#include "system/window_mode.h"

namespace {

// Maps a virtual key seen in WM_KEYDOWN to the character code pushed into the input-character
// queue, so keys that produce no WM_CHAR still reach text input.
struct KeyTranslation {
  WPARAM virtualKey;
  int character;
};

constexpr KeyTranslation kKeyTranslations[] = {
    {VK_DELETE, 0x10}, {VK_LEFT, 0x1D}, {VK_RIGHT, 0x1C}, {VK_UP, 0x1E},   {VK_DOWN, 0x1F},
    {VK_HOME, 0x1A},   {VK_END, 0x19},  {VK_PRIOR, 0x17}, {VK_NEXT, 0x15},
};

SystemState& State() { return GetSystemState(); }

// Keeps run.windowRect equal to the window's current screen rectangle; WM_MOVING uses it to pin
// the window in full-screen.
void RefreshWindowRect(HWND window) { GetWindowRect(window, &State().run.windowRect); }

// ShowCursor keeps a display counter, so it is lowered until it goes negative; only then is the
// cursor hidden no matter how many times it was shown before.
void HideCursorWhileRequested() {
  if (State().run.cursorShown) return;
  SetCursor(nullptr);
  while (ShowCursor(FALSE) > -1) {
  }
}

// Only the listed control codes and everything from 0x20 up are queued; any other control
// character is dropped.
bool IsPushedCharacter(WPARAM code) {
  switch (code) {
    case 0x01: case 0x03: case 0x08: case 0x09: case 0x0D:
    case 0x10: case 0x16: case 0x18: case 0x1B:
      return true;
    default:
      return code >= 0x20;
  }
}

// In windowed mode with hardware on, a failing present on activation triggers graphics recovery.
// In full-screen after initialisation, graphics recover only when HIWORD(wParam), the minimised
// flag, is 0, and movies resume. Otherwise movies resume only when runWhileInactive is off, the
// same case in which OnDeactivate paused them.
void OnActivate(WPARAM wParam) {
  SystemState& state = State();
  SystemRuntime& run = state.run;
  const WindowLinks& up = GetWindowLinks();
  StartImeReopenIfOpen();
  const bool fullScreen = state.settings.windowMode == 0;
  // A windowed device that cannot present has lost its surfaces.
  if (!fullScreen && up.hardwareOn() && up.presentOnActivation() != 0) {
    up.recoverGraphics();
  }
  if (fullScreen && run.initialised) {
    if (HIWORD(wParam) == 0) up.recoverGraphics();
    up.resumeMovies();
  } else if (!state.settings.runWhileInactive) {
    up.resumeMovies();
  }
  ReacquireInputDevices();
  RefreshJoypadEffects();
}

// In full-screen on Vista or later, or without hardware, the desktop display mode is restored and
// the window minimised. When a display object exists, DWM composition is turned back on if it had
// been turned off. Without a restore handler a close is requested; with one, movies pause and the
// function returns early, skipping input reacquisition.
void OnDeactivate() {
  SystemState& state = State();
  const WindowLinks& up = GetWindowLinks();
  const bool fullScreen = state.settings.windowMode == 0;
  if (fullScreen) {
    if (GetOsVersionCode() >= kOsWindowsVista || !up.hardwareOn()) {
      ChangeDisplaySettingsA(nullptr, 0);
      ShowWindow(state.run.mainWindow, SW_MINIMIZE);
    }
    if (up.hasDisplayObject()) {
      if (state.run.dwmCompositionOff) EnableDwmComposition(1);
      if (!up.restoreHandlerSet()) {
        AppendLog("復元関数が登録されていないため終了します\n");
        RequestMainWindowClose();
        return;
      }
      up.pauseMovies();
      RefreshJoypadEffects();
      return;
    }
  }
  if (!state.settings.runWhileInactive) up.pauseMovies();
  ReacquireInputDevices();
  RefreshJoypadEffects();
}

// The active flag is recorded even while the window is being created; only the activation handlers
// are skipped then.
void OnActivateMessage(WPARAM wParam) {
  SystemRuntime& run = State().run;
  const bool active = LOWORD(wParam) != WA_INACTIVE;
  run.active = active ? 1 : 0;
  if (run.windowCreating) return;
  if (active) {
    OnActivate(wParam);
  } else {
    OnDeactivate();
  }
}

// BeginPaint and EndPaint run in every mode, so the region is validated even in full-screen, where
// nothing is drawn. The painting flag brackets the repaint call.
void OnPaint(HWND window) {
  SystemState& state = State();
  PAINTSTRUCT paint;
  BeginPaint(window, &paint);
  if (state.settings.windowMode) {
    state.run.painting = 1;
    if (!state.run.initialised) {
      FillRect(paint.hdc, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    } else {
      const IntRect region = {paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                              paint.rcPaint.bottom};
      GetWindowLinks().repaint(&region);
    }
    state.run.painting = 0;
  }
  EndPaint(window, &paint);
}

// FitSizingToAspect adjusts the proposed rectangle in place and returns a single scale, which is
// stored for both axes, so dragging the frame always leaves a uniform scale.
void OnSizing(WPARAM edge, RECT* proposed) {
  SystemRuntime& run = State().run;
  RECT outer;
  RECT client;
  if (!GetWindowRect(run.mainWindow, &outer) || !GetClientRect(run.mainWindow, &client)) return;
  int screenWidth = 0;
  int screenHeight = 0;
  GetWindowLinks().screenModeSize(&screenWidth, &screenHeight);
  const SizingFrame frame = {
      (outer.right - outer.left) - client.right,
      (outer.bottom - outer.top) - client.bottom,
      run.desktopWidth,
      run.desktopHeight,
      screenWidth,
      screenHeight,
  };
  SizingRect rect = {proposed->left, proposed->top, proposed->right, proposed->bottom};
  const double scale = FitSizingToAspect(static_cast<int>(edge), frame, &rect);
  *proposed = {rect.left, rect.top, rect.right, rect.bottom};
  State().settings.windowScaleX = scale;
  State().settings.windowScaleY = scale;
}

// In full-screen, or during ChangeWindowMode, the notice only ends the wait loop. In windowed mode
// a new desktop equal to the screen mode's state is harmless. Otherwise the program goes on only
// with a restore handler, a depth other than 24, 8 bits only when unchanged, and a desktop at
// least as large as the screen mode. Example: a 1920×1080×32 desktop with a 640×480×32 screen goes
// on; an 800×600×8 desktop with a 32-bit screen closes.
void OnDisplayChange(WPARAM wParam, LPARAM lParam) {
  SystemState& state = State();
  SystemRuntime& run = state.run;
  if (state.settings.windowMode == 0 || run.modeChangeInProgress) {
    run.displayChanged = 1;
    return;
  }
  const int bits = static_cast<int>(wParam);
  const int width = LOWORD(lParam);
  const int height = HIWORD(lParam);
  int screenWidth = 0;
  int screenHeight = 0;
  int screenBits = 0;
  const WindowLinks& up = GetWindowLinks();
  up.queryScreenState(&screenWidth, &screenHeight, &screenBits);
  if (bits == screenBits && width == screenWidth && height == screenHeight) {
    run.displayChanged = 1;
    return;
  }
  const bool survived = up.restoreHandlerSet() && bits != 24 &&
                        (bits != 8 || bits == screenBits) && width >= screenWidth &&
                        height >= screenHeight;
  if (survived) {
    up.resumeMovies();
    run.displayChanged = 1;
    return;
  }
  AppendLog("復元関数が登録されていないためか画面が２４ビットカラーに変更されたため終了します\n");
  AppendLog("またはスクリーンが小さすぎるためか色ビット数の違いが大きいためか終了します\n");
  RequestMainWindowClose();
}

// Index 0xFFFFFFFF makes DragQueryFileA return the file count. Each path gets length+1 bytes for
// its terminator. Files past kDroppedFileLimit in total, or after a failed allocation, are
// ignored, and DragFinish always releases the handle. Paths pile up across drops until
// ClearDroppedFiles.
void OnDropFiles(HDROP drop) {
  SystemRuntime& run = State().run;
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count && run.droppedFileCount < kDroppedFileLimit; ++i) {
    const UINT length = DragQueryFileA(drop, i, nullptr, 0);
    auto* path = static_cast<char*>(TRACKED_ALLOC(static_cast<size_t>(length) + 1));
    if (!path) break;
    DragQueryFileA(drop, i, path, length + 1);
    run.droppedFiles[run.droppedFileCount++] = path;
  }
  DragFinish(drop);
}

}  // namespace

// Most cases fall through to DefWindowProcA after their handling; only those that return early
// keep the default behaviour away.
LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SystemState& state = State();
  SystemRuntime& run = state.run;
  switch (message) {
    case WM_ACTIVATE:
      OnActivateMessage(wParam);
      break;
    case WM_ACTIVATEAPP:
      // Only losing activation is handled here, as WA_INACTIVE; gaining it is left to WM_ACTIVATE.
      if (wParam == 0) OnActivateMessage(WA_INACTIVE);
      break;
    case WM_PAINT:
      OnPaint(window);
      break;
    case WM_MOVE:
      RefreshWindowRect(window);
      if (state.settings.windowMode && !run.modeChangeInProgress) HandleWindowMove(lParam);
      break;
    case WM_SIZE:
      RefreshWindowRect(window);
      // A maximise does not resize the window; it requests a mode switch when switching is
      // allowed. Any other size change resets the placement to the scaled size.
      if (wParam != SIZE_MAXIMIZED) {
        AdjustWindowPlacement();
      } else if (state.settings.windowModeChangeAllowed) {
        run.altEnterRequested = 1;
      }
      break;
    case WM_SIZING:
      RefreshWindowRect(window);
      if (state.settings.windowMode) OnSizing(wParam, reinterpret_cast<RECT*>(lParam));
      break;
    case WM_MOVING:
      RefreshWindowRect(window);
      // In full-screen the dragged rectangle is replaced by the current one, so the window cannot
      // move.
      if (!state.settings.windowMode) *reinterpret_cast<RECT*>(lParam) = run.windowRect;
      break;
    case WM_DISPLAYCHANGE:
      OnDisplayChange(wParam, lParam);
      break;
    case WM_NCHITTEST:
      if (GetWindowLinks().hardwareOn() && !state.settings.windowMode &&
          static_cast<short>(HIWORD(lParam)) < 8) {
        return HTMENU;
      }
      break;
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      HideCursorWhileRequested();
      break;
    case WM_KEYDOWN:
      if (HasInputCharRoom()) {
        // Every translation entry that matches pushes its character, and only while the input
        // queue has room.
        for (const KeyTranslation& key : kKeyTranslations) {
          if (key.virtualKey == wParam) PushInputChar(key.character);
        }
      }
      break;
    case WM_CHAR:
      // A line feed is queued as a carriage return.
      if (wParam == 0x0A) {
        PushInputChar(0x0D);
      } else if (IsPushedCharacter(wParam)) {
        PushInputChar(static_cast<int>(wParam));
      }
      break;
    case WM_SYSCHAR:
      // Enter pressed with Alt arrives as WM_SYSCHAR 0x0D; returning 0 skips DefWindowProcA for
      // it.
      if (wParam == 0x0D && state.settings.windowModeChangeAllowed) {
        run.altEnterRequested = 1;
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // The low four bits of the command are masked off before comparing. Returning 1 without
      // DefWindowProcA stops the screen saver and monitor power-off from starting.
      if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) return 1;
      break;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
      return HandleImeMessage(window, message, wParam, lParam);
    case WM_DROPFILES:
      OnDropFiles(reinterpret_cast<HDROP>(wParam));
      break;
    case MM_MCINOTIFY:
      GetWindowLinks().mciNotify();
      break;
    case kSocketWindowMessage:
      return HandleSocketMessage(wParam, lParam);
    case WM_CLOSE:
      AppendLog("ウインドウを閉じようとしています\n");
      // Destroys the stored main window, or the receiving window if none is stored yet. Returning
      // 0 keeps DefWindowProcA from destroying it a second time.
      DestroyWindow(run.mainWindow ? run.mainWindow : window);
      return 0;
    case WM_DESTROY:
      AppendLog("ウインドウが破棄されようとしています\n");
      // windowDestroyed ends the message-pumping loop in EndWindow.
      run.windowDestroyed = 1;
      PostQuitMessage(0);
      run.endRequested = 1;
      AppendLog("ソフトを終了する準備が整いました\n");
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Acts only once. The close is posted, not sent, so it takes effect on the next message pump.
void RequestMainWindowClose() {
  SystemRuntime& run = State().run;
  if (run.closeRequested) return;
  run.closeRequested = 1;
  PostMessageA(run.mainWindow, WM_CLOSE, 0, 0);
}

// WM_MOVE packs the client area's screen position as signed 16-bit values. The cast keeps negative
// positions, for example on a monitor to the left, and the stored rectangle takes the current
// client size.
int HandleWindowMove(LPARAM lParam) {
  SystemRuntime& run = State().run;
  RECT client;
  if (!GetClientRect(run.mainWindow, &client)) return 0;
  const int x = static_cast<short>(LOWORD(lParam));
  const int y = static_cast<short>(HIWORD(lParam));
  run.clientScreenRect = {x, y, x + client.right, y + client.bottom};
  return 0;
}

// Attaches this thread's input to the foreground thread so SetForegroundWindow is allowed, and
// zeroes the foreground lock timeout for the call before restoring the saved value. There is no
// attach when no foreground thread exists or it is this thread. With topmost 1, the stored main
// window, not the parameter, is made topmost.
void ForceForegroundWindow(HWND window, int topmost) {
  const DWORD foregroundThread = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
  const DWORD ownThread = GetWindowThreadProcessId(window, nullptr);
  const bool attach = foregroundThread != 0 && foregroundThread != ownThread;
  if (attach) AttachThreadInput(ownThread, foregroundThread, TRUE);
  DWORD savedTimeout = 0;
  SystemParametersInfoA(SPI_GETFOREGROUNDLOCKTIMEOUT, 0, &savedTimeout, 0);
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0, nullptr, 0);
  SetForegroundWindow(window);
  SystemParametersInfoA(SPI_SETFOREGROUNDLOCKTIMEOUT, 0,
                        reinterpret_cast<void*>(static_cast<uintptr_t>(savedTimeout)), 0);
  if (attach) AttachThreadInput(ownThread, foregroundThread, FALSE);
  if (topmost == 1) {
    SetWindowPos(State().run.mainWindow, HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW);
  }
}

// Shifts both the top and the bottom down by toolbarHeight; for example a stored (100,100,740,610)
// with a 30-pixel toolbar gives (100,130,740,640).
int GetClientScreenRect(RECT* rect) {
  const SystemRuntime& run = State().run;
  *rect = run.clientScreenRect;
  rect->top += run.toolbarHeight;
  rect->bottom += run.toolbarHeight;
  return 0;
}

// Frees each stored path, nulls its slot and resets the count, so a later drop starts from slot 0.
int ClearDroppedFiles() {
  SystemRuntime& run = State().run;
  for (int i = 0; i < run.droppedFileCount; ++i) {
    FreeTrackedMemory(run.droppedFiles[i]);
    run.droppedFiles[i] = nullptr;
  }
  run.droppedFileCount = 0;
  return 0;
}

// Re-enables the IME if its function was loaded, raises the cursor counter back to 0 or above, and
// marks the cursor shown. If no close was requested yet, it requests one and pumps messages until
// WM_DESTROY, until the window is gone, or until the pump returns non-zero; the class is
// unregistered only after that, since it cannot be unregistered while a window of it exists. The
// timer period and the layered bitmap are released whether or not a window exists.
int EndWindow() {
  SystemState& state = State();
  SystemRuntime& run = state.run;
  RestoreScreenSaver();
  if (run.mainWindow) {
    if (state.dlls.user32.WINNLSEnableIME) state.dlls.user32.WINNLSEnableIME(run.mainWindow, TRUE);
    if (!run.cursorShown) {
      while (ShowCursor(TRUE) < 0) {
      }
      PostMessageA(run.mainWindow, WM_SETCURSOR, reinterpret_cast<WPARAM>(run.mainWindow), 0);
    }
    run.cursorShown = 1;
    run.cursorVisible = 1;
    if (!run.closeRequested) {
      RequestMainWindowClose();
      while (!run.windowDestroyed && IsWindow(run.mainWindow) && PumpMessagesCore() == 0) {
      }
    }
    UnregisterClassA(state.settings.windowClassName, run.instance);
    EndKeyInput();
    ClearDroppedFiles();
  }
  EndSmallestTimerPeriod();
  if (run.layeredBitmap) {
    DeleteObject(run.layeredBitmap);
    run.layeredBitmap = nullptr;
  }
  return 0;
}
