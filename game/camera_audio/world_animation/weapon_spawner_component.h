// Scenery that fires weapons: on its "SpawnWeapon" event a spawner launches a weapon without an
// owner kart (only the shockwave is spawned this way) while the race starts or runs.
#pragma once

#include "framework/gamevalues/game_value_collection.h"
#include "world/kt_game_component.h"

#include <cstdint>

class KtEventComponent;
class KtWorldObjectNode;
class MoverManagerSystem;
class WeaponSpawnerLauncher;

class WeaponSpawnerComponent : public KtGameComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kSpawnWeapon = 0xc8aa80d8u;
  static constexpr uint32_t kNoWeapon = 9;
  static constexpr uint32_t kShockwave = 6;
  static constexpr uint32_t kSpawnKind = 12;

  WeaponSpawnerComponent(MoverManagerSystem* owner, KtIAllocPool* pool);
  ~WeaponSpawnerComponent() override;

  // "WeaponType" (a name of the weapon table; anything else spawns nothing, logged), "Template",
  // "InstancePath", "InstanceName" (each missing one gives 87); 2 without an event component.
  KtErrorCode initialise(KtComponentInitContext& ctx, KtComponentAssetResolver& assets) override;
  KtErrorCode activate() override { return 0; }
  KtErrorCode deactivate() override { return 0; }
  // Spawns while the race flow is between eRaceEnter and eRaceRunning, for the shockwave only.
  KtErrorCode onSpawnWeapon(uint32_t eventId, KtWorldObjectNode* sender);
  // The index of name in the weapon table, kNoWeapon when none (exact case).
  static uint32_t typeOf(const char* name);

  MoverManagerSystem* manager;
  WeaponSpawnerLauncher* launcher = nullptr;  // the one installed at initialise
  uint32_t weaponType = kNoWeapon;
  GameValueCollection instance;
  KtEventComponent* events = nullptr;
  uint32_t spawned = 0;  // shots fired (the log and tests)
  char name[32] = {};
};
