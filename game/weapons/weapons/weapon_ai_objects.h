// What the computer drivers see of the weapons: the traps laid on the track (balloons, then trap
// bubbles) and the projectiles in flight.
#pragma once

#include "ai/ai_race_view.h"

class RaceSystemWeapons;

class WeaponAIObjects : public AIObjectSource {
public:
  explicit WeaponAIObjects(const RaceSystemWeapons& weapons) : m_weapons(weapons) {}
  // Traps: the live balloons (while active) and then the live trap bubbles inside the node.
  uint32_t getTrackObjects(uint32_t category, const TrackSpaceVolume* node, AITrackObject* out, uint32_t max) const override;
  // The live projectiles of the three projectile types that have not been hit.
  uint32_t getProjectiles(KtVector3* out, uint32_t max) const override;

private:
  const RaceSystemWeapons& m_weapons;
};
