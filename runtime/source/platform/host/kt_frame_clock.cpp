// Frame deadlines on the display's refresh grid; a late frame skips to the next refresh,
// as a display link drops frames rather than bunching them.
#include "platform/host/kt_frame_clock.h"

#include "base/core/kt_clock.h"
#include "base/core/kt_string.h"

#include <cerrno>
#include <ctime>

namespace {

// Fires one callback per fireNext() call on a steady grid of deadlines. The base class holds the
// target and the deadline arithmetic, while the variants supply now() and sleepUntil(): one blocks
// on the monotonic clock, the other just moves its own counter forward, so frames pass without
// waiting. start() has to come before fireNext().
class KtSystemFrameClock : public KtFrameClock {
public:
  const char* name() const override { return "system"; }
  uint64_t now() override { return KtClock::ticks(); }

protected:
  void sleepUntil(uint64_t deadline) override {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(deadline / KtClock::kTicksPerSecond);
    ts.tv_nsec = static_cast<long>(deadline % KtClock::kTicksPerSecond);
    // The deadline is absolute, so sleeping again after a signal does not lengthen the wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
  }
};

class KtNullFrameClock : public KtFrameClock {
public:
  const char* name() const override { return "null"; }
  uint64_t now() override { return m_now; }

protected:
  void sleepUntil(uint64_t deadline) override {
    if (deadline > m_now) m_now = deadline;
  }

private:
  uint64_t m_now = 0;
};

} // namespace

KtFrameClock* KtFrameClock::create(const char* name) {
  if (KtString::compare(name, "system") == 0) return new KtSystemFrameClock;
  if (KtString::compare(name, "null") == 0) return new KtNullFrameClock;
  return nullptr;
}

void KtFrameClock::start(Callback target, void* user) {
  m_target = target;
  m_user = user;
  m_timestamp = now();
  m_startPending = true;
}

void KtFrameClock::invalidate() {
  m_target = nullptr;
  m_user = nullptr;
}

void KtFrameClock::setFrameInterval(int interval) {
  if (interval >= 1) m_interval = interval;
}

bool KtFrameClock::fireNext() {
  // False tells the caller's loop that invalidate() was called or nothing was started.
  if (!m_target) return false;
  if (m_freeRunning || m_startPending) {
    m_timestamp = now();
  } else {
    const uint64_t step = m_periodNs * static_cast<uint64_t>(m_interval);
    uint64_t deadline = m_timestamp + step;
    const uint64_t current = now();
    // Rounds the delay up to whole steps: timestamp 100, step 10 and current 125 give deadline 110
    // + 20 = 130.
    if (current > deadline) deadline += (current - deadline + step - 1) / step * step;
    sleepUntil(deadline);
    // Keeps the deadline, not the wake-up time, so small oversleeps do not add up.
    m_timestamp = deadline;
  }
  m_startPending = false;
  ++m_fired;
  m_target(m_user);
  return true;
}
