// The one damage state the karts read: the last made, until it goes.
#include "kart/race_damage_state.h"

namespace {
const RaceDamageState* g_state = nullptr;
}

RaceDamageState::RaceDamageState() { g_state = this; }

RaceDamageState::~RaceDamageState() {
  if (g_state == this) g_state = nullptr;
}

const RaceDamageState* RaceDamageState::get() { return g_state; }
