// The memory that a program needs.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/process.h"

namespace quorvant {

/// Runs a program that has to succeed, and returns its largest resident size in MiB.
inline double PeakMemoryOf(const std::vector<std::string>& arguments) {
  constexpr std::chrono::hours kPatience(1);
  Process process(arguments);
  double peak = 0;
  WaitUntil(
      [&] {
        peak = std::max(peak, process.PeakMemory());
        return !process.Running();
      },
      kPatience);
  Require(process.Wait() == 0, arguments.front() + " failed: " + process.Errors());
  return peak;
}

}  // namespace quorvant
