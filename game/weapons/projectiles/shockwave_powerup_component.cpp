// The shockwave: launch attached or detached, the rolling motion, hits, pushes and the end.
#include "weapons/projectiles/shockwave_powerup_component.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_hits.h"
#include "kart/kart_physics.h"
#include "kart/kart_system.h"
#include "kart/weapon_ray_cast.h"
#include "progression/entrants/entrant.h"
#include "ui/utils/utils_material.h"
#include "weapons/spawning/wos_spawn_messages.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/projectiles/projectile_flight.h"
#include "weapons/projectiles/weapon_component_factory.h"
#include "weapons/weapons/race_system_weapons.h"

#include <cmath>

// Runs a short-lived wave that either stays on its owner's kart or lies detached in the world and
// rolls over the ground. A spawn context or launch record leads into launchWeapon, which builds
// the contact sphere, and updateState then drives each step: placement, growth, contacts, pushes,
// and last the object's transform. Contacts are judged where the owner is local, and hitKart sends
// a message instead of touching the kart. applyRemoteHit turns such a hit into an entry in hits,
// and applyPushes spends that entry where the victim is local. The launch record, the transform
// and the hits array are the state these stages share, so the record must be filled before
// launchWeapon runs.
KT_DEFINE_TYPE(ShockwavePowerupComponent, "Shockwave", &WeaponPowerupComponent::s_typeInfo);

using namespace ProjectileMath;

namespace {
// For a wave facing +z, a kart offset by (0.5, 0, 2) lies about 14 degrees off the axis and goes
// sideways; one at (3, 0, 1) lies about 72 degrees off and is pushed straight away from the
// centre.
constexpr float kAhead = 0.785398163f;  // 45 degrees: a kart this near the forward axis is pushed sideways

// Built on the first call and then kept, so registering and unregistering hand over the same
// factory object.
WeaponComponentFactory<ShockwavePowerupComponent>& shockwaveFactory() {
  static WeaponComponentFactory<ShockwavePowerupComponent> made;
  return made;
}

// The default ground probe of roll. It asks for static world hits alone, so karts and other moving
// bodies do not lift the wave. On a miss point and normal are left unwritten.
bool physicsGround(void* context, const KtVector4& from, const KtVector4& to, KtVector4& point, KtVector4& normal) {
  WeaponRayHit hit;
  if (!weaponCastRay(static_cast<KtPhysicsWorld*>(context), from, to, kStaticWorldOnly, hit)) return false;
  point = hit.position;
  normal = hit.normal;
  return true;
}

// The physics body's frame is preferred; a kart without a body falls back to its world transform,
// which must then exist because the pointer is dereferenced unchecked.
KtMatrix4 kartFrame(const Kart& kart) { return kart.getPhysics().body != nullptr ? kart.getPhysics().getTransform() : *kart.getWorldTransform(); }

// The quadratic in-out blend from a to b at t.
KtVector4 easeInOut(const KtVector4& a, const KtVector4& b, float t) {
  // Both halves meet at 0.5 when t is 0.5, and t of 0.02 gives 0.0008. t is not clamped: past 1
  // the curve turns back, so callers keep it within 0 to 1.
  const float s = t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
  return add(a, add(b, a, -1.0f), s);
}
} // namespace

ShockwaveTuning& ShockwaveTuning::get() {
  static ShockwaveTuning tuning;
  return tuning;
}

void ShockwavePowerupComponent::loadGameValues() {
  ShockwaveTuning& t = ShockwaveTuning::get();
  t.maxLow = RaceSystemWeapons::gameValue("weapon.shockwave.maxlow");
  t.effectVisualRadius = RaceSystemWeapons::gameValue("weapon.shockwave.effectVisualRadius");
  t.duration = RaceSystemWeapons::gameValue("weapon.shockwave.duration");
  t.lowForce = RaceSystemWeapons::gameValue("weapon.shockwave.lowforce");
  t.yOffset = RaceSystemWeapons::gameValue("weapon.shockwave.yOffset");
  t.forceDuration = RaceSystemWeapons::gameValue("weapon.shockwave.forceDuration");
  t.ownPowerupImmunityTime = RaceSystemWeapons::gameValue("weapon.shockwave.ownPowerupImmunityTime");
  const GameValueEntry* graph = GameValueDatabase::findValue("weapon.shockwave.radiusGraph");
  // Kept as a pointer to the control points, so these must outlive the waves that sample them. A
  // missing graph leaves null, which updateState treats as a radius of 0.
  t.radiusGraph = graph != nullptr ? GameValueCurve::getControlPoints(graph->value) : nullptr;
  const GameValueEntry* colours[2] = {GameValueDatabase::findValue("weapon.shockwave.startColour"),
                                      GameValueDatabase::findValue("weapon.shockwave.endColour")};
  uint32_t* into[2] = {&t.startColour, &t.endColour};
  for (int i = 0; i < 2; ++i) {
    const uint32_t* c = colours[i] != nullptr ? GameValueColour::getColour(colours[i]->value) : nullptr;
    *into[i] = c != nullptr ? *c : 0;
  }
  static const char* const kEffectKeys[kEffects] = {"Impact", "Ricochet", "Spawn"};
  for (uint32_t e = 0; e < kEffects; ++e) t.effects[e].load("bounce", kEffectKeys[e]);
}

KtErrorCode ShockwavePowerupComponent::registerFactory(KtGameObjectDefinitions& definitions, RaceSystemWeapons* system, KtPhysicsWorld* world,
                                                     KtIAllocPool* heap) {
  return shockwaveFactory().registerWith(definitions, system, world, heap);
}

void ShockwavePowerupComponent::unregisterFactory(KtGameObjectDefinitions& definitions) {
  (void)definitions.unregisterComponentFactory(&shockwaveFactory());
}

ShockwavePowerupComponent::ShockwavePowerupComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world) : WeaponPowerupComponent(weapons, world) {
  weaponType = kWeaponShockwave;
  // Without an audio player no sound object is created here, which is why the later uses of
  // soundObject test it first.
  if (AudioEventPlayer* player = AudioEventPlayer::get()) soundObject = player->createSoundObject("ShockwavePowerup", -1, 0, 0);
}

ShockwavePowerupComponent::~ShockwavePowerupComponent() {
  if (soundObject != nullptr)
    if (AudioEventPlayer* player = AudioEventPlayer::get()) player->releaseSoundObject(soundObject);
  for (ParticleEffectHandle& effect : effects) effect.release();
}

void ShockwavePowerupComponent::initEffects() { WeaponEffectValues::bindHandles(effects, ShockwaveTuning::get().effects, kEffects); }

void ShockwavePowerupComponent::playEffect(uint32_t effect, const KtMatrix4& frame) {
  ++effectPlays[effect];
  effects[effect].play(false);
  effects[effect].setTransform(frame);
}

void ShockwavePowerupComponent::applySpawnContext(const WOSSSpawnContext& context) {
  // Other spawn kinds carry no start frame or roll velocity and take the base class's path whole.
  if (context.header.id != WOSSSpawnContext::kWeaponDetached) {
    WeaponPowerupComponent::applySpawnContext(context);
    return;
  }
  // a pulse of a bubble: the base's record plus where it starts and how it rolls
  launch = context.toLaunchRecord();
  // These fields must follow the assignment of launch, which replaces the whole record and would
  // wipe them. hasSpawnTransform is what makes launchWeapon treat the wave as detached.
  launch.hasSpawnTransform = 1;
  launch.spawnTransform = context.transform.toMatrix();
  for (int i = 0; i < 3; ++i) launch.spawnVector[i] = context.spawnVector[i];
  ownerKart = launch.owner;
  age = 0.0f;
  ownerPeerId = context.ownerId;
  ownerSequence = context.sequence;
  removing = finalState = 0;
  if (system != nullptr) system->trackForCleanup(this);
  launchWeapon();
}

// Sets the current and last transforms together, so a jump such as parking leaves no movement
// between the two, and takes the contact body along.
void ShockwavePowerupComponent::setTransform(const KtMatrix4& m) {
  transform = m;
  lastTransform = m;
  body.moveTo(m);
}

void ShockwavePowerupComponent::place() {
  lastTransform = transform;
  body.moveTo(transform);
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  if (control == nullptr || instance == nullptr || instance->object == nullptr) return;
  KtMatrix4 scaled = transform;
  const float s = ShockwaveTuning::get().effectVisualRadius;
  // The three axis columns are scaled and the position column is left alone, so the visual grows
  // about its own centre. The contact body was moved with the unscaled frame.
  for (int i = 0; i < 3; ++i) scaled.col[i] = scale(transform.col[i], s);
  control->setTransform(instance->object, scaled);
}

void ShockwavePowerupComponent::launchWeapon() {
  owner = launch.owner;
  detached = moving = 0;
  velocity = KtVector4{};
  // Comes before the body is built and the effect placed, since both start from transform. A spawn
  // transform in the record then overrides this position.
  if (owner != nullptr) follow();
  if (launch.hasSpawnTransform != 0) {
    // detached: the wave stays where it was spawned (and rolls with the given velocity)
    detached = 1;
    transform = launch.spawnTransform;
    const KtVector4 v{launch.spawnVector[0], launch.spawnVector[1], launch.spawnVector[2], 0.0f};
    // The limit is on the squared length: 2 to the power -46 is a speed of 2 to the power -23.
    // Anything slower counts as standing still, which keeps roll from normalising a near-zero
    // velocity.
    if (dot(v, v) > std::ldexp(1.0f, -46)) moving = 1, velocity = v;
  }
  elapsed = progress = amount = 0.0f;
  // Forgets the last launch's victims, so a reused component can hit the same karts again.
  hitCount = 0;
  WeaponBodyShape sphere;
  // The contact sphere takes its size from the tuning at launch and is not resized by the growth
  // in updateState, which changes amount.
  sphere.radius = contactReach();
  sphere.group = WeaponBody::kWeaponGroup;
  (void)body.build(physicsWorld, &sphere, 1, reinterpret_cast<uintptr_t>(parent), transform);  // logged; no body touches nothing
  place();
  if (soundObject != nullptr)
    if (AudioEventPlayer* player = AudioEventPlayer::get()) player->moveSoundObject(soundObject, transform.col[3]);
  postCue(soundObject, owner != nullptr && owner->hasFinished() ? kCueLaunchFinished : kCueLaunch);
  playEffect(kSpawn, ShockwaveTuning::get().effects[kSpawn].placed(transform));
  findShaderParams();
  if (model != nullptr && amountParam.isValid()) Utils::setShaderParam(model, amountParam, KtVector4{});
}

void ShockwavePowerupComponent::findShaderParams() {
  // Cleared before the early returns, so a failed search leaves invalid parameters and a null
  // model instead of those of the previous launch.
  amountParam = colourParam = KtModelShaderParameter{};
  model = nullptr;
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  KtGameComponent* found = nullptr;
  if (control == nullptr || instance == nullptr || instance->object == nullptr ||
      control->findComponents(instance->object, &KtModelComponent::s_typeInfo, &found, 1) == 0)
    return;
  model = static_cast<KtModelComponent*>(found);
  (void)Utils::findShaderParamByName(model, "powerup_bounce", "m_effectAmountBounce", &amountParam);
  (void)Utils::findShaderParamByName(model, "powerup_bounce", "m_effectColour", &colourParam);
}

KtVector4 ShockwavePowerupComponent::waveColour(uint32_t start, uint32_t end, float t) {
  float c[3];
  for (int i = 0; i < 3; ++i) {
    // Channels are read from the lowest byte up, so bits 0 to 7 become the first component; the
    // top byte is ignored and alpha is always 1. The blend happens on the stored values and the
    // power is applied afterwards: going from 0 to 255 at t 0.5 gives 0.5 to the 2.2, about 0.22.
    const float from = float(start >> (8 * i) & 0xFF) / 255.0f, to = float(end >> (8 * i) & 0xFF) / 255.0f;
    c[i] = std::pow(from + (to - from) * t, 2.2f);
  }
  return {c[0], c[1], c[2], 1.0f};
}

// The wave's front and colour on its part, each where the model has it.
void ShockwavePowerupComponent::setShaderParams() {
  if (model == nullptr) return;
  const ShockwaveTuning& t = ShockwaveTuning::get();
  if (amountParam.isValid()) Utils::setShaderParam(model, amountParam, KtVector4{amount, 0.0f, 0.0f, 0.0f});
  if (colourParam.isValid()) Utils::setShaderParam(model, colourParam, waveColour(t.startColour, t.endColour, progress));
}

void ShockwavePowerupComponent::resetState() {
  KtMatrix4 parked;
  parked.col[3] = {WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, 1.0f};
  // Going through setTransform moves the contact body away as well as the frame.
  setTransform(parked);
  owner = nullptr;
  moving = detached = 0;
  velocity = KtVector4{};
}

// Has no effect on an attached wave, because updateState rolls one that is both detached and
// moving.
void ShockwavePowerupComponent::setMotion(const KtVector4& v) {
  moving = 1;
  velocity = {v.x, v.y, v.z, 0.0f};
}

// Requires a non-null owner; both callers check it. The offset runs along the kart's own up axis,
// so on a banked road the wave leans with the kart.
void ShockwavePowerupComponent::follow() {
  const KtMatrix4 o = kartFrame(*owner);
  const KtVector4 up = o.col[1], forward = o.col[2];
  transform = frame(cross(up, forward), up, forward, add(o.col[3], up, ShockwaveTuning::get().yOffset));
}

void ShockwavePowerupComponent::roll(float dt) {
  const KtVector4 p = add(transform.col[3], velocity, dt);
  const KtVector4 up = transform.col[1];
  KtVector4 point, normal;
  const bool hit = m_probe != nullptr ? m_probe(m_probeContext, p, add(p, up, -kRollProbe), point, normal)
                                      : physicsGround(physicsWorld, p, add(p, up, -kRollProbe), point, normal);
  // With no ground under the next position the whole step is dropped: position, frame and velocity
  // stay as they were, and the wave waits at the edge.
  if (!hit) return;
  // The step time itself is the blend parameter, so the up axis turns toward the ground normal
  // gradually and a seam between triangles does not snap the frame.
  const KtVector4 newUp = unit(easeInOut(up, unit(normal), dt));
  const float speed = length(velocity);
  // Removes the part of the velocity along the new up, then restores the old speed, so slopes turn
  // the wave without slowing it. With up (0, 1, 0), a velocity of (0, -3, 4) becomes (0, 0, 5).
  velocity = scale(unit(add(velocity, newUp, -dot(velocity, newUp))), speed);
  KtVector4 forward = unit(add(transform.col[2], newUp, -dot(transform.col[2], newUp)));
  // When the old forward was parallel to the new up nothing is left after the projection, and unit
  // keeps zero as zero; the travel direction then stands in so the frame does not collapse.
  if (dot(forward, forward) == 0.0f) forward = unit(velocity);
  // The height is measured along the real ground normal, not the eased up axis, so the distance to
  // the surface holds while the frame is still turning.
  transform = frame(cross(newUp, forward), newUp, forward, add(point, unit(normal), kRollHeight));
}

void ShockwavePowerupComponent::updateState(float dt) {
  const ShockwaveTuning& t = ShockwaveTuning::get();
  elapsed += dt;
  // The owner's side alone ends the wave by time. Elsewhere it may run past its duration, with
  // progress held at 1 until it is removed.
  if (isOwnerLocal() && elapsed > t.duration) {
    despawn();
    return;
  }
  if (owner != nullptr && detached == 0) follow();
  // A duration of 0 or less counts as finished, which also avoids the division. With a duration of
  // 2 and 0.5 elapsed, progress is 0.25.
  progress = t.duration > 0.0f ? std::fmin(elapsed / t.duration, 1.0f) : 1.0f;
  const float g = t.radiusGraph != nullptr ? GameValueCurve::sample(*t.radiusGraph, progress) : 0.0f;
  const Entrant* entrant = launch.owner != nullptr ? launch.owner->getEntrant() : nullptr;
  const char* perk = detached != 0 ? "weapon.multiplier_pulse_bubble_radius" : "weapon.multiplier_pulse_radius";
  // The perk scales the graph's value: 0.8 from the graph with a perk of 1.5 gives 1.2. Detached
  // waves read a different perk, and without an entrant the factor is 1.
  amount = g * (entrant != nullptr ? entrant->getPerkValue(perk) : 1.0f);
  setShaderParams();
  if (detached != 0 && moving != 0) roll(dt);
  effects[kSpawn].setTransform(t.effects[kSpawn].placed(transform));
  checkContacts();
  applyPushes();
  place();
}

bool ShockwavePowerupComponent::listed(const Kart* kart) const {
  // Bounded by the array size as well as the count, so a record with too large a count cannot read
  // past the opponents.
  for (uint32_t i = 0; i < launch.opponentCount && i < WeaponLaunchRecord::kMaxOpponents; ++i)
    if (launch.opponents[i] == kart) return true;
  return false;
}

bool ShockwavePowerupComponent::sameTeam(const Kart& kart) const {
  const Entrant* a = launch.owner != nullptr ? launch.owner->getEntrant() : nullptr;
  // Team 0 means no team, so two karts that both have 0 are not team mates and can hit each other.
  return a != nullptr && kart.getEntrant() != nullptr && a->team != 0 && a->team == kart.getEntrant()->team;
}

bool ShockwavePowerupComponent::isWeaponImmune(const WeaponPowerupComponent& other) const {
  // Young weapons of the same owner are spared first; after that, immunity depends on whether the
  // other weapon's owner is among the listed opponents.
  if (other.launch.owner == launch.owner && other.age <= ShockwaveTuning::get().ownPowerupImmunityTime) return true;
  return !listed(other.launch.owner);
}

float ShockwavePowerupComponent::contactReach() { return kReachFactor * ShockwaveTuning::get().maxLow; }

void ShockwavePowerupComponent::checkContacts() {
  if (!isOwnerLocal()) return;
  body.moveTo(transform);  // where this step's follow or roll left it
  WeaponBodyContact touching[16];
  // At most 16 contacts are taken in a step. Karts are handled in a first pass and weapons in a
  // second over the same set.
  const uint32_t n = body.gather(0, touching, 16);
  for (uint32_t i = 0; i < n; ++i) {
    Kart* kart = touching[i].kart;
    if (kart != nullptr && !kart->getGhostFlags().isGhosted() && kart != launch.owner) (void)hitKart(*kart);
  }
  for (uint32_t i = 0; i < n; ++i) {
    WeaponPowerupComponent* other = touching[i].weapon;
    if (other == nullptr || other == this || !other->isLive()) continue;
    if (other->weaponType == weaponType && other->ownerPeerId > ownerPeerId) continue;
    if (other->launch.owner == launch.owner && other->age <= ShockwaveTuning::get().ownPowerupImmunityTime) continue;
    if (!listed(other->launch.owner) || other->weaponType != kWeaponRicochetProjectile) continue;
    KtLog::outputArgs("GAME", "Weapons: shockwave of kart %d bursts a ricochet bubble of kart %d\n",
                      launch.owner != nullptr ? launch.owner->getIndex() : -1, other->launch.owner != nullptr ? other->launch.owner->getIndex() : -1);
    // The hit is resolved before the bubble despawns, while its launch record still describes it.
    resolveWeaponHit(this, other);
    other->despawn();
  }
}

int32_t ShockwavePowerupComponent::hitKart(Kart& kart) {
  if (kart.isDematerialised() || &kart == launch.owner || !listed(&kart) || sameTeam(kart)) return 0;
  // Looks for an earlier hit but adds none; the entry is made in applyRemoteHit when the hit comes
  // back.
  for (uint32_t i = 0; i < hitCount; ++i)
    if (hits[i].kart == &kart) return 0;
  const KtVector4 p = transform.col[3];
  const KtVector4 offset = add(kartFrame(kart).col[3], p, -1.0f);
  const KtVector4 d = unit(offset);
  const KtVector4 forward = unit(transform.col[2]);
  // The clamp matters because rounding can push the dot product of two unit vectors just past 1,
  // where acos gives NaN. A kart exactly at the centre has a zero direction, which counts as 90
  // degrees and yields a zero push.
  const float theta = std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot(d, forward))));
  KtVector4 push = d;
  // A kart nearly ahead is thrown to the side it already stands on instead of being driven along
  // the wave's path. One exactly on the axis goes to the right, since 0 is not less than 0.
  if (theta <= kAhead) push = dot(offset, transform.col[0]) < 0.0f ? scale(unit(transform.col[0]), -1.0f) : unit(transform.col[0]);
  const float direction[3] = {push.x, push.y, push.z};
  PowerupMessageHandlers::sendWeaponHit(this, kart, launch, direction);
  return 1;
}

void ShockwavePowerupComponent::applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& direction, uint32_t victimState) {
  (void)record;
  for (uint32_t i = 0; i < hitCount; ++i)
    if (hits[i].kart == &kart) return;  // each kart once a launch
  KtLog::outputArgs("GAME", "Weapons: shockwave of kart %d hits kart %d\n", launch.owner != nullptr ? launch.owner->getIndex() : -1, kart.getIndex());
  if (MessageSystem* bus = MessageSystem::get()) {
    WeaponHitMessage post{};
    post.kind = static_cast<uint32_t>(launch.kind);
    post.attacker = launch.owner;
    post.victim = &kart;
    post.altFire = launch.ownerMode == 1 || launch.ownerMode == 3 ? 1 : 0;
    post.words[2] = launch.netTag;
    post.flags = victimState;
    bus->post(&post.header, "WEAPONHIT", sizeof(post));
  }
  if (hitCount == kMaxHits) {
    (void)KtError::setLast(KtErr::kNoMemory);  // the record is dropped; the event went out
    return;
  }
  // the impact shows on the kart (its offsets are read and not used)
  playEffect(kImpact, *kart.getWorldTransform());
  Hit& hit = hits[hitCount++];
  hit = Hit();
  hit.kart = &kart;
  hit.direction = {direction.x, direction.y, direction.z, 0.0f};
}

void ShockwavePowerupComponent::applyPushes() {
  const ShockwaveTuning& t = ShockwaveTuning::get();
  for (uint32_t i = 0; i < hitCount; ++i) {
    Hit& hit = hits[i];
    Kart& kart = *hit.kart;
    // Skipped entries stay unapplied, so a dematerialised local kart gets its push on a later step
    // once it is back, provided the wave still runs.
    if (hit.applied != 0 || !kart.isLocal() || kart.isDematerialised()) continue;
    // Guards the division: a force duration of 0 gives the full force.
    const float f = t.forceDuration != 0.0f ? (t.forceDuration - hit.time) / t.forceDuration : 1.0f;
    const KtVector4 impulse = scale(hit.direction, t.lowForce * f);
    const KtVector4 up = unit(kartFrame(kart).col[1]);
    const KtVector4 vertical = scale(up, std::fabs(dot(impulse, up)));
    // Marks the entry as spent, so the impulse is added to the velocity once and not again on each
    // following step.
    hit.applied = 1;
    const KtVector4 v = add(add(kart.getPhysics().getLinearVelocity(), impulse), vertical, -1.0f);
    // Handling and physics body receive the same velocity, so the two do not disagree after the
    // push.
    kart.getHandling().setVelocity(v);
    kart.getPhysics().setLinearVelocity(v);
  }
}
