// The karts a power-up use may aim at: the kart that uses it and the other karts of the race, in
// kart order, from which targets are taken off as they are chosen.
#pragma once

#include <cstdint>

class Kart;

struct OpponentKartList {
  static constexpr uint32_t kMaxKarts = 11;
  static constexpr uint32_t kNoPowerup = 19;
  // origin = current = origin, every other kart of the kart system in kart order; the origin's
  // targeting mode when it is 1, 2 or 3 (else the mode is left as it was).
  void build(Kart* originKart);
  // Nothing for the origin; else current = kart, taken out of the list when it is there.
  void remove(Kart* kart);
  bool contains(const Kart* kart) const;
  // The n-th kart (from 0) of the kart system that is neither the origin nor listed; null when
  // there are fewer.
  Kart* findOtherKart(uint32_t n) const;

  Kart* origin = nullptr;
  Kart* current = nullptr;  // the kart last taken off (the origin after build)
  uint32_t count = 0;
  Kart* karts[kMaxKarts] = {};
  uint32_t powerupKind = kNoPowerup;
  uint32_t targetMode = 1;
};
