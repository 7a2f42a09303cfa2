/*
 * Shows or hides the system cursor, turns the cursor position into client coordinates, brings the
 * menu bar and cursor back in full screen, and reads and writes clipboard text. Every function
 * works on the shared SystemState for the main window and the cursor flags. ClipboardText holds
 * the clipboard for one read, fetching the CF_TEXT block and its lock only when asked. When it
 * goes out of scope it unlocks first and then closes the clipboard.
 */
#include <windows.h>

#include "system/string_helpers.h"
#include "system/system_state.h"
#include "system/window_links.h"
#include "system/window_mode.h"

namespace {

SystemState& State() { return GetSystemState(); }

// Unlocks and closes whatever the clipboard read opened.
class ClipboardText {
 public:
  // open_ records whether OpenClipboard succeeded, so the destructor closes the clipboard only
  // when it was really opened.
  explicit ClipboardText(HWND owner) : open_(OpenClipboard(owner) != 0) {}
  ~ClipboardText() {
    // The block is unlocked before the clipboard is closed, because the handle belongs to the
    // clipboard and is not used after CloseClipboard.
    if (text_) GlobalUnlock(data_);
    if (open_) CloseClipboard();
  }
  ClipboardText(const ClipboardText&) = delete;
  ClipboardText& operator=(const ClipboardText&) = delete;

  bool IsOpen() const { return open_; }
  HGLOBAL Data() {
    if (!data_) data_ = GetClipboardData(CF_TEXT);
    return data_;
  }
  const char* Lock() {
    if (!text_ && Data()) text_ = static_cast<const char*>(GlobalLock(data_));
    return text_;
  }

 private:
  bool open_;
  HGLOBAL data_ = nullptr;
  const char* text_ = nullptr;
};

}  // namespace

// A flag of -1 keeps the stored setting and forces the cursor state to be applied again; any other
// flag is stored and applied only when the visible state changes. The cursor also shows whenever
// the menu bar is shown.
int SetCursorVisible(int flag) {
  SystemRuntime& run = State().run;
  if (flag != -1) run.cursorVisible = flag;
  const int show = run.cursorVisible == 1 || IsMenuBarShown() ? 1 : 0;
  if (flag != -1 && show == run.cursorShown) return 0;
  if (show) {
    // ShowCursor keeps a display counter, and the cursor is visible only while it is at least 0.
    // So the loops push it across that line however many calls came before. Example: with the
    // counter at -3, ShowCursor(TRUE) returns -2, -1 and then 0, which takes three calls.
    while (ShowCursor(TRUE) < 0) {
    }
  } else {
    while (ShowCursor(FALSE) >= 0) {
    }
  }
  // The posted WM_SETCURSOR makes the window choose its cursor again under the new state.
  PostMessageA(run.mainWindow, WM_SETCURSOR, reinterpret_cast<WPARAM>(run.mainWindow), 0);
  run.cursorShown = show;
  return 0;
}

int GetMouseClientPos(int* x, int* y) {
  const SystemState& state = State();
  POINT cursor = {};
  GetCursorPos(&cursor);
  int posX = cursor.x;
  int posY = cursor.y;
  if (state.settings.windowMode) {
    double scaleX = 1.0;
    double scaleY = 1.0;
    GetWindowScale(&scaleX, &scaleY);
    // Window mode removes the client origin and the toolbar and then undoes the window scale.
    // Example: with the client left edge at 100, a cursor at x 300 and scaleX 2.0, the result is
    // (300 - 100) / 2 = 100.
    posX = static_cast<int>((posX - state.run.clientScreenRect.left) / scaleX);
    posY = static_cast<int>((posY - state.run.clientScreenRect.top - state.run.toolbarHeight) /
                            scaleY);
  }
  if (x) *x = posX;
  if (y) *y = posY;
  return 0;
}

int AutoShowMenuBar() {
  const SystemState& state = State();
  if (state.settings.windowMode) return 0;
  if (GetWindowLinks().hardwareOn()) {
    POINT cursor = {};
    GetCursorPos(&cursor);
    // With the hardware path on, the cursor state is applied again only when the cursor is more
    // than 60 pixels from the top, and the menu bar is left alone.
    if (cursor.y > 60) SetCursorVisible(state.run.cursorVisible);
    return 0;
  }
  GetWindowLinks().refreshDialogBoxMode(0);
  SetCursorVisible(state.run.cursorVisible);
  SetMenuBarVisible(state.run.menuHidden ? 0 : 1);
  return 0;
}

int ReadClipboardText(char* buffer, int bufferSize) {
  ClipboardText clipboard(State().run.mainWindow);
  if (!clipboard.IsOpen()) return -1;
  if (!IsClipboardFormatAvailable(CF_TEXT)) return -1;
  HGLOBAL data = clipboard.Data();
  if (!data) return -1;
  // A null buffer asks for the size: the block size plus one byte for a terminator, which is the
  // buffer size a caller allocates before the second call.
  if (!buffer) return static_cast<int>(GlobalSize(data)) + 1;
  if (bufferSize < 1) return -1;
  const char* text = clipboard.Lock();
  if (!text) return -1;
  // The block may lack a terminator within its size; never read past it.
  const size_t blockSize = GlobalSize(data);
  size_t length = 0;
  // At most bufferSize - 1 bytes are copied, so the terminator written after them always fits.
  while (length < blockSize && length < static_cast<size_t>(bufferSize) - 1 &&
         text[length] != '\0') {
    ++length;
  }
  CopyBytes(buffer, text, length);
  buffer[length] = '\0';
  return 0;
}

int WriteClipboardText(const char* text) {
  const size_t length = StringLength(text);
  // The clipboard needs a movable global block. It is filled with the text and its terminator and
  // unlocked before it is handed over.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length + 1);
  if (!block) return -1;
  void* bytes = GlobalLock(block);
  if (!bytes) {
    GlobalFree(block);
    return -1;
  }
  CopyBytes(bytes, text, length + 1);
  GlobalUnlock(block);
  if (!OpenClipboard(State().run.mainWindow)) {
    GlobalFree(block);
    return -1;
  }
  // Once SetClipboardData succeeds, the clipboard owns the block and it must not be freed; the
  // block is freed here only on each failure path.
  EmptyClipboard();
  const bool placed = SetClipboardData(CF_TEXT, block) != nullptr;
  CloseClipboard();
  if (!placed) {
    GlobalFree(block);
    return -1;
  }
  return 0;
}
