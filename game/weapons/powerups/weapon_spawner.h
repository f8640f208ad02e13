// The weapons' side that the power-ups call, until the weapons and the spawn pools land: weapon
// spawning and live counts, balloon clusters and world objects spawned from the pools. Each keeps
// what it was asked.
#pragma once

#include "base/math/kt_matrix4.h"
#include "kart/live_weapon_list.h"
#include "kart/weapon_launch_record.h"
#include "kart/weapon_launcher.h"

#include <cstdint>

class WeaponPowerupComponent;

// The weapons race system's spawning and live weapons, until it lands.
class WeaponSpawner : public LiveWeaponList, public WeaponLauncher {
public:
  // Installed as the live weapons the karts read and the launcher they spawn through on first use.
  static WeaponSpawner& get();
  void clear() { *this = WeaponSpawner{}; }
  // Recorded, then spawned from its pool by the weapons race system when there is one.
  WeaponPowerupComponent* spawnWeapon(int32_t type, const WeaponLaunchRecord& record) override;
  // 12 when the type's list is full or the type is out of range.
  int32_t addLive(int32_t type, WeaponPowerupComponent* weapon, const KtVector4& position);
  // Recorded, then the weapons system's balloons start a cluster for the record.
  void startBalloonCluster(const WeaponLaunchRecord& record);
  // Recorded, then spawned from the pools: the spawned object's first managed component (an
  // IManagedObject), null when there is no pool or it is empty.
  void* spawnWorldObject(int32_t spawnType, const KtMatrix4& transform);

  uint32_t spawnCount = 0;
  int32_t lastSpawnType = -1;
  WeaponLaunchRecord lastSpawn;
  uint32_t balloonClusters = 0;
  uint32_t worldObjectSpawns = 0;
  int32_t lastWorldObjectType = -1;
};
