// The power-up side the karts call into, until the weapons and race systems land: the kinds, the
// record of one use or hit, the power-up manager (give, roll, dispatch, screen effect), the
// power-up network messages (recorded and delivered locally), the weapons' spawning and live
// counts, and the placed world objects with their teleport exits. Each keeps what it was asked.
#pragma once

#include "base/math/kt_matrix4.h"

#include <cstdint>

class Entrant;
class Kart;
class WeaponPowerupComponent;

enum PowerupKind : int32_t {
  kRicochetProjectile = 0,
  kHomingProjectile = 1,
  kEnergyProjectile = 2,
  kSafetyCar = 3,
  kBubbleTrap = 4,
  kOverdrive = 5,
  kWetWeather = 6,
  kTripleRicochetProjectile = 7,
  kTripleHomingProjectile = 8,
  kTripleOverdrive = 9,
  kTripleBubbleTrap = 10,
  kBalloon = 11,
  kBounce = 12,
  kTailwind = 13,
  kStatic = 14,
  kTeleport = 15,
  kRainCloud = 16,
  kBottleRocket = 17,
  kRepair = 18,
  kPowerupNone = 19,
};

// One use or hit: the kart that used it, the others, the kind, the shot index, the placed
// object it targets (-1 none) and the time it was made.
struct PowerupHitRecord {
  static constexpr uint32_t kMaxOpponents = 11;
  // The record of a use by kart: every other listed kart is an opponent.
  static PowerupHitRecord build(Kart& kart, int32_t kind, float time);

  Kart* origin = nullptr;
  Kart* opponents[kMaxOpponents] = {};
  uint32_t opponentCount = 0;
  int32_t kind = kPowerupNone;
  int32_t shotIndex = 0;
  int32_t targetIndex = -1;
  float time = 0.0f;
};

class PowerupManager {
public:
  static constexpr uint32_t kKept = 16;

  // The manager becomes the process's.
  PowerupManager();
  ~PowerupManager();
  PowerupManager(const PowerupManager&) = delete;
  PowerupManager& operator=(const PowerupManager&) = delete;
  static PowerupManager* get();

  // 1 when given: an empty holder takes the kind (three shots for triple kinds) and starts its
  // roulette (flag 1: ready at once); a busy one keeps it waiting and 0 is returned.
  int32_t givePowerup(Kart& kart, int32_t kind, int32_t count, uint32_t flags = 0);
  int32_t rollPowerup(Kart& kart, int32_t kind) { return givePowerup(kart, kind, 1); }
  // Keeps the record; the use handlers of the three kinds that act on the user's kart start it.
  void dispatchHit(const PowerupHitRecord& record);
  void playScreenEffect(const Entrant* entrant, int32_t kind);

  uint32_t hitCount = 0;
  PowerupHitRecord hits[kKept];
  uint32_t screenEffects = 0;
  int32_t lastScreenKind = kPowerupNone;
  int32_t liveSafetyCars = 0;
};

// Power-up network messages of category 4, delivered to every peer and locally: hit (22),
// effect hit (23), teleport begin (29), exit (31) and end (32).
class PowerupNetMessages {
public:
  static constexpr uint32_t kKept = 32;
  struct Sent {
    int32_t id;
    const Kart* kart;    // the victim, or the teleporting kart
    const Kart* origin;  // the attacker, when the message has one
    int32_t kind;
  };
  static void sendHit(const PowerupHitRecord& record, Kart& victim);
  static void sendEffectHit(Kart* attacker, Kart& victim, int32_t kind, int32_t effectKind);
  static void sendTeleportBegin(Kart& kart);
  static void sendTeleportExit(Kart& kart);
  static void sendTeleportEnd(Kart& kart);
  static void clear() { s_count = 0; }
  static uint32_t count() { return s_count; }
  // The i-th message sent (0 the first) while kept, else null.
  static const Sent* at(uint32_t i) { return i < s_count && s_count - i <= kKept ? &s_sent[i % kKept] : nullptr; }

private:
  static void note(int32_t id, const Kart* kart, const Kart* origin, int32_t kind);
  static inline Sent s_sent[kKept] = {};
  static inline uint32_t s_count = 0;
};

// The weapons race system's spawning and live weapons, until it lands.
class WeaponSpawner {
public:
  static constexpr int32_t kTypes = 16;
  static constexpr uint32_t kLive = 16;
  struct Live {
    WeaponPowerupComponent* weapon;  // its owner kart is read
    KtVector4 position;
    bool inactive;  // marked inactive by its list
  };
  static WeaponSpawner& get();
  void clear() { *this = WeaponSpawner{}; }
  // Recorded: the weapon of that type is spawned from the pool for the record.
  void spawnWeapon(int32_t type, const PowerupHitRecord& record);
  int32_t getLiveCount(int32_t type) const;
  // 12 when the type's list is full or the type is out of range.
  int32_t addLive(int32_t type, WeaponPowerupComponent* weapon, const KtVector4& position);

  uint32_t spawnCount = 0;
  int32_t lastSpawnType = -1;
  PowerupHitRecord lastSpawn;
  int32_t extraLive[kTypes] = {};  // live weapons beyond those listed (the safety car)
  Live live[kTypes][kLive] = {};
  uint32_t liveCount[kTypes] = {};
};

// A placed world object: the teleport exit it may carry.
struct PlacedWorldObject {
  bool hasTeleportExit = false;
  KtMatrix4 teleportExit;
};

// The placed world objects, until the placement system lands.
class WOPSGameObjectSystem {
public:
  static constexpr int32_t kObjects = 16;
  using PlacedObject = PlacedWorldObject;
  // Null past the count.
  static PlacedObject* getObjectByIndex(int32_t index);
  static void setCount(int32_t count) { s_count = count < 0 ? 0 : count > kObjects ? kObjects : count; }

private:
  static inline PlacedObject s_objects[kObjects] = {};
  static inline int32_t s_count = 0;
};
