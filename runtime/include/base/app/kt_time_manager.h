// Turns wall-clock time into the frame's time step: paused, real, smoothed real or fixed.
#pragma once

#include "base/time/kt_timer.h"

#include <cstdint>

class KtTimeManager {
public:
  enum Mode : int32_t { kPaused = 0, kRealtime = 1, kRealtimeSmoothed = 2, kFixed = 3 };

  explicit KtTimeManager(int32_t mode);
  virtual ~KtTimeManager() = default;

  // The next delta from the time since the previous tick; restarts the stopwatch.
  void tick();
  // The step tick takes for a measured interval (seconds); the stopwatch is not touched.
  void advance(double elapsedSeconds);
  double getDelta() const { return m_delta; }
  int32_t getMode() const { return m_mode; }
  // Entering the smoothed mode makes its first step unsmoothed.
  void setMode(int32_t mode);
  void setSmoothing(double smoothing) { m_smoothing = smoothing; }
  void setClampEnabled(uint8_t enabled) { m_clampEnabled = enabled; }
  void setScale(double scale, uint8_t enabled) {
    m_scale = scale;
    m_scaleEnabled = enabled;
  }
  // The mode a configuration text names; any unknown text (case matters) is the smoothed mode.
  static int32_t modeFromName(const char* name);

private:
  int32_t m_mode;
  double m_scale = 1.0;
  double m_clampMax = 0.5;
  double m_fixedStep = 1.0 / 60.0;
  double m_delta = 0.0;
  double m_smoothing = 0.1;
  uint8_t m_scaleEnabled = 0;
  uint8_t m_clampEnabled = 0;
  KtTimer m_stopwatch;
  uint8_t m_firstSmoothedFrame = 1;
};
