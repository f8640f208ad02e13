// Stopwatch over the monotonic clock (nanosecond ticks).
#include "base/time/kt_timer.h"

#include "base/core/kt_clock.h"

namespace {
// Elapsed time is the current tick, or the tick of the pause, minus start. A pauseStart of 0 means
// running, so a pause at tick 0 is stored as all ones and read back as 0.
uint64_t pauseMark(uint64_t t) { return t == 0 ? ~0ull : t; }
} // namespace

uint64_t KtTimer::now() { return KtClock::ticks(); }

// The counter ticks in nanoseconds: a constant, nothing to measure or cache.
uint64_t KtTimer::systemTicksPerSecond() { return KtClock::kTicksPerSecond; }

KtTimer::KtTimer() : start(now()), ticksPerSecond(systemTicksPerSecond()) {}

int KtTimer::setPaused(bool paused) {
  if (paused && pauseStart == 0) {
    pauseStart = pauseMark(now());
  } else if (!paused && pauseStart != 0) {
    uint64_t pausedAt = pauseStart == ~0ull ? 0 : pauseStart;
    // Moves start past the pause: start 100, paused at 400, resumed at 900 gives start 600 and 300
    // ticks elapsed.
    start += now() - pausedAt;
    pauseStart = 0;
  }
  return 0;
}

uint64_t KtTimer::reset() {
  uint64_t t = now();
  start = t;
  // A paused timer stays paused, now at zero.
  if (pauseStart != 0) pauseStart = pauseMark(t);
  return t;
}

uint64_t KtTimer::getElapsedTicks() const {
  uint64_t end = pauseStart == 0 ? now() : (pauseStart == ~0ull ? 0 : pauseStart);
  return end - start;
}

double KtTimer::getElapsedSeconds() const {
  return static_cast<double>(getElapsedTicks()) / static_cast<double>(ticksPerSecond);
}
