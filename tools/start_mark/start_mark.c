// The entry point of every program the project builds. Before the C runtime,
// static constructors or main run, it creates the file that OMBREL_START_MARK
// names (nothing when the variable is unset), so that whoever started the
// program can tell a start that ended before reaching it from one whose
// program ran and failed. Only kernel32 is called: nothing else is set up yet.
// The code lives in a section of its own, so that a runner can see from the
// file's headers that its entry point is this one.
#include <windows.h>

int mainCRTStartup(void);
int WinMainCRTStartup(void);

// Long enough for any path a runner gives; a longer one leaves no mark,
// which reads as a start that did not reach the program.
enum { kMarkPathCapacity = 1024 };

#if defined(__i386__)
// The loader gives the entry only 4-byte stack alignment on 32-bit Windows.
#define START_MARK_ENTRY __attribute__((section(".stmark"), force_align_arg_pointer, used))
#else
#define START_MARK_ENTRY __attribute__((section(".stmark"), used))
#endif

START_MARK_ENTRY static void CreateStartMark(void) {
  WCHAR path[kMarkPathCapacity];
  const DWORD length = GetEnvironmentVariableW(L"OMBREL_START_MARK", path, kMarkPathCapacity);
  if (length == 0 || length >= kMarkPathCapacity) return;
  const HANDLE mark = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (mark != INVALID_HANDLE_VALUE) CloseHandle(mark);
}

// The names are fixed by assembler labels, so the linker's -e takes the same
// symbol on both processors (32-bit C names would gain an underscore).
int MarkStartThenMain(void) __asm__("ombrel_start_mark_console");
int MarkStartThenWinMain(void) __asm__("ombrel_start_mark_windows");

START_MARK_ENTRY int MarkStartThenMain(void) {
  CreateStartMark();
  return mainCRTStartup();
}

START_MARK_ENTRY int MarkStartThenWinMain(void) {
  CreateStartMark();
  return WinMainCRTStartup();
}
