// The display-link stand-in: calls its target every frameInterval display refreshes, or as
// fast as it can in free-running mode. "system" waits on the monotonic clock; "null" keeps
// virtual time that jumps to each deadline, so tests never sleep.
#pragma once

#include <cstdint>

class KtFrameClock {
public:
  using Callback = void (*)(void* user);
  // The refresh the phone's display link follows: 60 Hz.
  static constexpr uint64_t kDisplayPeriodNs = 16666667;

  virtual ~KtFrameClock() = default;
  // "system" or "null"; null for an unknown name (the caller owns the result).
  static KtFrameClock* create(const char* name);
  virtual const char* name() const = 0;
  // Current time of this clock, nanoseconds.
  virtual uint64_t now() = 0;

  // Starts calling target (replacing any earlier one); the first call comes at once (no frame
  // waits for a refresh before the first picture), the deadlines count on from it.
  void start(Callback target, void* user);
  // Stops the calls (the display link's invalidate).
  void invalidate();
  bool isActive() const { return m_target != nullptr; }
  // Display refreshes per call; values below 1 are ignored.
  void setFrameInterval(int interval);
  int frameInterval() const { return m_interval; }
  // The display's refresh period (default kDisplayPeriodNs); 0 is ignored.
  void setDisplayPeriod(uint64_t periodNs) {
    if (periodNs != 0) m_periodNs = periodNs;
  }
  uint64_t displayPeriod() const { return m_periodNs; }
  // Free-running: no waiting between calls (benchmarks, --fps).
  void setFreeRunning(bool on) { m_freeRunning = on; }
  bool freeRunning() const { return m_freeRunning; }
  // Waits for the next deadline and calls the target once; false when not active.
  bool fireNext();
  // Time of the latest call.
  uint64_t timestamp() const { return m_timestamp; }
  uint64_t framesFired() const { return m_fired; }

protected:
  virtual void sleepUntil(uint64_t deadline) = 0;

private:
  Callback m_target = nullptr;
  void* m_user = nullptr;
  int m_interval = 1;
  uint64_t m_periodNs = kDisplayPeriodNs;
  bool m_freeRunning = false;
  uint64_t m_timestamp = 0;
  uint64_t m_fired = 0;
  bool m_startPending = false;
};
