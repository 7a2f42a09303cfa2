#include "startup/library_startup.h"

#include <windows.h>
#include <vfwmsgs.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "Ombrel.h"
#include "sound/graph_call.h"
#include "sound/movie_directshow.h"
#include "sound/movie_services.h"
#include "support/library_session.h"
#include "support/log_capture.h"
#include "support/movie_fixtures.h"
#include "support/sound_fixtures.h"
#include "support/stand_in_graph.h"
#include "system/system_state.h"

namespace {

// Each expected line must appear after the one before it.
void ExpectLinesInOrder(const std::string& log, const std::vector<std::string>& lines) {
  size_t position = 0;
  for (const std::string& line : lines) {
    const size_t found = log.find(line, position);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << log;
    position = found + line.size();
  }
}

bool ScreenSaverActive() {
  BOOL active = FALSE;
  SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
  return active != FALSE;
}

TEST(LibraryStartupTest, StartAndEndWriteTheirStepsInOrder) {
  LogCapture capture;
  {
    LibraryOptions options;
    options.title = UniqueWindowTitle("StartupLog");
    LibrarySession session(options);
    ASSERT_EQ(session.result(), 0);
    EXPECT_NE(GetMainWindow(), nullptr);
  }
  const std::string log = capture.Read();
  ExpectLinesInOrder(log, {
                              "システムの情報を出力します\r\n",
                              "ＣＯＭの初期化... ",
                              "メモリ総量:",
                              "ソフトの二重起動検査... 二重起動はされていませんでした\r\n",
                              "ウインドウクラスを登録します... 登録に成功しました\r\n",
                              "ウインドウモード起動用のウインドウを作成します\r\n",
                              "ウインドウの作成に成功しました\r\n",
                              "ＩＭＥを無効にしました\r\n",
                              "DirectDraw オブジェクトの取得を行います....  ",
                              "文字コードバッファの初期化を行います... 完了しました\r\n",
                              "ウインドウを閉じようとしています\r\n",
                              "ウインドウが破棄されようとしています\r\n",
                              "ソフトを終了する準備が整いました\r\n",
                              "ＣＯＭを終了... 完了\r\n",
                          });
  EXPECT_EQ(GetMainWindow(), nullptr);
}

TEST(LibraryStartupTest, StartsAndEndsTwiceInOneProcess) {
  const std::string title = UniqueWindowTitle("StartTwice");
  for (int round = 0; round < 2; ++round) {
    LibraryOptions options;
    options.title = title;
    LibrarySession session(options);
    ASSERT_EQ(session.result(), 0) << round;
    // The first frame must not see the end of the previous round.
    EXPECT_EQ(PumpMessages(), 0) << round;
    EXPECT_NE(GetSystemState().dlls.winmm.timeGetTime, nullptr);
    EXPECT_TRUE(IsWindow(GetMainWindow()));
  }
  const BoundDllFunctions& dlls = GetSystemState().dlls;
  EXPECT_EQ(dlls.winmm.module, nullptr);
  EXPECT_EQ(dlls.winmm.timeGetTime, nullptr);
  EXPECT_EQ(dlls.ws2.recv, nullptr);
  EXPECT_EQ(dlls.user32.WINNLSEnableIME, nullptr);
  EXPECT_EQ(FindWindowA(title.c_str(), nullptr), nullptr);
  // The clocks go on without the bound entry.
  const int before = GetTickMilliseconds();
  Sleep(20);
  EXPECT_GE(GetTickMilliseconds() - before, 15);
}

// Every name of the binding tables is found in its module, so a misspelt
// name (which would only leave its entry null) shows here.
TEST(LibraryStartupTest, BindsEveryFunctionByName) {
  LibraryOptions options;
  options.title = UniqueWindowTitle("Bindings");
  LibrarySession session(options);
  ASSERT_EQ(session.result(), 0);
  BoundDllFunctions& dlls = GetSystemState().dlls;
  struct Record {
    const char* module;
    void** slots;
    size_t size;
  };
  const Record records[] = {
      {"ws2_32", reinterpret_cast<void**>(&dlls.ws2), sizeof dlls.ws2},
      {"Imm32", reinterpret_cast<void**>(&dlls.imm), sizeof dlls.imm},
      {"winmm", reinterpret_cast<void**>(&dlls.winmm), sizeof dlls.winmm},
      {"ole32", reinterpret_cast<void**>(&dlls.ole32), sizeof dlls.ole32},
      {"comctl32", reinterpret_cast<void**>(&dlls.comctl32), sizeof dlls.comctl32},
      {"dwmapi", reinterpret_cast<void**>(&dlls.dwmapi), sizeof dlls.dwmapi},
      {"User32", reinterpret_cast<void**>(&dlls.user32), sizeof dlls.user32},
  };
  for (const Record& record : records) {
    for (size_t i = 0; i < record.size / sizeof(void*); ++i) {
      EXPECT_NE(record.slots[i], nullptr) << record.module << " entry " << i;
    }
  }
}

TEST(LibraryStartupTest, SecondStartAndEarlyEndChangeNothing) {
  LogCapture capture;
  EXPECT_EQ(EndLibrary(), 0);
  EXPECT_EQ(capture.Read(), "");
  LibraryOptions options;
  options.title = UniqueWindowTitle("SecondStart");
  LibrarySession session(options);
  ASSERT_EQ(session.result(), 0);
  HWND window = GetMainWindow();
  capture.Restart();
  EXPECT_EQ(InitLibrary(), 0);
  EXPECT_EQ(capture.Read(), "");
  EXPECT_EQ(GetMainWindow(), window);
}

TEST(LibraryStartupTest, RefusedStartUndoesItselfAndCanBeRetried) {
  LogCapture capture;
  const std::string title = UniqueWindowTitle("Refused");
  // Another window with the class name makes the start a double start.
  WNDCLASSA otherClass = {};
  otherClass.lpfnWndProc = DefWindowProcA;
  otherClass.hInstance = GetModuleHandleA(nullptr);
  otherClass.lpszClassName = title.c_str();
  ASSERT_NE(RegisterClassA(&otherClass), 0);
  HWND other = CreateWindowA(title.c_str(), "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             otherClass.hInstance, nullptr);
  ASSERT_NE(other, nullptr);

  SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, 0);
  {
    LibraryOptions options;
    options.title = title;
    LibrarySession session(options);
    EXPECT_EQ(session.result(), -1);
  }
  EXPECT_NE(capture.Read().find("二重起動されています、ソフトを終了します\r\n"), std::string::npos);
  EXPECT_TRUE(ScreenSaverActive());
  EXPECT_EQ(GetSystemState().timerPeriod.begun, 0);
  EXPECT_EQ(GetSystemState().settings.initialising, 0);

  DestroyWindow(other);
  UnregisterClassA(title.c_str(), otherClass.hInstance);
  LibraryOptions options;
  options.title = title;
  LibrarySession retry(options);
  EXPECT_EQ(retry.result(), 0);
  EXPECT_EQ(PumpMessages(), 0);
}

TEST(LibraryStartupTest, ScreenSaverSettingIsPutBackAsItWas) {
  for (BOOL before : {FALSE, TRUE}) {
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, before, nullptr, 0);
    {
      LibraryOptions options;
      options.title = UniqueWindowTitle("ScreenSaver");
      LibrarySession session(options);
      ASSERT_EQ(session.result(), 0);
      EXPECT_FALSE(ScreenSaverActive());
    }
    EXPECT_EQ(ScreenSaverActive(), before != FALSE);
  }
}

TEST(LibraryStartupTest, TimerPeriodIsBegunOnceAndEnded) {
  {
    LibraryOptions options;
    options.title = UniqueWindowTitle("TimerPeriod");
    LibrarySession session(options);
    ASSERT_EQ(session.result(), 0);
    EXPECT_EQ(GetSystemState().timerPeriod.begun, 1);
    EXPECT_GT(GetSystemState().timerPeriod.period, 0u);
  }
  EXPECT_EQ(GetSystemState().timerPeriod.begun, 0);
}

// Waits that end on an event or a state the test brings about, bounded only
// so that a broken end cannot hang the run; none is expected to run out.
constexpr DWORD kStuckMs = 30000;
constexpr DWORD kGiveUpLimitMs = 50;
// How long a call let go by the library's end still takes to end, as a
// graph told that no more data will come does: well within the end's wait,
// and long enough that an end which did not wait would have ended COM and
// unbound ole32 by then.
constexpr DWORD kEndsLateMs = 300;

// Allocates and frees a block through ole32's bound entries, as the
// library's filters do with media types inside a graph; false when the
// entries are gone.
bool CallsThroughBoundOle32() {
  const Ole32Functions& ole32 = GetSystemState().dlls.ole32;
  const auto alloc = ole32.CoTaskMemAlloc;
  const auto free = ole32.CoTaskMemFree;
  if (!alloc || !free) return false;
  void* block = alloc(16);
  free(block);
  return block != nullptr;
}

enum class Release {
  kWhenTheWindowIsGone,  // a moment after the library's end has closed the window
  kByTheTestAfterTheEnd,  // never within the end's wait
};

// What a stand-in call did on its own thread; the test keeps it, the call
// thread deletes the call.
struct CallWitness {
  HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE deleted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HWND window = nullptr;
  bool ole32InRun = false;
  bool ole32AtDelete = false;
  int comOnTheMainThreadAtDelete = -1;
  ~CallWitness() {
    CloseHandle(release);
    CloseHandle(deleted);
  }
};

// A graph call whose Run does not return until it is let go, then uses
// ole32 as a graph does; deleting it releases what it holds, through ole32
// again.
class StandInCall : public GraphCall {
 public:
  StandInCall(CallWitness* witness, Release release) : witness_(witness), release_(release) {}
  ~StandInCall() override {
    witness_->ole32AtDelete = CallsThroughBoundOle32();
    witness_->comOnTheMainThreadAtDelete = GetSystemState().settings.comInitialised;
    SetEvent(witness_->deleted);
  }
  HRESULT Run() override {
    if (release_ == Release::kWhenTheWindowIsGone) {
      const DWORD start = GetTickCount();
      while (IsWindow(witness_->window) && GetTickCount() - start < kStuckMs) Sleep(1);
      Sleep(kEndsLateMs);
    } else {
      WaitForSingleObject(witness_->release, kStuckMs);
    }
    witness_->ole32InRun = CallsThroughBoundOle32();
    return S_OK;
  }

 private:
  CallWitness* witness_;
  Release release_;
};

// Ending the library while a given-up graph call still runs: a call that
// ends while the end waits is over before COM ends on this thread, and
// ole32 is unbound as always; one that outlives the wait keeps ole32 bound
// until it is over, and the next end unbinds it. Either way the call never
// finds ole32's entries gone.
TEST(LibraryStartupTest, EndingUnderAGivenUpGraphCallLeavesItOle32) {
  const struct {
    const char* name;
    Release release;
    bool overWithTheEnd;
  } cases[] = {
      {"ends while the end waits", Release::kWhenTheWindowIsGone, true},
      {"outlives the end's wait", Release::kByTheTestAfterTheEnd, false},
  };
  const Ole32Functions& ole32 = GetSystemState().dlls.ole32;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CallWitness witness;
    {
      LibraryOptions options;
      options.title = UniqueWindowTitle("EndUnderCall");
      LibrarySession session(options);
      ASSERT_EQ(session.result(), 0);
      witness.window = GetMainWindow();
      ASSERT_EQ(RunGraphCallWithin(new StandInCall(&witness, c.release), kGiveUpLimitMs),
                VFW_E_TIMEOUT);
    }
    EXPECT_EQ(WaitForSingleObject(witness.deleted, 0) == WAIT_OBJECT_0, c.overWithTheEnd)
        << "the end did not wait for the call, or the call did not wait for its release";
    EXPECT_EQ(ole32.module != nullptr, !c.overWithTheEnd)
        << "ole32 is to stay bound exactly while a call still runs";
    SetEvent(witness.release);
    ASSERT_EQ(WaitForSingleObject(witness.deleted, kStuckMs), WAIT_OBJECT_0);
    ASSERT_TRUE(AwaitGraphCallThreads(kStuckMs));
    EXPECT_TRUE(witness.ole32InRun) << "ole32 was unbound under the running call";
    EXPECT_TRUE(witness.ole32AtDelete) << "ole32 was unbound under the call's release";
    if (c.overWithTheEnd) {
      EXPECT_EQ(witness.comOnTheMainThreadAtDelete, 1) << "released after COM had ended";
    }
  }
  {
    LibraryOptions options;
    options.title = UniqueWindowTitle("EndAfterCall");
    LibrarySession session(options);
    ASSERT_EQ(session.result(), 0);
  }
  EXPECT_EQ(ole32.module, nullptr);
  EXPECT_EQ(ole32.CoTaskMemFree, nullptr);
}

// The program's end while a movie graph call that was given up still runs:
// a stop held past the end or a load's RenderFile held past it, with the
// library ended first (then started again, a movie played, and ended again)
// or left running. The held call is let go only while the process ends,
// from a static object's destructor, so that its thread lets go of the
// graph, the renderer and its frame buffer while the program's own statics
// go. The program must end with its own exit code, the held call's thread
// must have ended cleanly by then, and the log must hold the program's last
// lines.
struct HeldCallRole {
  const char* role;
  bool renderHeld;  // else the stop is held
  bool libraryEnded;
};
constexpr HeldCallRole kHeldCallRoles[] = {
    {"stop held past the end", false, true},
    {"stop held, the library left running", false, false},
    {"load held past the end", true, true},
    {"load held, the library left running", true, false},
};
// What the child leaves for its parent once the held call has ended while
// the process ended: "ole32 bound" or "ole32 gone", as the graph found the
// library's COM entries when the library let go of it.
constexpr char kEndedAtExitFile[] = "held call ended at exit.txt";
// The held call's own bound, well past the child's end.
constexpr DWORD kHeldPastTheEndMs = 60000;
// Calls expected to return do so in milliseconds; a busy machine is given
// time, so that only a held call is given up.
constexpr DWORD kReturnsLimitMs = 10000;
constexpr DWORD kHeldLimitMs = 300;
constexpr unsigned kChildMs = 120000;

// Lets the graph go while the process ends and waits for the held call's
// thread to end, then leaves kEndedAtExitFile.
class LetGoAtTheEnd {
 public:
  explicit LetGoAtTheEnd(StandInGraph* graph) : graph_(graph) {}
  ~LetGoAtTheEnd() {
    graph_->LetGo();
    if (!AwaitGraphCallThreads(kStuckMs)) return;
    if (FILE* file = fopen(kEndedAtExitFile, "wb")) {
      fputs(graph_->Ole32BoundAtLastRelease() ? "ole32 bound" : "ole32 gone", file);
      fclose(file);
    }
  }

 private:
  StandInGraph* graph_;
};

// A new start-up plays a Theora movie for a few frames.
void PlayAMovie() {
  ASSERT_TRUE(WriteMovieFile("played.ogv", MakeTheoraMovie(TheoraMovieSpec{})));
  const int movie = OpenMovie("played.ogv", nullptr, nullptr, 0);
  ASSERT_NE(movie, -1);
  MovieRecord* record = GetMovieRecord(movie);
  record->playType = kSoundPlayLoop;
  record->playing = 1;
  ResumeAllMovies();
  for (int frame = 0; frame < 10; ++frame) {
    EXPECT_EQ(UpdateMovieFrame(movie, 0), 0);
    Sleep(10);
  }
  EXPECT_EQ(CloseMovieHandle(movie), 0);
}

// Ends the child as a program ends, through the runtime's exit (its static
// objects' destructors, then the process's end), not as the test programs
// end, at once.
[[noreturn]] void EndAsAProgram() {
  fflush(stdout);
  exit(testing::Test::HasFailure() ? 1 : 0);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LibraryStartupTest, TheProgramEndsCleanlyWithAGivenUpGraphCallRunningPastItsEnd) {
  for (const HeldCallRole& c : kHeldCallRoles) {
    SCOPED_TRACE(c.role);
    DeleteFileA(kEndedAtExitFile);
    DeleteFileA(LogCapture::Path().c_str());
    const int code =
        RunChildTest("LibraryStartupTest.ChildEndsWithAGraphCallHeld", c.role, kChildMs);
    EXPECT_EQ(code, 0) << "the child ended with " << std::hex << code;
    EXPECT_EQ(ReadFile(kEndedAtExitFile), "ole32 bound")
        << "the held call did not end cleanly while the process ended";
    const std::string log = ReadFile(LogCapture::Path());
    if (c.libraryEnded) {
      ExpectLinesInOrder(log, {"ソフトを終了する準備が整いました\r\n", "ＣＯＭを終了... 完了\r\n",
                               "Alloc memory dump\r\n"});
    } else {
      EXPECT_NE(log.find(c.renderHeld ? "held.avi が開けませんでした"
                                      : "ムービーのグラフが制御の呼び出しから戻らない"),
                std::string::npos)
          << log;
    }
  }
}

TEST(LibraryStartupTest, ChildEndsWithAGraphCallHeld) {
  const std::string role = ChildRole();
  const HeldCallRole* c = nullptr;
  for (const HeldCallRole& candidate : kHeldCallRoles) {
    if (role == candidate.role) c = &candidate;
  }
  if (!c) GTEST_SKIP() << "runs as a child process";
  StandInGraphPlan plan;
  plan.holdMs = kHeldPastTheEndMs;
  if (c->renderHeld) {
    plan.renders = {{S_OK, true}};
  } else {
    plan.controlsHeld = true;
  }
  // Never freed: the held call uses it until the process is gone.
  auto* graph = new StandInGraph(plan);
  static LetGoAtTheEnd letGo(graph);
  LogCapture log;
  LibraryOptions options;
  options.title = UniqueWindowTitle("HeldCallAtTheEnd");
  auto session = std::make_unique<LibrarySession>(options);
  ASSERT_EQ(session->result(), 0);
  ASSERT_TRUE(WriteMovieFile("held.avi", PatternBytes(1000, 9)));
  {
    StandInGraphRegistration registration(graph);
    ASSERT_TRUE(registration.Registered());
    MovieRecord movie = {};
    if (c->renderHeld) {
      EXPECT_EQ(OpenMovieDirectShowWithin(&movie, "held.avi", nullptr, nullptr, kHeldLimitMs), -1);
    } else {
      ASSERT_EQ(OpenMovieDirectShowWithin(&movie, "held.avi", nullptr, nullptr, kReturnsLimitMs), 0);
      EXPECT_EQ(ControlMovieGraphWithin(&movie, MovieGraphControl::kStop, kHeldLimitMs),
                static_cast<HRESULT>(VFW_E_TIMEOUT));
    }
    EXPECT_EQ(movie.graph, nullptr);
  }
  ASSERT_TRUE(GraphCallThreadsRunning());
  if (!c->libraryEnded) {
    static_cast<void>(session.release());  // the program ends with the library started
    EndAsAProgram();
  }
  session.reset();
  EXPECT_NE(log.Read().find("終わらないDirectShowの呼び出しを残して終了します"), std::string::npos)
      << log.Read();
  options.title = UniqueWindowTitle("AfterTheHeldCall");
  session = std::make_unique<LibrarySession>(options);
  ASSERT_EQ(session->result(), 0);
  PlayAMovie();
  session.reset();
  EndAsAProgram();
}

}  // namespace
