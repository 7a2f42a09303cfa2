/*
 * Checks how the system-info code names and codes a Windows version, formats its OS text, writes
 * the system block to the log while keeping its facts in the system state, and reads the local
 * date and time. The last test copies this executable once per Windows version, gives each copy
 * that version through Wine's per-program settings and runs only ChildVersionProbe in it, which
 * leaves Log.txt and code.txt in its folder for the parent to read.
 */
#include "system/system_info.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "support/library_session.h"
#include "support/log_capture.h"
#include "system/os_version.h"
#include "system/system_state.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives an empty string, since the stream fails and both iterators compare equal.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log's lines without their time prefixes, each still ending in CR LF.
std::string LineStartingWith(const std::string& log, const std::string& start) {
  const std::string normalized = NormalizeLogTimes(log);
  const size_t at = normalized.find("#:" + start);
  if (at == std::string::npos) return "";
  // The length runs through the CR LF: a match at 10 with its CR LF at 30 gives 30 + 2 - 10 = 22
  // bytes, keeping the "#:" in front.
  return normalized.substr(at, normalized.find("\r\n", at) + 2 - at);
}

TEST(SystemInfoTest, VersionTableNamesAndCodesEachWindows) {
  // Each case holds a version record, whether it is known, the name suffix and the code. 95 and
  // 95OSR2 share 4.0 and differ only in build and service text, as do 98 and 98SE at 4.10.
  const struct {
    WindowsVersion version;
    int known;
    const char* suffix;
    int code;
  } cases[] = {
      {{0, 3, 10, 0, ""}, 1, "3.1", 0},
      {{1, 4, 0, 950, " A"}, 1, "95", 1},
      {{1, 4, 0, 1111, " C"}, 1, "95OSR2", 1},
      {{1, 4, 10, 1998, ""}, 1, "98", 2},
      {{1, 4, 10, 2222, " A "}, 1, "98SE", 2},
      {{1, 4, 90, 3000, ""}, 1, "Me", 3},
      {{1, 4, 50, 3000, ""}, 0, "", 0x55},
      {{2, 3, 51, 1057, ""}, 1, "NT 3.51", 0x104},
      {{2, 4, 0, 1381, "Service Pack 6"}, 1, "4.0", 0x105},
      {{2, 5, 0, 2195, ""}, 1, "2000", 0x106},
      {{2, 5, 1, 2600, "Service Pack 3"}, 1, "XP", 0x107},
      {{2, 5, 2, 3790, ""}, 0, "", 0x55},
      {{2, 6, 0, 6002, "Service Pack 2"}, 1, "Vista", 0x108},
      {{2, 6, 1, 7601, "Service Pack 1"}, 1, "7", 0x109},
      // Newer systems get the newest code and no name of their own.
      {{2, 6, 2, 9200, ""}, 1, "", 0x109},
      {{2, 6, 3, 9600, ""}, 1, "", 0x109},
      {{2, 10, 0, 19045, ""}, 1, "", 0x109},
      {{3, 10, 0, 0, ""}, 0, "", 0x55},
  };
  for (const auto& c : cases) {
    // The preset "junk" shows that every case clears or rewrites the suffix; for unknown versions
    // the expected code equals the preset 0x55.
    char suffix[16] = "junk";
    int code = 0x55;
    EXPECT_EQ(ClassifyWindowsVersion(c.version, suffix, sizeof suffix, &code), c.known)
        << c.version.platform << " " << c.version.major << "." << c.version.minor;
    EXPECT_STREQ(suffix, c.suffix);
    EXPECT_EQ(code, c.code);
  }
}

TEST(SystemInfoTest, OsTextCarriesBuildAndServiceText) {
  const WindowsVersion seven{2, 6, 1, 7601, "Service Pack 1"};
  char text[128];
  FormatOsText(seven, "7", text, sizeof text);
  EXPECT_STREQ(text, "Windows7 ( Build 7601 Service Pack 1 )");
  const WindowsVersion ten{2, 10, 0, 19045, ""};
  FormatOsText(ten, "", text, sizeof text);
  // With no service text the spaces on both sides of it remain, so the text ends in "  )".
  EXPECT_STREQ(text, "Windows ( Build 19045  )");
}

TEST(SystemInfoTest, LogsTheSystemBlockAndKeepsItsFacts) {
  LogCapture capture;
  EXPECT_EQ(LogSystemInfo(), 0);
  const std::string log = capture.ReadNormalized();
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const std::string head = "#:システムの情報を出力します\r\n#:\tOmbrelライブラリ Ver3.05\r\n#:\t論理プロセッサの数 : " +
                           std::to_string(system.dwNumberOfProcessors) + "\r\n#:\tＯＳ  Windows";
  // Only the head is compared exactly; the OS text after "Windows" depends on the host and is
  // checked against the stored osText below.
  EXPECT_EQ(log.substr(0, head.size()), head);
  EXPECT_EQ(GetProcessorCount(), static_cast<int>(system.dwNumberOfProcessors));

  const SystemInfo& info = GetSystemState().info;
  EXPECT_EQ(LineStartingWith(log, "\tＯＳ  "), "#:\tＯＳ  " + std::string(info.osText) + "\r\n");
  EXPECT_EQ(info.directXVersion, 0x70000);
  // Every processor this runs on has the counter, MMX, SSE and SSE2 (the build
  // itself needs SSE2).
  EXPECT_EQ(info.cpuCounter, 1);
  EXPECT_GT(info.cpuCounterRate, 100000000);
  // The speed in MHz is the rate divided by a million, truncated: a rate of 2,894,000,000 gives
  // 2894, logged with %.2f as 2.89GHz.
  EXPECT_EQ(info.cpuSpeedMhz, static_cast<int>(info.cpuCounterRate / 1000000));
  char speed[64];
  snprintf(speed, sizeof speed, "\tＣＰＵ動作速度：大体%.2fGHz\r\n",
           static_cast<unsigned>(info.cpuSpeedMhz) / 1000.0);
  EXPECT_EQ(LineStartingWith(log, "\tＣＰＵ動作速度"), std::string("#:") + speed);
  EXPECT_NE(log.find("#:\tＭＭＸ命令を使用します\r\n#:\tＳＳＥ命令が使用可能です\r\n#:\tＳＳＥ２命令が使用可能です\r\n"),
            std::string::npos);
  EXPECT_EQ(IsMmxAvailable(), 1);
  EXPECT_EQ(info.sse2, 1);
  const std::string vendor = LineStartingWith(log, "\tＣＰＵベンダ：");
  EXPECT_TRUE(vendor == "#:\tＣＰＵベンダ：GenuineIntel\r\n" || vendor == "#:\tＣＰＵベンダ：AuthenticAMD\r\n")
      << vendor;
  if (info.cpuName[0] != '\0') {
    EXPECT_EQ(LineStartingWith(log, "\tＣＰＵ名："), "#:\tＣＰＵ名：" + std::string(info.cpuName) + "\r\n");
  }
  // The block ends with the indentation back where it was.
  AppendLog("after\n");
  EXPECT_NE(capture.ReadNormalized().find("\r\n#:after\r\n"), std::string::npos);
}

TEST(SystemInfoTest, LocalDateTimeMatchesTheSystemClock) {
  SYSTEMTIME before;
  GetLocalTime(&before);
  LocalDateTime now{};
  EXPECT_EQ(GetLocalDateTime(&now), 0);
  // Year and month must equal a reading taken just before the call; the other fields are only
  // checked for range.
  EXPECT_EQ(now.year, before.wYear);
  EXPECT_EQ(now.month, before.wMonth);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.minute, 59);
  EXPECT_LE(now.second, 59);
}

// Runs inside a copy of this executable that Wine reports a given Windows
// version to; the parent test below reads what it leaves behind.
TEST(SystemInfoTest, ChildVersionProbe) {
  // In a normal run ChildRole does not name this role, so the test skips and only the copy started
  // below runs it.
  if (ChildRole() != "version probe") GTEST_SKIP() << "runs as a child process";
  LogCapture capture;
  LogSystemInfo();
  // The parent reads this back as code.txt in the probe folder.
  std::ofstream("code.txt") << GetSystemState().info.osVersionCode;
}

struct VersionCase {
  const char* wineVersion;
  const char* expectedLine;
  int code;
};

TEST(SystemInfoTest, WindowsVersionsOfTheWinePrefixGiveTheirLineAndCode) {
  const VersionCase cases[] = {
      {"winxp", "\tＯＳ  WindowsXP ( Build 2600 Service Pack 3 )\r\n", 0x107},
      {"win7", "\tＯＳ  Windows7 ( Build 7601 Service Pack 1 )\r\n", 0x109},
      // Without a compatibility manifest Windows 10 reports itself as 6.2.
      {"win10", "\tＯＳ  Windows ( Build 9200  )\r\n", 0x109},
  };
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, sizeof self);
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.wineVersion);
    const std::string folder = std::string("probe_") + c.wineVersion;
    const std::string exe = folder + ".exe";
    CreateDirectoryA(folder.c_str(), nullptr);
    // Removing an old code.txt keeps a child that never writes one from passing on a previous
    // run's result.
    DeleteFileA((folder + "\\code.txt").c_str());
    ASSERT_TRUE(CopyFileA(self, exe.c_str(), FALSE));

    // Wine reads a program's own settings from this key, named after the executable, so only the
    // copy sees the chosen version.
    const std::string key = "Software\\Wine\\AppDefaults\\" + exe;
    HKEY handle;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(handle, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.wineVersion),
                   static_cast<DWORD>(strlen(c.wineVersion) + 1));
    RegCloseKey(handle);

    const int exitCode = RunChildTestIn(exe, folder, "SystemInfoTest.ChildVersionProbe", "version probe", 120000);
    // The key is removed before the checks below, so it does not outlast this case whatever they
    // find.
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    EXPECT_EQ(exitCode, 0);

    const std::string log = ReadFile(folder + "\\Log.txt");
    const std::string osLine = LineStartingWith(log, "\tＯＳ  ");
    EXPECT_EQ(osLine, std::string("#:") + c.expectedLine);
    EXPECT_EQ(ReadFile(folder + "\\code.txt"), std::to_string(c.code));
  }
}

}  // namespace
