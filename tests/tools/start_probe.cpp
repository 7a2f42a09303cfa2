// A program for the check of tools/wine-run.sh's second starts. "pass" says
// whether its start mark was made before static objects were constructed and
// ends with 0; "silent" ends with 3 having written nothing.
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

bool MarkExists() {
  wchar_t path[1024];
  const DWORD length = GetEnvironmentVariableW(L"OMBREL_START_MARK", path, 1024);
  return length > 0 && length < 1024 && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Looked at from the first of the C runtime's initializers, which its
// start-up runs before any static constructor of whatever priority: a mark
// made by a constructor, even the earliest, is not there yet. The flag is
// constant-initialized, so no constructor writes it afterwards.
bool markedBeforeConstruction = false;

int RecordMarkBeforeConstruction() {
  markedBeforeConstruction = MarkExists();
  return 0;
}

[[maybe_unused]] __attribute__((used, section(".CRT$XIB"))) int (*const recordMarkBeforeConstruction)() =
    RecordMarkBeforeConstruction;

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "silent") == 0) return 3;
  std::printf("start mark before static construction: %s\n", markedBeforeConstruction ? "yes" : "no");
  return 0;
}
