// A small program for the outside window check: "window_probe TITLE" starts
// the library with a 320 x 240 screen at scale 2 and runs the frame loop
// until the window is closed, ending with PumpMessages' last result (-1);
// "window_probe --close TITLE" closes that window as its close box would;
// "window_probe --end TITLE" does the same, waits for the window's program to
// end and prints "exit N", N the program's exit code as Windows keeps it;
// "window_probe --close-box CAPTION" prints the text of the message box with
// that caption and closes it; "window_probe --end-box CAPTION" does the same,
// then waits for the box's program to end and prints "exit N" on a line of
// its own; "window_probe --console-text TITLE" waits until
// the program whose window that is has ended, then prints the lines of its
// console (kept alive by this attachment after the program let it go);
// "window_probe --draw TITLE" keeps the library's default renderer choice
// (the device when one can be made) and draws and presents a frame of two
// boxes every pass, printing "presented" once the first frame is presented;
// "window_probe --desktop" makes a window and prints "desktop ready" when it
// could (see DesktopReady).
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "Ombrel.h"
#include "graphics/screen_settings.h"

namespace {

constexpr int kLoopLimitMilliseconds = 120000;
constexpr int kTimedOut = 2;

// The program's exit code as the system keeps it, once it has ended; false
// when it has not ended within the loop limit.
bool WaitForExitCode(HANDLE process, DWORD* code) {
  return WaitForSingleObject(process, kLoopLimitMilliseconds) == WAIT_OBJECT_0 &&
         GetExitCodeProcess(process, code);
}

void PrintExitCode(DWORD code) {
  printf("exit %ld\n", static_cast<long>(static_cast<LONG>(code)));
  fflush(stdout);
}

int CloseWindowTitled(const char* title) {
  // The class name is the title.
  HWND window = FindWindowA(title, nullptr);
  if (!window) return 1;
  PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  return 0;
}

// The code comes from the system's record of the process, so it holds even
// when Wine's server kills the Unix process a program leaves behind (a
// SIGKILL about half a second after its last thread ended, which the shell
// sees as status 137).
int EndWindowTitled(const char* title) {
  HWND window = FindWindowA(title, nullptr);
  if (!window) return 1;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process) return 4;
  PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  DWORD code = 0;
  const bool ended = WaitForExitCode(process, &code);
  CloseHandle(process);
  if (!ended) return 5;
  PrintExitCode(code);
  return 0;
}

int CloseMessageBox(const char* caption, bool waitForEnd) {
  HWND box = FindWindowA(nullptr, caption);
  if (!box) return 1;
  HANDLE process = nullptr;
  if (waitForEnd) {
    DWORD processId = 0;
    GetWindowThreadProcessId(box, &processId);
    process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return 4;
  }
  char text[1024] = {};
  // A message box shows its text in the static control 0xFFFF.
  GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
  fputs(text, stdout);
  fflush(stdout);
  PostMessageA(box, WM_CLOSE, 0, 0);
  if (!waitForEnd) return 0;
  DWORD code = 0;
  const bool ended = WaitForExitCode(process, &code);
  CloseHandle(process);
  if (!ended) return 5;
  printf("\n");
  PrintExitCode(code);
  return 0;
}

int PrintConsoleText(const char* title) {
  HWND window = FindWindowA(title, nullptr);
  if (!window) return 1;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
  if (!process) return 4;
  // Our own output goes to a pipe, not a console; the text goes there too.
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  FreeConsole();
  if (!AttachConsole(processId)) return 2;
  HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (screen == INVALID_HANDLE_VALUE) return 3;
  const DWORD waited = WaitForSingleObject(process, kLoopLimitMilliseconds);
  CloseHandle(process);
  if (waited != WAIT_OBJECT_0 || !GetConsoleScreenBufferInfo(screen, &info)) return 5;
  const int width = info.dwSize.X;
  char line[1024];
  for (SHORT y = 0; y <= info.dwCursorPosition.Y && width < static_cast<int>(sizeof line); ++y) {
    DWORD read = 0;
    ReadConsoleOutputCharacterA(screen, line, width, COORD{0, y}, &read);
    while (read > 0 && line[read - 1] == ' ') --read;
    line[read++] = '\n';
    DWORD written = 0;
    WriteFile(output, line, read, &written, nullptr);
  }
  CloseHandle(screen);
  FreeConsole();
  return 0;
}

// Wine starts the desktop's process for a server's first program that needs
// it and waits 10 s for it; a program whose wait ran out (on a busy machine)
// gets, for its whole life, a display driver that makes no window. Printing
// only when a window was made tells the caller the desktop is up for the
// programs after it.
int DesktopReady() {
  HWND window = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (!window) {
    puts("no window could be made: the desktop was not up");
    return 1;
  }
  DestroyWindow(window);
  puts("desktop ready");
  fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--desktop") == 0) return DesktopReady();
  if (argc == 3 && strcmp(argv[1], "--close") == 0) return CloseWindowTitled(argv[2]);
  if (argc == 3 && strcmp(argv[1], "--end") == 0) return EndWindowTitled(argv[2]);
  if (argc == 3 && strcmp(argv[1], "--close-box") == 0) return CloseMessageBox(argv[2], false);
  if (argc == 3 && strcmp(argv[1], "--end-box") == 0) return CloseMessageBox(argv[2], true);
  if (argc == 3 && strcmp(argv[1], "--console-text") == 0) return PrintConsoleText(argv[2]);
  const bool draw = argc == 3 && strcmp(argv[1], "--draw") == 0;
  if (argc != 2 && !draw) return 3;
  EnableLogOutput(0);
  if (!draw) EnableHardwareRender(0);
  ChangeWindowMode(1);
  SetWindowScale(2.0, -1.0);
  SetScreenMode(320, 240, 32, 60);
  SetMainWindowTitle(argv[argc - 1]);
  if (InitLibrary() != 0) return 4;
  // The drawing run is there to show the device's frame.
  if (draw && !GetScreenSettings().hardwareOn) {
    EndLibrary();
    return 5;
  }
  const int start = GetTickMilliseconds();
  int result = 0;
  bool presented = false;
  while ((result = PumpMessages()) == 0) {
    if (draw) {
      SelectDrawTarget(-2);
      PaintFilledBox(0, 0, 320, 240, ComposeColorCode(30, 160, 90));
      PaintFilledBox(0, 0, 160, 120, ComposeColorCode(200, 40, 40));
      // The outside check captures the window once this line is out: the
      // window shows long before the device's first frame on a busy machine.
      if (PresentScreen() == 0 && !presented) {
        presented = true;
        puts("presented");
        fflush(stdout);
      }
    }
    if (GetTickMilliseconds() - start > kLoopLimitMilliseconds) {
      result = kTimedOut;
      break;
    }
    Sleep(10);
  }
  EndLibrary();
  return result;
}
