// The factor every test time-out is multiplied by on slow machines:
// BRINDLOW_TIMEOUT_SCALE when set (scripts/test sets it for every suite),
// otherwise 3 with two cores or fewer available to this process, 2 with three
// or four (the suites that run side by side share them) and 1 elsewhere, raised to the load per core (rounded up, at most 6) when that is
// 2 or more, as scripts/timeout-scale decides it. Time-outs bound hangs; a
// wait still ends as soon as its condition holds.
#pragma once

#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

namespace brindlow::testing {

inline int timeout_scale() {
  static const int scale = [] {
    if (const char* set = std::getenv("BRINDLOW_TIMEOUT_SCALE"); set && *set) {
      try {
        int value = std::stoi(set);
        if (value >= 1) return value;
      } catch (...) {
      }
    }
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
    const int base = cores <= 2 ? 3 : cores <= 4 ? 2 : 1;
    double load = 0;
    if (getloadavg(&load, 1) == 1) {
      const int per_core = static_cast<int>(std::ceil(load / std::max(cores, 1)));
      if (per_core >= 2) return std::max(base, std::min(6, per_core));
    }
    return base;
  }();
  return scale;
}

template <class Rep, class Period>
std::chrono::milliseconds scaled(std::chrono::duration<Rep, Period> timeout) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(timeout) * timeout_scale();
}

}  // namespace brindlow::testing
