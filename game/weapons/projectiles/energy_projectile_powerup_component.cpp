// The purple bubble: launch and lock, steering, contacts, range, pulses and retire.
#include "weapons/projectiles/energy_projectile_powerup_component.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "framework/game_clock.h"
#include "kart/kart.h"
#include "kart/kart_hits.h"
#include "kart/kart_system.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_contact.h"
#include "progression/entrants/entrant.h"
#include "track/surface_material_properties.h"
#include "track/track_space_system.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/projectiles/shockwave_powerup_component.h"
#include "weapons/projectiles/weapon_component_factory.h"
#include "weapons/weapons/race_system_weapons.h"

#include <cmath>

// Flies one energy bubble from launch to retirement. On the owner's peer an update moves the
// flight, handles terrain, steers, places body and model, checks contacts, refreshes the range
// list and sends its state; a copy elsewhere takes smoothed positions instead. Kart hits, walls
// and the owner's use button lead to pulse(), which spawns a shockwave and despawns the bubble
// after the last one. A contact can end the bubble in the middle of an update, hence the live
// checks between the steps. The status lock taken at launch is released by the final pulse or by
// retire().
KT_DEFINE_TYPE(EnergyProjectilePowerupComponent, "EnergyProjectile", &WeaponPowerupComponent::s_typeInfo);

using namespace ProjectileMath;

namespace {
constexpr float kLaunchSpeedFactor = 1.1f;
constexpr float kSideAcceleration = 700.0f, kThrustAcceleration = 500.0f, kBaseSpeed = 45.0f;

WeaponComponentFactory<EnergyProjectilePowerupComponent>& factory() {
  static WeaponComponentFactory<EnergyProjectilePowerupComponent> made;
  return made;
}

} // namespace

EnergyProjectileTuning& EnergyProjectileTuning::get() {
  static EnergyProjectileTuning tuning;
  return tuning;
}

void EnergyProjectilePowerupComponent::loadGameValues() {
  // Loaded first because modelOffsetY is copied out of the shared tuning below.
  ProjectileTuning::load();
  EnergyProjectileTuning& t = EnergyProjectileTuning::get();
  t.maxLow = RaceSystemWeapons::gameValue("weapon.shockwave.maxlow");
  t.trackingLifetime = RaceSystemWeapons::gameValue("team_modifiers.TrackingPulseBubble.trackingLifetime");
  t.effects.load("purplebubble", false, "powerup_bubble_energy", "weapon.bubbleBloom.active.PulseBubbleBloomModifier");
  t.effects.modelOffsetY = ProjectileTuning::get().modelOffsetY;
}

KtErrorCode EnergyProjectilePowerupComponent::registerFactory(KtGameObjectDefinitions& definitions, RaceSystemWeapons* system, KtPhysicsWorld* world,
                                                            KtIAllocPool* heap) {
  return factory().registerWith(definitions, system, world, heap);
}

void EnergyProjectilePowerupComponent::unregisterFactory(KtGameObjectDefinitions& definitions) {
  (void)definitions.unregisterComponentFactory(&factory());
}

EnergyProjectilePowerupComponent::EnergyProjectilePowerupComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world)
    : WeaponPowerupComponent(weapons, world),
      detonateDelegate(MessageDelegate::Callback::fromMember(this, &EnergyProjectilePowerupComponent::onDetonate)) {
  weaponType = kWeaponEnergyProjectile;
  flight.world = world;
}

// The delegate lives inside this object, so its subscription must end with it.
EnergyProjectilePowerupComponent::~EnergyProjectilePowerupComponent() { subscribe(false); }

// Read from the owner's flags at each call and not stored at launch, so a flag that changes in
// flight changes which pulse is the last.
bool EnergyProjectilePowerupComponent::triplePulse() const {
  return launch.owner != nullptr && (launch.owner->getStateFlags() & kTriplePulseFlag) != 0;
}

// m_subscribed is set only when the bus answers 0, so repeated calls with the same value neither
// subscribe nor unsubscribe twice. That lets the final pulse, retire() and the destructor all
// switch it off.
void EnergyProjectilePowerupComponent::subscribe(bool on) {
  MessageSystem* bus = MessageSystem::get();
  if (on && !m_subscribed && bus != nullptr) m_subscribed = bus->subscribe("USEWHILESTUCK", &detonateDelegate) == 0;
  if (!on && m_subscribed) {
    if (bus != nullptr) bus->unsubscribe(detonateDelegate.hash, &detonateDelegate);
    m_subscribed = false;
  }
}

void EnergyProjectilePowerupComponent::setTransform(const KtMatrix4& m) {
  lastTransform = m;
  flight.place(m);
  if (isLive() || instance == nullptr) {
    thrustSteering.reset();
    splineSteering.reset();
    flight.velocity = scale(m.col[2], flight.speed);
  }
}

void EnergyProjectilePowerupComponent::launchWeapon() {
  const ProjectileTuning& t = ProjectileTuning::get();
  Kart* owner = launch.owner;
  Entrant* entrant = owner != nullptr ? owner->getEntrant() : nullptr;
  TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance();
  splineSteering.trackSpace = spaces != nullptr ? spaces->getTrackSpace(0) : nullptr;
  splineSteering.reset();
  thrustSteering.reset();
  flight.maxSpeed = t.maxSpeedLimit;
  kartsInRangeCount = 0;
  shockwaves[0] = shockwaves[1] = nullptr;
  pulseCount = 0;
  tracking = 0;
  // A tracking bubble also gets its own passive clean-up time. With ownerMode 1 or 2 the bubble
  // does not track, even with the perk.
  if (entrant != nullptr && entrant->writablePerkFlag(kTrackingPerkFlag) && launch.ownerMode != 1 && launch.ownerMode != 2) {
    tracking = 1;
    if (system != nullptr) system->cleanup.setPassiveLifetime(this, EnergyProjectileTuning::get().trackingLifetime);
  }
  if (isOwnerLocal() && owner != nullptr) {
    // The whole status is replaced, so wetMarked is carried over; otherwise a launch in the rain
    // would wipe the mark the wet-weather controller set. The third value is the number of pulses
    // left, 3 or 1.
    if (entrant != nullptr) entrant->powerupStatus = {1, kEnergyProjectile, triplePulse() ? 3 : 1, entrant->powerupStatus.wetMarked};
    owner->setBubbleOut(1);
    subscribe(true);
  }
  ownerProtection = t.startCooldown;
  if (owner == nullptr) return;
  float launchSpeed = tracking != 0 ? t.speedStarting : kLaunchSpeedFactor * owner->getMaxForwardSpeed();
  // For example, a top speed of 40 gives 44, a boost modifier of 1.25 makes it 55, and with
  // speedAddKartSpeed set an owner moving at 30 brings it to 85. A tracking bubble starts from
  // speedStarting and takes no boost.
  if (tracking == 0 && owner->getActiveBoost(nullptr, nullptr) != 0) launchSpeed *= owner->getBoostSpeedModifier();
  const float ownerSpeed = length(owner->getPhysics().getLinearVelocity());
  if (t.speedAddKartSpeed && ownerSpeed > 0.0f) launchSpeed += ownerSpeed;
  const KtMatrix4 m = flight.launchFrame(*owner, tracking != 0 ? t.offsetZRear : t.offsetZFront, launchSpeed);
  lastTransform = m;
  (void)sendTicket.unregister();  // a new flight sends at once
  smoothing.reset();
  // The order of the shapes matters: checkContacts gathers from shape 0, and onContact recognises
  // the terrain sphere as geometry 1.
  WeaponBodyShape shapes[3];
  shapes[0].radius = t.radiusKart;
  shapes[0].group = WeaponBody::kWeaponGroup;
  shapes[1].radius = t.radiusTerrain;
  shapes[1].group = WeaponBody::kTerrainGroup;
  shapes[1].solid = 1;
  shapes[1].reports = 1;
  shapes[2].radius = t.radiusKart;
  shapes[2].group = WeaponBody::kTagGroup;
  shapes[2].tag = KtPhysics::makeTag("ENER");
  shapes[2].solid = 1;
  (void)body.build(physicsWorld, shapes, 3, reinterpret_cast<uintptr_t>(parent), m, this);  // logged; no body touches nothing
  applyFrame();
  presentation.launch(flight.matrix());
}

void EnergyProjectilePowerupComponent::applyFrame() {
  const KtMatrix4 m = flight.matrix();
  lastTransform = m;
  body.moveTo(m);
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  if (control == nullptr || instance == nullptr || instance->object == nullptr) return;
  // Only the model's axes are scaled. The body and lastTransform keep the unscaled pose, and a
  // render radius of 0 or less counts as 1 so that the model does not collapse.
  KtMatrix4 scaled = m;
  const float s = ProjectileTuning::get().renderRadius > 0.0f ? ProjectileTuning::get().renderRadius : 1.0f;
  for (int i = 0; i < 3; ++i) scaled.col[i] = scale(m.col[i], s);
  control->setTransform(instance->object, scaled);
}

void EnergyProjectilePowerupComponent::updateState(float dt) {
  const ProjectileTuning& t = ProjectileTuning::get();
  if (!isOwnerLocal()) {
    // a copy of another peer's bubble: follow its states, then the contacts still count here
    smoothing.update(flight.position, dt, GameClock::getRaceTime());
    KtVector4 at;
    flight.previousPosition = flight.position;
    if (smoothing.getPosition(at) == 1) flight.position = {at.x, at.y, at.z, 1.0f};
    applyFrame();
    presentation.follow(flight.matrix());
    checkContacts();
    return;
  }
  // The step uses the velocity that the previous update's steering left; the ground probes it
  // casts are then read by steer() for the hover.
  flight.step(dt, t);
  KtVector4 n;
  float depth = 0.0f;
  bool driveable = false;
  if (flight.findTerrainContact(t.radiusTerrain, n, depth, driveable)) {
    onTerrainContact(n, depth, driveable);
    if (!isLive() && instance != nullptr) return;  // the wall ended it
  }
  if (parentMoved != 0) {
    parentMoved = 0;
    // Only the parent's translation is taken over, not its turn. It is added after the terrain
    // sweep, and the next step starts from the shifted position, so the shift is not swept as
    // travel.
    flight.position = add(flight.position, parentDelta.col[3]);
    flight.position.w = 1.0f;
  }
  steer(dt);
  applyFrame();
  presentation.follow(flight.matrix());
  checkContacts();
  // A contact may have ended the bubble, and an ended one must not set the owner's range byte or
  // send a state.
  if (!isLive() && instance != nullptr) return;
  updateRange();
  sendState(dt);
  ownerProtection = ownerProtection - dt > 0.0f ? ownerProtection - dt : 0.0f;
}

void EnergyProjectilePowerupComponent::steer(float dt) {
  const ProjectileTuning& t = ProjectileTuning::get();
  thrustSteering.contact = nullptr;
  // Without tracking only the direction comes from the steering: the length stays flight.speed,
  // and a zero direction keeps the old velocity. The hover is added last so that the rescaling
  // does not swallow it.
  if (tracking == 0) {
    thrustSteering.speed = flight.speed;
    thrustSteering.update(flight.speed, dt, flight.position, flight.orientation, flight.velocity, physicsWorld, flight.onGround);
    const KtVector4 direction = unit(thrustSteering.velocity);
    if (dot(direction, direction) > 0.0f) flight.velocity = scale(direction, flight.speed);
    if (flight.onGround != 0) flight.velocity = add(flight.velocity, flight.hoverCorrection(t));
    return;
  }
  flight.speed = t.maxSpeedLimit;
  thrustSteering.speed = splineSteering.speed = flight.speed;
  thrustSteering.update(flight.speed, dt, flight.position, flight.orientation, flight.velocity, physicsWorld, 1);
  splineSteering.update(dt, flight.position, flight.orientation, flight.velocity, physicsWorld, nullptr, flight.onGround);
  const KtVector4 S = unit(splineSteering.velocity), T = unit(thrustSteering.velocity);
  const KtMatrix4 axes = flight.matrix();
  const KtVector4 F = axes.col[2], R = axes.col[0];
  // With the line straight behind, this value is near 0 and would hardly turn the bubble. The next
  // line makes it a full 1 or -1, and an exact 0 turns right.
  float side = dot(R, S);
  if (dot(F, S) < 0.0f) side = dot(R, S) >= 0.0f ? 1.0f : -1.0f;  // the line lies behind: turn hard
  flight.velocity = add(flight.velocity, add(scale(R, side * kSideAcceleration), scale(T, kThrustAcceleration)), dt);
  const float w = splineSteering.cornerFactor;
  // Corners slow the bubble towards 45. At a speed of 85, a cornerFactor of 1 allows 85, 0.5
  // allows 65 and 0 allows 45. The cap below shortens the velocity but does not lengthen it.
  const float target = w * flight.speed + kBaseSpeed * (1.0f - w);
  const float l = length(flight.velocity);
  if (l > target && l > 0.0f) flight.velocity = scale(flight.velocity, target / l);
  flight.velocity = add(flight.velocity, flight.hoverCorrection(t));
}

void EnergyProjectilePowerupComponent::onContact(const KtPhysicsContact& contact, uint32_t frameStamp, bool isNew) {
  (void)frameStamp, (void)isNew;
  const KtPhysicsGeometry* terrain = body.geometry(1);
  if (terrain == nullptr || (contact.geometryA != terrain && contact.geometryB != terrain)) return;
  // the step's normal points from the second geometry into the first; its separation is the depth
  const bool first = contact.geometryA == terrain;
  KtVector4 n = first ? contact.normal : scale(contact.normal, -1.0f);
  n.w = 0.0f;
  // The material wanted is that of the other geometry, not the sphere's own. With no surface
  // found, the contact counts as not driveable and can end up as a wall.
  const SurfaceMaterialProperties* surface = SurfaceMaterialProperties::get(first ? contact.materialB : contact.materialA);
  const float depth = contact.separation > 0.0f ? contact.separation : 0.0f;
  // the body follows in the next update: moving it now would change the pairs being reported
  onTerrainContact(n, depth, surface != nullptr && surface->driveable != 0);
}

void EnergyProjectilePowerupComponent::onTerrainContact(const KtVector4& normal, float depth, bool driveable) {
  if (!isOwnerLocal()) return;
  // terrainContact may already have moved and turned the flight when it returns. A flat contact is
  // then settled on the surface; ignored and driveable ones need nothing more.
  const ProjectileContact result = flight.terrainContact(normal, depth, driveable);
  if (result == ProjectileContact::kFlat) {
    flight.settle(normal);
    return;
  }
  if (result != ProjectileContact::kWall) return;
  KartSystem* karts = KartSystem::get();
  if (karts == nullptr || karts->getKartCount() == 0) return;
  // A wall ends a triple-pulse bubble whatever pulses it has left: the first two pulses do not
  // despawn it, so that is done here. The flag is read before pulse(), which may despawn the
  // bubble itself.
  const bool triple = triplePulse();
  KtLog::outputArgs("GAME", "Weapons: energy bubble of kart %d meets a wall\n", Kart::indexOf(launch.owner));
  pulse(false);
  if (triple && isLive()) despawn();
}

// A weapon the kart sphere touches: true when this bubble is gone.
bool EnergyProjectilePowerupComponent::weaponRule(WeaponPowerupComponent& other) {
  // When energy bubbles of two peers meet, the one with the lower peer id leaves the clash to the
  // other, so that it is not settled twice.
  if (other.weaponType == weaponType && other.ownerPeerId > ownerPeerId) return false;
  switch (other.weaponType) {
  case kWeaponRicochetProjectile:
  case kWeaponHomingProjectile:
  case kWeaponEnergyProjectile:
    reportWeaponClash(other);  // logs the clash
    other.despawn();
    despawn();
    return true;
  case kWeaponSafetyCar:
  case kWeaponBottleRocket:
    reportWeaponClash(other);
    despawn();
    return true;
  case kWeaponShockwave: {
    if (&other == shockwaves[0] || (shockwaves[0] != nullptr && &other == shockwaves[1])) return false;
    // The type is checked before the cast. A weapon of this kind that is no
    // ShockwavePowerupComponent has no immunity to ask about and ends the bubble.
    auto* wave = KtObjectTypeInfo::isA(other.getType(), &ShockwavePowerupComponent::s_typeInfo) ? static_cast<ShockwavePowerupComponent*>(&other) : nullptr;
    if (wave != nullptr && wave->isWeaponImmune(*this)) return false;
    reportWeaponClash(other);
    despawn();
    return true;
  }
  default: return false;  // oil slicks, balloons, rain clouds
  }
}

void EnergyProjectilePowerupComponent::checkContacts() {
  body.moveTo(flight.matrix());
  WeaponBodyContact touching[16];
  const uint32_t n = body.gather(0, touching, 16);
  // Karts come before weapons, and the first one that counts ends the check, so one call hits at
  // most one kart. Ghosted karts and those already in a hit reaction are passed over.
  for (uint32_t i = 0; i < n; ++i) {
    Kart* kart = touching[i].kart;
    if (kart == nullptr || kart->getGhostFlags().isGhosted() || kart->getHitReaction() != 0) continue;
    if (kart == launch.owner && ownerProtection > 0.0f) continue;
    (void)hitKart(*kart);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    WeaponPowerupComponent* other = touching[i].weapon;
    if (other == nullptr || other == this || !other->isOwnerLocal() || !other->isLive()) continue;
    if (weaponRule(*other)) return;
  }
}

void EnergyProjectilePowerupComponent::updateRange() {
  const float range = 2.0f * EnergyProjectileTuning::get().maxLow;
  Kart* owner = launch.owner;
  bool anyInRange = false;
  for (uint32_t i = 0; i < launch.opponentCount && i < WeaponLaunchRecord::kMaxOpponents; ++i) {
    Kart* kart = launch.opponents[i];
    if (kart == nullptr) continue;
    const KtVector4 d = add(kart->getWorldTransform()->col[3], flight.position, -1.0f);
    uint32_t listed = kartsInRangeCount;
    for (uint32_t k = 0; k < kartsInRangeCount; ++k)
      if (kartsInRange[k] == kart) listed = k;
    if (length(d) < range) {
      anyInRange = true;
      if (listed != kartsInRangeCount) continue;
      // A full list leaves the kart out, but anyInRange is already set, so the owner's byte stays
      // right.
      if (kartsInRangeCount == kMaxKartsInRange) {
        (void)KtError::setLast(KtErr::kNoMemory);
        continue;
      }
      kartsInRange[kartsInRangeCount++] = kart;
    } else if (listed != kartsInRangeCount) {
      // Closing the gap keeps the order in which the karts came into range.
      for (uint32_t k = listed + 1; k < kartsInRangeCount; ++k) kartsInRange[k - 1] = kartsInRange[k];
      --kartsInRangeCount;
    }
  }
  // the byte says whether anyone is in range now, whatever the order of the list
  if (owner != nullptr) owner->setOpponentInRange(anyInRange ? 1 : 0);
}

int32_t EnergyProjectilePowerupComponent::hitKart(Kart& kart) {
  if (!isOwnerLocal()) return 0;
  const float zero[3] = {};
  // The hit is sent first, while launch still describes this flight; the pulse may be the last one
  // and despawn the bubble.
  PowerupMessageHandlers::sendWeaponHit(this, kart, launch, zero);
  if (isLive() || instance == nullptr) pulse(true);
  return 1;
}

void EnergyProjectilePowerupComponent::applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) {
  (void)record, (void)position, (void)victimState;
  KtLog::outputArgs("GAME", "Weapons: energy bubble of kart %d hits kart %d\n", Kart::indexOf(launch.owner), kart.getIndex());
  presentation.play(BubbleEffectValues::kTransition, *kart.getWorldTransform());
}

void EnergyProjectilePowerupComponent::pulse(bool withVelocity) {
  Entrant* entrant = launch.owner != nullptr ? launch.owner->getEntrant() : nullptr;
  // With the triple flag, the pulses at pulseCount 0 and 1 leave 2 and 1 in lockCount, and the
  // third is final. Without the flag the first one is.
  const bool final = !(triplePulse() && pulseCount < 2);
  if (final) {
    subscribe(false);
    // The three lock fields are written one by one so that wetMarked keeps its value.
    if (entrant != nullptr) entrant->powerupStatus.locked = 0, entrant->powerupStatus.lockKind = kPowerupNone, entrant->powerupStatus.lockCount = 0;
    if (launch.owner != nullptr) launch.owner->setBubbleOut(0);
  }
  WeaponLaunchRecord record = launch;
  record.hasSpawnTransform = 1;
  KtMatrix4 at = flight.matrix();
  record.spawnTransform = at;
  // A wall pulse gives the wave no velocity; launch then keeps its old spawnVector, while its
  // transform is updated either way.
  const KtVector4 v = withVelocity ? flight.velocity : KtVector4{};
  record.spawnVector[0] = v.x, record.spawnVector[1] = v.y, record.spawnVector[2] = v.z;
  if (withVelocity) launch.spawnVector[0] = v.x, launch.spawnVector[1] = v.y, launch.spawnVector[2] = v.z;
  launch.hasSpawnTransform = 1;
  launch.spawnTransform = at;
  KtLog::outputArgs("GAME", "Weapons: energy bubble of kart %d pulses (%u) at (%.2f, %.2f, %.2f)\n", Kart::indexOf(launch.owner), pulseCount + 1,
                    static_cast<double>(at.col[3].x), static_cast<double>(at.col[3].y), static_cast<double>(at.col[3].z));
  // a failed spawn (its pool empty) stores null and the pulse still counts
  WeaponPowerupComponent* wave = system != nullptr ? system->spawnWeapon(kWeaponShockwave, record) : nullptr;
  if (!final) {
    shockwaves[pulseCount++] = wave;
    if (entrant != nullptr) entrant->powerupStatus.lockCount = 3 - static_cast<int32_t>(pulseCount);
    return;
  }
  pulseCount = 0;
  despawn();
}

void EnergyProjectilePowerupComponent::onDetonate(MessageRecord* record) {
  // the use names its kart: only that kart's bubbles answer it (split screen has several)
  if (record == nullptr || record->size < sizeof(UseWhileStuckMessage)) return;  // a use that names no kart
  const auto* use = reinterpret_cast<const UseWhileStuckMessage*>(record);
  if (!isOwnerLocal() || use->kart != launch.owner || !isLive()) return;
  pulse(true);
}

void EnergyProjectilePowerupComponent::retire() {
  Kart* owner = launch.owner;
  // the lock is released only while this bubble's kind holds it: a final pulse already let go
  if (owner != nullptr && owner->getEntrant() != nullptr && owner->getEntrant()->powerupStatus.locked != 0 &&
      owner->getEntrant()->powerupStatus.lockKind == kEnergyProjectile) {
    EntrantPowerupStatus& status = owner->getEntrant()->powerupStatus;
    status.locked = 0, status.lockKind = kEnergyProjectile, status.lockCount = 0;
  }
  if (owner != nullptr) owner->setBubbleOut(0), owner->setOpponentInRange(0);
  subscribe(false);
  (void)sendTicket.unregister();
  presentation.stopTrails();
  KtMatrix4 parked;
  parked.col[3] = {WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, 1.0f};
  // clear() zeroes the velocity and place() sets the previous position too, so the jump to the
  // parking spot is not taken for travel.
  flight.clear();
  flight.place(parked);
  lastTransform = parked;
  kartsInRangeCount = 0;
  thrustSteering.reset();
  splineSteering.reset();
  shockwaves[0] = shockwaves[1] = nullptr;
  pulseCount = 0;
  tracking = 0;
  smoothing.reset();
}

void EnergyProjectilePowerupComponent::applyNetworkState(const WeaponNetState& state) {
  if (isOwnerLocal()) return;
  NetKinematicState received;
  received.time = state.time;
  received.position = {state.transform.col[3].x, state.transform.col[3].y, state.transform.col[3].z, 0.0f};
  received.velocity = state.velocity;
  // The received position goes into the smoothing and reaches the flight in updateState. Velocity
  // and speed are set here directly, but not when the state is refused.
  if (smoothing.addState(received) != 0) return;  // logged there
  flight.velocity = state.velocity;
  flight.speed = length(state.velocity);
}

void EnergyProjectilePowerupComponent::sendState(float dt) {
  sendTicket.registerPaced(kTicketKind);
  if (sendTicket.queued == 0) sendTicket.requestSend();  // the limiter grants a queued one at its kind's rate
  // pace() has to run on the updates that send nothing as well, as it is given the time that
  // passed.
  sendTicket.pace(dt, kSendInterval);
  if (sendTicket.maySend == 0) return;
  sendTicket.markSent();
  WeaponNetState state;
  state.transform = flight.matrix();
  state.velocity = flight.velocity;
  state.time = GameClock::getRaceTime();
  PowerupMessageHandlers::sendWeaponState(*this, state, false);
}
