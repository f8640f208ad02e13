// The spawn pools' messages: schemas, the contexts of a launch record, and checked decoding.
#include "weapons/spawning/wos_spawn_messages.h"

#include "base/core/kt_log.h"
#include "base/math/kt_transform_trs.h"
#include "framework/network/network_messaging.h"
#include "kart/kart.h"
#include "kart/kart_net_messages.h"
#include "kart/kart_system.h"
#include "kart/weapon_launch_record.h"
#include "ui/utils/utils.h"

#include <cmath>
#include <cstddef>

namespace {
using C = WOSSSpawnContext;
using D = WOSSDespawnMessage;
using T = WOSSNetTransform;
// Turns spawns and despawns of pooled objects into network records and back. The static builders
// fill one WOSSSpawnContext, whose header id then decides which field table schema() gives, so the
// same struct serves four messages. In the other direction decode picks the table from the
// message's id, reads the payload and refuses what the pools cannot use. Weapon contexts are made
// from a WeaponLaunchRecord and can be turned back into one. The names below are indexed by
// WOSSType, so their order must follow that enum.
const char* const kTypeNames[kWOSSTypeCount] = {"Trophy",     "RepairPowerup", "RicochetProjectile", "HomingProjectile",
                                                "EnergyProjectile", "OilSlick", "Balloon", "SafetyCar",
                                                "Shockwave", "RainCloud",   "BottleRocket"};

// The rotation goes as four separate floats, x, y, z, w, found by byte steps of 4 from its start,
// so WOSSNetTransform::rotation must stay a plain float array in that order.
const NetField kTransformRecord[] = {netFieldVector3(offsetof(T, position)),      netFieldFloat(offsetof(T, rotation)),
                                     netFieldFloat(offsetof(T, rotation) + 4),    netFieldFloat(offsetof(T, rotation) + 8),
                                     netFieldFloat(offsetof(T, rotation) + 12),   netFieldEnd()};
// The id is a field of the payload too and stands first in each spawn table; decode compares it
// with the id the message came under.
#define KT_WOSS_ID netFieldUInt(offsetof(C, header.id), 255)
#define KT_WOSS_BASE                                                                                              \
  netFieldUInt(offsetof(C, type), kWOSSTypeCount), netFieldUInt(offsetof(C, ownerId), 65536),                     \
      netFieldUInt(offsetof(C, sequence), 65535)
#define KT_WOSS_WEAPON                                                                                            \
  netFieldUInt(offsetof(C, ownerKart), 12), netFieldUInt(offsetof(C, targetKart), 13), netFieldUInt(offsetof(C, kind), 19), \
      netFieldUInt(offsetof(C, ownerMode), 4), netFieldUInt(offsetof(C, extra), 6)
const NetField kBaseSchema[] = {KT_WOSS_ID, KT_WOSS_BASE, netFieldEnd()};
const NetField kTransformSchema[] = {KT_WOSS_ID, KT_WOSS_BASE, netFieldNested(offsetof(C, transform), kTransformRecord), netFieldEnd()};
const NetField kWeaponSchema[] = {KT_WOSS_ID, KT_WOSS_BASE, KT_WOSS_WEAPON, netFieldEnd()};
const NetField kDetachedSchema[] = {KT_WOSS_ID, KT_WOSS_BASE, KT_WOSS_WEAPON,
                                    netFieldNested(offsetof(C, transform), kTransformRecord),
                                    netFieldVector3(offsetof(C, spawnVector)), netFieldEnd()};
// Offsets are taken in WOSSDespawnMessage, not in the spawn context, so the macros above cannot be
// used here.
const NetField kDespawnSchema[] = {netFieldUInt(offsetof(D, header.id), 255), netFieldUInt(offsetof(D, type), kWOSSTypeCount),
                                   netFieldUInt(offsetof(D, ownerId), 65536), netFieldUInt(offsetof(D, sequence), 65535),
                                   netFieldEnd()};
#undef KT_WOSS_ID
#undef KT_WOSS_BASE
#undef KT_WOSS_WEAPON

bool finite3(const float (&v)[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
uint32_t netIndex(const Kart* kart) { return KartNetMessages::getKartNetIndex(kart); }
} // namespace

const char* WOSSTypes::name(uint32_t type) { return type < kWOSSTypeCount ? kTypeNames[type] : ""; }

// The position is read straight from the fourth column and only the rotation comes from the
// decomposition. Scale is not stored: a matrix scaled by 2 comes back from toMatrix at scale 1.
WOSSNetTransform WOSSNetTransform::fromMatrix(const KtMatrix4& m) {
  KtTransformTRS trs;
  KtMatrix4::decompose(trs, m);
  WOSSNetTransform out;
  out.position[0] = m.col[3].x, out.position[1] = m.col[3].y, out.position[2] = m.col[3].z;
  out.rotation[0] = trs.rotation.x, out.rotation[1] = trs.rotation.y, out.rotation[2] = trs.rotation.z;
  out.rotation[3] = trs.rotation.w;
  return out;
}

KtMatrix4 WOSSNetTransform::toMatrix() const {
  KtMatrix4 m;
  Utils::rotationFromQuaternion(m, KtQuaternion{rotation[0], rotation[1], rotation[2], rotation[3]});
  m.col[3] = {position[0], position[1], position[2], 1.0f};
  return m;
}

bool WOSSNetTransform::isFinite() const {
  return finite3(position) && std::isfinite(rotation[0]) && std::isfinite(rotation[1]) && std::isfinite(rotation[2]) &&
         std::isfinite(rotation[3]);
}

// Type, owner id and sequence keep their defaults. The type must be filled in before the context
// is sent, since decode drops type 11.
WOSSSpawnContext WOSSSpawnContext::withTransform(const KtMatrix4& transform) {
  WOSSSpawnContext c;
  c.header.id = kTransform;
  c.transform = WOSSNetTransform::fromMatrix(transform);
  return c;
}

WOSSSpawnContext WOSSSpawnContext::weapon(const WeaponLaunchRecord& record) {
  WOSSSpawnContext c;
  c.header.id = kWeapon;
  const NetUseRecord net = record.toNetRecord();
  c.ownerKart = net.ownerIndex;
  c.kind = net.kind, c.ownerMode = net.ownerMode, c.extra = net.extra;
  // the kart the opponent list leaves out
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    // Starting with the owner as true rules it out before the list is searched. With karts A, B,
    // C, D, owner A and opponents B and D, the search stops at C; if no kart is left over,
    // targetKart stays 12, none.
    bool opponent = it.current == record.owner;
    for (uint32_t i = 0; i < record.opponentCount && !opponent; ++i) opponent = record.opponents[i] == it.current;
    if (!opponent) {
      c.targetKart = netIndex(it.current);
      break;
    }
  }
  return c;
}

WOSSSpawnContext WOSSSpawnContext::weaponDetached(const WeaponLaunchRecord& record, const KtMatrix4& spawnTransform,
                                                  const float (&spawnVector)[3]) {
  WOSSSpawnContext c;
  c.header.id = kWeaponDetached;
  const NetUseRecord net = record.toNetRecord();
  c.ownerKart = net.ownerIndex, c.targetKart = net.targetIndex;
  c.kind = net.kind, c.ownerMode = net.ownerMode, c.extra = net.extra;
  c.transform = WOSSNetTransform::fromMatrix(spawnTransform);
  for (int i = 0; i < 3; ++i) c.spawnVector[i] = spawnVector[i];
  return c;
}

// Only the five weapon fields go back; transform and spawnVector have to be read from the context
// itself.
WeaponLaunchRecord WOSSSpawnContext::toLaunchRecord() const {
  NetUseRecord net;
  net.ownerIndex = ownerKart, net.targetIndex = targetKart;
  net.kind = kind, net.ownerMode = ownerMode, net.extra = extra;
  return WeaponLaunchRecord::fromNetRecord(net);
}

const NetField* WOSSSpawnContext::schema() const {
  switch (header.id) {
    case kBase: return kBaseSchema;
    case kTransform: return kTransformSchema;
    case kWeapon: return kWeaponSchema;
    case kWeaponDetached: return kDetachedSchema;
    default: return nullptr;
  }
}

const NetField* WOSSDespawnMessage::schema() { return kDespawnSchema; }

KtErrorCode WOSSMessages::decode(const NetworkMessage& message, WOSSSpawnContext& out) {
  // Fields the chosen table does not hold keep their defaults: after a 76 the owner kart is 12 and
  // the kind 19.
  out = WOSSSpawnContext();
  // schema() looks at header.id, so the id must be set before the table is chosen. fromBytes then
  // overwrites it with the payload's own id, which is why the two can be compared further down.
  out.header.id = message.id;
  const NetField* fields = out.schema();
  KT_FAIL_IF(fields == nullptr, KtErr::kIoError, "WOSS: message %u is no spawn", message.id);
  if (KtErrorCode code = NetFieldSchema::fromBytes(message.payload, &out, fields, "spawn context")) return code;
  KT_FAIL_IF(out.header.id != message.id, KtErr::kIoError, "WOSS: spawn %u carries id %u", message.id, out.header.id);
  // the type indexes the pools: 11 is "none", which has no pool
  KT_FAIL_IF(out.type >= kWOSSTypeCount, KtErr::kInvalid, "WOSS: spawn %u of type %u, dropped", message.id, out.type);
  KT_FAIL_IF(out.hasTransform() && !out.transform.isFinite(), KtErr::kInvalid,
             "WOSS: spawn %u with a transform that is not finite, dropped", message.id);
  // Checked for 79 alone, since in the other kinds the vector still holds the zeros of the reset
  // above.
  KT_FAIL_IF(out.header.id == C::kWeaponDetached && !finite3(out.spawnVector), KtErr::kInvalid,
             "WOSS: spawn 79 with a vector that is not finite, dropped");
  return 0;
}

// message.id is not looked at here; the id that must be 80 is the payload's. As with spawns, out
// may already be filled when an error is returned, so it must not be used then.
KtErrorCode WOSSMessages::decode(const NetworkMessage& message, WOSSDespawnMessage& out) {
  out = WOSSDespawnMessage();
  if (KtErrorCode code = NetFieldSchema::fromBytes(message.payload, &out, WOSSDespawnMessage::schema(), "despawn 80")) return code;
  KT_FAIL_IF(out.header.id != WOSSDespawnMessage::kId, KtErr::kIoError, "WOSS: despawn carries id %u", out.header.id);
  KT_FAIL_IF(out.type >= kWOSSTypeCount, KtErr::kInvalid, "WOSS: despawn of type %u, dropped", out.type);
  return 0;
}
