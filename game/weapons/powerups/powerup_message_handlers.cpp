// The power-up messages: their schemas, senders and receivers.
#include "weapons/powerups/powerup_message_handlers.h"

#include "base/core/kt_log.h"
#include "framework/message_system.h"
#include "framework/network/net_message_category_registry.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_hits.h"
#include "kart/kart_net_messages.h"
#include "network/network_message_serialiser.h"
#include "progression/entrants/entrant.h"
#include "weapons/powerups/powerup_manager.h"
#include "weapons/projectiles/shockwave_powerup_component.h"
#include "weapons/weapons/balloon_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/rain_cloud_powerup_component.h"
#include "weapons/weapons/safety_car_powerup_component.h"
#include "weapons/weapons/weapon_powerup_component.h"
#include "world/camera/kt_camera_component.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {
// Infinities are refused as well as NaN, and the scan stops at the first bad value. The pointer
// may be the first element of a two-dimensional array, since its rows lie next to each other in
// memory.
bool finite(const float* values, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

// A kart travels as its net index, because a pointer means nothing on another device. The result
// can be null, so code that dereferences it tests it first.
Kart* kartOf(uint32_t index) { return KartNetMessages::getKartByNetIndex(index); }

// The live weapon a message names; null when it already ended or never reached this device.
WeaponPowerupComponent* findWeapon(uint32_t type, uint32_t ownerPeer, uint32_t ownerSequence) {
  // Without a weapon system the answer is the same as for an unknown weapon, so callers handle one
  // null. Type, owner peer and owner sequence together name a weapon.
  RaceSystemWeapons* weapons = RaceSystemWeapons::get();
  return weapons != nullptr ? weapons->findWeapon(static_cast<int32_t>(type), ownerPeer, ownerSequence) : nullptr;
}

// A weapon's motion from messages 19-21: the position, the velocity of 20, the rest of 21.
WeaponNetState stateOf(const PowerupNetMessage& message) {
  // What the message does not carry stays at the state's defaults.
  WeaponNetState state;
  // The id decides which record holds the data. Any id other than 19 and 20 is read as 21, so this
  // may be called for these three only.
  const float* position = message.header.id == 19   ? message.positionRecord.position
                          : message.header.id == 20 ? message.movingRecord.position
                                                    : message.orientationRecord.position;
  // Message 19 has no orientation, so its transform keeps the default axes.
  if (message.header.id != 19) {
    KtQuaternion q;
    NetworkMessageSerialiser::unpackQuaternion(message.header.id == 20 ? message.movingRecord.quaternion : message.orientationRecord.quaternion, q);
    // The unpacked rotation is not exactly of unit length, so it is divided by its length before
    // it becomes a matrix: a length of 1.05 is scaled back to 1. A length that is NaN fails both
    // comparisons and takes the same path as one out of range.
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // a word no sender packs (far from a unit rotation) leaves the axes upright
    if (n > 0.9f && n < 1.1f) state.transform = KtCameraMath::matrixOf(KtQuaternion{q.x / n, q.y / n, q.z / n, q.w / n}, KtVector4{});
  }
  // Written after the rotation, because the assignment above replaces the whole matrix, with a
  // zero translation. The w of 1 marks a point; the velocity below has 0 as a direction.
  state.transform.col[3] = {position[0], position[1], position[2], 1.0f};
  if (message.header.id == 20)
    state.velocity = {message.movingRecord.velocity[0], message.movingRecord.velocity[1], message.movingRecord.velocity[2], 0.0f};
  // Each record has its own time field, so the same choice by id is made again here.
  state.time = message.header.id == 19 ? message.positionRecord.time : message.header.id == 20 ? message.movingRecord.time : message.orientationRecord.time;
  // For 19 and 21 this is the record's flag. For 20 both tests fail and the result is false: a
  // weapon sent as moving is not fixed.
  state.fixed = message.header.id == 19 ? message.positionRecord.flag != 0 : message.header.id == 21 && message.orientationRecord.flag != 0;
  return state;
}

// The schema is chosen by the header's id, so the id given at construction must match the record
// that was filled in; fields outside that schema do not travel.
std::vector<uint8_t> payloadOf(const PowerupNetMessage& message) {
  return NetFieldSchema::toBytes(&message, PowerupNetMessage::schema(message.header.id));
}

// Takes the message by non-const reference because the local delivery choice is stored in its
// header, which has to be set before the header is handed to the send policy.
void sendToAll(PowerupNetMessage& message, bool deliverLocally) {
  message.header.deliverLocally = deliverLocally ? 1 : 0;
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll, payloadOf(message));
}

// To the peer that simulates the kart's entrant, delivered here when that is this device.
void sendToKartsPeer(const PowerupNetMessage& message, const Entrant& entrant) {
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll);
  // The address is the peer of the entrant, not of this device. The receiving code tests isLocal()
  // again (giveHeld, applyUseRequest), so a message that reaches a peer not simulating the kart
  // changes nothing there.
  NetworkMessaging& messaging = NetworkMessaging::get();
  messaging.sendToPeer(entrant.peerId, message.header.id, payloadOf(message), 0, true);
}

// Fills an empty holder only, so a second message 16 arriving while the kart still holds something
// does not replace it. The kind is unsigned here: a negative kind such as -1 has become 4294967295
// and fails the range test along with kPowerupNone.
void giveHeld(Kart* kart, uint32_t kind, uint32_t count) {
  if (kart == nullptr || !kart->isLocal() || kart->getPowerupModule().heldKind != kPowerupNone || kind >= kPowerupNone) return;
  kart->getPowerupModule().heldKind = static_cast<int32_t>(kind);
  kart->getPowerupModule().count = static_cast<int32_t>(count);
  // Comes last, when the module already holds the kind and count to be shown.
  kart->getPowerupModule().startCycling(true);
}
} // namespace

// All or nothing: either every id in kIds is bound, or none stays bound and the code of the
// failing one is returned.
KtErrorCode PowerupMessageHandlers::registerHandlers() {
  NetworkMessageRouter& router = m_messaging.router();
  // The count comes from the array, so a new id is bound without a change here; it still needs a
  // schema and a case in apply.
  for (uint32_t i = 0; i < sizeof(kIds) / sizeof(kIds[0]); ++i) {
    if (KtErrorCode code = NetMessageCategoryRegistry::bind(router, kIds[i], NetworkMessageRouter::Handler::fromMember(this, &PowerupMessageHandlers::onMessage))) {
      // Only the ids before the failing one are released. If index 3 (id 19) fails, 16, 17 and 18
      // are unbound, and 19 is left alone because its binding is not ours.
      for (uint32_t j = 0; j < i; ++j) NetMessageCategoryRegistry::unbind(router, kIds[j]);
      return code;
    }
  }
  return 0;
}

// The router's handlers point at this object and the class has no destructor that unbinds them, so
// call this while both the object and its messaging still exist.
void PowerupMessageHandlers::unregisterHandlers() {
  for (uint32_t id : kIds) NetMessageCategoryRegistry::unbind(m_messaging.router(), id);
}

// The checks run from the envelope inwards: a known id, a payload that reads, a matching inner id,
// finite numbers. Only then does apply act, so a dropped message leaves no partial change.
void PowerupMessageHandlers::onMessage(const NetworkMessage& received) {
  PowerupNetMessage message(received.id);
  const NetField* schema = PowerupNetMessage::schema(received.id);
  if (schema == nullptr) {
    KtLog::warning("GAME", "Powerups: message %u is not a power-up message; dropped\n", received.id);
    return;
  }
  if (NetFieldSchema::fromBytes(received.payload, &message, schema, "power-up message") != 0) return;
  // Reading the payload may have replaced the header's id. The switch in apply and the record
  // choice in stateOf go by that id, so an envelope of 19 with 20 inside would use the moving
  // record although the position schema was read.
  if (message.header.id != received.id) {
    KtLog::warning("GAME", "Powerups: message %u carries id %u; dropped\n", received.id, message.header.id);
    return;
  }
  // Nine floats are the three vectors of three, tested in one run from the first element. The test
  // is made for every id, whether it uses these fields or not.
  if (!finite(&message.distance, 1) || !finite(&message.vectors[0][0], 9)) {
    KtLog::warning("GAME", "Powerups: message %u carries a value that is not a number; dropped\n", received.id);
    return;
  }
  apply(message);
}

// Reached in two ways: by message 17, and directly from sendUseRequest when offline. It is static
// and takes the messaging to answer through, so both ways share the same steps.
void PowerupMessageHandlers::applyUseRequest(const NetUseRecord& use, NetworkMessaging& messaging) {
  const WeaponLaunchRecord record = WeaponLaunchRecord::fromNetRecord(use);
  // The record names its owner by net data, which may not resolve here. The isLocal() test keeps
  // the use to the one peer that simulates the kart; without it the handler could run on several
  // devices.
  if (record.owner == nullptr || record.owner->getEntrant() == nullptr || !record.owner->isLocal()) return;
  KartHits::postPowerupUsed(record.kind, record.owner);
  // A missing manager skips the effect but not the announcement below.
  if (PowerupManager* manager = PowerupManager::get()) manager->activateUse(record);
  if (!messaging.isSessionActive()) return;  // offline there is nobody to tell
  PowerupNetMessage announce(18);
  announce.use = record.toNetRecord();
  // Not delivered here, because this device has just done the work. A local copy of 18 would start
  // wet weather, tailwind or static a second time.
  messaging.sendToAll(18, payloadOf(announce), 0, false);
}

void PowerupMessageHandlers::onSafetyCarState(const PowerupNetMessage& message) {
  // states 0-7 travel, but only 0-3, 5 and 6 have behaviour: the rest would index past the handlers
  if (!SafetyCarPowerupComponent::acceptsNetState(message.state)) {
    KtLog::warning("GAME", "Powerups: safety car state %u has no behaviour; ignored\n", message.state);
    return;
  }
  // Message 33 carries no weapon type, so the type is fixed here and only peer and sequence come
  // from the message.
  WeaponPowerupComponent* weapon = findWeapon(kWeaponSafetyCar, message.ownerPeer, message.ownerSequence);
  // findWeapon returns the base class; the type test is what makes the downcast valid.
  if (weapon != nullptr && KtObjectTypeInfo::isA(weapon->getType(), &SafetyCarPowerupComponent::s_typeInfo))
    (void)static_cast<SafetyCarPowerupComponent*>(weapon)->queueState(static_cast<int32_t>(message.state));
}

void PowerupMessageHandlers::apply(const PowerupNetMessage& message) {
  switch (message.header.id) {
  case 16: giveHeld(kartOf(message.kartIndex), message.kind, message.count); break;
  case 17: applyUseRequest(message.use, m_messaging); break;
  case 18: {
    const WeaponLaunchRecord record = WeaponLaunchRecord::fromNetRecord(message.use);
    // A use whose owner cannot be resolved, or who has left the race's entrants, is dropped
    // without an event.
    if (record.owner == nullptr || record.owner->getEntrant() == nullptr) return;
    // these three change every peer's world; the weapons of the others arrive as world objects
    if (record.kind == kWetWeather || record.kind == kTailwind || record.kind == kStatic) {
      // There is no isLocal() test on this path: the owner is simulated elsewhere, and each
      // receiving peer starts its own copy of the effect.
      if (PowerupManager* manager = PowerupManager::get()) manager->activateUse(record);
    } else {
      // Only the event is posted. Running the handler here would spawn a second weapon beside the
      // one that arrives as a world object.
      KartHits::postPowerupUsed(record.kind, record.owner);
    }
    break;
  }
  case 22: {
    // When hasWeapon is 0 the type, peer and sequence name nothing, so no search is made. A weapon
    // that has already ended gives null too, and both cases take the post below.
    WeaponPowerupComponent* weapon = message.hasWeapon != 0 ? findWeapon(message.weaponType, message.ownerPeer, message.ownerSequence) : nullptr;
    Kart* hit = kartOf(message.kartIndex);
    if (hit == nullptr) return;
    const WeaponLaunchRecord record = WeaponLaunchRecord::fromNetRecord(message.use);
    if (weapon != nullptr) {
      // the weapon confirms its own hit, which posts "WEAPONHIT" once on this device
      weapon->applyRemoteHit(*hit, record, KtVector4{message.vectors[0][0], message.vectors[0][1], message.vectors[0][2], 1.0f}, message.hitFlags);
      // Leaves before the post below, otherwise one hit would be announced twice on this device.
      return;
    }
    MessageSystem* bus = MessageSystem::get();
    if (bus == nullptr) return;
    WeaponHitMessage post{};
    post.kind = static_cast<uint32_t>(record.kind);
    post.attacker = record.owner;
    post.victim = hit;
    // The bytes are copied as they stand, not converted, so a reader gets the number back by
    // copying them into a float.
    std::memcpy(&post.words[2], &record.reserved, sizeof(float));
    post.flags = message.hitFlags;
    // The bus receives the header's address with the size of the whole record, so the header has
    // to stay the first member.
    bus->post(&post.header, "WEAPONHIT", sizeof(post));
    break;
  }
  case 23: {
    MessageSystem* bus = MessageSystem::get();
    if (bus == nullptr) return;
    // A local layout that subscribers to "ATTACKDEFENDED" must agree with, since they are handed
    // only the header. Changing the order or type of a member means changing them too; the
    // initialiser below also goes by position.
    struct {
      MessageRecord header;
      Kart* kartA;
      Kart* kartB;
      float distance;
      uint32_t kindA, kindB;
    } post{{}, kartOf(message.kartIndex), kartOf(message.otherKartIndex), message.distance, message.kind, message.otherKind};
    bus->post(&post.header, "ATTACKDEFENDED", sizeof(post));
    break;
  }
  case 29:
  case 31:
  case 32: {
    Kart* kart = kartOf(message.kartIndex);
    if (kart == nullptr) return;
    // The three steps of a teleport share the kart lookup: 29 begins it, 31 is the exit and 32 the
    // end.
    if (message.header.id == 29) kart->getPositionAdvanceEffect().onTeleportBegin();
    else if (message.header.id == 31) kart->getPositionAdvanceEffect().onTeleportExit();
    else kart->getPositionAdvanceEffect().onTeleportEnd();
    break;
  }
  case 19:
  case 20:
  case 21: {
    // a weapon that already ended, or that this device simulates itself, takes nothing
    WeaponPowerupComponent* weapon = findWeapon(message.weaponType, message.ownerPeer, message.ownerSequence);
    if (weapon != nullptr && !weapon->isOwnerLocal()) weapon->applyNetworkState(stateOf(message));
    break;
  }
  case 27: {
    // a balloon's placement (the vectors were checked finite on arrival)
    WeaponPowerupComponent* weapon = findWeapon(kWeaponBalloon, message.ownerPeer, message.ownerSequence);
    // Unlike 19 to 21 there is no isOwnerLocal() test: sendBalloonState also delivers to the
    // sending device, so the owner's own balloon is placed through here too.
    if (weapon == nullptr || !KtObjectTypeInfo::isA(weapon->getType(), &BalloonPowerupComponent::s_typeInfo)) return;
    // The order is fixed by sendBalloonState: 0 is the start, 1 the turn, 2 the target.
    auto vector = [&](int i) { return KtVector4{message.vectors[i][0], message.vectors[i][1], message.vectors[i][2], 0.0f}; };
    static_cast<BalloonPowerupComponent*>(weapon)->applyPlacement(vector(0), vector(1), message.flag != 0, vector(2));
    break;
  }
  case 26: {
    // the victim of a cloud this device does not own; an unknown cloud or kart changes nothing
    WeaponPowerupComponent* weapon = findWeapon(kWeaponRainCloud, message.ownerPeer, message.ownerSequence);
    Kart* victim = kartOf(message.kartIndex);
    if (weapon == nullptr || victim == nullptr || !KtObjectTypeInfo::isA(weapon->getType(), &RainCloudPowerupComponent::s_typeInfo)) {
      KtLog::warning("GAME", "Powerups: rain cloud %u/%u or kart %u unknown; ignored\n", message.ownerPeer, message.ownerSequence,
                     message.kartIndex);
      return;
    }
    if (!weapon->isOwnerLocal()) static_cast<RainCloudPowerupComponent*>(weapon)->setVictim(*victim);
    break;
  }
  case 33:
    onSafetyCarState(message);
    break;
  case 34: {
    // a rolling shockwave's motion (the vectors were checked finite on arrival)
    WeaponPowerupComponent* weapon = findWeapon(kWeaponShockwave, message.ownerPeer, message.ownerSequence);
    if (weapon != nullptr && KtObjectTypeInfo::isA(weapon->getType(), &ShockwavePowerupComponent::s_typeInfo))
      static_cast<ShockwavePowerupComponent*>(weapon)->setMotion(KtVector4{message.vectors[0][0], message.vectors[0][1], message.vectors[0][2], 0.0f});
    break;
  }
  default:
    (void)findWeapon(message.weaponType, message.ownerPeer, message.ownerSequence);
    break;
  }
}

void PowerupMessageHandlers::sendGivePowerup(Kart* kart, int32_t kind, int32_t count) {
  if (kart == nullptr || kart->getEntrant() == nullptr) return;
  // Offline there is no peer to ask, so the kart is given its power-up directly, under the same
  // conditions as on arrival of message 16.
  if (!NetworkMessaging::get().isSessionActive()) {
    giveHeld(kart, static_cast<uint32_t>(kind), static_cast<uint32_t>(count));
    return;
  }
  PowerupNetMessage message(16);
  message.kartIndex = KartNetMessages::getKartNetIndex(kart);
  message.kind = static_cast<uint32_t>(kind);
  // The count is held to 1 to 4: 0 is sent as 1, and 7 as 4.
  message.count = static_cast<uint32_t>(count < 1 ? 1 : count > 4 ? 4 : count);
  sendToKartsPeer(message, *kart->getEntrant());
}

void PowerupMessageHandlers::sendUseRequest(const WeaponLaunchRecord& record) {
  if (record.owner == nullptr || record.owner->getEntrant() == nullptr) return;
  NetworkMessaging& messaging = NetworkMessaging::get();
  if (!messaging.isSessionActive()) {
    // Even offline the record goes through its net form, so a use is rebuilt by fromNetRecord in
    // the same way with or without a session.
    applyUseRequest(record.toNetRecord(), messaging);
    return;
  }
  PowerupNetMessage message(17);
  message.use = record.toNetRecord();
  sendToKartsPeer(message, *record.owner->getEntrant());
}

void PowerupMessageHandlers::sendWeaponHit(const WeaponPowerupComponent* weapon, Kart& hitKart, const WeaponLaunchRecord& record,
                                           const float* position) {
  PowerupNetMessage message(22);
  // A hit without a weapon leaves hasWeapon as constructed, and the receiver then posts the hit
  // itself.
  if (weapon != nullptr) {
    message.hasWeapon = 1;
    message.weaponType = weapon->weaponType >= 0 && weapon->weaponType <= kWeaponNone ? static_cast<uint32_t>(weapon->weaponType) : 9u;
    message.ownerPeer = weapon->ownerPeerId <= 65536 ? weapon->ownerPeerId : 0;
    // An oversized sequence is sent as 0, not cut to 16 bits: 70000 would be cut to 4464, which
    // could be the number of another weapon.
    message.ownerSequence = weapon->ownerSequence <= 65535 ? weapon->ownerSequence : 0;
  }
  // The kart, the use record, the position and the flags are not set here; they are left to this
  // call, which gets the partly filled message.
  KartPowerupMessages::sendWeaponHit(message, hitKart, record, position);
}

void PowerupMessageHandlers::sendWeaponClash(Kart* kartA, Kart* kartB, int32_t kindA, int32_t kindB, float distance) {
  KartPowerupMessages::sendWeaponClash(kartA, kartB, kindA, kindB, distance);
}

void PowerupMessageHandlers::sendBalloonState(const WeaponPowerupComponent& balloon, const KtVector4& start, const KtVector4& turn,
                                              bool playSound, const KtVector4& target) {
  PowerupNetMessage message(27);
  message.ownerPeer = balloon.ownerPeerId <= 65536 ? balloon.ownerPeerId : 0;
  message.ownerSequence = balloon.ownerSequence <= 65535 ? balloon.ownerSequence : 0;
  const KtVector4* vectors[3] = {&start, &turn, &target};
  // The vectors have to go in as start, turn, target, the order in which case 27 reads them.
  for (int i = 0; i < 3; ++i) message.vectors[i][0] = vectors[i]->x, message.vectors[i][1] = vectors[i]->y, message.vectors[i][2] = vectors[i]->z;
  message.flag = playSound ? 1 : 0;
  // Delivered here as well, so the owner's device places its balloon from the same message as the
  // others.
  sendToAll(message, true);
}

void PowerupMessageHandlers::sendWeaponState(const WeaponPowerupComponent& weapon, const WeaponNetState& state, bool reliable) {
  NetworkMessaging& messaging = NetworkMessaging::get();
  if (!messaging.isSessionActive()) return;  // offline nobody follows it
  const float speed2 = state.velocity.x * state.velocity.x + state.velocity.y * state.velocity.y + state.velocity.z * state.velocity.z;
  // The limit is on the squared speed, which saves a square root. It lies near 0.032: a speed of
  // 0.03 gives 0.0009 and counts as resting, 0.04 gives 0.0016 and counts as moving. A fixed
  // weapon rests whatever its velocity.
  const bool resting = state.fixed || speed2 <= 0.001f;
  PowerupNetMessage message(resting ? 21 : 20);
  message.weaponType = static_cast<uint32_t>(weapon.weaponType);
  message.ownerPeer = weapon.ownerPeerId <= 65536 ? weapon.ownerPeerId : 0;
  message.ownerSequence = weapon.ownerSequence <= 65535 ? weapon.ownerSequence : 0;
  const KtVector4 p = state.transform.col[3];
  // A time out of range is sent as 0, not as the nearest limit: 20000 becomes 0. NaN fails the
  // comparisons and becomes 0 as well.
  const float time = state.time >= 0.0f && state.time <= 16560.0f ? state.time : 0.0f;
  const uint32_t orientation = NetworkMessageSerialiser::packQuaternion(KtCameraMath::quaternionOf(state.transform));
  // Only the record that belongs to the chosen id is filled, since the payload is written by that
  // id's schema.
  if (resting) {
    message.orientationRecord.quaternion = orientation;
    message.orientationRecord.time = time;
    message.orientationRecord.position[0] = p.x, message.orientationRecord.position[1] = p.y, message.orientationRecord.position[2] = p.z;
    // A weapon that is merely slow also goes out as 21, but with flag 0, so the receiver does not
    // take it as fixed.
    message.orientationRecord.flag = state.fixed ? 1 : 0;
  } else {
    message.movingRecord.quaternion = orientation;
    message.movingRecord.time = time;
    message.movingRecord.position[0] = p.x, message.movingRecord.position[1] = p.y, message.movingRecord.position[2] = p.z;
    message.movingRecord.velocity[0] = state.velocity.x, message.movingRecord.velocity[1] = state.velocity.y;
    message.movingRecord.velocity[2] = state.velocity.z;
  }
  (void)reliable;  // the loopback and the host's queues deliver every message in order
  messaging.sendToAll(message.header.id, payloadOf(message), 0, false);
}

void PowerupMessageHandlers::sendWeaponPosition(int32_t weaponType, uint32_t ownerSequence, const KtVector4& position, float time,
                                                bool reliable) {
  NetworkMessaging& messaging = NetworkMessaging::get();
  if (!messaging.isSessionActive()) return;  // offline nobody follows it
  PowerupNetMessage message(19);
  message.weaponType = weaponType >= 0 && weaponType <= 9 ? static_cast<uint32_t>(weaponType) : 0u;
  // The owner is taken to be this device, so call this only for weapons this device owns;
  // otherwise receivers search under the wrong peer.
  message.ownerPeer = messaging.localPeerId() <= 65536 ? messaging.localPeerId() : 0;
  message.ownerSequence = ownerSequence <= 65535 ? ownerSequence : 0;
  message.positionRecord.time = time >= 0.0f && time <= 16560.0f ? time : 0.0f;
  // Positions are clamped, not zeroed: x 6200 is sent as 5000 and y -620 as -500. The height has a
  // range ten times smaller than the two ground axes.
  message.positionRecord.position[0] = std::clamp(position.x, -5000.0f, 5000.0f);
  message.positionRecord.position[1] = std::clamp(position.y, -500.0f, 500.0f);
  message.positionRecord.position[2] = std::clamp(position.z, -5000.0f, 5000.0f);
  // The flag does double duty: stateOf reads it as the fixed state, so a reliable send also tells
  // receivers that the weapon has stopped.
  message.positionRecord.flag = reliable ? 1 : 0;
  (void)NetMessageSendPolicy::send(message.header, reliable ? NetMessageSendPolicy::kReliableAll : NetMessageSendPolicy::kUnreliableAll,
                                   payloadOf(message));
}

void PowerupMessageHandlers::sendTeleportVanish(Kart& kart) { KartPowerupMessages::sendTeleportVanish(kart); }
void PowerupMessageHandlers::sendTeleportArrive(Kart& kart) { KartPowerupMessages::sendTeleportArrive(kart); }
void PowerupMessageHandlers::sendTeleportReappear(Kart& kart) { KartPowerupMessages::sendTeleportReappear(kart); }

void PowerupMessageHandlers::sendRainCloudTarget(const WeaponPowerupComponent& cloud, Kart& victim) {
  PowerupNetMessage message(26);
  message.ownerPeer = cloud.ownerPeerId <= 65536 ? cloud.ownerPeerId : 0;
  message.ownerSequence = cloud.ownerSequence <= 65535 ? cloud.ownerSequence : 0;
  message.kartIndex = KartNetMessages::getKartNetIndex(&victim);
  message.flag = 1;
  // No local delivery: the receiver sets the victim only on clouds this device does not own.
  sendToAll(message, false);
}

void PowerupMessageHandlers::sendSafetyCarState(const WeaponPowerupComponent& car, int32_t state) {
  PowerupNetMessage message(33);
  message.ownerPeer = car.ownerPeerId <= 65536 ? car.ownerPeerId : 0;
  message.ownerSequence = car.ownerSequence <= 65535 ? car.ownerSequence : 0;
  // A state outside 0 to 7 is sent as 0, so 9 becomes 0. States 4 and 7 are sent unchanged but
  // ignored by the receiver.
  message.state = state >= 0 && state <= 7 ? static_cast<uint32_t>(state) : 0u;
  sendToAll(message, false);
}
