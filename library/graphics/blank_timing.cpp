#include "graphics/blank_timing.h"

namespace {

// Two blank waits in a row take a whole refresh each where the wait blocks
// (4 ms together even at 500 Hz); where both are over sooner, it does not wait.
constexpr int64_t kTwoBlockingWaitsAtLeast = 1000;
// A busy machine can hold the thread up across one pair of waits that return
// at once, hardly across three.
constexpr int kBlockingTries = 3;
constexpr int kIntervalSamplesWanted = 10;
constexpr int kIntervalPassLimit = 60;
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

}  // namespace

bool BlankWaitBlocks(const BlankTiming& timing) {
  WaitForBlank(timing);
  for (int i = 0; i < kBlockingTries; ++i) {
    const int64_t start = Now(timing);
    WaitForBlank(timing);
    WaitForBlank(timing);
    if (Now(timing) - start < kTwoBlockingWaitsAtLeast) return false;
  }
  return true;
}

int64_t MeasureBlankInterval(const BlankTiming& timing) {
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
    if (change > kIntervalTolerance || pass == 0) {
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
