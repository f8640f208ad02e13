// What holds a kart (the bottle rocket carrying it): told the kart's animation events meant for
// its holder, and hitting what its kart runs into. The holding component answers getInterface
// for this type.
#pragma once

#include "base/core/kt_object_type_info.h"

#include <cstdint>

class Kart;

class KartHolder {
public:
  static KtObjectTypeInfo s_typeInfo;
  virtual ~KartHolder() = default;
  virtual void onHeldKartEvent(uint32_t eventId) = 0;
  // 1 when the hit lands.
  virtual int32_t hitKart(Kart& kart) = 0;
  // The held kart was reset where it now stands: the holder lets go without moving it and
  // despawns, so no later end of the hold carries the kart back.
  virtual void onHeldKartReset(Kart& kart) = 0;

  // The holder of kart (its heldBy), null when none holds it.
  static KartHolder* of(const Kart& kart);
  // Two karts met: a held one's holder hits the other (a's first).
  static void onKartsCollide(Kart& a, Kart& b);
  // A reset of kart: its holder (if any) is told, and the kart is free.
  static void releaseOnReset(Kart& kart);
};
