// The start mark's entry as the tests' own starts read it: which program
// files carry it, and which failed starts of a child are made once more.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/file_fixtures.h"
#include "support/library_session.h"
#include "support/start_mark.h"

namespace {

constexpr unsigned kChildTimeout = 60000;
constexpr char kSilentStarts[] = "silent-starts.txt";
constexpr char kSecondStartNote[] = "before its entry point ran; starting it once more";

// A child in the role "silent" counts its start and ends with 7 while static
// objects are made, before the test framework has written anything.
[[maybe_unused]] const bool silentChild = [] {
  if (ChildRole() != "silent") return false;
  HANDLE count = CreateFileA(kSilentStarts, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(count, "start\n", 6, &written, nullptr);
  CloseHandle(count);
  ExitProcess(7);
}();

std::string SelfPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// The headers of a program file of this process's own kind, read in place.
struct ProgramHeaders {
  IMAGE_NT_HEADERS* nt;
  IMAGE_SECTION_HEADER* sections;
};

ProgramHeaders HeadersOf(Bytes& image) {
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(image.data());
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(image.data() + dos->e_lfanew);
  return {nt, IMAGE_FIRST_SECTION(nt)};
}

uint8_t* AtAddress(Bytes& image, DWORD address) {
  const ProgramHeaders headers = HeadersOf(image);
  for (WORD i = 0; i < headers.nt->FileHeader.NumberOfSections; ++i) {
    const IMAGE_SECTION_HEADER& s = headers.sections[i];
    if (address >= s.VirtualAddress && address - s.VirtualAddress < s.SizeOfRawData) {
      return image.data() + s.PointerToRawData + (address - s.VirtualAddress);
    }
  }
  return nullptr;
}

// This program with its entry point moved to the start of its first section:
// it still holds the mark's code, but no longer starts there.
Bytes WithEntryOutsideTheMark(Bytes image) {
  const ProgramHeaders headers = HeadersOf(image);
  headers.nt->OptionalHeader.AddressOfEntryPoint = headers.sections[0].VirtualAddress;
  return image;
}

// This program with the first library it imports renamed to one that does not
// exist: the loader refuses to start it before its entry point is reached.
Bytes WithAMissingImport(Bytes image) {
  const ProgramHeaders headers = HeadersOf(image);
  const DWORD imports = headers.nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  auto* first = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(AtAddress(image, imports));
  if (first == nullptr) return {};
  char* name = reinterpret_cast<char*>(AtAddress(image, first->Name));
  if (name == nullptr) return {};
  for (char* c = name; *c != '\0' && *c != '.'; ++c) *c = 'q';
  return image;
}

TEST(StartMarkTest, OnlyAProgramThatStartsInTheMarkCarriesIt) {
  const Bytes self = ReadFileBytes(SelfPath());
  ASSERT_FALSE(self.empty());
  WriteFileBytes("entry_moved.exe", WithEntryOutsideTheMark(self));
  WriteFileBytes("not_a_program.exe", BytesOf("MZ but nothing after"));
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof system);
  const struct {
    std::string file;
    bool carries;
  } cases[] = {
      {SelfPath(), true},
      {"entry_moved.exe", false},
      {std::string(system) + "\\cmd.exe", false},
      {"not_a_program.exe", false},
      {"no such program.exe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CarriesStartMark(c.file), c.carries) << c.file;
}

TEST(StartMarkTest, AChildThatFailsSilentlyByItselfIsStartedOnce) {
  DeleteFileA(kSilentStarts);
  testing::internal::CaptureStdout();
  const int code = RunChildTest("StartMarkTest.NoSuchTest", "silent", kChildTimeout);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 7);
  const Bytes starts = ReadFileBytes(kSilentStarts);
  EXPECT_EQ(std::string(starts.begin(), starts.end()), "start\n");
  EXPECT_EQ(said.find(kSecondStartNote), std::string::npos) << said;
}

TEST(StartMarkTest, AChildTheLoaderRefusesIsStartedOnceMore) {
  const Bytes refused = WithAMissingImport(ReadFileBytes(SelfPath()));
  ASSERT_FALSE(refused.empty());
  WriteFileBytes("refused.exe", refused);
  testing::internal::CaptureStdout();
  const int code = RunChildTestIn("refused.exe", "", "StartMarkTest.NoSuchTest", "refused", kChildTimeout);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(static_cast<DWORD>(code), static_cast<DWORD>(STATUS_DLL_NOT_FOUND));
  const size_t first = said.find(kSecondStartNote);
  ASSERT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find(kSecondStartNote, first + 1), std::string::npos) << "started a third time:\n" << said;
}

}  // namespace
