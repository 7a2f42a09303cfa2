// The vertical-blank timing's rules, apart from the clock, the sleep and the
// display they run on: the library passes the system's, a test a clock and a
// display that it drives itself, so that the rules hold whatever the load on
// the machine.
#ifndef OMBREL_GRAPHICS_BLANK_TIMING_H
#define OMBREL_GRAPHICS_BLANK_TIMING_H

#include <stdint.h>

struct BlankTiming {
  void* context;
  int64_t (*now)(void* context);                   // microseconds
  void (*sleep)(void* context, int milliseconds);  // 0 gives up the time slice
  void (*waitForBlank)(void* context);             // the display's blank wait
};

// Whether the blank wait can pace presents at the screen mode's refresh
// (modeInterval, in microseconds): after a first wait, each of five more
// takes a whole refresh where the display waits, and the median of the five
// must be at least one of the mode's refreshes, less 999 microseconds. A
// wait that returns at once takes less even when a busy machine holds each
// up a few milliseconds, and so does a display faster than the mode, which
// would pace the mode's frames too fast; a machine that holds the thread up
// across a whole refresh now and then moves the median only when it does so
// for most of the waits.
bool BlankWaitBlocks(const BlankTiming& timing, int64_t modeInterval);

// The display's refresh interval in microseconds from the spacing of its
// blank waits: the average of ten spacings in a row that each differ from
// the one before by at most 999 microseconds, the first spacing never
// counting; -1 when sixty spacings bring no such ten. A spacing shorter than
// the mode's refresh (modeInterval less 999) starts the count afresh: behind
// a wait that returns at once it is only the measuring loop's own sleep.
int64_t MeasureBlankInterval(const BlankTiming& timing, int64_t modeInterval);

// A present paced by the display: sleeps in millisecond steps until the
// measured interval less 3000 microseconds (4000 microseconds when the
// interval is -1) has passed since *lastWait, then waits for the blank and
// notes its end in *lastWait.
void WaitBlankAfterLimit(const BlankTiming& timing, int64_t interval, int64_t* lastWait);

// A present paced by the clock alone: waits until a whole interval has
// passed since *lastWait and notes that moment. A present that comes up to
// one interval late does not wait and keeps the cadence; later than that the
// cadence starts again from now.
void WaitByClock(const BlankTiming& timing, int64_t interval, int64_t* lastWait);

#endif
