// The live weapons by type as the karts' warning reads them: where each is, its owner kart and
// whether its list marked it inactive. The weapons' spawner keeps them and installs its list when
// it is first asked for, so the karts never include the weapons.
#pragma once

#include "base/math/kt_vector4.h"

#include <cstdint>

class Kart;
class WeaponPowerupComponent;

class LiveWeaponList {
public:
  static constexpr int32_t kTypes = 16;
  static constexpr uint32_t kLive = 16;
  struct Live {
    WeaponPowerupComponent* weapon;
    KtVector4 position;
    bool inactive;  // marked inactive by its list
    Kart* owner;    // the weapon's owner kart as it was listed
  };
  // The listed weapons of the type and those beyond the list; 0 outside the types.
  int32_t getLiveCount(int32_t type) const;

  int32_t extraLive[kTypes] = {};  // live weapons beyond those listed (the safety car)
  Live live[kTypes][kLive] = {};
  uint32_t liveCount[kTypes] = {};

  // The list in use from now on; null: none, no weapon is live.
  static void install(const LiveWeaponList* list);
  static const LiveWeaponList* installed();
};
