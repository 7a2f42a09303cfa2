#include <ddraw.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <windows.h>

#include "Ombrel.h"
#include "direct3d9/direct3d_state.h"
#include "graphics/presentation.h"
#include "graphics/screen_settings.h"
#include "support/directdraw_spy.h"
#include "support/library_session.h"
#include "system/system_state.h"
#include "system/window_mode.h"

namespace {

// Microseconds on the performance counter, read here and not through the
// library's clock, so that a library clock running at the wrong speed shows.
int64_t CounterMicroseconds() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart / frequency * 1000000 + counter.QuadPart % frequency * 1000000 / frequency;
}

template <typename T>
T Median(std::vector<T> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void ReturnAtOnce() {}

class VSyncTimingTest : public StartedLibraryTest {
 protected:
  void SetUp() override {
    StartedLibraryTest::SetUp();
    ASSERT_EQ(SelectDrawTarget(-2), 0);
  }
  void TearDown() override {
    SetBlankWaitFunction(nullptr);
    SetVSyncClock(nullptr);
    GetScreenSettings().lastVSyncWaitTime = savedLastWait_;
    GetScreenSettings().vsyncIntervalMicroseconds = savedInterval_;
    GetScreenSettings().vsyncPacedByClock = savedByClock_;
    StartedLibraryTest::TearDown();
  }
  struct PacedWait {
    int64_t noted;  // after the wait before it, on the library's clock
    int64_t took;   // on the performance counter
  };
  // Runs a paced wait after one noted `since` microseconds before it on the
  // library's clock: the first wait comes long after any other and notes the
  // time at once, and its note is then moved back.
  static PacedWait PacedWaitAfter(int64_t interval, int64_t since) {
    ScreenSettings& screen = GetScreenSettings();
    screen.vsyncPacedByClock = 0;
    screen.vsyncIntervalMicroseconds = interval;
    screen.lastVSyncWaitTime = INT64_MIN / 2;
    WaitVSyncByTimer();
    screen.lastVSyncWaitTime -= since;
    const int64_t before = screen.lastVSyncWaitTime;
    const int64_t start = CounterMicroseconds();
    WaitVSyncByTimer();
    return {screen.lastVSyncWaitTime - before, CounterMicroseconds() - start};
  }
  int64_t savedInterval_ = GetScreenSettings().vsyncIntervalMicroseconds;
  int savedByClock_ = GetScreenSettings().vsyncPacedByClock;
  int64_t savedLastWait_ = GetScreenSettings().lastVSyncWaitTime;
};

TEST_F(VSyncTimingTest, APacedWaitSleepsUntilTheLimitSinceThePreviousWait) {
  // Not measured: 4000 microseconds; measured: the interval less 3000. The
  // display's wait returns at once here, so that the wait is the sleep alone:
  // it is noted past the limit on the library's clock, and it ends at the
  // first look at the clock past it, one sleep of a millisecond late at most
  // in real time. A busy machine may hold up any one wait; the median of
  // five is held up only when most are.
  constexpr int64_t kOneSleepLate = 5000;
  constexpr int kRuns = 5;
  struct Case {
    int64_t interval;
    int64_t since;
    int64_t limit;
  } const cases[] = {{-1, 0, 4000}, {-1, 1500, 4000}, {20000, 0, 17000}, {16667, 10000, 13667}};
  SetBlankWaitFunction(ReturnAtOnce);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "interval " << c.interval << ", " << c.since << " since");
    std::vector<int64_t> took;
    for (int run = 0; run < kRuns; ++run) {
      const PacedWait wait = PacedWaitAfter(c.interval, c.since);
      EXPECT_GE(wait.noted, c.limit);
      took.push_back(wait.took);
    }
    EXPECT_LE(Median(took), c.limit - c.since + kOneSleepLate);
  }
}

TEST_F(VSyncTimingTest, ALateWaitNotesTheTimeWithoutSleepingToALimit) {
  const PacedWait wait = PacedWaitAfter(-1, 1000000);
  EXPECT_GE(wait.noted, 1000000);
  // No sleep to the 4000-microsecond limit came first; a vertical blank is
  // at most one refresh away.
  EXPECT_LT(wait.took, 1000000);
}

// A clock the tests drive: it moves only when the timing sleeps (by the
// milliseconds asked, 100 microseconds for a sleep of 0) or waits for a blank
// of the test's display, so that a busy machine changes none of the figures.
int64_t fakeNow = 0;
int fakeSleeps = 0;

int64_t FakeNow() { return fakeNow; }

void FakeSleep(int milliseconds) {
  ++fakeSleeps;
  fakeNow += milliseconds > 0 ? milliseconds * 1000 : 100;
}

constexpr VSyncClock kFakeClock = {.now = FakeNow, .sleep = FakeSleep};

// The test's display behind the blank wait: it returns at the next multiple
// of its interval on the fake clock, or at once when the interval is 0.
// A wait that returns at once may be held up by a busy machine: by each of
// these in turn, when any are set.
int64_t fakeDisplayInterval = 0;
std::vector<int64_t> fakeHeldUp;
size_t fakeQuickWaits = 0;

void FakeBlankWait() {
  if (fakeDisplayInterval > 0) {
    fakeNow = (fakeNow / fakeDisplayInterval + 1) * fakeDisplayInterval;
  } else if (!fakeHeldUp.empty()) {
    fakeNow += fakeHeldUp[fakeQuickWaits++ % fakeHeldUp.size()];
  }
}

void UseFakeClock() {
  fakeNow = 1000000;
  fakeSleeps = 0;
  fakeHeldUp.clear();
  fakeQuickWaits = 0;
  GetScreenSettings().lastVSyncWaitTime = 0;
  SetVSyncClock(&kFakeClock);
}

void PresentTimes(int count) {
  for (int i = 0; i < count; ++i) EXPECT_EQ(PresentScreen(), 0);
}

TEST_F(VSyncTimingTest, ABlankWaitThatBlocksIsMeasuredAsItsInterval) {
  // 50 Hz: neither the 60 Hz the mode asks for nor the measuring loop's own
  // 5 ms sleeps.
  UseFakeClock();
  fakeDisplayInterval = 20000;
  SetBlankWaitFunction(FakeBlankWait);
  ASSERT_EQ(MeasureVSyncInterval(), 0);
  const ScreenSettings& screen = GetScreenSettings();
  EXPECT_EQ(screen.vsyncPacedByClock, 0);
  EXPECT_EQ(screen.vsyncIntervalMicroseconds, 20000) << "measured interval";
  // The measurement ends with a paced wait, at a blank.
  EXPECT_EQ(screen.lastVSyncWaitTime % 20000, 0);
}

TEST_F(VSyncTimingTest, WithoutABlankWaitThatHoldsTheModesRefreshTheClockPacesAtIt) {
  // Every way of lacking a display wait that paces the mode: one that
  // returns at once (as under Wine), the same held up 0.6-3 ms every time by
  // a busy machine, a display faster than the mode, and no DirectDraw object
  // at all.
  const std::vector<int64_t> busyMachine = {600, 1200, 1800, 2400, 3000, 2400, 1800, 1200};
  struct Case {
    const char* name;
    bool directDraw;
    int64_t displayInterval;  // 0: the wait returns at once
    std::vector<int64_t> heldUp;
    int refreshRate;
    int64_t interval;
  } const cases[] = {{"a blank wait that returns at once", true, 0, {}, 60, 16666},
                     {"a blank wait that returns at once, held up every time", true, 0,
                      busyMachine, 60, 16666},
                     {"an 80 Hz display in a 60 Hz mode", true, 12500, {}, 60, 16666},
                     {"no DirectDraw object", false, 0, {}, 60, 16666},
                     {"a mode that asks for 75 Hz", true, 0, {}, 75, 13333}};
  ScreenSettings& screen = GetScreenSettings();
  const int savedRefresh = screen.refreshRate;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseFakeClock();
    screen.refreshRate = c.refreshRate;
    fakeDisplayInterval = c.displayInterval;
    fakeHeldUp = c.heldUp;
    if (c.directDraw) {
      SetBlankWaitFunction(FakeBlankWait);
    } else {
      ReleaseDirectDrawObject();
    }
    ASSERT_EQ(MeasureVSyncInterval(), 0);
    EXPECT_EQ(screen.vsyncPacedByClock, 1);
    EXPECT_EQ(screen.vsyncIntervalMicroseconds, c.interval);
    // Presents that take no time each wait out a whole interval since the
    // one before.
    constexpr int kPresents = 30;
    const int64_t before = screen.lastVSyncWaitTime;
    PresentTimes(kPresents);
    EXPECT_EQ(screen.lastVSyncWaitTime, before + kPresents * c.interval);
    EXPECT_GE(fakeNow, screen.lastVSyncWaitTime);
    SetBlankWaitFunction(nullptr);
    if (!c.directDraw) {
      ASSERT_EQ(CreateDirectDrawObject(), 0);
    }
  }
  fakeDisplayInterval = 0;
  fakeHeldUp.clear();
  screen.refreshRate = savedRefresh;
}

TEST_F(VSyncTimingTest, AClockPacedFrameHoldsItsLength) {
  UseFakeClock();
  ScreenSettings& screen = GetScreenSettings();
  screen.vsyncPacedByClock = 1;
  screen.vsyncIntervalMicroseconds = 16666;
  const int64_t start = fakeNow;
  screen.lastVSyncWaitTime = start;
  // A present that comes early waits until the interval is over; one that
  // comes less than an interval late does not wait and keeps the cadence;
  // one later still starts the cadence again.
  WaitVSyncByTimer();
  EXPECT_GE(fakeNow, start + 16666);
  EXPECT_EQ(screen.lastVSyncWaitTime, start + 16666);
  fakeNow += 25000;
  const int sleeps = fakeSleeps;
  WaitVSyncByTimer();
  EXPECT_EQ(screen.lastVSyncWaitTime, start + 2 * 16666);
  fakeNow += 60000;
  const int64_t late = fakeNow;
  WaitVSyncByTimer();
  EXPECT_EQ(screen.lastVSyncWaitTime, late);
  EXPECT_EQ(fakeSleeps, sleeps) << "a late present waited";
}

TEST_F(VSyncTimingTest, PresentsArePacedOnlyWhileTheWaitIsOn) {
  UseFakeClock();
  fakeDisplayInterval = 0;
  SetBlankWaitFunction(FakeBlankWait);
  ScreenSettings& screen = GetScreenSettings();
  screen.vsyncPacedByClock = 1;
  screen.vsyncIntervalMicroseconds = 16666;
  constexpr int kPresents = 30;
  EnableVSyncWait(0);
  screen.lastVSyncWaitTime = 12345;
  PresentTimes(kPresents);
  ASSERT_EQ(RefreshScreen(), 0);
  EXPECT_EQ(screen.lastVSyncWaitTime, 12345) << "a present without the wait paced";
  EXPECT_EQ(fakeSleeps, 0) << "presents without the wait slept";

  EnableVSyncWait(1);
  const int64_t paced = fakeNow;
  screen.lastVSyncWaitTime = paced;
  PresentTimes(kPresents);
  EXPECT_EQ(screen.lastVSyncWaitTime, paced + kPresents * 16666);
  EXPECT_GE(fakeNow - paced, kPresents * 16666);

  // Paced by the display's blank wait, as the mode measured it: without an
  // interval a present sleeps 4000 microseconds since the last wait first.
  screen.vsyncPacedByClock = 0;
  screen.vsyncIntervalMicroseconds = -1;
  const int64_t start = fakeNow;
  screen.lastVSyncWaitTime = start;
  ASSERT_EQ(PresentScreen(), 0);
  EXPECT_GE(screen.lastVSyncWaitTime - start, 4000);
}

TEST_F(VSyncTimingTest, TheDirectDrawObjectSwitchesCompositionOffWhenAsked) {
  SystemState& system = GetSystemState();
  Direct3DState& d3d = GetDirect3DState();
  EnableDwmComposition(1);
  d3d.disableDwm = 0;
  ASSERT_EQ(CreateDirectDrawObject(), 0);
  EXPECT_EQ(system.run.dwmCompositionOff, 0);
  d3d.disableDwm = 1;
  ASSERT_EQ(CreateDirectDrawObject(), 0);
  EXPECT_EQ(system.run.dwmCompositionOff, 1);
  EXPECT_NE(GetDirectDrawObject(), nullptr);
  d3d.disableDwm = 0;
  EnableDwmComposition(1);
}

// The object is made at the normal level with no window: given the main
// window, Wine makes it a swap chain there that a device on the same window
// then fights over around every draw. It is multithreaded only when the
// library is.
TEST_F(VSyncTimingTest, TheDirectDrawObjectTakesNoWindowAndIsMultithreadedOnlyWhenAsked) {
  const struct {
    int multiThread;
    DWORD flags;
  } cases[] = {{0, DDSCL_NORMAL}, {1, DDSCL_NORMAL | DDSCL_MULTITHREADED}};
  Direct3DState& d3d = GetDirect3DState();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.multiThread);
    DirectDrawSpy spy;
    d3d.useMultiThread = c.multiThread;
    ASSERT_EQ(CreateDirectDrawObject(), 0);
    ASSERT_EQ(spy.levels.size(), 1u);
    EXPECT_EQ(spy.levels[0].window, nullptr);
    EXPECT_EQ(spy.levels[0].flags, c.flags);
  }
  d3d.useMultiThread = 0;
}

// The spacings of `presents` presents on the performance counter, each
// drawn by `frame` first.
std::vector<int64_t> PresentSpacings(int presents, const std::function<void()>& frame) {
  std::vector<int64_t> spacings;
  int64_t previous = CounterMicroseconds();
  for (int i = 0; i < presents && PumpMessages() == 0; ++i) {
    frame();
    EXPECT_EQ(PresentScreen(), 0);
    const int64_t now = CounterMicroseconds();
    spacings.push_back(now - previous);
    previous = now;
  }
  return spacings;
}

// The mode's 60 a second, within a tenth. A paced wait that the machine held
// up is followed by a shorter one that keeps the cadence, so the median
// spacing holds the pace on a busy machine too; a clock read at the wrong
// speed, or a blank wait that does not hold the mode's refresh, moves all of
// them.
constexpr int64_t kShortest60HzSpacing = 1000000 / 66;
constexpr int64_t kLongest60HzSpacing = 1000000 / 54;

int64_t ReportedMedian(const std::vector<int64_t>& spacings) {
  const int64_t median = Median(spacings);
  std::printf("%zu spacings, the median %lld us: %.1f a second\n", spacings.size(),
              static_cast<long long>(median), 1e6 / static_cast<double>(median));
  return median;
}

// The wait every paced present makes, in a loop with nothing else: the
// mode's 60 a second, whatever the blank wait does. A frame around it costs
// time of its own, which a busy machine (and the Wine server that every
// window call waits on, busy with other programs) can make longer than a
// refresh; the wait alone sleeps and reads the clock in the process, so that
// its spacing is the pace.
TEST(PresentationPaceTest, ThePacedWaitHoldsTheModesRefresh) {
  LibraryOptions options;
  options.title = UniqueWindowTitle("pace");
  options.scale = 2.0;
  LibrarySession session(options);
  ASSERT_EQ(session.result(), 0);
  ASSERT_EQ(CheckVSyncWait(), 1);
  constexpr int kWaits = 180;
  std::vector<int64_t> spacings;
  int64_t previous = CounterMicroseconds();
  for (int i = 0; i < kWaits; ++i) {
    WaitVSyncByTimer();
    const int64_t now = CounterMicroseconds();
    spacings.push_back(now - previous);
    previous = now;
  }
  const int64_t median = ReportedMedian(spacings);
  EXPECT_GE(median, kShortest60HzSpacing);
  EXPECT_LE(median, kLongest60HzSpacing);
}

// A loop that presents as fast as it can, the wait on, started as the game
// starts the library (320 x 240 at 60 Hz, scale 2) and with the Direct3D
// renderer: no faster than the mode's 60 a second, the loop as a whole and
// its median spacing. A busy machine can make these frames cost more than
// the pace leaves them, so the pace's own length is held by the test above.
TEST(PresentationPaceTest, AFrameLoopRunsNoFasterThanTheModesRefresh) {
  struct Case {
    const char* name;
    bool hardware;
    double scale;
  } const cases[] = {{"the game's screen", false, 2.0}, {"the device", true, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LibraryOptions options;
    options.title = UniqueWindowTitle("pace-no-faster");
    options.scale = c.scale;
    options.hardware = c.hardware;
    options.runWhileInactive = 1;
    LibrarySession session(options);
    ASSERT_EQ(session.result(), 0);
    if (c.hardware && !GetScreenSettings().hardwareOn) {
      ADD_FAILURE() << "no Direct3D device";
      continue;
    }
    ASSERT_EQ(SelectDrawTarget(-2), 0);
    ASSERT_EQ(CheckVSyncWait(), 1);
    constexpr int kFrames = 120;
    const int64_t start = CounterMicroseconds();
    const std::vector<int64_t> spacings = PresentSpacings(kFrames, [] {
      ClearDrawTarget(nullptr);
      PaintFilledBox(100, 100, 120, 120, ComposeColorCode(255, 255, 255));
    });
    const double seconds = static_cast<double>(CounterMicroseconds() - start) / 1e6;
    std::printf("%d presents in %.2f s: %.1f a second\n", kFrames, seconds, kFrames / seconds);
    ASSERT_EQ(static_cast<int>(spacings.size()), kFrames);
    EXPECT_LE(kFrames / seconds, 66.0);
    EXPECT_GE(ReportedMedian(spacings), kShortest60HzSpacing);
  }
}

TEST(DirectDrawCapsTest, TheCapabilityRecordIsZeroFilled) {
  unsigned char record[384];
  std::memset(record, 0xAB, sizeof record);
  EXPECT_EQ(QueryDirectDrawCaps(record), record);
  for (int i = 0; i < 380; ++i) ASSERT_EQ(record[i], 0) << i;
  EXPECT_EQ(record[380], 0xAB) << "written past the 380 bytes";
}

}  // namespace
