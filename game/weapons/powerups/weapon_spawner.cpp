// The weapons' stand-ins: what they were asked, kept and logged.
#include "weapons/powerups/weapon_spawner.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "kart/kart.h"
#include "weapons/spawning/world_object_spawn_system.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/weapon_powerup_component.h"

// Keeps a record of each spawn the power-ups ask for, logs it, and passes it on to the weapons,
// balloon or world object system when there is one. The first call to get creates the single
// spawner and installs it as both the live weapon list and the launcher; the static flag keeps
// that from happening twice.
WeaponSpawner& WeaponSpawner::get() {
  static WeaponSpawner s_spawner;
  static const bool s_installed = (LiveWeaponList::install(&s_spawner), WeaponLauncher::install(&s_spawner), true);
  (void)s_installed;
  return s_spawner;
}

// Counted before the spawn is tried, so requests that end in null are included.
WeaponPowerupComponent* WeaponSpawner::spawnWeapon(int32_t type, const WeaponLaunchRecord& record) {
  ++spawnCount;
  lastSpawnType = type;
  lastSpawn = record;
  KtLog::outputArgs("GAME", "Weapons: spawn weapon type %d for kart %d\n", type, record.owner != nullptr ? record.owner->getIndex() : -1);
  RaceSystemWeapons* weapons = RaceSystemWeapons::get();
  return weapons != nullptr ? weapons->spawnWeapon(type, record) : nullptr;
}

void WeaponSpawner::startBalloonCluster(const WeaponLaunchRecord& record) {
  ++balloonClusters;
  KtLog::outputArgs("GAME", "Weapons: balloon cluster for kart %d\n", record.owner != nullptr ? record.owner->getIndex() : -1);
  if (BalloonHitState* state = balloonHitState()) (void)state->startCluster(record);
}

void* WeaponSpawner::spawnWorldObject(int32_t spawnType, const KtMatrix4& transform) {
  ++worldObjectSpawns;
  lastWorldObjectType = spawnType;
  KtLog::outputArgs("GAME", "Weapons: spawn world object of spawn type %d\n", spawnType);
  WorldObjectSpawnSystem* spawns = WorldObjectSpawnSystem::get();
  // The sign is checked before the cast, as -1 would become a huge unsigned type.
  return spawns != nullptr && spawnType >= 0 ? spawns->spawn(static_cast<uint32_t>(spawnType), transform, false) : nullptr;
}

// The count is also the next free slot, so a full list must be refused before writing.
int32_t WeaponSpawner::addLive(int32_t type, WeaponPowerupComponent* weapon, const KtVector4& position) {
  if (type < 0 || type >= kTypes || liveCount[type] == kLive) return KtErr::kNoMemory;
  live[type][liveCount[type]++] = Live{weapon, position, false, weapon != nullptr ? weapon->ownerKart : nullptr};
  return 0;
}
