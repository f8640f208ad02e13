// The synchronised clock: running time, the request schedule and the correction's average.
#include "network_synchronized_clock.h"

#include "framework/game_clock.h"

#include <cmath>
#include <cstdio>

namespace {
NetworkSynchronizedClock* g_installed = nullptr;
} // namespace

NetworkSynchronizedClock::~NetworkSynchronizedClock() {
  if (g_installed == this) g_installed = nullptr;
}

NetworkSynchronizedClock& NetworkSynchronizedClock::get() {
  static NetworkSynchronizedClock own;
  return g_installed != nullptr ? *g_installed : own;
}

void NetworkSynchronizedClock::install(NetworkSynchronizedClock* clock) { g_installed = clock; }

void NetworkSynchronizedClock::runIndependently(bool keepTime) {
  if (m_independent) return;
  m_independent = true;
  m_seconds = keepTime ? getSynchronizedSeconds() : 0.0;
  m_offset = 0;
}

void NetworkSynchronizedClock::beginFollowing(bool keepTime) {
  m_independent = false;
  m_seconds = keepTime ? getSynchronizedSeconds() : 0.0;
  // a clock that carries on asks its new host at once: the sooner it agrees, the less it jumps
  m_lastRequest = keepTime ? getRunningTime() - kFastIntervalMs : 0;
  m_nextSample = 0;
  for (int32_t& sample : m_samples) sample = kEmptySample;
  m_offset = 0;
  m_error = kUnknownError;
}

uint32_t NetworkSynchronizedClock::getRunningTime() const {
  // The guard keeps 1.04 s at 1040 ms when the product lands a hair below.
  const double ms = std::floor(m_seconds * 1000.0 + 1e-6);
  if (!(ms > 0.0)) return 0;
  return static_cast<uint32_t>(std::fmod(ms, 4294967296.0));
}

uint32_t NetworkSynchronizedClock::getTime() const { return getRunningTime() + static_cast<uint32_t>(m_offset); }

double NetworkSynchronizedClock::getSynchronizedSeconds() const { return m_seconds + m_offset / 1000.0; }

void NetworkSynchronizedClock::update(double step, double wallSeconds) {
  // Paused frames never count, also not later: the step is simply not added.
  if (wallSeconds >= 0.0 && m_lastWall >= 0.0 && wallSeconds >= m_lastWall) step = wallSeconds - m_lastWall;
  m_lastWall = wallSeconds >= 0.0 ? wallSeconds : -1.0;
  const GameClock* game = GameClock::current();
  if (game == nullptr || game->paused == 0) m_seconds += step;
  if (!m_independent) {
    const uint32_t time = getRunningTime();
    if (time - m_lastRequest >= getRequestInterval()) {
      sendRequest(time);
      m_lastRequest = time;
    }
  }
  if (m_debugPage) printDebugPage();
}

bool NetworkSynchronizedClock::addReply(uint32_t sendTime, uint32_t hostTime) {
  const uint32_t time = getRunningTime();
  if (m_independent || time < sendTime) return false;
  // Half the round trip plus the host's time, less the local time now.
  const int32_t sample = static_cast<int32_t>(((time - sendTime) >> 1) + hostTime - time);
  m_samples[m_nextSample] = sample;
  m_nextSample = (m_nextSample + 1) & (kSampleCount - 1);
  int64_t sum = 0;
  int32_t count = 0;
  for (int32_t s : m_samples)
    if (s != kEmptySample) sum += s, ++count;
  m_offset = static_cast<int32_t>(sum / count);
  uint32_t deviation = 0;
  for (int32_t s : m_samples)
    if (s != kEmptySample) deviation += static_cast<uint32_t>(std::abs(static_cast<int64_t>(s) - m_offset));
  m_error = static_cast<uint32_t>(static_cast<float>(deviation) / static_cast<float>(count));
  return true;
}

void NetworkSynchronizedClock::printDebugPage() const {
  if (m_printer == nullptr) return;
  char line[128];
  m_printer(m_printerContext, "Network Synchronized Clock");
  const int32_t time = static_cast<int32_t>(getTime());
  if (m_independent)
    std::snprintf(line, sizeof(line), "Independent:     Time: %9dms", time);
  else
    std::snprintf(line, sizeof(line), "Synchronized:    Time: %9dms +- %4d     Correction: %dms", time,
                  static_cast<int32_t>(m_error), m_offset);
  m_printer(m_printerContext, line);
}
