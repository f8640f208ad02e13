// Readiness of the game values: completions arrive as bits from any thread; the game thread
// takes the one activation request.
#include "framework/gamevalues/game_value_readiness.h"

bool GameValueReadiness::isReady() const {
  const uint32_t arrived = m_arrived.load(std::memory_order_acquire);
  return (arrived & kMainData) != 0 && (arrived & (kOverrides | kAbTestValues)) != 0;
}

bool GameValueReadiness::takeActivationRequest() {
  if (!isReady()) return false;
  // Exchange, not a plain store: a second caller on another thread still gets false.
  return !m_activationTaken.exchange(true, std::memory_order_acq_rel);
}
