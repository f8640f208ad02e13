// A gate's barrier as the track's contact rule asks it about a kart (the race's shortcut gates):
// found by its type on the object that owns the barrier's geometry.
#pragma once

#include "world/kt_game_component.h"

#include <cstdint>

class Kart;

class KartGateControl : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  // For a kart simulated here: 1 lets it through (the contact is ignored), 0 holds it.
  virtual int32_t onKartContact(const Kart* kart) = 0;
};
