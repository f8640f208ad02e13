// The game's clock of real time: the running time that passes while the game is not paused and,
// while it follows a host, a correction that makes it read the host's time, measured by request
// and reply and averaged over the last 32 answers. It counts the wall clock's seconds when given
// them: the smoothed frame step trails the wall clock by seconds once frames slow down, by as much
// as each process's load makes it, and peers whose clocks trail by different amounts disagree on
// the race time. On the fixed step it counts the frame steps, so such runs repeat whatever the load.
#pragma once

#include <cstdint>

class NetworkSynchronizedClock {
public:
  static constexpr uint32_t kSampleCount = 32;
  static constexpr int32_t kEmptySample = 0x7FFFFFFF;
  static constexpr uint32_t kUnknownError = 0x7FFFFFFF;
  static constexpr uint32_t kFastIntervalMs = 1000;
  static constexpr uint32_t kSlowIntervalMs = 300000;
  static constexpr uint32_t kSettledErrorMs = 5;  // below it requests go at the slow interval
  using DebugLineFn = void (*)(void* context, const char* line);

  // Runs independently from 0.
  NetworkSynchronizedClock() = default;
  virtual ~NetworkSynchronizedClock();
  NetworkSynchronizedClock(const NetworkSynchronizedClock&) = delete;
  NetworkSynchronizedClock& operator=(const NetworkSynchronizedClock&) = delete;

  // The installed clock (the network system's), else the process's own independent one.
  static NetworkSynchronizedClock& get();
  // Null puts the process's own back; a clock being destroyed uninstalls itself.
  static void install(NetworkSynchronizedClock* clock);

  // Nothing when independent already; else from 0 with no correction. keepTime carries on from
  // the time it reads now (a host that leaves a game in progress: the game's times stay one clock).
  virtual void runIndependently(bool keepTime = false);
  // The running time with the correction, in 32-bit wrap-around milliseconds.
  virtual uint32_t getTime() const;
  // Once per frame with the frame's real step in seconds and, unless negative, the wall clock's
  // monotonic seconds: counts the wall clock's advance since the last update that gave it (the
  // step when none did) unless the game is paused, then asks the host when a request is due, then
  // draws the debug page.
  virtual void update(double step, double wallSeconds = -1.0);
  virtual void setDebugPageVisible(bool visible) { m_debugPage = visible; }

  // getTime in seconds; the running time keeps the frame steps' fractions of a millisecond.
  double getSynchronizedSeconds() const;
  // Running time back to 0, the correction kept (a race counts from its own start).
  void restart() { m_seconds = 0; }
  // Sets the running time until the next update (fixtures that step real time themselves).
  void setSeconds(double seconds) { m_seconds = seconds; }

  // One answer of the followed host (sendTime echoed, hostTime its running time): false when
  // dropped because the clock is independent or sendTime lies in the local future.
  bool addReply(uint32_t sendTime, uint32_t hostTime);

  bool isIndependent() const { return m_independent; }
  // A game is under way on this clock (the race flow says so between entering a race and idle):
  // a change of host then carries the time on, since the race's states and times were taken on it.
  void setGameUnderWay(bool underWay) { m_gameUnderWay = underWay; }
  bool isGameUnderWay() const { return m_gameUnderWay; }
  // The running time in milliseconds, without the correction.
  uint32_t getRunningTime() const;
  int32_t getOffset() const { return m_offset; }
  uint32_t getError() const { return m_error; }
  uint32_t getLastRequest() const { return m_lastRequest; }
  int32_t getSample(uint32_t i) const { return m_samples[i % kSampleCount]; }
  // 300000 ms once the error is below 5 ms, else 1000 ms.
  uint32_t getRequestInterval() const { return m_error < kSettledErrorMs ? kSlowIntervalMs : kFastIntervalMs; }
  // Where the debug page's lines go (the debug text printer).
  void setDebugPrinter(DebugLineFn printer, void* context) { m_printer = printer, m_printerContext = context; }

protected:
  // Following from 0 (keepTime: from the time it reads now, asking at once): every sample
  // empty, no correction, the error unknown.
  void beginFollowing(bool keepTime = false);
  // Sends the host a request carrying sendTime (the clock that knows the host does).
  virtual void sendRequest(uint32_t sendTime) { (void)sendTime; }

private:
  void printDebugPage() const;

  bool m_independent = true;
  bool m_gameUnderWay = false;
  double m_seconds = 0;  // the running time
  double m_lastWall = -1.0;  // the wall clock's seconds at the last update that gave them
  uint32_t m_lastRequest = 0;
  int32_t m_samples[kSampleCount] = {};
  uint32_t m_nextSample = 0;
  int32_t m_offset = 0;
  uint32_t m_error = kUnknownError;
  bool m_debugPage = false;
  DebugLineFn m_printer = nullptr;
  void* m_printerContext = nullptr;
};
