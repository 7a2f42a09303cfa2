// Runs the packer tool on folders made here and reads its archives back
// through the library; and how such tool runs are made, with this test
// program standing in for a tool that misbehaves.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Ombrel.h"
#include "support/file_fixtures.h"
#include "support/start_mark.h"
#include "system/archive.h"
#include "system/archive_cache.h"
#include "system/archive_file.h"

namespace {

// With this variable set, this test program stands in for a tool that
// misbehaves, while static objects are made and before anything is written:
// "silent" counts its start in the working folder and fails; "hang" counts
// its start and never ends.
constexpr char kStandInVariable[] = "ARCPACK_TEST_STAND_IN";
constexpr char kStandInStarts[] = "stand-in-starts.txt";
constexpr int kSilentFailure = 7;

[[maybe_unused]] const bool standIn = [] {
  char role[16];
  const DWORD length = GetEnvironmentVariableA(kStandInVariable, role, sizeof role);
  if (length == 0 || length >= sizeof role) return false;
  HANDLE starts = CreateFileA(kStandInStarts, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  WriteFile(starts, "start\n", 6, &written, nullptr);
  CloseHandle(starts);
  if (std::strcmp(role, "hang") == 0) Sleep(INFINITE);
  ExitProcess(kSilentFailure);
}();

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

// A run of the packer takes well under a second; one still going after this
// long hangs, and is ended and reported instead of awaited.
constexpr unsigned kToolLimitMilliseconds = 60000;

// Runs a tool the way every test here runs the packer: within the limit, and
// once more only when the first start never reached the tool.
ProgramRun RunToolAt(const std::string& exe, const std::string& arguments,
                     unsigned limitMilliseconds = kToolLimitMilliseconds) {
  return RunProgram(exe, arguments, "", limitMilliseconds);
}

ProgramRun RunTool(const std::string& arguments) {
  return RunToolAt(HostPathToWindows(TEST_ARTIFACT_DIR "/../tools/arcpack.exe"), arguments);
}

// How a run ended, for a failure message.
std::string HowItEnded(const ProgramRun& run) {
  if (!run.exited) return run.failure + ", output:\n" + run.output;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%lx", static_cast<unsigned long>(static_cast<DWORD>(run.code)));
  return "exit code " + std::to_string(run.code) + " (" + hex + "), output:\n" + run.output;
}

// Whether the tool ran and ended with the code expected; says otherwise what
// happened.
testing::AssertionResult EndedWith(const ProgramRun& run, int expected) {
  if (run.exited && run.code == expected) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "expected exit code " << expected << ", got " << HowItEnded(run);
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
  const ProgramRun list = RunTool("list game\\data.ARC");
  ASSERT_TRUE(EndedWith(list, 0));
  EXPECT_NE(list.output.find("version 4, code page 932"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("map\\town.map  40000 packed"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("graph\\ソース.png  500 stored"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("5 files"), std::string::npos) << list.output;

  EXPECT_TRUE(EndedWith(RunTool("verify game\\data.ARC game\\data"), 0));
  WriteFileBytes("game\\data\\map\\field.map", RandomBytes(3000, 99));
  const ProgramRun differs = RunTool("verify game\\data.ARC game\\data");
  EXPECT_TRUE(EndedWith(differs, 1));
  EXPECT_NE(differs.output.find("differs: map\\field.map"), std::string::npos) << differs.output;
  WriteFileBytes("game\\data\\new.txt", BytesOf("new"));
  const ProgramRun missing = RunTool("verify game\\data.ARC game\\data");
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

// The programs this process starts while it lives play the stand-in's role.
class StandInRole {
 public:
  explicit StandInRole(const char* role) {
    DeleteFileA(kStandInStarts);
    SetEnvironmentVariableA(kStandInVariable, role);
  }
  ~StandInRole() { SetEnvironmentVariableA(kStandInVariable, nullptr); }
  StandInRole(const StandInRole&) = delete;
  StandInRole& operator=(const StandInRole&) = delete;

  static long Starts() {
    const Bytes starts = ReadFileBytes(kStandInStarts);
    return static_cast<long>(std::count(starts.begin(), starts.end(), '\n'));
  }
};

std::string SelfPath() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// A tool that ran and failed without writing has made its start mark: it is
// not started again, as a start that never reached it would be.
TEST(ToolRunTest, AToolThatFailsSilentlyByItselfIsStartedOnce) {
  const StandInRole role("silent");
  testing::internal::CaptureStdout();
  const ProgramRun run = RunToolAt(SelfPath(), "");
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(EndedWith(run, kSilentFailure));
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(StandInRole::Starts(), 1) << said;
}

TEST(ToolRunTest, AToolThatHangsIsEndedAtTheLimitAndReported) {
  // The stand-in never ends, so any limit is reached; a short one keeps the test short.
  constexpr unsigned kLimitMilliseconds = 2000;
  const StandInRole role("hang");
  const ProgramRun run = RunToolAt(SelfPath(), "", kLimitMilliseconds);
  EXPECT_FALSE(run.exited);
  EXPECT_TRUE(run.outlived);
  EXPECT_EQ(run.failure, "still running after 2000 ms; ended there");
  // It may be ended before it counted its start, never started twice.
  EXPECT_LE(StandInRole::Starts(), 1);
}

}  // namespace
