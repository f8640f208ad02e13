// The race system every weapon comes into the world through: it asks the spawn pools for the
// nine weapon types, spawns a weapon from a launch record, lists the live weapons of each type,
// finds a weapon again by its network identity, ends weapons that outlive their clean-up
// lifetimes, and offers the weapons' debug console commands.
#pragma once

#include "camera_audio/world_animation/weapon_spawner_launcher.h"
#include "framework/game_stand_in_systems.h"
#include "weapons/spawning/race_object_control.h"
#include "weapons/weapons/balloon_powerup_component.h"

#include "weapons/weapons/weapon_ai_objects.h"
#include "base/containers/kt_vector.h"
#include "base/core/kt_error.h"
#include "base/debug/kt_debug_console.h"

#include <cstdint>

class KtGameObjectDefinitions;
class KtIAllocPool;
class MoverManagerSystem;
class WeaponPowerupComponent;
class WorldObjectSpawnSystem;
struct WeaponLaunchRecord;

// The weapons of one type that registered as they activated, in registration order.
struct WeaponList {
  explicit WeaponList(KtIAllocPool* heap) : registered(heap), inUse(heap) {}
  KtVector<WeaponPowerupComponent*> registered;
  KtVector<WeaponPowerupComponent*> inUse;  // nothing moves a weapon here
};

// One spawned weapon's clean-up: seconds left in its phase (0 active, 1 passive).
struct WeaponCleanupRecord {
  WeaponPowerupComponent* weapon = nullptr;
  float timeLeft = 0.0f;
  float score = 0.0f;
  uint32_t phase = 0;
};

// Ends the weapons that outlive their lifetimes: one type is looked at a frame, with the time
// that type has gathered since its last turn.
class WeaponCleanupRegistry {
public:
  static constexpr uint32_t kTypes = 9;
  static constexpr uint32_t kMaxRecords = 64;  // a type's live weapons at most (its pool is smaller)
  // A spawned weapon gets its record: the active phase when the weapon is effective, else the
  // passive one, with that phase's lifetime (none when the lifetime is 0 or less).
  void add(WeaponPowerupComponent* weapon);
  void remove(const WeaponPowerupComponent* weapon);
  // Nothing when the weapon has no record.
  void setLifetime(const WeaponPowerupComponent* weapon, float seconds);
  // The record starts its type's default lifetime again, in the phase the weapon is in now (active
  // while it is effective); nothing when the weapon has no record.
  void resetLifetime(const WeaponPowerupComponent* weapon);
  // The record moves to its passive phase with that lifetime; 0 or less ends it at the next pass.
  void setPassiveLifetime(const WeaponPowerupComponent* weapon, float seconds);
  void update(float dt);
  void despawnAll();
  // Every record goes, the elapsed times are zeroed; the type index stays.
  void clear();
  uint32_t count(uint32_t type) const { return type < kTypes ? m_counts[type] : 0; }
  const WeaponCleanupRecord* find(const WeaponPowerupComponent* weapon) const;

  float lifetimes[2][kTypes] = {};
  float importances[2][kTypes] = {};
  bool debugTextOn = false;
  uint32_t typeIndex = 0;
  float elapsed[kTypes] = {};

private:
  WeaponCleanupRecord* findRecord(const WeaponPowerupComponent* weapon);
  void expire(uint32_t type, float dt);
  WeaponCleanupRecord m_records[kTypes][kMaxRecords];
  uint32_t m_counts[kTypes] = {};
};

class RaceSystemWeapons : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kTypes = 9;
  static constexpr uint32_t kDebugCameraSlots = 4;

  explicit RaceSystemWeapons(KtIAllocPool* heap = nullptr);
  ~RaceSystemWeapons() override;
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's weapons system, null when none exists.
  static RaceSystemWeapons* get();
  // The type's name ("RicochetProjectile" ... "BottleRocket"); "none" outside 0-8.
  static const char* typeName(int32_t type);
  // The name the clean-up and limit values use ("BubbleTrap" for the oil slick ...).
  static const char* valueName(int32_t type);
  // A number of the game values (an int read as a float); 0 when missing.
  static float gameValue(const char* key);
  // The spawn pool that holds the type's objects.
  static uint32_t spawnTypeOf(int32_t type) { return static_cast<uint32_t>(type) + 2; }

  // 14 without a heap; the lists, the console commands, "WORLD_LOAD_BEGIN".
  [[nodiscard]] KtErrorCode initialise() override;
  // The trap bubble's component factory ("OilSplat") with the world's definitions, so the
  // "OilSlick" template's objects carry a live bubble over the physics world.
  [[nodiscard]] KtErrorCode postInitialise() override;
  // The clean-up tables and the weapons' tuning from the game values.
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  void onRaceActivate() override;
  void onRaceDeactivate() override;

  // A weapon of type n from its pool for the record (detached when the record carries a spawn
  // transform); null when the pool has none or the object has no weapon.
  WeaponPowerupComponent* spawnWeapon(int32_t type, const WeaponLaunchRecord& record);
  WeaponPowerupComponent* findWeapon(int32_t type, uint32_t ownerPeer, uint32_t ownerSequence) const;
  // Appended to the type's list (twice when registered twice); 12 and no entry when it cannot grow.
  void registerWeapon(WeaponPowerupComponent* weapon);
  // The first entry of it goes; 2 when it is listed nowhere.
  KtErrorCode unregisterWeapon(WeaponPowerupComponent* weapon);
  // The in-use entries of the type (none ever are).
  uint32_t countWeapons(int32_t type) const;
  const KtVector<WeaponPowerupComponent*>* getRegistered(int32_t type) const;
  void clearAllWeapons();
  // A weapon going away for good leaves every list and its clean-up record.
  void forget(const WeaponPowerupComponent* weapon);
  // The weapon was spawned: its clean-up record.
  void trackForCleanup(WeaponPowerupComponent* weapon) { cleanup.add(weapon); }
  void untrack(const WeaponPowerupComponent* weapon) { cleanup.remove(weapon); }
  // seconds below 0: the weapon's type default (active or passive by the weapon's state now).
  void resetLifetime(const WeaponPowerupComponent* weapon, float seconds = -1.0f) {
    if (seconds < 0.0f) cleanup.resetLifetime(weapon);
    else cleanup.setLifetime(weapon, seconds);
  }

  // "weapons_debug_camera <type> <0|1|enable|disable>": 0, or 88 for a bad type or value.
  int onDebugCameraCommand(const KtConsoleArgs& args, const char* line);
  int onCleanCommand(const KtConsoleArgs& args, const char* line);
  void clearDebugCameraSlots(const WeaponPowerupComponent* weapon);
  bool isTracked(int32_t type) const { return type >= 0 && type < static_cast<int32_t>(kTypes) && debugCameraTracking[type] != 0; }

  void setSpawnSystem(WorldObjectSpawnSystem* spawns) { m_spawns = spawns; }
  void setObjectControl(RaceObjectControl* control) { m_control = control; }
  // The pools' control unless one was set.
  RaceObjectControl* getObjectControl() const;
  KtIAllocPool* getWeaponHeap() const { return m_heap; }
  void setDebugCameraSlots(const void** slots) { m_debugCamera = slots; }

  // The movers a bottle rocket ghosts (the game's, found at post-initialise; tests set them).
  void setMovers(MoverManagerSystem* movers) { m_movers = movers; }
  MoverManagerSystem* getMovers() const { return m_movers; }
  // The viewport layout the balloons' confetti is placed by (0 one screen, 2 split, 4 four).
  void setViewportLayout(int32_t layout) { m_viewportLayout = layout; }

  WeaponCleanupRegistry cleanup;
  BalloonHitState balloonState;
  uint8_t debugCameraTracking[kTypes] = {};

private:
  // The scenery's spawners fire through this system while it exists.
  class SpawnerLauncher final : public WeaponSpawnerLauncher {
  public:
    explicit SpawnerLauncher(RaceSystemWeapons& weapons) : m_weapons(weapons) {}
    void launchDetached(uint32_t weaponType, int32_t kind, bool quiet) override;

  private:
    RaceSystemWeapons& m_weapons;
  };

  WorldObjectSpawnSystem* spawnSystem() const;
  void onWorldLoadBegin(MessageRecord*);
  void onRestart(MessageRecord*);
  void onPodium(MessageRecord*);
  void loadValues();

  KtIAllocPool* m_heap;
  WeaponList* m_lists[kTypes] = {};
  WorldObjectSpawnSystem* m_spawns = nullptr;
  RaceObjectControl* m_control = nullptr;
  const void** m_debugCamera = nullptr;  // the debug camera's tracked-object slots
  MoverManagerSystem* m_movers = nullptr;
  int32_t m_viewportLayout = 0;
  KtGameObjectDefinitions* m_definitions = nullptr;  // where the bubble's factory is registered
  bool m_subscribed = false;
  bool m_raceSubscribed = false;
  MessageDelegate m_loadBegin{MessageDelegate::Callback::fromMember(this, &RaceSystemWeapons::onWorldLoadBegin)};
  MessageDelegate m_restart{MessageDelegate::Callback::fromMember(this, &RaceSystemWeapons::onRestart)};
  MessageDelegate m_podium{MessageDelegate::Callback::fromMember(this, &RaceSystemWeapons::onPodium)};
  SpawnerLauncher m_spawnerLauncher{*this};
  WeaponAIObjects m_aiObjects{*this};  // shown to the drivers through the karts' race view
  // The drivers see the weapons from the race's activation to the system's shutdown.
  void showToDrivers(bool on);
};
