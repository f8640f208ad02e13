// The scripted motion manager: attitude samples at 60 Hz against a clock.
#include "platform/host/kt_motion_manager.h"

#include <atomic>
#include <cmath>
#include <ctime>

namespace {
std::atomic<KtMotionScript*> g_script{nullptr};

double monotonicSeconds(void*) {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
} // namespace

KtMotionScript::KtMotionScript(KtIAllocPool* pool, Clock clock, void* user)
    : m_samples(pool), m_clock(clock != nullptr ? clock : &monotonicSeconds), m_user(user) {
  (void)m_samples.setCapacity(0, KtVector<KtAttitude>::kUnbounded);  // no buffer yet: cannot fail
}

KtErrorCode KtMotionScript::addSample(const KtAttitude& attitude) { return m_samples.append(attitude); }

double KtMotionScript::now() const { return m_clock(m_user); }

bool KtMotionScript::sampleAt(double seconds, KtAttitude& out) const {
  if (m_samples.isEmpty()) return false;
  const double index = std::floor((seconds > 0.0 ? seconds : 0.0) * kRate);
  const uint32_t last = m_samples.count() - 1;
  out = m_samples[index >= static_cast<double>(last) ? last : static_cast<uint32_t>(index)];
  return true;
}

void KtMotionManager::installScript(KtMotionScript* script) { g_script = script; }

KtMotionManager::KtMotionManager() : m_script(g_script) {}

void KtMotionManager::startDeviceMotionUpdates() {
  if (m_script == nullptr) return;
  m_start = m_script->now();
  m_active = true;
}

bool KtMotionManager::deviceMotion(KtAttitude& out) const {
  if (!m_active || m_script == nullptr) return false;
  return m_script->sampleAt(m_script->now() - m_start, out);
}
