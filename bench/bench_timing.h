// Timing helpers shared by the software-renderer benchmarks: every rate is
// put beside a memcpy of the same rows, timed right before it in each of
// several runs, and a line prints the medians over the runs.
#ifndef OMBREL_BENCH_BENCH_TIMING_H
#define OMBREL_BENCH_BENCH_TIMING_H

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "software_renderer/soft_image.h"

inline double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Calls per second of fn over one run of at least 10 ms.
template <class F>
double CallsPerSecondOnce(F fn) {
  long calls = 0;
  const double start = Now();
  double elapsed = 0;
  do {
    for (int i = 0; i < 4; ++i) fn();
    calls += 4;
    elapsed = Now() - start;
  } while (elapsed < 0.01);
  return calls / elapsed;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

constexpr int kRuns = 7;

// Calls per second of fn, the median of the runs.
template <class F>
double CallsPerSecond(F fn) {
  std::vector<double> rates;
  for (int run = 0; run < kRuns; ++run) rates.push_back(CallsPerSecondOnce(fn));
  return Median(rates);
}

// A memcpy of every row of an image from a buffer of the same size.
class MemcpyRows {
 public:
  MemcpyRows(SOFTIMG* image, int bytesPerPixel)
      : image_(image),
        rowBytes_(static_cast<size_t>(image->width) * bytesPerPixel),
        rows_(static_cast<size_t>(image->body->pitch) * image->height, 7) {}
  double PixelsPerSecondOnce() {
    const int pitch = image_->body->pitch;
    const double calls = CallsPerSecondOnce([&] {
      for (int y = 0; y < image_->height; ++y) {
        std::memcpy(image_->pixels + y * pitch, rows_.data() + y * pitch, rowBytes_);
      }
    });
    return calls * image_->width * image_->height;
  }

 private:
  SOFTIMG* image_;
  size_t rowBytes_;
  std::vector<uint8_t> rows_;
};

// The figures of one line: the drawing's destination pixels per second and
// their share of the memcpy's, each the median of the runs.
struct Figures {
  double pixelsPerSecond;
  double ofMemcpy;
};

// Each run times the memcpy and then draw, which covers pixelsPerCall
// destination pixels a call, so that a busy machine slows both alike.
template <class F>
Figures MeasureAgainstMemcpy(MemcpyRows& memcpyRows, double pixelsPerCall, F draw) {
  std::vector<double> rates, shares;
  for (int run = 0; run < kRuns; ++run) {
    const double memcpyRate = memcpyRows.PixelsPerSecondOnce();
    const double rate = CallsPerSecondOnce(draw) * pixelsPerCall;
    rates.push_back(rate);
    shares.push_back(rate / memcpyRate);
  }
  return {Median(rates), Median(shares)};
}

#endif
