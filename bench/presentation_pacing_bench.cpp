// How closely paced presents hold the display's refresh: the library started
// as the game starts it (window mode, software renderer, 320 x 240 x 32 at
// 60 Hz, scale 2, the wait on), a frame loop that presents as fast as it can,
// once on a quiet process and once beside a busy thread per processor. Each
// line gives the rate against the mode's 60 a second and how the frame
// lengths spread about the interval.
#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "Ombrel.h"

namespace {

constexpr int kFrames = 300;
constexpr double kIntervalMilliseconds = 1000.0 / 60.0;

std::atomic<bool> busy{false};

DWORD WINAPI Spin(void*) {
  volatile unsigned sink = 0;
  while (busy.load(std::memory_order_relaxed)) sink = sink * 1664525u + 1013904223u;
  return 0;
}

void MeasureLine(const char* name) {
  std::vector<double> lengths;
  lengths.reserve(kFrames);
  int64_t previous = GetTickMicroseconds(0);
  const int64_t start = previous;
  for (int frame = 0; frame < kFrames && PumpMessages() == 0; ++frame) {
    ClearDrawTarget(nullptr);
    PaintFilledBox(frame % 300, 100, frame % 300 + 20, 120, ComposeColorCode(255, 255, 255));
    PresentScreen();
    const int64_t now = GetTickMicroseconds(0);
    lengths.push_back(static_cast<double>(now - previous) / 1000.0);
    previous = now;
  }
  const double seconds = static_cast<double>(previous - start) / 1e6;
  const double rate = static_cast<double>(lengths.size()) / seconds;
  std::vector<double> sorted = lengths;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double low = sorted[sorted.size() / 20];
  const double high = sorted[sorted.size() - 1 - sorted.size() / 20];
  const long within = std::count_if(lengths.begin(), lengths.end(), [](double ms) {
    return ms > kIntervalMilliseconds - 1.0 && ms < kIntervalMilliseconds + 1.0;
  });
  printf("%-34s %6.2f presents/s = %5.1f %% of 60; frame ms median %.2f, 5-95 %% %.2f-%.2f, "
         "max %.2f; %ld of %zu within 1 ms of %.2f\n",
         name, rate, rate / 60.0 * 100.0, median, low, high, sorted.back(), within, lengths.size(),
         kIntervalMilliseconds);
}

}  // namespace

int main() {
  EnableLogOutput(0);
  SetRunWhileInactive(1);
  EnableHardwareRender(0);
  ChangeWindowMode(1);
  SetWindowScale(2.0, -1.0);
  SetScreenMode(320, 240, 32, 60);
  SetMainWindowTitle("presentation_pacing_bench");
  if (InitLibrary() != 0) return 1;
  SelectDrawTarget(-2);
  MeasureLine("quiet");
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const int threads = static_cast<int>(info.dwNumberOfProcessors);
  busy = true;
  std::vector<HANDLE> spinners;
  for (int i = 0; i < threads; ++i) spinners.push_back(CreateThread(nullptr, 0, Spin, nullptr, 0, nullptr));
  char name[64];
  snprintf(name, sizeof name, "beside %d busy threads", threads);
  MeasureLine(name);
  busy = false;
  for (HANDLE thread : spinners) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  EndLibrary();
  return 0;
}
