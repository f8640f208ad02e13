// Power-up gravity trigger boxes: a track volume whose "gravityModifier" scales the gravity of
// the weapons inside it; a weapon that leaves (or goes back to its pool) gets 1.0 again.
#pragma once

#include "race/objects/gameplay_component_factory.h"
#include "race/objects/gameplay_lists.h"

#include <cstdint>

class KtStaticPhysicsComponent;
class PowerupGravityTriggerBoxManager;
class WeaponPowerupComponent;

class PowerupGravityTriggerBoxComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxWeapons = 8;
  explicit PowerupGravityTriggerBoxComponent(PowerupGravityTriggerBoxManager* owner);
  ~PowerupGravityTriggerBoxComponent() override;
  // The static physics sibling and "gravityModifier"; 88 when the property is missing.
  [[nodiscard]] KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  // The weapons overlapping the box this frame, then applyInside.
  void update();
  // Entered weapons get the modifier, weapons that left get 1.0, through the weapon's gravity
  // parameter; now (at most 8 kept) replaces the set.
  void applyInside(WeaponPowerupComponent* const* now, uint32_t count);
  // Forgets the weapons inside without giving them 1.0.
  void reset() { weaponCount = 0; }

  GameplayLink<PowerupGravityTriggerBoxComponent> registryLink;
  PowerupGravityTriggerBoxManager* manager;
  KtStaticPhysicsComponent* overlapSource = nullptr;
  float gravityModifier = 1.0f;
  WeaponPowerupComponent* weapons[kMaxWeapons] = {};
  uint32_t weaponCount = 0;
};

class PowerupGravityTriggerBoxManager {
  KT_DECLARE_ROOT_TYPE()

public:
  PowerupGravityTriggerBoxManager();
  ~PowerupGravityTriggerBoxManager();
  static PowerupGravityTriggerBoxManager* get();
  void update() {
    boxes.forEach([](PowerupGravityTriggerBoxComponent* box) { box->update(); });
  }
  void reset() {
    boxes.forEach([](PowerupGravityTriggerBoxComponent* box) { box->reset(); });
  }

  KtIAllocPool* heap = nullptr;
  GameplayRegistryList<PowerupGravityTriggerBoxComponent, &PowerupGravityTriggerBoxComponent::registryLink> boxes;
  GameplayComponentFactory<PowerupGravityTriggerBoxComponent, PowerupGravityTriggerBoxManager> factory;
};
