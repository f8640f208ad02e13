// The stand-in synchronised clock: local monotonic seconds, sampled once per frame.
#include "network_synchronized_clock.h"

#include "base/time/kt_timer.h"

NetworkSynchronizedClock& NetworkSynchronizedClock::get() {
  static NetworkSynchronizedClock clock;
  return clock;
}

void NetworkSynchronizedClock::update() {
  static const uint64_t start = KtTimer::now();
  m_seconds = static_cast<double>(KtTimer::now() - start) / static_cast<double>(KtTimer::systemTicksPerSecond());
}
