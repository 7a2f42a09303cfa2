// Runs the packer tool on folders made here and reads its archives back
// through the library.
#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Ombrel.h"
#include "support/file_fixtures.h"
#include "support/start_mark.h"
#include "system/archive.h"
#include "system/archive_cache.h"
#include "system/archive_file.h"

namespace {

const std::vector<FixtureFile>& GameData() {
  static const std::vector<FixtureFile> files = {
      {"map\\field.map", RandomBytes(3000, 1)},
      {"map\\town.map", TextBytes(40000)},
      {"graph\\ソース.png", RandomBytes(500, 2)},
      {"graph\\empty.png", {}},
      {"script\\", {}},
      {"readme.txt", BytesOf("read me")},
  };
  return files;
}

// One run of the tool: its exit code and everything it wrote, or, when it did
// not start or its end could not be read, why (the code stays -1 then). An
// exit code of 0xFFFFFFFF reads as -1 too; the message tells the two apart.
struct ToolRun {
  int code = -1;
  std::string output;
  std::string failure;
};

std::ostream& operator<<(std::ostream& os, const ToolRun& run) {
  if (!run.failure.empty()) return os << run.failure;
  return os << "exit code " << run.code << " (0x" << std::hex << static_cast<DWORD>(run.code) << std::dec
            << "), output:\n" << run.output;
}

std::string Win32Failure(const char* call) {
  return std::string(call) + " failed, error " + std::to_string(GetLastError());
}

ToolRun RunToolOnce(const std::string& tool, const std::string& arguments) {
  ToolRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out = CreateFileA("tool-output.txt", GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    run.failure = Win32Failure("CreateFileA of the output");
    return run;
  }
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = out;
  PROCESS_INFORMATION process = {};
  std::string command = "\"" + tool + "\" " + arguments;
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    run.failure = Win32Failure("CreateProcessA");
    CloseHandle(out);
    return run;
  }
  DWORD code = 0;
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0) {
    run.failure = Win32Failure("WaitForSingleObject on the tool");
  } else if (!GetExitCodeProcess(process.hProcess, &code)) {
    run.failure = Win32Failure("GetExitCodeProcess");
  } else {
    run.code = static_cast<int>(code);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(out);
  const Bytes text = ReadFileBytes("tool-output.txt");
  run.output.assign(text.begin(), text.end());
  return run;
}

// Runs the tool, once more when the first start never reached it.
ToolRun RunTool(const std::string& arguments) {
  const std::string tool = HostPathToWindows(TEST_ARTIFACT_DIR "/../tools/arcpack.exe");
  ToolRun run;
  for (int start = 1;; ++start) {
    const StartMark mark(tool);
    run = RunToolOnce(tool, arguments);
    if (start == 2 || !run.failure.empty() || !mark.NeverReached(run.code, !run.output.empty())) break;
  }
  return run;
}

// Whether the tool ran and ended with the code expected; says otherwise what
// happened.
testing::AssertionResult EndedWith(const ToolRun& run, int expected) {
  if (run.failure.empty() && run.code == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "expected exit code " << expected << ", got " << run;
}

std::string ReadEntry(Archive* archive, const std::string& path) {
  ArchiveFile file;
  if (OpenArchiveEntry(&file, archive, path.c_str(), 0) != 0) return "missing";
  std::string bytes(file.entry->size + 1, '\0');
  bytes.resize(static_cast<size_t>(ReadArchiveFile(&file, bytes.data(), bytes.size())));
  CloseArchiveFile(&file);
  return bytes;
}

class ArcpackTest : public testing::Test {
 protected:
  void SetUp() override {
    RemoveTree("game");
    WriteTree("game", {});
    WriteTree("game\\data", GameData());
    CreateDirectoryA("game\\bin", nullptr);
  }
  void TearDown() override { ReleaseUnusedArchives(); }

  // Opens an archive file whole; the record is closed by the caller.
  static void OpenWhole(Archive* archive, const char* path) {
    ClearArchive(archive);
    ASSERT_EQ(OpenArchiveWhole(archive, path, nullptr, 0), 0) << path;
  }
};

TEST_F(ArcpackTest, PacksAFolderIntoTheArchiveBesideIt) {
  ASSERT_TRUE(EndedWith(RunTool("pack game\\data"), 0));
  Archive archive;
  OpenWhole(&archive, "game\\data.ARC");
  EXPECT_EQ(archive.header.version, 4);
  EXPECT_EQ(archive.header.codePage, 932u);
  int packed = 0;
  for (const FixtureFile& f : GameData()) {
    if (f.path.back() == '\\') continue;
    EXPECT_EQ(ReadEntry(&archive, f.path), std::string(f.data.begin(), f.data.end())) << f.path;
    if (ArchiveEntryPackedSize(4, FindArchiveFile(f.path.c_str(), &archive)) != kArchiveStored) ++packed;
  }
  EXPECT_EQ(packed, 1) << "only the text gains from packing";
  EXPECT_EQ(ChangeArchiveDir(&archive, "script", 1, nullptr), 0) << "empty folders are kept";
  CloseArchive(&archive);

  // The game's own road: from "bin", "..\data\..." is read from the archive.
  RemoveTree("game\\data");
  char start[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, start);
  SetCurrentDirectoryA("game\\bin");
  const StreamHandle h = OpenStream("..\\data\\graph\\ソース.png", 0, 1, 0);
  SetCurrentDirectoryA(start);
  ASSERT_NE(h, 0u);
  char buffer[600];
  EXPECT_EQ(ReadStream(buffer, 1, sizeof buffer, h), 500);
  EXPECT_EQ(std::string(buffer, 500), std::string(GameData()[2].data.begin(), GameData()[2].data.end()));
  CloseStream(h);
}

TEST_F(ArcpackTest, FixedTimeMakesTheBytesReproducible) {
  ASSERT_TRUE(EndedWith(RunTool("pack game\\data first.ARC --fixed-time"), 0));
  // Rewriting a file changes its times on disk but not its archive.
  Sleep(20);
  WriteFileBytes("game\\data\\readme.txt", BytesOf("read me"));
  ASSERT_TRUE(EndedWith(RunTool("pack game\\data\\ second.ARC --fixed-time"), 0));
  const Bytes first = ReadFileBytes("first.ARC");
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == ReadFileBytes("second.ARC"));
}

TEST_F(ArcpackTest, VersionsKeysAndStoringAreChosenOnTheCommandLine) {
  struct Case {
    const char* options;
    int version;
    bool anyPacked;
  };
  const Case cases[] = {{"--version=0", 0, false},   {"--version=1", 1, false},
                        {"--version=2", 2, true},    {"--version=3 --second-key", 3, true},
                        {"--store", 4, false},       {"--codepage=0 --second-key", 4, true}};
  for (const Case& c : cases) {
    ASSERT_TRUE(EndedWith(RunTool(std::string("pack game\\data out.ARC ") + c.options), 0)) << c.options;
    Archive archive;
    OpenWhole(&archive, "out.ARC");
    EXPECT_EQ(archive.header.version, c.version) << c.options;
    const ArchiveEntry* town = FindArchiveFile("map\\town.map", &archive);
    ASSERT_NE(town, nullptr) << c.options;
    EXPECT_EQ(ArchiveEntryPackedSize(c.version, town) != kArchiveStored, c.anyPacked) << c.options;
    EXPECT_EQ(ReadEntry(&archive, "graph\\ソース.png").size(), 500u) << c.options;
    CloseArchive(&archive);
  }
  EXPECT_TRUE(EndedWith(RunTool("pack game\\data out.ARC --version=5"), 1));
}

TEST_F(ArcpackTest, ListAndVerifyReadBackThroughTheLibrary) {
  ASSERT_TRUE(EndedWith(RunTool("pack game\\data"), 0));
  const ToolRun list = RunTool("list game\\data.ARC");
  ASSERT_TRUE(EndedWith(list, 0));
  EXPECT_NE(list.output.find("version 4, code page 932"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("map\\town.map  40000 packed"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("graph\\ソース.png  500 stored"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("5 files"), std::string::npos) << list.output;

  EXPECT_TRUE(EndedWith(RunTool("verify game\\data.ARC game\\data"), 0));
  WriteFileBytes("game\\data\\map\\field.map", RandomBytes(3000, 99));
  const ToolRun differs = RunTool("verify game\\data.ARC game\\data");
  EXPECT_TRUE(EndedWith(differs, 1));
  EXPECT_NE(differs.output.find("differs: map\\field.map"), std::string::npos) << differs.output;
  WriteFileBytes("game\\data\\new.txt", BytesOf("new"));
  const ToolRun missing = RunTool("verify game\\data.ARC game\\data");
  EXPECT_TRUE(EndedWith(missing, 1));
  EXPECT_NE(missing.output.find("missing: new.txt"), std::string::npos) << missing.output;
}

TEST_F(ArcpackTest, ErrorsAreReportedByTheExitCode) {
  EXPECT_TRUE(EndedWith(RunTool("pack no-such-folder"), 1));
  WriteFileBytes("not-an-archive.ARC", BytesOf("plain text"));
  EXPECT_TRUE(EndedWith(RunTool("list not-an-archive.ARC"), 1));
  EXPECT_TRUE(EndedWith(RunTool("list"), 2));
  EXPECT_TRUE(EndedWith(RunTool("shuffle game\\data"), 2));
  EXPECT_TRUE(EndedWith(RunTool("pack game\\data --bogus"), 2));
}

}  // namespace
