// The monotonic clock shared by log time stamps, timers and the deadlines of timed waits.
#pragma once

#include <cstdint>
#include <ctime>

namespace KtClock {
inline constexpr uint64_t kTicksPerSecond = 1000000000ull;

// The reading as the OS gives it, the form timed waits take.
inline timespec now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}

inline uint64_t toTicks(const timespec& ts) {
  return static_cast<uint64_t>(ts.tv_sec) * kTicksPerSecond + static_cast<uint64_t>(ts.tv_nsec);
}

// Nanosecond ticks.
inline uint64_t ticks() { return toTicks(now()); }

// Milliseconds in 32-bit wrap-around arithmetic: the network modules' time.
inline uint32_t milliseconds() { return static_cast<uint32_t>(ticks() / (kTicksPerSecond / 1000)); }

// The reading ms milliseconds after from: the deadline of a timed wait.
inline timespec after(timespec from, uint32_t ms) {
  from.tv_sec += ms / 1000;
  from.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (from.tv_nsec >= 1000000000L) {
    from.tv_sec += 1;
    from.tv_nsec -= 1000000000L;
  }
  return from;
}
} // namespace KtClock
