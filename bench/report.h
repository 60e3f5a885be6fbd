// Timing and reporting for the benchmarks. Speed is a ratio of two times taken in the same run.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

namespace quorvant {

/// The seconds that `work` takes.
template <typename Work>
double Seconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The least of `runs` results of `measure`: the one that the rest of the machine disturbed least.
template <typename Measure>
double BestOf(int runs, Measure&& measure) {
  double best = std::numeric_limits<double>::infinity();
  for (int run = 0; run < runs; ++run) best = std::min<double>(best, measure());
  return best;
}

inline void ReportRatio(const char* what, double ours, double baseline, double target) {
  const double ratio = ours / baseline;
  std::printf("%-64s %6.2f      target %6.2f  %s  (%.4g s against %.4g s)\n", what, ratio, target,
              ratio <= target ? "met   " : "MISSED", ours, baseline);
  std::fflush(stdout);
}

inline void ReportMemory(const char* what, double mebibytes, double target) {
  std::printf("%-64s %6.1f MiB  target %6.0f  %s\n", what, mebibytes, target,
              mebibytes < target ? "met" : "MISSED");
  std::fflush(stdout);
}

}  // namespace quorvant
