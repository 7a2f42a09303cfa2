#include "support/start_mark.h"

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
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
