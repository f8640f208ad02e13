// The smoke screen: a cloud dropped behind its kart that grows from an initial to a final radius
// over its life. A kart driving into its core is counted once per entry and, when its entrant
// links a race record, reported hit and marked smoked. No power-up kind spawns it: its class is
// built and its values loaded, but no template names it.
#pragma once

#include "weapons/weapons/weapon_body.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include "base/containers/kt_vector.h"

#include <cstdint>

struct GameValueEntry;

// The cloud's game values, read once when the weapons system activates (a missing one is 0).
struct SmokeScreenTuning {
  float life = 0.0f;
  float ownerCooldown = 0.0f;
  float damage = 0.0f;  // read for the hit's subscribers; not used here
  float initialRadius = 0.0f;
  float finalRadius = 0.0f;
  float collisionFraction = 0.0f;
  float initialHeight = 0.0f;
  float dropDistance = 0.0f;
  const GameValueEntry* expansionCurve = nullptr;  // growth factor over the life; plain growth without one
  static SmokeScreenTuning& get();
  static void load();
};

class SmokeScreenPowerupComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()

public:
  explicit SmokeScreenPowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  static void loadGameValues() { SmokeScreenTuning::load(); }

  bool isEffective() const override { return false; }
  void setTransform(const KtMatrix4& transform) override;
  void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) override;
  KtVector4 getPosition() const override { return transform.col[3]; }
  void resetState() override;
  // The cylinder of the final radius (its half length the same) built or kept, then the drop.
  void launchWeapon() override;
  void onDeactivating() override { body.destroy(); }
  void updateState(float dt) override;
  int32_t hitKart(Kart& kart) override;
  bool isInside(const Kart* kart) const;

  KtVector<Kart*> inside;
  float radius = 0.0f;
  float collisionRadius = 0.0f;
  float collisionFraction = 0.0f;
  float finalRadius = 0.0f;
  float expansionRate = 0.0f;
  float life = 0.0f;
  float ownerCooldown = 0.0f;
  KtMatrix4 transform;
  uint32_t hitsSent = 0;
  WeaponBody body;  // the cylinder whose overlaps find the karts

private:
  void gatherContacts();
  void removeInside(const Kart* kart);
  void present();
};
