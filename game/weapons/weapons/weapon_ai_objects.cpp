// The weapons as the computer drivers read them.
#include "weapons/weapons/weapon_ai_objects.h"

#include "ai/ai_avoidance.h"
#include "track/track_space_volume.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/weapon_powerup_component.h"

namespace {
// Copies positions out of the weapon lists for the computer drivers: traps filtered by a track
// volume, projectiles unfiltered. Both queries walk their weapon types in a fixed order, fill the
// caller's array up to max and return the number written, so a short array loses the later types
// first.
KtVector3 positionOf(const WeaponPowerupComponent& weapon) {
  const KtVector4 at = weapon.getPosition();
  return {at.x, at.y, at.z, 0.0f};
}
} // namespace

uint32_t WeaponAIObjects::getTrackObjects(uint32_t category, const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const {
  if (category != static_cast<uint32_t>(AvoidanceCategory::kTraps) || node == nullptr || out == nullptr) return 0;
  uint32_t n = 0;
  for (int32_t type : {static_cast<int32_t>(kWeaponBalloon), static_cast<int32_t>(kWeaponOilSlick)}) {
    const KtVector<WeaponPowerupComponent*>* list = m_weapons.getRegistered(type);
    for (uint32_t i = 0; list != nullptr && i < list->count() && n < max; ++i) {
      const WeaponPowerupComponent* weapon = (*list)[i];
      // Only balloons must also be active; for the other type being live is enough.
      if (weapon == nullptr || !weapon->isLive() || (type == kWeaponBalloon && weapon->active == 0)) continue;
      const KtVector3 at = positionOf(*weapon);
      if (!node->contains(KtVector4{at.x, at.y, at.z, 1.0f})) continue;
      // The entry is reset first, so its other fields hold defaults and not what the caller's
      // array held before.
      out[n] = AITrackObject{};
      out[n++].position = at;
    }
  }
  return n;
}

uint32_t WeaponAIObjects::getProjectiles(KtVector3* out, uint32_t max) const {
  if (out == nullptr) return 0;
  uint32_t n = 0;
  for (int32_t type : {static_cast<int32_t>(kWeaponRicochetProjectile), static_cast<int32_t>(kWeaponHomingProjectile),
                       static_cast<int32_t>(kWeaponEnergyProjectile)}) {
    const KtVector<WeaponPowerupComponent*>* list = m_weapons.getRegistered(type);
    for (uint32_t i = 0; list != nullptr && i < list->count() && n < max; ++i) {
      const WeaponPowerupComponent* weapon = (*list)[i];
      // A max of 0 writes nothing, since the loop tests n before each entry.
      if (weapon != nullptr && weapon->isLive() && weapon->finalState == 0) out[n++] = positionOf(*weapon);
    }
  }
  return n;
}
