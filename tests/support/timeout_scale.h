// The factor every test time-out is multiplied by on slow machines:
// BRINDLOW_TIMEOUT_SCALE when set (scripts/test sets it for every suite),
// otherwise 3 with two cores or fewer available to this process and 1
// elsewhere, as scripts/timeout-scale decides it. Time-outs bound hangs; a
// wait still ends as soon as its condition holds.
#pragma once

#include <sched.h>

#include <chrono>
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
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) <= 2) return 3;
    return 1;
  }();
  return scale;
}

template <class Rep, class Period>
std::chrono::milliseconds scaled(std::chrono::duration<Rep, Period> timeout) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(timeout) * timeout_scale();
}

}  // namespace brindlow::testing
