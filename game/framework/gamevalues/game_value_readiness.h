// Which loads the game values still wait for before the game module may activate: the main
// data, then the first of the overrides download and the A/B-test values.
#pragma once

#include <atomic>
#include <cstdint>

class GameValueReadiness {
public:
  enum Completion : uint32_t {
    kMainData = 1,
    kOverrides = 2,
    kAbTestValues = 4,
  };

  // From any thread; a completion that arrives again changes nothing.
  void complete(Completion completion) { m_arrived.fetch_or(completion, std::memory_order_acq_rel); }
  // The main data and at least one later completion have arrived; stays true from then on.
  bool isReady() const;
  // On the game thread: true exactly once, at the first call after isReady turned true. The
  // game module activates its systems on that answer.
  bool takeActivationRequest();
  bool wasActivationTaken() const { return m_activationTaken.load(std::memory_order_acquire); }

private:
  std::atomic<uint32_t> m_arrived{0};
  std::atomic<bool> m_activationTaken{false};
};
