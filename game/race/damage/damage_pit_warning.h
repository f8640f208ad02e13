// The pit-warning objects: a point marks where a pit lane is, a trigger volume before it raises
// the pit warning of a local player's kart that drives through, so the HUD can point the player
// to the point of the same warning id. Both register with the damage race system.
#pragma once

#include "base/math/kt_matrix4.h"
#include "world/kt_game_component.h"

#include <cstdint>

class Kart;
class KtStaticPhysicsComponent;
class RaceSystemDamage;

// "DmgPitWarnPnt": property "warningId" (0 when missing).
class DamagePitWarningPoint : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit DamagePitWarningPoint(RaceSystemDamage* system) : owner(system) {}
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // Registers with the owner (a fifth point is refused there and never found).
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  // The object's world matrix; null without a world object.
  const KtMatrix4* getTransform() const;

  RaceSystemDamage* owner;
  uint32_t warningId = 0;
};

// "DmgPitWarnTrig": property "warningId"; needs the object's static physics shape.
class DamagePitWarningTrigger : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  explicit DamagePitWarningTrigger(RaceSystemDamage* system) : owner(system) {}
  // 88 without the sibling static physics component.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  [[nodiscard]] KtErrorCode activate() override;
  [[nodiscard]] KtErrorCode deactivate() override;
  // Raises the pit warning of every local player's kart inside, when its warning id has a point.
  void update(float dt);
  // Whether a kart inside the trigger gets the warning on this machine: its entrant's player is
  // here (computer drivers and remote players are warned on their own machines, or never).
  static bool warnsKart(const Kart& kart);

  RaceSystemDamage* owner;
  KtStaticPhysicsComponent* overlapSource = nullptr;
  uint32_t warningId = 0;
};
