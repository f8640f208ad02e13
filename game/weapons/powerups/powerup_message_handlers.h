// The power-up messages (category 4, ids 16 to 34): a kart got or used a power-up, where a
// weapon is, that a weapon hit a kart or another weapon, and the steps of a few special weapons
// and kart effects. Each message is read through its field schema; one that does not read, or
// names a kart or kind out of range, is dropped with a log line.
#pragma once

#include "base/core/kt_error.h"
#include "kart/weapon_launch_record.h"
#include "network/net_field_schema.h"
#include "network/net_message_send_policy.h"

#include <cstdint>

class Kart;
class NetworkMessageRouter;
class NetworkMessaging;
class WeaponPowerupComponent;
struct NetworkMessage;
struct WeaponNetState;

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

class PowerupMessageHandlers {
public:
  static constexpr uint32_t kIds[] = {16, 17, 18, 19, 21, 20, 22, 23, 26, 27, 29, 31, 32, 33, 34};
  // Hit flags of message 22.
  enum HitFlag : uint32_t { kHitTailwind = 1, kHitBottleRocket = 2, kHitKartState = 4, kHitTeleportHidden = 8, kHitRequest15 = 16 };

  // messaging: the device whose router delivers to this group, and through which it answers.
  explicit PowerupMessageHandlers(NetworkMessaging& messaging) : m_messaging(messaging) {}
  // Every id on the device's router; a taken id's code (the ids before it unregistered again).
  [[nodiscard]] KtErrorCode registerHandlers();
  void unregisterHandlers();

  // Senders, through the process's messaging.
  static void sendGivePowerup(Kart* kart, int32_t kind, int32_t count);
  // Message 17 to the peer that simulates the owner; offline its work is done here at once.
  static void sendUseRequest(const WeaponLaunchRecord& record);
  static void sendWeaponHit(const WeaponPowerupComponent* weapon, Kart& hitKart, const WeaponLaunchRecord& record,
                            const float* position);
  // Message 20 of a moving weapon, 21 of one at rest (or nearly); only in a session.
  static void sendWeaponState(const WeaponPowerupComponent& weapon, const WeaponNetState& state, bool reliable);
  static void sendWeaponClash(Kart* kartA, Kart* kartB, int32_t kindA, int32_t kindB, float distance);
  // Message 27 to every peer and this device: a balloon's start, turn (axis times angle), sound
  // flag and target (zero: it rides behind its owner).
  static void sendBalloonState(const WeaponPowerupComponent& balloon, const KtVector4& start, const KtVector4& turn, bool playSound,
                               const KtVector4& target);
  static void sendTeleportVanish(Kart& kart);
  static void sendTeleportArrive(Kart& kart);
  static void sendTeleportReappear(Kart& kart);
  // Message 26 to the other peers: the kart the owner's rain cloud rains on.
  static void sendRainCloudVictim(const WeaponPowerupComponent& cloud, Kart& victim);
  // Message 33 to the other peers: a state the owner's safety car queued.
  static void sendSafetyCarState(const WeaponPowerupComponent& car, int32_t state);

  // The receivers, as the router calls them.
  void onMessage(const NetworkMessage& message);
  // Message 17's work on the peer that simulates the owner; 18 goes to the others through messaging.
  static void applyUseRequest(const NetUseRecord& use, NetworkMessaging& messaging);

private:
  void apply(const PowerupNetMessage& message);
  NetworkMessaging& m_messaging;
};
