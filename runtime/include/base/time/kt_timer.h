// A pausable stopwatch on the monotonic tick counter.
#pragma once

#include <cstdint>

class KtTimer {
public:
  // Starts running at now.
  KtTimer();
  virtual ~KtTimer() = default;

  // Pausing records the moment; resuming moves the start forward by the paused interval.
  // Pausing a paused timer or resuming a running one changes nothing.
  virtual int setPaused(bool paused);
  virtual int isPaused() const { return pauseStart != 0 ? 1 : 0; }
  // Restarts at zero (and stays paused when paused); returns now.
  virtual uint64_t reset();

  // (pause start when paused, else now) - start; a paused timer stands still.
  uint64_t getElapsedTicks() const;
  double getElapsedSeconds() const;
  // The monotonic counter's rate, computed once per process.
  static uint64_t systemTicksPerSecond();
  static uint64_t now();

  uint64_t start = 0;
  uint64_t pauseStart = 0;  // 0 while running; a pause at tick 0 is stored as all ones
  uint64_t ticksPerSecond = 0;
};
