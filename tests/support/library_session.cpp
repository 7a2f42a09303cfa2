/*
 * Sets up and ends the library around tests: leftover window settings are cleared, the options are
 * applied, InitLibrary runs in the constructor and EndLibrary in the destructor.
 * StartedLibraryTest builds one such session per test. RunChildTestIn reruns an executable
 * filtered to one test, passes a role through the environment and copies the child's output into
 * this process's.
 */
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
  // Empty strings leave no title or class name from before; the scales go to zero and the mode
  // back to 1.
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
  // PM_NOREMOVE only peeks, so PumpMessages does the dispatching; the loop stops after 100 passes
  // or as soon as PumpMessages returns nonzero.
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

int RunChildTestIn(const std::string& exe, const std::string& folder, const char* testName,
                   const char* role, unsigned timeoutMilliseconds) {
  // The variable exists only while the child starts, so the child inherits the role; passing
  // nullptr afterwards removes it from this process.
  SetEnvironmentVariableA(kChildRoleVariable, role);
  const ProgramRun run = RunProgram(exe, std::string("--gtest_filter=") + testName, folder, timeoutMilliseconds);
  SetEnvironmentVariableA(kChildRoleVariable, nullptr);
  // The child's output becomes part of this process's, where its failures are read.
  std::fwrite(run.output.data(), 1, run.output.size(), stdout);
  if (!run.exited) std::printf("child %s of %s: %s\n", testName, exe.c_str(), run.failure.c_str());
  std::fflush(stdout);
  if (run.exited) return run.code;
  // A child that ran past the timeout gives -2; one that did not exit for any other reason gives
  // -3.
  return run.outlived ? -2 : -3;
}
