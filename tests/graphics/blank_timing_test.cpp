#include "graphics/blank_timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A display and a clock of the test's own. The clock moves only when the
// timing sleeps or waits for the blank, by the amounts the test sets, so a
// busy machine changes nothing here; it is played instead by sleeps that
// overrun and waits that are held up. The trace records every call: "W" a
// blank wait, "0" a sleep of 0 ms, "1" of 1 ms, "5" of 5 ms.
struct FakeDisplay {
  // The spacing of the display's blanks, repeated; empty: the blank wait
  // returns at once (after heldUp, when set).
  std::vector<int64_t> refresh;
  // What each sleep takes beyond its milliseconds, taken in turn and then 0.
  std::vector<int64_t> oversleep;
  // How long the n-th blank wait that returns at once is held up.
  std::vector<int64_t> heldUp;
  // A sleep of 0 ms gives up the slice for this long.
  int64_t yield = 100;

  int64_t clock = 0;
  int64_t nextBlank = 0;
  size_t blanks = 0;
  size_t waits = 0;
  size_t sleeps = 0;
  size_t quickWaits = 0;
  std::string trace;

  BlankTiming Timing() {
    return {.context = this, .now = Now, .sleep = SleepFor, .waitForBlank = WaitForBlank};
  }
  static FakeDisplay& Of(void* context) { return *static_cast<FakeDisplay*>(context); }
  static int64_t Now(void* context) { return Of(context).clock; }
  static void SleepFor(void* context, int milliseconds) {
    FakeDisplay& d = Of(context);
    d.trace += static_cast<char>('0' + milliseconds);
    d.clock += milliseconds > 0 ? milliseconds * 1000 : d.yield;
    if (d.sleeps < d.oversleep.size()) d.clock += d.oversleep[d.sleeps];
    ++d.sleeps;
  }
  static void WaitForBlank(void* context) {
    FakeDisplay& d = Of(context);
    d.trace += 'W';
    ++d.waits;
    if (d.refresh.empty()) {
      if (d.quickWaits < d.heldUp.size()) d.clock += d.heldUp[d.quickWaits];
      ++d.quickWaits;
      return;
    }
    // The wait returns at the first blank after now.
    while (d.nextBlank <= d.clock) d.nextBlank += d.refresh[d.blanks++ % d.refresh.size()];
    d.clock = d.nextBlank;
  }
};

constexpr int64_t k60HzMode = 16666;

// A wait that returns at once, held up by a busy machine 0.6-3 ms every time.
std::vector<int64_t> HeldUpEveryTime(size_t waits) {
  const int64_t pattern[] = {600, 1200, 1800, 2400, 3000, 2400, 1800, 1200};
  std::vector<int64_t> heldUp;
  for (size_t i = 0; i < waits; ++i) heldUp.push_back(pattern[i % std::size(pattern)]);
  return heldUp;
}

TEST(BlankTimingTest, OnlyAWaitThatTakesARefreshOfTheModeBlocks) {
  struct Case {
    const char* name;
    std::vector<int64_t> refresh;
    std::vector<int64_t> heldUp;
    int64_t modeInterval;
    bool blocks;
  } const cases[] = {
      {"a 60 Hz display", {16667}, {}, k60HzMode, true},
      {"a 59.94 Hz display in a 60 Hz mode", {16683}, {}, k60HzMode, true},
      {"a 500 Hz display in a 500 Hz mode", {2000}, {}, 2000, true},
      // It would pace the mode's frames at 120 a second.
      {"a 120 Hz display in a 60 Hz mode", {8333}, {}, k60HzMode, false},
      {"a wait that returns at once", {}, {}, k60HzMode, false},
      // A busy machine held the thread up 20 and 30 ms across two of the
      // five waits: the median is still a wait that returns at once.
      {"a wait that returns at once, held up twice", {}, {0, 20000, 0, 30000}, k60HzMode, false},
      // Each wait takes 0.6-3 ms: longer than a wait that returns at once,
      // far short of a refresh.
      {"a wait that returns at once, held up every time", {}, HeldUpEveryTime(6), k60HzMode,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDisplay display;
    display.refresh = c.refresh;
    display.heldUp = c.heldUp;
    EXPECT_EQ(BlankWaitBlocks(display.Timing(), c.modeInterval), c.blocks);
  }
}

TEST(BlankTimingTest, TheIntervalIsTheAverageOfTenAgreeingSpacings) {
  constexpr int64_t k80HzMode = 12500;
  struct Case {
    const char* name;
    std::vector<int64_t> refresh;
    std::vector<int64_t> oversleep;
    std::vector<int64_t> heldUp;
    int64_t modeInterval;
    int64_t interval;
    size_t waits;  // the first wait, then one a pass
  } const cases[] = {
      // The first spacing is compared with 0 and never counts: ten counted
      // spacings take eleven passes.
      {"a steady 80 Hz display", {12500}, {}, {}, k80HzMode, 12500, 12},
      // Spacings that differ by 999 microseconds agree: (5 x 16667 + 5 x 17666) / 10.
      {"spacings 999 apart", {16667, 17666}, {}, {}, k60HzMode, 17166, 12},
      // 1000 apart they never do, and sixty passes end the measurement.
      {"spacings 1000 apart", {16667, 17667}, {}, {}, k60HzMode, -1, 61},
      // A busy machine: the third sleep overran its 5 ms by 9 ms, so one
      // spacing is two refreshes; the counting starts again twice (at the
      // long spacing and at the next, which differs from it).
      {"a sleep that overran", {12500}, {0, 0, 9000}, {}, k80HzMode, 12500, 16},
      // Blanks that do not come steadily give no interval.
      {"a display that skips every third blank", {12500, 12500, 25000}, {}, {}, k80HzMode, -1,
       61},
      // The spacings (5.6-8 ms, each within 600 of the one before) are the
      // loop's own 5 ms sleeps and the machine's delays, not a refresh: they
      // would pace the mode's frames at 125-179 a second.
      {"a wait that returns at once, held up every time", {}, {}, HeldUpEveryTime(61),
       k60HzMode, -1, 61},
      {"an 80 Hz display in a 60 Hz mode", {12500}, {}, {}, k60HzMode, -1, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDisplay display;
    display.refresh = c.refresh;
    display.oversleep = c.oversleep;
    display.heldUp = c.heldUp;
    EXPECT_EQ(MeasureBlankInterval(display.Timing(), c.modeInterval), c.interval);
    EXPECT_EQ(display.waits, c.waits);
    // Each pass waits, then sleeps 5 ms.
    std::string passes = "W";
    for (size_t i = 1; i < c.waits; ++i) passes += "W5";
    EXPECT_EQ(display.trace, passes);
  }
}

TEST(BlankTimingTest, ADisplayPacedPresentSleepsToTheLimitThenWaitsForTheBlank) {
  // The limit is the interval less 3000 microseconds, or 4000 when the
  // interval is not measured; past it the wait comes first, then a sleep of 0.
  struct Case {
    const char* name;
    int64_t interval;
    int64_t since;  // since the last wait
    const char* trace;
  } const cases[] = {
      {"not measured, right after a wait", -1, 0, "01111W"},
      {"not measured, 1500 after", -1, 1500, "0111W"},
      {"measured 16667, 10000 after", 16667, 10000, "01111W"},
      {"measured 16667, 13667 after", 16667, 13667, "W0"},
      {"measured 20000, 30000 after", 20000, 30000, "W0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDisplay display;
    display.refresh = {16667};
    display.clock = 100000;
    int64_t lastWait = display.clock - c.since;
    const int64_t limitAt = lastWait + (c.interval >= 0 ? c.interval - 3000 : 4000);
    WaitBlankAfterLimit(display.Timing(), c.interval, &lastWait);
    EXPECT_EQ(display.trace, c.trace);
    // The blank came after the limit, and its time is noted.
    EXPECT_EQ(lastWait % 16667, 0);
    EXPECT_GE(lastWait, limitAt);
    EXPECT_LT(lastWait, std::max<int64_t>(limitAt, 100000) + 16667);
  }
}

TEST(BlankTimingTest, AClockPacedPresentKeepsTheCadence) {
  constexpr int64_t kInterval = 16666;
  struct Case {
    const char* name;
    int64_t at;  // the previous present was at 0
    std::vector<int64_t> oversleep;
    int64_t noted;
    int64_t endsBy;  // the clock when the wait returns, at the latest
  } const cases[] = {
      // Sleeps in whole milliseconds while more than 1500 are left, then
      // gives up its slice until the interval is over.
      {"early", 0, {}, kInterval, kInterval + 100},
      {"early, on a busy machine", 0, {0, 0, 0, 4000}, kInterval, kInterval + 100},
      // A sleep that overran past the interval ends the wait at once.
      {"early, a sleep overran", 0, {0, 30000}, kInterval, 32000},
      // Up to an interval late: no wait, and the next is due an interval on.
      {"late by 3334", 20000, {}, kInterval, 20000},
      {"late by 16665", 33331, {}, kInterval, 33331},
      // Later still: the cadence starts again from now.
      {"late by 16666", 33332, {}, 33332, 33332},
      {"late by 23334", 40000, {}, 40000, 40000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDisplay display;
    display.clock = c.at;
    display.oversleep = c.oversleep;
    int64_t lastWait = 0;
    WaitByClock(display.Timing(), kInterval, &lastWait);
    EXPECT_EQ(lastWait, c.noted);
    EXPECT_GE(display.clock, c.noted);
    EXPECT_LE(display.clock, c.endsBy);
    EXPECT_EQ(display.trace.find('W'), std::string::npos) << "the clock pace waited for a blank";
    // No millisecond sleep began with 1500 microseconds or less left.
    EXPECT_EQ(display.trace.find("01"), std::string::npos) << display.trace;
  }
}

}  // namespace
