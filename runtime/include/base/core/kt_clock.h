// The monotonic clock shared by log time stamps and timers: nanosecond ticks.
#pragma once

#include <cstdint>
#include <ctime>

namespace KtClock {
inline constexpr uint64_t kTicksPerSecond = 1000000000ull;

inline uint64_t ticks() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * kTicksPerSecond + static_cast<uint64_t>(ts.tv_nsec);
}
} // namespace KtClock
