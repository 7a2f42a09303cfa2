#include "system/clock.h"

#include <windows.h>
#include <x86intrin.h>

#include <gtest/gtest.h>

#include "system/system_state.h"

namespace {

// Restores the clock settings a test changes.
class ClockSettings {
 public:
  ClockSettings() : run_(GetSystemState().run), info_(GetSystemState().info) {}
  ~ClockSettings() {
    GetSystemState().run = run_;
    GetSystemState().info = info_;
  }

 private:
  SystemRuntime run_;
  SystemInfo info_;
};

// Microseconds that pass on the clock while the thread sleeps about 50 ms.
int64_t MicrosecondsAcrossASleep(int allowCpuCounter) {
  const int64_t start = GetTickMicroseconds(allowCpuCounter);
  Sleep(50);
  return GetTickMicroseconds(allowCpuCounter) - start;
}

TEST(ClockTest, MillisecondsAreNeverNegativeAndAdvance) {
  // Compared with the performance counter over the same sleep: before start-up
  // the clock follows a tick that Wine refreshes late on a loaded machine, so
  // it may trail the counter but must advance and never run ahead of it. The
  // counter is read around the clock's readings for the upper bound and
  // within them for the lower, so that a thread held up between two
  // readings moves no bound the wrong way.
  LARGE_INTEGER frequency, outerStart, innerStart, innerEnd, outerEnd;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&outerStart);
  const int start = GetTickMilliseconds();
  QueryPerformanceCounter(&innerStart);
  EXPECT_GE(start, 0);
  Sleep(200);
  QueryPerformanceCounter(&innerEnd);
  const int elapsed = GetTickMilliseconds() - start;
  QueryPerformanceCounter(&outerEnd);
  auto milliseconds = [&](const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    return (to.QuadPart - from.QuadPart) * 1000.0 / frequency.QuadPart;
  };
  EXPECT_GE(elapsed, milliseconds(innerStart, innerEnd) / 2);
  EXPECT_LE(elapsed, milliseconds(outerStart, outerEnd) + 20);
}

TEST(ClockTest, MicrosecondsComeFromTheMillisecondClockWithoutACounter) {
  ClockSettings keep;
  GetSystemState().run.performanceCounter = 0;
  const int64_t before = static_cast<int64_t>(ReadMultimediaTime()) * 1000;
  const int64_t micro = GetTickMicroseconds(0);
  const int64_t after = static_cast<int64_t>(ReadMultimediaTime()) * 1000;
  EXPECT_EQ(micro % 1000, 0);
  EXPECT_GE(micro, before);
  EXPECT_LE(micro, after);
}

TEST(ClockTest, MicrosecondsFollowThePerformanceCounter) {
  ClockSettings keep;
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  SystemState& state = GetSystemState();
  state.run.performanceCounter = 1;
  state.run.counterFrequency = frequency.QuadPart;
  const int64_t elapsed = MicrosecondsAcrossASleep(0);
  EXPECT_GE(elapsed, 40000);
  EXPECT_LT(elapsed, 5000000);
}

TEST(ClockTest, CpuCounterServesOnlyWhenAllowedAndInitialised) {
  ClockSettings keep;
  SystemState& state = GetSystemState();
  state.run.performanceCounter = 0;
  state.info.cpuCounter = 1;
  // A made-up rate a thousand times the real one makes the counter's reading
  // tell itself apart from the other clocks.
  // The real rate is timed by the performance counter, not taken from the
  // sleep's length, which a busy machine stretches.
  LARGE_INTEGER frequency, counterStart, counterEnd;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&counterStart);
  const uint64_t t0 = __rdtsc();
  Sleep(100);
  const uint64_t t1 = __rdtsc();
  QueryPerformanceCounter(&counterEnd);
  const double seconds =
      static_cast<double>(counterEnd.QuadPart - counterStart.QuadPart) / frequency.QuadPart;
  const int64_t rate = static_cast<int64_t>(static_cast<double>(t1 - t0) / seconds) * 1000;
  state.info.cpuCounterRate = rate;

  state.run.initialised = 1;
  const int64_t slow = MicrosecondsAcrossASleep(1);
  EXPECT_GE(slow, 20);
  EXPECT_LT(slow, 1000);
  // The millisecond clock reads thousands of microseconds where the counter
  // reads tens; its exact figure follows a tick that Wine updates late under load.
  EXPECT_GE(MicrosecondsAcrossASleep(0), 5000);  // not allowed: the millisecond clock
  state.run.initialised = 0;
  EXPECT_GE(MicrosecondsAcrossASleep(1), 5000);  // not initialised: the same
}

}  // namespace
