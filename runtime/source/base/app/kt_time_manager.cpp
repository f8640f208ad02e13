// The frame's time step from the stopwatch, by mode.
#include "base/app/kt_time_manager.h"

#include "base/core/kt_string.h"

// Turns the time since the last tick into the frame's step, by a rule the mode selects. A tick
// feeds the stopwatch reading to advance and then restarts the watch, so each step covers one
// interval.
KtTimeManager::KtTimeManager(int32_t mode) : m_mode(mode) {}

void KtTimeManager::tick() {
  advance(m_stopwatch.getElapsedSeconds());
  m_stopwatch.reset();
}

void KtTimeManager::advance(double elapsed) {
  const double base = m_scaleEnabled ? m_scale : 1.0;
  switch (m_mode) {
    case kFixed:
      m_delta = base * m_fixedStep;
      break;
    case kRealtimeSmoothed:
      if (m_firstSmoothedFrame) {
        m_delta = base * elapsed;
        m_firstSmoothedFrame = 0;
      } else {
        // Moves part of the way to the new step: from 0.016 towards 0.036 with smoothing 0.05
        // gives 0.017.
        m_delta = m_delta + (base * elapsed - m_delta) * m_smoothing;
      }
      break;
    case kRealtime:
      m_delta = base * elapsed;
      break;
    default:  // paused, and any mode outside the four
      m_delta = 0.0;
      break;
  }
  // The cut value is stored, so the next smoothed frame blends from it.
  if (m_clampEnabled && m_delta > m_clampMax) m_delta = m_clampMax;
}

void KtTimeManager::setMode(int32_t mode) {
  // Setting the smoothed mode again while it runs keeps the blended step.
  if (m_mode != kRealtimeSmoothed && mode == kRealtimeSmoothed) m_firstSmoothedFrame = 1;
  m_mode = mode;
}

int32_t KtTimeManager::modeFromName(const char* name) {
  if (name == nullptr) return kRealtimeSmoothed;
  if (KtString::compare(name, "paused") == 0) return kPaused;
  if (KtString::compare(name, "realtime") == 0) return kRealtime;
  if (KtString::compare(name, "fixed") == 0) return kFixed;
  return kRealtimeSmoothed;
}
