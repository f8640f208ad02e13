// The host's motion manager: device attitude polled by the game. Device motion exists only
// while a motion script is installed (the null variant has none, so no attitude is ever read);
// a script's samples follow each other at 60 Hz from the start of updates.
#pragma once

#include "base/containers/kt_vector.h"

#include <cstdint>

struct KtAttitude {
  double roll = 0.0;  // radians
  double pitch = 0.0;
  double yaw = 0.0;
};

class KtMotionScript {
public:
  static constexpr double kRate = 60.0;
  using Clock = double (*)(void* user);  // seconds, any origin

  // Samples of pool; the clock defaults to the system's monotonic clock.
  explicit KtMotionScript(KtIAllocPool* pool, Clock clock = nullptr, void* user = nullptr);
  // 12 when the sample list cannot grow.
  [[nodiscard]] KtErrorCode addSample(const KtAttitude& attitude);
  double now() const;
  // The sample due `seconds` after the start; the last one holds after the end. False when empty.
  bool sampleAt(double seconds, KtAttitude& out) const;

private:
  KtVector<KtAttitude> m_samples;
  Clock m_clock;
  void* m_user;
};

class KtMotionManager {
public:
  // Main thread, before managers are made: the script that device motion plays (null: none).
  static void installScript(KtMotionScript* script);

  KtMotionManager();
  bool isDeviceMotionAvailable() const { return m_script != nullptr; }
  void setDeviceMotionUpdateInterval(double seconds) { m_interval = seconds; }
  double deviceMotionUpdateInterval() const { return m_interval; }
  void startDeviceMotionUpdates();
  void stopDeviceMotionUpdates() { m_active = false; }
  bool isDeviceMotionActive() const { return m_active; }
  // The latest attitude; false while updates are off or nothing was sampled.
  bool deviceMotion(KtAttitude& out) const;

private:
  KtMotionScript* m_script;
  double m_interval = 0.0;
  double m_start = 0.0;
  bool m_active = false;
};
