#include "support/start_mark.h"

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr char kMarkVariable[] = "OMBREL_START_MARK";
constexpr char kMarkSection[IMAGE_SIZEOF_SHORT_NAME] = {'.', 's', 't', 'm', 'a', 'r', 'k', '\0'};
// The headers and the section table of any program the project builds fit
// in this many bytes.
constexpr size_t kHeaderBytes = 4096;

template <typename T>
bool ReadAt(const std::vector<char>& bytes, size_t offset, T* value) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return false;
  std::memcpy(value, bytes.data() + offset, sizeof(T));
  return true;
}

LONG marksMade = 0;
LONG outputsMade = 0;

// A program still running at its time limit is ended with this code, and the
// end of that is awaited this long at most.
constexpr UINT kOutlivedExitCode = 99;
constexpr DWORD kEndingLimitMilliseconds = 10000;
// The first start and, when it never reached the program, one more.
constexpr int kMostStarts = 2;

// Closes a handle on every return path.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (valid()) CloseHandle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

std::string Win32Failure(const std::string& call) {
  return call + " failed, error " + std::to_string(GetLastError());
}

// A file in the temporary folder that no other start, of this process or
// another, writes into.
std::string FreshOutputPath() {
  char folder[MAX_PATH];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) return "";
  return std::string(folder) + "program-output-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(InterlockedIncrement(&outputsMade)) + ".txt";
}

std::string ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Waits for the started process within the limit; one that outlives it is
// ended, so that no run waits forever on a program that hangs.
void AwaitEnd(HANDLE process, unsigned timeoutMilliseconds, ProgramRun* run) {
  const DWORD waited = WaitForSingleObject(process, timeoutMilliseconds);
  if (waited == WAIT_TIMEOUT) {
    run->outlived = true;
    const bool ended = TerminateProcess(process, kOutlivedExitCode) &&
                       WaitForSingleObject(process, kEndingLimitMilliseconds) == WAIT_OBJECT_0;
    run->failure = "still running after " + std::to_string(timeoutMilliseconds) + " ms; " +
                   (ended ? "ended there" : "could not be ended");
    return;
  }
  DWORD code = 0;
  if (waited != WAIT_OBJECT_0) {
    run->failure = Win32Failure("WaitForSingleObject on the program");
  } else if (!GetExitCodeProcess(process, &code)) {
    run->failure = Win32Failure("GetExitCodeProcess");
  } else {
    run->exited = true;
    run->code = static_cast<int>(code);
  }
}

// One start: the program writes into a file of its own, read when it has
// ended, so that a program that wrote nothing is known.
ProgramRun StartOnce(const std::string& exe, std::string command, const std::string& folder,
                     unsigned timeoutMilliseconds) {
  ProgramRun run;
  const std::string outputPath = FreshOutputPath();
  if (outputPath.empty()) {
    run.failure = Win32Failure("GetTempPathA");
    return run;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const OwnedHandle output(CreateFileA(outputPath.c_str(), GENERIC_WRITE, sharing, &inherit, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!output.valid()) {
    run.failure = Win32Failure("CreateFileA of " + outputPath);
    return run;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output.get();
  startup.hStdError = output.get();
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                      folder.empty() ? nullptr : folder.c_str(), &startup, &process)) {
    run.failure = Win32Failure("CreateProcessA of " + exe);
  } else {
    const OwnedHandle thread(process.hThread);
    const OwnedHandle owned(process.hProcess);
    AwaitEnd(owned.get(), timeoutMilliseconds, &run);
  }
  run.output = ReadWhole(outputPath);
  DeleteFileA(outputPath.c_str());
  return run;
}

}  // namespace

bool CarriesStartMark(const std::string& exe) {
  std::ifstream file(exe, std::ios::binary);
  std::vector<char> bytes(kHeaderBytes);
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(file.gcount()));
  IMAGE_DOS_HEADER dos;
  if (!ReadAt(bytes, 0, &dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0) return false;
  const size_t pe = static_cast<size_t>(dos.e_lfanew);
  DWORD signature = 0;
  IMAGE_FILE_HEADER header;
  DWORD entry = 0;
  // The entry point's place is the same in the 32- and 64-bit optional headers.
  const size_t entryOffset = pe + sizeof signature + sizeof header + offsetof(IMAGE_OPTIONAL_HEADER32, AddressOfEntryPoint);
  if (!ReadAt(bytes, pe, &signature) || signature != IMAGE_NT_SIGNATURE ||
      !ReadAt(bytes, pe + sizeof signature, &header) || !ReadAt(bytes, entryOffset, &entry)) {
    return false;
  }
  const size_t table = pe + sizeof signature + sizeof header + header.SizeOfOptionalHeader;
  for (size_t i = 0; i < header.NumberOfSections; ++i) {
    IMAGE_SECTION_HEADER section;
    if (!ReadAt(bytes, table + i * sizeof section, &section)) return false;
    if (std::memcmp(section.Name, kMarkSection, sizeof kMarkSection) != 0) continue;
    return entry >= section.VirtualAddress && entry - section.VirtualAddress < section.Misc.VirtualSize;
  }
  return false;
}

StartMark::StartMark(const std::string& exe) : exe_(exe) {
  if (!CarriesStartMark(exe)) return;
  char folder[MAX_PATH];
  const DWORD length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder) return;
  path_ = std::string(folder) + "start-mark-" + std::to_string(GetCurrentProcessId()) + "-" +
          std::to_string(InterlockedIncrement(&marksMade));
  DeleteFileA(path_.c_str());
  char previous[MAX_PATH * 4];
  const DWORD previousLength = GetEnvironmentVariableA(kMarkVariable, previous, sizeof previous);
  if (previousLength > 0 && previousLength < sizeof previous) {
    hadPrevious_ = true;
    previous_ = previous;
  }
  SetEnvironmentVariableA(kMarkVariable, path_.c_str());
}

StartMark::~StartMark() {
  if (path_.empty()) return;
  SetEnvironmentVariableA(kMarkVariable, hadPrevious_ ? previous_.c_str() : nullptr);
  DeleteFileA(path_.c_str());
}

bool StartMark::NeverReached(int exitCode, bool wroteOutput) const {
  if (path_.empty() || exitCode == 0 || wroteOutput) return false;
  if (GetFileAttributesA(path_.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  std::printf("%s ended with status %d (0x%lx) before its entry point ran; starting it once more\n",
              exe_.c_str(), exitCode, static_cast<unsigned long>(static_cast<DWORD>(exitCode)));
  std::fflush(stdout);
  return true;
}

ProgramRun RunProgram(const std::string& exe, const std::string& arguments, const std::string& folder,
                      unsigned timeoutMilliseconds) {
  const std::string command = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
  ProgramRun run;
  for (int start = 1;; ++start) {
    const StartMark mark(exe);
    run = StartOnce(exe, command, folder, timeoutMilliseconds);
    // NeverReached announces the next start, so it is asked only when one may follow.
    if (start == kMostStarts || !run.exited || !mark.NeverReached(run.code, !run.output.empty())) break;
  }
  return run;
}
