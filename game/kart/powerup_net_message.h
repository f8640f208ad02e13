// The power-up messages' record (category 4, ids 16 to 34) with the field schema of each id, and
// the ones a kart sends of itself: its teleport's steps, a clash with a weapon and a hit without
// one. The weapons send and read the others through the same record.
#pragma once

#include "kart/weapon_launch_record.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>

class Kart;

// The weapon state records the weapon messages nest (the first word stands for their operations).
struct NetWeaponPositionRecord {
  uint32_t operations = 0;
  float time = 0.0f;  // 0 to 16560 s
  float position[3] = {};
  uint8_t flag = 0;
};
struct NetWeaponOrientationRecord {
  uint32_t operations = 0;
  float time = 0.0f;
  float position[3] = {};
  uint32_t quaternion = 0;  // packed
  uint8_t flag = 0;
};
struct NetWeaponMovingRecord {
  uint32_t operations = 0;
  float time = 0.0f;
  float position[3] = {};
  uint32_t quaternion = 0;
  float velocity[3] = {};
  uint8_t flag = 0;
  uint32_t value = 0;  // 0-4
};

// Every message of the category in one record: the id picks the fields its schema names.
struct PowerupNetMessage {
  // Hit flags of message 22.
  enum HitFlag : uint32_t { kHitTailwind = 1, kHitBottleRocket = 2, kHitKartState = 4, kHitTeleportHidden = 8, kHitRequest15 = 16 };
  explicit PowerupNetMessage(uint32_t id) : header{4, id, 0, 0} {}
  NetMessageHeader header;
  uint32_t kartIndex = 12;  // 16 give, 26 rain cloud, 29/31/32 teleport, 22 hit kart, 23 kart A
  uint32_t otherKartIndex = 12;  // 23 kart B
  uint32_t kind = 19;  // 16, 23 kind A
  uint32_t otherKind = 19;  // 23 kind B
  uint32_t count = 1;  // 16
  uint32_t weaponType = 9;
  uint32_t ownerPeer = 0;
  uint32_t ownerSequence = 0;
  uint8_t hasWeapon = 0;
  uint8_t flag = 0;  // 26 target flag, 27 play sound
  uint32_t state = 0;  // 33
  uint32_t value = 0;  // 21
  float distance = 0.0f;  // 23
  uint32_t hitFlags = 0;  // 22
  float vectors[3][3] = {};  // 22 hit position; 27 start, rotation, target; 34 point
  NetUseRecord use;  // 17, 18, 22
  NetWeaponPositionRecord positionRecord;  // 19
  NetWeaponOrientationRecord orientationRecord;  // 21
  NetWeaponMovingRecord movingRecord;  // 20
  // The schema of the id, null for an id the category does not use (24, 25, 28, 30, others).
  static const NetField* schema(uint32_t id);
};

// The messages of a kart's own effects, to every peer and this device.
namespace KartPowerupMessages {
// Message 22 of kart hit by record's use at position (null: none), the weapon's identity as message
// already carries it.
void sendWeaponHit(PowerupNetMessage& message, Kart& hitKart, const WeaponLaunchRecord& record, const float* position);
void sendWeaponClash(Kart* kartA, Kart* kartB, int32_t kindA, int32_t kindB, float distance);
void sendTeleportVanish(Kart& kart);
void sendTeleportArrive(Kart& kart);
void sendTeleportReappear(Kart& kart);
} // namespace KartPowerupMessages
