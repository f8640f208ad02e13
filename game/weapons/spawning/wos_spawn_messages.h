// The spawn pools' network messages (category 12): the spawn contexts 76-79, which also travel
// as the argument of a local spawn, and the despawn 80; their field schemas and checked decoding.
#pragma once

#include "base/core/kt_error.h"
#include "base/math/kt_matrix4.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>

struct NetworkMessage;
struct WeaponLaunchRecord;

// Spawn types; the name is the pooled template's and the type's game-value instance's.
enum WOSSType : uint32_t {
  kWOSSTrophy = 0,
  kWOSSRepairPowerup = 1,
  kWOSSRicochetProjectile = 2,
  kWOSSHomingProjectile = 3,
  kWOSSEnergyProjectile = 4,
  kWOSSOilSlick = 5,
  kWOSSBalloon = 6,
  kWOSSSafetyCar = 7,
  kWOSSShockwave = 8,
  kWOSSRainCloud = 9,
  kWOSSBottleRocket = 10,
  kWOSSTypeCount = 11,  // also "no type", a new context's
};

namespace WOSSTypes {
// The type's name; "" for kWOSSTypeCount and past it.
const char* name(uint32_t type);
} // namespace WOSSTypes

// Position and rotation (a unit quaternion x, y, z, w) as they travel.
struct WOSSNetTransform {
  float position[3] = {};
  float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  static WOSSNetTransform fromMatrix(const KtMatrix4& m);
  KtMatrix4 toMatrix() const;
  bool isFinite() const;
};

// Every kind of spawn context in one record: the id says which fields travel.
struct WOSSSpawnContext {
  static constexpr uint32_t kBase = 76;
  static constexpr uint32_t kTransform = 77;
  static constexpr uint32_t kWeapon = 78;
  static constexpr uint32_t kWeaponDetached = 79;
  static constexpr uint32_t kNoOwner = 0xFFFF;
  NetMessageHeader header{12, kBase, 0, 0};
  uint32_t type = kWOSSTypeCount;
  uint32_t ownerId = kNoOwner;
  uint32_t sequence = 0;
  // the weapon kinds: kart network indexes (12 none), power-up kind (19 none), owner mode, extra
  uint32_t ownerKart = 12;
  uint32_t targetKart = 12;
  uint32_t kind = 19;
  uint32_t ownerMode = 4;
  uint32_t extra = 6;
  WOSSNetTransform transform;  // 77, 79
  float spawnVector[3] = {};   // 79

  static WOSSSpawnContext base() { return WOSSSpawnContext(); }
  static WOSSSpawnContext withTransform(const KtMatrix4& transform);
  // 78: the target is the race's first kart that is neither the owner nor an opponent.
  static WOSSSpawnContext weapon(const WeaponLaunchRecord& record);
  // 79: the record's own target, its spawn transform and vector.
  static WOSSSpawnContext weaponDetached(const WeaponLaunchRecord& record, const KtMatrix4& spawnTransform,
                                         const float (&spawnVector)[3]);
  bool hasTransform() const { return header.id == kTransform || header.id == kWeaponDetached; }
  bool isWeapon() const { return header.id == kWeapon || header.id == kWeaponDetached; }
  // A weapon context's launch record: every other kart of the race an opponent but the target.
  WeaponLaunchRecord toLaunchRecord() const;
  // The schema of the context's id (null for another id).
  const NetField* schema() const;
};

struct WOSSDespawnMessage {
  static constexpr uint32_t kId = 80;
  NetMessageHeader header{12, kId, 0, 0};
  uint32_t type = kWOSSTypeCount;
  uint32_t ownerId = 0;
  uint32_t sequence = 0;
  static const NetField* schema();
};

namespace WOSSMessages {
constexpr uint32_t kChannel = 5;
// 5 for a payload that is short or carries another id than message.id; 22 for a type that names
// no pool (11 and up) or a transform or vector that is not finite. Logged.
[[nodiscard]] KtErrorCode decode(const NetworkMessage& message, WOSSSpawnContext& out);
[[nodiscard]] KtErrorCode decode(const NetworkMessage& message, WOSSDespawnMessage& out);
} // namespace WOSSMessages
