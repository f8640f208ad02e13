// The smoke screen: the drop, the growth, the core's once-per-entry hits and their confirmation.
#include "weapons/weapons/smoke_screen_powerup_component.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "ui/utils/utils.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/bottle_rocket_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"

#include <cmath>

// Drops a cloud near its kart, grows it over its life and hits karts that enter its core.
// launchWeapon copies the shared tuning into the component and builds one cylinder at the final
// radius. updateState then gathers overlaps, ends the cloud or grows it, and redraws it. The
// inside list is what limits a kart to one hit per entry: hitKart adds to it, and gatherContacts
// removes a kart seen outside the core. The tuning has to be loaded before a launch, since its
// default life of 0 ends the cloud at the first update.
KT_DEFINE_TYPE(SmokeScreenPowerupComponent, "SmokeScreen", &WeaponPowerupComponent::s_typeInfo);

SmokeScreenTuning& SmokeScreenTuning::get() {
  static SmokeScreenTuning tuning;
  return tuning;
}

void SmokeScreenTuning::load() {
  SmokeScreenTuning& t = get();
  t.life = RaceSystemWeapons::gameValue("weapon.smokescreen.onSpawn.life");
  t.ownerCooldown = RaceSystemWeapons::gameValue("weapon.smokescreen.onSpawn.ownerCooldown");
  t.damage = RaceSystemWeapons::gameValue("weapon.smokescreen.onCollision.damage");
  t.initialRadius = RaceSystemWeapons::gameValue("weapon.smokescreen.OnCreation.initial_radius");
  t.finalRadius = RaceSystemWeapons::gameValue("weapon.smokescreen.OnCreation.final_radius");
  // The value is loaded as a percentage and kept as a fraction: 60 becomes 0.6.
  t.collisionFraction = RaceSystemWeapons::gameValue("weapon.smokescreen.OnCreation.collision_radius_percent") * 0.01f;
  t.initialHeight = RaceSystemWeapons::gameValue("weapon.smokescreen.OnCreation.initial_height");
  t.dropDistance = RaceSystemWeapons::gameValue("weapon.smokescreen.OnCreation.drop_distance");
  t.expansionCurve = GameValueDatabase::findValue("weapon.smokescreen.OnCreation.expansion_rate");
}

SmokeScreenPowerupComponent::SmokeScreenPowerupComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world)
    : WeaponPowerupComponent(weapons, world), inside(&KtMemorySystem::getDefault()) {
  weaponType = kWeaponNone;  // keeps the weapon lists' "none"
  (void)inside.setCapacity(0, 12);
}

void SmokeScreenPowerupComponent::setTransform(const KtMatrix4& m) {
  transform = m;
  // Both transforms get the same value, so a jump to a new place does not look like movement
  // between two frames.
  lastTransform = m;
  body.moveTo(m);
}

void SmokeScreenPowerupComponent::launchWeapon() {
  const SmokeScreenTuning& t = SmokeScreenTuning::get();
  ownerCooldown = t.ownerCooldown;
  age = 0.0f;
  radius = t.initialRadius;
  finalRadius = t.finalRadius;
  life = t.life;
  collisionFraction = t.collisionFraction;
  // The core is a fixed share of the visible radius, so it must be recomputed whenever radius
  // changes: radius 2 with a fraction of 0.5 gives a core of 1.
  collisionRadius = radius * collisionFraction;
  // a life of 0 would make the rate infinite: such a cloud ends at once without growing
  expansionRate = life > 0.0f ? (finalRadius - t.initialRadius) / life : 0.0f;
  hitsSent = 0;
  // Karts listed by an earlier launch would otherwise count as already hit by this one.
  inside.clear();
  WeaponBodyShape cylinder;
  cylinder.kind = WeaponBodyShape::kCylinder;
  // Sized for the fully grown cloud from the start, so growth never rebuilds the body. The smaller
  // core is tested by distance in gatherContacts.
  cylinder.radius = cylinder.halfLength = finalRadius;
  cylinder.group = WeaponBody::kWeaponGroup;
  (void)body.build(physicsWorld, &cylinder, 1, reinterpret_cast<uintptr_t>(parent), activeTransform());  // logged; no body touches nothing
  KtMatrix4 m = activeTransform();
  if (const Kart* owner = launch.owner) m = owner->getPhysics().body != nullptr ? owner->getPhysics().getTransform() : *owner->getWorldTransform();
  // The drop follows the matrix's own axes, so it tilts with the kart. With identity axes, a
  // height of 1 and a distance of 3 it is (0, 1, -3).
  const KtVector4 drop = Utils::sub(Utils::scale(m.col[1], t.initialHeight), Utils::scale(m.col[2], t.dropDistance));
  m.col[3] = {m.col[3].x + drop.x, m.col[3].y + drop.y, m.col[3].z + drop.z, 1.0f};
  setTransform(m);
  present();
}

bool SmokeScreenPowerupComponent::isInside(const Kart* kart) const {
  for (uint32_t i = 0; i < inside.count(); ++i)
    if (inside[i] == kart) return true;
  return false;
}

// gatherContacts asks isInside first, so the not-found error is not raised from there. One removal
// is enough because hitKart never appends a kart that is already listed.
void SmokeScreenPowerupComponent::removeInside(const Kart* kart) {
  for (uint32_t i = 0; i < inside.count(); ++i) {
    if (inside[i] != kart) continue;
    inside.remove(i);
    return;
  }
  KtError::setLast(KtErr::kNotFound);
}

// The cylinder's overlaps: the first kart in the core is hit and ends the scan; a kart touching
// only the outer cloud leaves the core's list.
void SmokeScreenPowerupComponent::gatherContacts() {
  WeaponBodyContact touching[16];
  const uint32_t n = body.gather(0, touching, 16);
  const KtVector4 at = transform.col[3];
  for (uint32_t i = 0; i < n; ++i) {
    Kart* kart = touching[i].kart;
    if (kart == nullptr || kart->getGhostFlags().isGhosted()) continue;
    // The exact comparison with 0 works because updateState clamps the cooldown to 0 instead of
    // letting it go negative.
    if (kart == launch.owner && ownerCooldown != 0.0f) continue;
    const KtVector4 d = Utils::sub(kart->getWorldTransform()->col[3], at);
    // Squared lengths avoid a square root: a kart 2 away from the centre of a core of 3 gives 4 <
    // 9 and is hit. Height counts too, and a core of radius 0 hits nothing.
    if (Utils::dot(d, d) < collisionRadius * collisionRadius) {
      (void)hitKart(*kart);
      return;
    }
    if (isInside(kart)) removeInside(kart);
  }
}

void SmokeScreenPowerupComponent::updateState(float dt) {
  ownerCooldown = ownerCooldown - dt > 0.0f ? ownerCooldown - dt : 0.0f;
  // Returns before age is divided by life further down.
  if (!(life > 0.0f)) {
    if (isOwnerLocal()) despawn();
    return;
  }
  gatherContacts();
  if (age >= life && isOwnerLocal()) despawn();
  // The age test also keeps the curve's sample position, age / life, from passing 1.
  if (radius <= finalRadius && age <= life) {
    const SmokeScreenTuning& t = SmokeScreenTuning::get();
    const GameValueControlCurve* curve = t.expansionCurve != nullptr ? GameValueCurve::getControlPoints(t.expansionCurve->value) : nullptr;
    const float factor = curve != nullptr ? GameValueCurve::sample(*curve, age / life) : 1.0f;
    // Growing from 2 to 10 over a life of 4 gives a rate of 2, so a step of 0.5 adds 1 when the
    // factor is 1.
    radius += expansionRate * dt * factor;
    collisionRadius = radius * collisionFraction;
  }
  present();
}

void SmokeScreenPowerupComponent::present() {
  KtMatrix4 m = transform;
  // The object is scaled by the diameter: radius 3 gives a scale of 6. Only the copy is scaled;
  // scaling transform itself would compound the size at each update.
  const float s = 2.0f * radius;
  for (int i = 0; i < 3; ++i) m.col[i] = Utils::scale(transform.col[i], s);
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  if (control != nullptr && instance != nullptr && instance->object != nullptr) control->setTransform(instance->object, m);
}

// Returns the number of hits sent, 0 or 1. A kart whose entrant links no record is still listed as
// inside, but returns 0.
int32_t SmokeScreenPowerupComponent::hitKart(Kart& kart) {
  if (!kart.isLocal() || isInside(&kart) || !kart.isHittable() || kart.getEntrant() == nullptr) return 0;
  int32_t sent = 0;
  if (kart.getEntrant()->linkedRecord != nullptr) {
    const float zero[3] = {};
    PowerupMessageHandlers::sendWeaponHit(this, kart, launch, zero);
    // no weapon list holds the cloud (its type is none), so message 22 finds no weapon to
    // confirm on: the owner's device marks the record
    kart.getEntrant()->linkedRecord->smoke = 1;
    ++hitsSent;
    sent = 1;
  }
  // a full list leaves the kart out: it may be hit again next frame
  if (inside.append(&kart) != 0) KtError::setLast(KtErr::kNoMemory);
  return sent;
}

void SmokeScreenPowerupComponent::applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) {
  (void)position;
  // Either source is enough: this cloud's own launch in mode 3, or the received record in mode 1.
  const uint32_t thrown = launch.ownerMode == 3 || record.ownerMode == 1 ? 1u : 0u;
  postWeaponHit(record, kart, victimState, thrown);
  if (kart.getEntrant() != nullptr && kart.getEntrant()->linkedRecord != nullptr) kart.getEntrant()->linkedRecord->smoke = 1;
}

void SmokeScreenPowerupComponent::resetState() {
  KtMatrix4 parked;
  parked.col[3] = {WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, 1.0f};
  // Going through setTransform takes the physics body along, so it does not stay behind on the
  // track.
  setTransform(parked);
  inside.clear();
}
