// The power-up stand-ins: the manager gives kinds to the kart's holder and starts the effects on
// the user's kart; the messages, spawns and placed objects keep what they were asked.
#include "weapons/powerups/powerup_manager.h"

#include "base/core/kt_log.h"
#include "kart/kart.h"
#include "kart/kart_system.h"

namespace {
PowerupManager* g_manager = nullptr;

bool isTriple(int32_t kind) {
  return kind == kTripleRicochetProjectile || kind == kTripleHomingProjectile || kind == kTripleOverdrive || kind == kTripleBubbleTrap;
}
} // namespace

PowerupHitRecord PowerupHitRecord::build(Kart& kart, int32_t kind, float time) {
  PowerupHitRecord record;
  record.origin = &kart;
  record.kind = kind;
  record.time = time;
  for (KartIterator it = KartIterator::first(); it.current != nullptr && record.opponentCount < kMaxOpponents; it.next())
    if (it.current != &kart) record.opponents[record.opponentCount++] = it.current;
  return record;
}

PowerupManager::PowerupManager() { g_manager = this; }

PowerupManager::~PowerupManager() {
  if (g_manager == this) g_manager = nullptr;
}

PowerupManager* PowerupManager::get() { return g_manager; }

int32_t PowerupManager::givePowerup(Kart& kart, int32_t kind, int32_t count, uint32_t flags) {
  KartPowerupModule& holder = kart.powerupModule;
  if (kind < 0 || kind >= kPowerupNone || holder.kart == nullptr) return 0;
  if (holder.state != KartPowerupModule::kEmpty) {
    holder.queuedKind = kind;  // given once the holder is empty
    return 0;
  }
  holder.heldKind = kind;
  holder.count = isTriple(kind) ? 3 : count > 0 ? count : 1;
  holder.startCycling((flags & 1u) != 0);
  return 1;
}

void PowerupManager::dispatchHit(const PowerupHitRecord& record) {
  hits[hitCount++ % kKept] = record;
  Kart* origin = record.origin;
  if (origin == nullptr) return;
  // The use handlers of the power-ups that act on the user's own kart.
  switch (record.kind) {
  case kTailwind: origin->tailwindEffect.start(record); break;
  case kBottleRocket: origin->bottleRocketEffect.start(record); break;
  case kTeleport: origin->positionAdvanceEffect.start(record); break;
  default: break;
  }
}

void PowerupManager::playScreenEffect(const Entrant* entrant, int32_t kind) {
  (void)entrant;
  ++screenEffects;
  lastScreenKind = kind;
}

void PowerupNetMessages::note(int32_t id, const Kart* kart, const Kart* origin, int32_t kind) {
  s_sent[s_count++ % kKept] = Sent{id, kart, origin, kind};
}

void PowerupNetMessages::sendHit(const PowerupHitRecord& record, Kart& victim) { note(22, &victim, record.origin, record.kind); }

void PowerupNetMessages::sendEffectHit(Kart* attacker, Kart& victim, int32_t kind, int32_t effectKind) {
  (void)effectKind;
  note(23, &victim, attacker, kind);
}

// The teleport messages reach the sender too: every device presents the position advance.
void PowerupNetMessages::sendTeleportBegin(Kart& kart) {
  note(29, &kart, nullptr, kTeleport);
  kart.positionAdvanceEffect.onTeleportBegin();
}

void PowerupNetMessages::sendTeleportExit(Kart& kart) {
  note(31, &kart, nullptr, kTeleport);
  kart.positionAdvanceEffect.onTeleportExit();
}

void PowerupNetMessages::sendTeleportEnd(Kart& kart) {
  note(32, &kart, nullptr, kTeleport);
  kart.positionAdvanceEffect.onTeleportEnd();
}

WeaponSpawner& WeaponSpawner::get() {
  static WeaponSpawner s_spawner;
  return s_spawner;
}

void WeaponSpawner::spawnWeapon(int32_t type, const PowerupHitRecord& record) {
  ++spawnCount;
  lastSpawnType = type;
  lastSpawn = record;
  KtLog::outputArgs("GAME", "Weapons: spawn weapon type %d for kart %d\n", type, record.origin != nullptr ? record.origin->kartIndex : -1);
}

int32_t WeaponSpawner::getLiveCount(int32_t type) const {
  return type >= 0 && type < kTypes ? static_cast<int32_t>(liveCount[type]) + extraLive[type] : 0;
}

int32_t WeaponSpawner::addLive(int32_t type, WeaponPowerupComponent* weapon, const KtVector4& position) {
  if (type < 0 || type >= kTypes || liveCount[type] == kLive) return KtErr::kNoMemory;
  live[type][liveCount[type]++] = Live{weapon, position, false};
  return 0;
}

WOPSGameObjectSystem::PlacedObject* WOPSGameObjectSystem::getObjectByIndex(int32_t index) {
  return index >= 0 && index < s_count ? &s_objects[index] : nullptr;
}
