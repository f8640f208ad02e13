// The power-up messages' schemas and the kart's own senders.
#include "kart/powerup_net_message.h"

#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "progression/powerups/powerup_kind.h"

#include <cstddef>
#include <cstring>

namespace {
using M = PowerupNetMessage;

// Sets a lower bound as well, where netFieldUInt is given only a maximum. The bounds are held as
// floats, which are exact for whole numbers up to 16777216, so 65536 would still fit.
NetField uintField(size_t offset, uint32_t min, uint32_t max) {
  return {NetField::kUInt, static_cast<uint32_t>(offset), static_cast<float>(min), static_cast<float>(max)};
}
// Comes first in every message schema below; the nested record schemas leave it out because the
// enclosing message already carries it.
NetField idField() { return netFieldUInt(offsetof(M, header.id), 255); }

// The nested records, offsets from their own start.
const NetField kUseSchema[] = {netFieldUInt(offsetof(NetUseRecord, ownerIndex), 12),  netFieldUInt(offsetof(NetUseRecord, targetIndex), 12),
                               netFieldUInt(offsetof(NetUseRecord, kind), 19),        netFieldUInt(offsetof(NetUseRecord, secondKind), 19),
                               netFieldUInt(offsetof(NetUseRecord, ownerMode), 4),    netFieldUInt(offsetof(NetUseRecord, extra), 6),
                               netFieldUInt(offsetof(NetUseRecord, word28), 65536),   netFieldUInt(offsetof(NetUseRecord, word32), 65535),
                               netFieldUInt(offsetof(NetUseRecord, netTag), 65536),   netFieldEnd()};

// The + 4 and + 8 step through position's floats, so R needs a time and a contiguous float[3]
// position. The middle axis has a tighter range: 1000 / 0.01 gives 100,000 steps against 1,000,000
// for the other two. The records' operations word gets no field here, so a value stored in it is
// not described for the wire.
#define KT_POSITION_FIELDS(R)                                                                                           \
  netFieldQuantised(offsetof(R, time), 0.0f, 16560.0f, 0.001f), netFieldQuantised(offsetof(R, position), -5000.0f, 5000.0f, 0.01f), \
      netFieldQuantised(offsetof(R, position) + 4, -500.0f, 500.0f, 0.01f),                                             \
      netFieldQuantised(offsetof(R, position) + 8, -5000.0f, 5000.0f, 0.01f)
const NetField kPositionRecord[] = {KT_POSITION_FIELDS(NetWeaponPositionRecord), netFieldBool(offsetof(NetWeaponPositionRecord, flag)),
                                    netFieldEnd()};
const NetField kOrientationRecord[] = {KT_POSITION_FIELDS(NetWeaponOrientationRecord),
                                       netFieldRaw32(offsetof(NetWeaponOrientationRecord, quaternion)),
                                       netFieldBool(offsetof(NetWeaponOrientationRecord, flag)), netFieldEnd()};
// The record's own value follows the flag. Field order is wire order, so moving an entry changes
// the format for both ends.
const NetField kMovingRecord[] = {KT_POSITION_FIELDS(NetWeaponMovingRecord),
                                  netFieldRaw32(offsetof(NetWeaponMovingRecord, quaternion)),
                                  netFieldQuantised(offsetof(NetWeaponMovingRecord, velocity), -10000.0f, 10000.0f, 0.01f),
                                  netFieldQuantised(offsetof(NetWeaponMovingRecord, velocity) + 4, -10000.0f, 10000.0f, 0.01f),
                                  netFieldQuantised(offsetof(NetWeaponMovingRecord, velocity) + 8, -10000.0f, 10000.0f, 0.01f),
                                  netFieldBool(offsetof(NetWeaponMovingRecord, flag)),
                                  netFieldUInt(offsetof(NetWeaponMovingRecord, value), 4),
                                  netFieldEnd()};
#undef KT_POSITION_FIELDS

// Expands to three bare initialisers, so it only works inside a braced field list. Type, peer and
// sequence together name a weapon; KT_OWNER below is the same without the type, for messages whose
// id needs none.
#define KT_WEAPON_ID netFieldUInt(offsetof(M, weaponType), 9), netFieldUInt(offsetof(M, ownerPeer), 65536), netFieldUInt(offsetof(M, ownerSequence), 65535)
#define KT_OWNER netFieldUInt(offsetof(M, ownerPeer), 65536), netFieldUInt(offsetof(M, ownerSequence), 65535)
// The count starts at 1, matching the record's default, so a count of 0 lies outside the field's
// range.
const NetField kGiveSchema[] = {idField(), netFieldUInt(offsetof(M, kartIndex), 12), netFieldUInt(offsetof(M, kind), 19),
                          uintField(offsetof(M, count), 1, 4), netFieldEnd()};
const NetField kUseMessageSchema[] = {idField(), netFieldNested(offsetof(M, use), kUseSchema), netFieldEnd()};
const NetField kWeaponPositionSchema[] = {idField(), KT_WEAPON_ID, netFieldNested(offsetof(M, positionRecord), kPositionRecord), netFieldEnd()};
const NetField kWeaponMovingSchema[] = {idField(), KT_WEAPON_ID, netFieldNested(offsetof(M, movingRecord), kMovingRecord), netFieldEnd()};
// The value after the nested record is the message's own, not the one inside
// NetWeaponMovingRecord.
const NetField kWeaponRestingSchema[] = {idField(), KT_WEAPON_ID, netFieldNested(offsetof(M, orientationRecord), kOrientationRecord),
                                   netFieldUInt(offsetof(M, value), 4), netFieldEnd()};
// The wire order of the hit is its own: type, kart, sequence, peer.
const NetField kWeaponHitSchema[] = {idField(),
                               netFieldUInt(offsetof(M, weaponType), 9),
                               netFieldUInt(offsetof(M, kartIndex), 12),
                               netFieldUInt(offsetof(M, ownerSequence), 65535),
                               netFieldUInt(offsetof(M, ownerPeer), 65536),
                               netFieldBool(offsetof(M, hasWeapon)),
                               netFieldNested(offsetof(M, use), kUseSchema),
                               netFieldVector3(offsetof(M, vectors)),
                               netFieldRaw32(offsetof(M, hitFlags)),
                               netFieldEnd()};
const NetField kClashSchema[] = {idField(), netFieldUInt(offsetof(M, kartIndex), 12), netFieldUInt(offsetof(M, otherKartIndex), 12),
                           netFieldUInt(offsetof(M, kind), 19), netFieldUInt(offsetof(M, otherKind), 19),
                           netFieldFloat(offsetof(M, distance)), netFieldEnd()};
const NetField kRainCloudSchema[] = {idField(), KT_OWNER, netFieldUInt(offsetof(M, kartIndex), 12), netFieldBool(offsetof(M, flag)), netFieldEnd()};
// The offsets 12 and 24 are rows 1 and 2 of vectors, three 4-byte floats each. The flag travels
// between the second and third vector, so the wire order differs from the record's.
const NetField kBalloonSchema[] = {idField(), KT_OWNER, netFieldVector3(offsetof(M, vectors)), netFieldVector3(offsetof(M, vectors) + 12),
                             netFieldBool(offsetof(M, flag)), netFieldVector3(offsetof(M, vectors) + 24), netFieldEnd()};
const NetField kTeleportSchema[] = {idField(), netFieldUInt(offsetof(M, kartIndex), 12), netFieldEnd()};
const NetField kSafetyCarSchema[] = {idField(), KT_OWNER, netFieldUInt(offsetof(M, state), 7), netFieldEnd()};
const NetField kShockwaveSchema[] = {idField(), KT_OWNER, netFieldVector3(offsetof(M, vectors)), netFieldEnd()};
#undef KT_WEAPON_ID
#undef KT_OWNER

// The header flag has to be set before send takes the header. The id alone selects which fields
// are packed, so a member filled in but absent from that id's schema is not sent. The result of
// send is dropped, so callers don't learn of a failure.
void sendToAll(PowerupNetMessage& message, bool deliverLocally) {
  message.header.deliverLocally = deliverLocally ? 1 : 0;
  (void)NetMessageSendPolicy::send(message.header, NetMessageSendPolicy::kReliableAll,
                                   NetFieldSchema::toBytes(&message, PowerupNetMessage::schema(message.header.id)));
}

// Fills in only kartIndex, so it suits just the ids that map to kTeleportSchema.
void sendTeleport(uint32_t id, Kart& kart) {
  PowerupNetMessage message(id);
  message.kartIndex = KartNetMessages::getKartNetIndex(&kart);
  sendToAll(message, true);
}
} // namespace

// Ids sharing a schema, such as 17 and 18, are told apart only by the id field. An id sent through
// sendToAll needs a case here, since the result is passed straight on to the packing.
const NetField* PowerupNetMessage::schema(uint32_t id) {
  switch (id) {
  case 16: return kGiveSchema;
  case 17:
  case 18: return kUseMessageSchema;
  case 19: return kWeaponPositionSchema;
  case 20: return kWeaponMovingSchema;
  case 21: return kWeaponRestingSchema;
  case 22: return kWeaponHitSchema;
  case 23: return kClashSchema;
  case 26: return kRainCloudSchema;
  case 27: return kBalloonSchema;
  case 29:
  case 31:
  case 32: return kTeleportSchema;
  case 33: return kSafetyCarSchema;
  case 34: return kShockwaveSchema;
  default: return nullptr;
  }
}

// The caller constructs message with id 22 and fills in weaponType, ownerPeer, ownerSequence and
// hasWeapon beforehand; kartIndex, use and hitFlags are overwritten here.
void KartPowerupMessages::sendWeaponHit(PowerupNetMessage& message, Kart& hitKart, const WeaponLaunchRecord& record, const float* position) {
  message.kartIndex = KartNetMessages::getKartNetIndex(&hitKart);
  message.use = record.toNetRecord();
  // Copies 12 bytes, so position must point to three floats. When it is null, vectors[0] keeps
  // what the caller left there, zeros by default.
  if (position != nullptr) std::memcpy(message.vectors[0], position, sizeof(message.vectors[0]));
  // Sampled from the kart at the moment of sending, and assigned rather than merged, so bits the
  // caller set are lost. A kart with an active tailwind that is also dematerialised gives 1 | 8 =
  // 9.
  message.hitFlags = (hitKart.getTailwindEffect().active ? M::kHitTailwind : 0u) | (hitKart.getBottleRocketEffect().active ? M::kHitBottleRocket : 0u) |
                     (hitKart.isDematerialised() ? M::kHitTeleportHidden : 0u);
  sendToAll(message, true);
}

void KartPowerupMessages::sendWeaponClash(Kart* kartA, Kart* kartB, int32_t kindA, int32_t kindB, float distance) {
  PowerupNetMessage message(23);
  message.kartIndex = KartNetMessages::getKartNetIndex(kartA);
  message.otherKartIndex = KartNetMessages::getKartNetIndex(kartB);
  // The range is tested while the kind is still signed: -1 becomes kPowerupNone, where a bare cast
  // would give 4294967295, far above the schema's limit of 19.
  message.kind = static_cast<uint32_t>(kindA >= 0 && kindA <= kPowerupNone ? kindA : kPowerupNone);
  message.otherKind = static_cast<uint32_t>(kindB >= 0 && kindB <= kPowerupNone ? kindB : kPowerupNone);
  message.distance = distance;
  sendToAll(message, true);
}

// The three steps carry identical fields, so the id is all that tells a receiver which one
// happened.
void KartPowerupMessages::sendTeleportVanish(Kart& kart) { sendTeleport(29, kart); }
void KartPowerupMessages::sendTeleportArrive(Kart& kart) { sendTeleport(31, kart); }
void KartPowerupMessages::sendTeleportReappear(Kart& kart) { sendTeleport(32, kart); }
