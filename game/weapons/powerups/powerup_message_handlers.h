// The power-up messages (category 4, ids 16 to 34): a kart got or used a power-up, where a
// weapon is, that a weapon hit a kart or another weapon, and the steps of a few special weapons
// and kart effects. Each message is read through its field schema; one that does not read, or
// names a kart or kind out of range, is dropped with a log line.
#pragma once

#include "base/core/kt_error.h"
#include "kart/powerup_net_message.h"
#include "kart/weapon_launch_record.h"

#include <cstdint>

class Kart;
class NetworkMessageRouter;
class NetworkMessaging;
class WeaponPowerupComponent;
struct NetworkMessage;
struct WeaponNetState;

class PowerupMessageHandlers {
public:
  static constexpr uint32_t kIds[] = {16, 17, 18, 19, 21, 20, 22, 23, 26, 27, 29, 31, 32, 33, 34};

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
  // Message 19, a weapon's position alone (clamped to the record's range), stamped with time;
  // reliable sends are the last of a weapon's motion. Only in a session.
  static void sendWeaponPosition(int32_t weaponType, uint32_t ownerSequence, const KtVector4& position, float time, bool reliable);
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
  static void sendRainCloudTarget(const WeaponPowerupComponent& cloud, Kart& victim);
  // Message 33 to the other peers: a state the owner's safety car queued.
  static void sendSafetyCarState(const WeaponPowerupComponent& car, int32_t state);

  // The receivers, as the router calls them.
  void onMessage(const NetworkMessage& message);
  // Message 17's work on the peer that simulates the owner; 18 goes to the others through messaging.
  static void applyUseRequest(const NetUseRecord& use, NetworkMessaging& messaging);

private:
  void apply(const PowerupNetMessage& message);
  // Message 33: the state queued on the car it names; a state without behaviour is logged and dropped.
  static void onSafetyCarState(const PowerupNetMessage& message);
  NetworkMessaging& m_messaging;
};
