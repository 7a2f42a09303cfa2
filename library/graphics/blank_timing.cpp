#include "graphics/blank_timing.h"

#include <algorithm>

namespace {

// A busy machine can hold the thread up across a wait that returns at once
// now and then, hardly across most of five.
constexpr int kBlockingTries = 5;
constexpr int kIntervalSamplesWanted = 10;
constexpr int kIntervalPassLimit = 60;
// Spacings this close count as one refresh; a display a little faster than
// its mode's nominal rate still serves the mode.
constexpr int64_t kIntervalTolerance = 999;
constexpr int kMeasureSleepMilliseconds = 5;
constexpr int64_t kUnmeasuredWaitMicroseconds = 4000;
constexpr int64_t kLeftToVerticalBlankMicroseconds = 3000;
// Sleep(1) can oversleep by about a millisecond: the end of a clock-paced
// wait is spun instead, so that frames keep their length.
constexpr int64_t kSpunMicroseconds = 1500;

int64_t Now(const BlankTiming& timing) { return timing.now(timing.context); }
void SleepFor(const BlankTiming& timing, int milliseconds) {
  timing.sleep(timing.context, milliseconds);
}
void WaitForBlank(const BlankTiming& timing) { timing.waitForBlank(timing.context); }

// The shortest spacing of blank waits that serves a mode of this interval.
int64_t ShortestRefresh(int64_t modeInterval) { return modeInterval - kIntervalTolerance; }

}  // namespace

bool BlankWaitBlocks(const BlankTiming& timing, int64_t modeInterval) {
  // The first wait ends at a blank; each one after it takes a whole refresh.
  WaitForBlank(timing);
  int64_t previous = Now(timing);
  int64_t took[kBlockingTries];
  for (int64_t& t : took) {
    WaitForBlank(timing);
    const int64_t now = Now(timing);
    t = now - previous;
    previous = now;
  }
  std::nth_element(took, took + kBlockingTries / 2, took + kBlockingTries);
  return took[kBlockingTries / 2] >= ShortestRefresh(modeInterval);
}

int64_t MeasureBlankInterval(const BlankTiming& timing, int64_t modeInterval) {
  WaitForBlank(timing);
  int64_t previousTime = Now(timing);
  int64_t previousDelta = 0;
  int count = 0;
  int64_t sum = 0;
  for (int pass = 0; pass < kIntervalPassLimit && count < kIntervalSamplesWanted; ++pass) {
    WaitForBlank(timing);
    const int64_t now = Now(timing);
    const int64_t delta = now - previousTime;
    previousTime = now;
    const int64_t change = delta > previousDelta ? delta - previousDelta : previousDelta - delta;
    // The first delta is compared with 0 and so always starts the count
    // afresh.
    if (change > kIntervalTolerance || pass == 0 || delta < ShortestRefresh(modeInterval)) {
      count = 0;
      sum = 0;
    } else {
      ++count;
      sum += delta;
    }
    previousDelta = delta;
    SleepFor(timing, kMeasureSleepMilliseconds);
  }
  return count == kIntervalSamplesWanted ? sum / count : -1;
}

void WaitBlankAfterLimit(const BlankTiming& timing, int64_t interval, int64_t* lastWait) {
  const int64_t limit =
      interval >= 0 ? interval - kLeftToVerticalBlankMicroseconds : kUnmeasuredWaitMicroseconds;
  if (Now(timing) - *lastWait < limit) {
    SleepFor(timing, 0);
    while (Now(timing) - *lastWait < limit) SleepFor(timing, 1);
    WaitForBlank(timing);
    *lastWait = Now(timing);
  } else {
    WaitForBlank(timing);
    *lastWait = Now(timing);
    SleepFor(timing, 0);
  }
}

void WaitByClock(const BlankTiming& timing, int64_t interval, int64_t* lastWait) {
  const int64_t due = *lastWait + interval;
  int64_t now = Now(timing);
  if (now - due >= interval) {
    *lastWait = now;
    return;
  }
  while (due - now > kSpunMicroseconds) {
    SleepFor(timing, 1);
    now = Now(timing);
  }
  while (now < due) {
    SleepFor(timing, 0);
    now = Now(timing);
  }
  *lastWait = due;
}
