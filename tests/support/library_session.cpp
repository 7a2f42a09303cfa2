#include "support/library_session.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "Ombrel.h"
#include "graphics/screen_settings.h"
#include "support/start_mark.h"
#include "system/system_state.h"

namespace {
constexpr char kChildRoleVariable[] = "OMBREL_TEST_CHILD_ROLE";
}  // namespace

std::string UniqueWindowTitle(const char* stem) {
  return std::string(stem) + "-" + std::to_string(GetCurrentProcessId());
}

void ResetWindowSettings() {
  SystemSettings& settings = GetSystemState().settings;
  settings.windowTitle[0] = '\0';
  settings.windowClassName[0] = '\0';
  settings.windowScaleX = 0.0;
  settings.windowScaleY = 0.0;
  settings.runWhileInactive = 0;
  settings.windowMode = 1;
}

LibrarySession::LibrarySession(const LibraryOptions& options) {
  ResetWindowSettings();
  if (!options.title.empty()) SetMainWindowTitle(options.title.c_str());
  EnableHardwareRender(options.hardware ? 1 : 0);
  SetScreenMode(options.screenWidth, options.screenHeight, options.colorBits, 60);
  SetWindowScale(options.scale, -1.0);
  SetRunWhileInactive(options.runWhileInactive);
  result_ = InitLibrary();
}

LibrarySession::~LibrarySession() { EndLibrary(); }

void StartedLibraryTest::SetUp() {
  LibraryOptions options;
  options.title = UniqueWindowTitle("Started");
  options.scale = 2.0;
  session_ = std::make_unique<LibrarySession>(options);
  ASSERT_EQ(session_->result(), 0);
  window_ = GetMainWindow();
  DrainMessages();
  GetSystemState().run.active = 1;
}

void StartedLibraryTest::TearDown() { session_.reset(); }

void DrainMessages() {
  MSG message;
  for (int i = 0; i < 100 && PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE); ++i) {
    if (PumpMessages() != 0) return;
  }
}

std::string ChildRole() {
  const char* role = std::getenv(kChildRoleVariable);
  return role ? role : "";
}

int RunChildTest(const char* testName, const char* role, unsigned timeoutMilliseconds) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  return RunChildTestIn(exe, "", testName, role, timeoutMilliseconds);
}

namespace {

// How one start of a child test ended: its exit code (-2 when it did not end
// within the time, -3 when it could not be started) and whether it wrote.
struct ChildRun {
  int code = -3;
  bool wrote = false;
};

// The child writes into a file of its own that is passed on to this
// process's output when it ends, so that a child that wrote nothing is known.
ChildRun StartChildOnce(const std::string& exe, const std::string& folder, std::string command,
                        unsigned timeoutMilliseconds) {
  ChildRun run;
  char temp[MAX_PATH];
  const DWORD length = GetTempPathA(sizeof temp, temp);
  if (length == 0 || length >= sizeof temp) return run;
  const std::string outputPath =
      std::string(temp) + "child-output-" + std::to_string(GetCurrentProcessId()) + ".txt";
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) return run;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = output;
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessA(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                      folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  CloseHandle(output);
  if (started) {
    run.code = -2;
    if (WaitForSingleObject(process.hProcess, timeoutMilliseconds) == WAIT_OBJECT_0) {
      DWORD exitCode = 0;
      GetExitCodeProcess(process.hProcess, &exitCode);
      run.code = static_cast<int>(exitCode);
    } else {
      TerminateProcess(process.hProcess, 99);
      WaitForSingleObject(process.hProcess, timeoutMilliseconds);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  if (FILE* file = std::fopen(outputPath.c_str(), "rb")) {
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
      run.wrote = true;
      std::fwrite(block, 1, got, stdout);
    }
    std::fclose(file);
    std::fflush(stdout);
  }
  DeleteFileA(outputPath.c_str());
  return run;
}

}  // namespace

int RunChildTestIn(const std::string& exe, const std::string& folder, const char* testName,
                   const char* role, unsigned timeoutMilliseconds) {
  const std::string command = "\"" + exe + "\" --gtest_filter=" + testName;
  SetEnvironmentVariableA(kChildRoleVariable, role);
  ChildRun run;
  for (int start = 1;; ++start) {
    const StartMark mark(exe);
    run = StartChildOnce(exe, folder, command, timeoutMilliseconds);
    const bool ended = run.code != -2 && run.code != -3;
    if (start == 2 || !ended || !mark.NeverReached(run.code, run.wrote)) break;
  }
  SetEnvironmentVariableA(kChildRoleVariable, nullptr);
  return run.code;
}
