// The bottle rocket's ride and the cork's parking.
#include "weapons/weapons/bottle_rocket_powerup_component.h"

#include "ai/ai_manager_system.h"
#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_math.h"
#include "camera_audio/world_animation/mover_base_class.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "framework/game_clock.h"
#include "kart/kart.h"
#include "kart/kart_hits.h"
#include "kart/kart_state.h"
#include "kart/kart_system.h"
#include "kart/presentation/kart_skinning_test.h"
#include "physics/kt_physics.h"
#include "track/effects/ribbon_effect.h"
#include "progression/entrants/entrant.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/race_system_weapons.h"
#include "ui/utils/utils.h"
#include "weapons/weapons/weapon_state_sends.h"

#include <cmath>
#include <cstring>

// Carries one kart along the track spline on a rocket and hands it back with the rocket's velocity
// at the end; a separate cork only parks itself. launchWeapon finds the spline, works out the ride
// time, builds the box and boards the kart. updateState then moves the pose along the spline on
// the owner's machine, or corrects it from received states elsewhere, and present hands that pose
// to the body, effects, model and rider. A non-null owner means a kart is aboard: clearState,
// resetState and onHeldKartReset let it go through releaseKart and then null owner, so that it is
// not released twice.
KT_DEFINE_TYPE(BottleRocketPowerupComponent, "BottleRocket", &WeaponPowerupComponent::s_typeInfo);
KT_DEFINE_TYPE(CorkPowerupComponent, "Cork", &WeaponPowerupComponent::s_typeInfo);

namespace {

// Only the translation column is written; the three axes stay as KtMatrix4 constructs them.
KtMatrix4 parked() {
  KtMatrix4 m;
  m.col[3] = {WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, 1.0f};
  return m;
}

// The route line runs on the road: the rocket rides above it by this much, so that the kart it
// carries 0.4 below keeps its wheels on the road instead of sinking into it.
constexpr float kRideLift = 0.5f;

// The lift follows the sample's own up axis, so on a banked road the rocket moves away from the
// surface and not straight up. On flat road at height 10 the rocket rides at 10.5, and carry then
// sets the kart at 10.1. The w is set back to 1 so that the sum stays a point.
TrackSplineSample rocketRideSample(const TrackSplineSample& sample) {
  TrackSplineSample out = sample;
  out.position = Utils::add(sample.position, Utils::scale(sample.axisY, kRideLift));
  out.position.w = 1.0f;
  return out;
}

} // namespace

// Shared by the rocket and the cork. With no message bus the hit is dropped silently; the caller
// gets no sign of it.
void postWeaponHit(const WeaponLaunchRecord& record, Kart& victim, uint32_t victimState, uint32_t altFire) {
  MessageSystem* bus = MessageSystem::get();
  if (bus == nullptr) return;
  WeaponHitMessage post{};
  post.kind = static_cast<uint32_t>(record.kind);
  post.attacker = record.owner;
  post.victim = &victim;
  post.altFire = altFire;
  // Copies the bits as they are; an assignment could convert the value if the two types differ.
  std::memcpy(&post.words[2], &record.reserved, sizeof(float));
  post.flags = victimState;
  bus->post(&post.header, "WEAPONHIT", sizeof(post));
}

// One set shared by all rockets, built on the first call. Its numbers are zero until load runs.
BottleRocketTuning& BottleRocketTuning::get() {
  static BottleRocketTuning tuning;
  return tuning;
}

// Overwrites the shared set in place, so references already taken from get see the new values.
void BottleRocketTuning::load() {
  BottleRocketTuning& t = get();
  t.topSpeed = RaceSystemWeapons::gameValue("weapon.bottlerocket.topSpeed");
  t.duration = RaceSystemWeapons::gameValue("weapon.bottlerocket.duration");
  t.boostStreamRadius = RaceSystemWeapons::gameValue("weapon.bottlerocket.boostStreamRadius");
  t.boostStreamMaxAngle = RaceSystemWeapons::gameValue("weapon.bottlerocket.boostStreamMaxAngle");
  t.otherKartBoostFactor = RaceSystemWeapons::gameValue("weapon.bottlerocket.otherKartBoostFactor");
  // The order must match the Effect enum, whose values index this table. kRibbon equals kEffects,
  // which is 5, so "Ribbon" lands in slot 5 and "Ribbon2" in slot 6.
  static const char* const kEffectKeys[7] = {"Fizz", "Spawn", "Disappear", "Collision", "Reappear", "Ribbon", "Ribbon2"};
  for (uint32_t e = 0; e < 7; ++e) t.effects[e].load("bottlerocket", kEffectKeys[e]);
}

BottleRocketPowerupComponent::BottleRocketPowerupComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world)
    : WeaponPowerupComponent(weapons, world), smoothing(NetPhysicsSmoothing::kBottle, false, &KtMemorySystem::getDefault()) {
  weaponType = kWeaponBottleRocket;
}

BottleRocketPowerupComponent::~BottleRocketPowerupComponent() {
  for (ParticleEffectHandle& effect : effects) effect.release();
}

// Needs the tuning loaded first, because a ribbon with an empty name is not spawned. A ribbon that
// already exists is kept, so a second call makes no duplicates.
void BottleRocketPowerupComponent::initEffects() {
  const BottleRocketTuning& t = BottleRocketTuning::get();
  WeaponEffectValues::bindHandles(effects, t.effects, kEffects);
  for (uint32_t r = 0; r < 2; ++r)
    if (ribbons[r] == nullptr && t.effects[kRibbon + r].name[0] != 0) ribbons[r] = spawnRibbonEffect(t.effects[kRibbon + r].name);
}

// Takes particle effects only, indexes 0 to 4: the ribbons have tuning slots 5 and 6 but no handle
// or play counter.
void BottleRocketPowerupComponent::playEffect(uint32_t effect, const KtMatrix4& frame) {
  ++effectPlays[effect];
  effects[effect].play(false);
  effects[effect].setTransform(BottleRocketTuning::get().effects[effect].placed(frame));
}

void BottleRocketPowerupComponent::startVisuals() {
  const KtMatrix4 at = poseTransform();
  // From here on present moves the fizz and ribbons with the rocket every update, until
  // stopVisuals clears the flag.
  visuals = 1;
  playEffect(kFizz, at);
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  for (uint32_t r = 0; r < 2; ++r) {
    // Placed before it is started, so that the trail begins at the rocket and not where the ribbon
    // last stood.
    if (control != nullptr && ribbons[r] != nullptr) control->setTransform(ribbons[r], BottleRocketTuning::get().effects[kRibbon + r].placed(at));
    if (RibbonComponent* component = findRibbonComponent(ribbons[r])) component->startRibbon();
  }
}

// Called by both clearState and resetState, so it can run when nothing is showing.
void BottleRocketPowerupComponent::stopVisuals() {
  visuals = 0;
  effects[kFizz].stop(false);
  for (KtWorldObjectHandle ribbon : ribbons)
    if (RibbonComponent* component = findRibbonComponent(ribbon)) component->stopRibbon();
}

KtMatrix4 BottleRocketPowerupComponent::poseTransform() const {
  KtMatrix4 m;
  m.col[0] = pose.axisX;
  m.col[1] = pose.axisY;
  m.col[2] = pose.axisZ;
  m.col[3] = {pose.position.x, pose.position.y, pose.position.z, 1.0f};
  return m;
}

// Sets the kart directly under the rocket's control: its transform is rewritten on each present,
// so the kart's own motion has no lasting effect during the ride.
void BottleRocketPowerupComponent::carry(Kart& kart) const {
  KtMatrix4 m = poseTransform();
  // the kart sits on the rocket's back
  m.col[3] = {m.col[3].x - 0.4f * pose.axisY.x, m.col[3].y - 0.4f * pose.axisY.y, m.col[3].z - 0.4f * pose.axisY.z, 1.0f};
  kart.placeAt(m);
  if (kart.getPhysics().body != nullptr) {
    kart.getPhysics().setTransform(m);
    // Both velocities are zeroed so that physics does not push the body away from the pose between
    // two placements. releaseKart gives the real velocity back.
    kart.getPhysics().setAngularVelocity(KtVector4{});
    kart.getPhysics().setLinearVelocity(KtVector4{});
  }
}

// Everything that can fail comes before owner is set. A launch that gives up therefore leaves
// owner null, and the cleanup code has no kart to move, unlock or report.
void BottleRocketPowerupComponent::launchWeapon() {
  Kart* rider = launch.owner;
  owner = nullptr;  // a rocket that never took its kart lets nothing go at its end
  hitKartCount = 0;
  streamFrames = 0;
  if (rider == nullptr) {
    despawn();
    return;
  }
  const KtVector4 at = rider->getWorldTransform()->col[3];
  const Entrant* entrant = rider->getEntrant();
  // computer drivers stay on the branch they are on; a player's rocket joins the main route
  const uint8_t keepRoute = entrant != nullptr && entrant->player == nullptr ? 1 : 0;
  TrackSplineSample first;
  // Advancing by zero reads the sample at the starting point without travelling, so the rocket has
  // a full pose before its first update.
  if (!splineFollower.start(at, keepRoute) || !splineFollower.advance(0.0f, first)) {
    KtLog::outputArgs("GAME", "Weapons: bottle rocket of kart %d finds no spline; the kart is let go\n", Kart::indexOf(rider));
    despawn();
    return;
  }
  pose = rocketRideSample(first);
  endAllowed = first.endAllowed;
  const BottleRocketTuning& t = BottleRocketTuning::get();
  speed = t.topSpeed;
  const float perk = entrant != nullptr ? entrant->getPerkValue(kRideTimePerk) : 1.0f;
  // The perk scales the ride: a duration of 5 with a perk of 1.2 gives 6 seconds. The result is
  // then held between 1 second and a thousand times the duration; with a duration of 0 the lower
  // limit is tested first and wins.
  rideTimeLeft = t.duration * perk;
  // a missing duration or a shortening perk still gives a one-second ride
  if (rideTimeLeft < 1.0f) rideTimeLeft = 1.0f;
  else if (rideTimeLeft > t.duration * 1000.0f) rideTimeLeft = t.duration * 1000.0f;
  // the ride's roar: the kart's boost sound runs until the ride ends
  rider->getAudio().startBoostRamp();
  smoothing.reset();
  (void)sendTicket.unregister();  // a new ride sends at once
  // Must follow the new pose, since the body below is built at this transform.
  lastTransform = poseTransform();
  WeaponBodyShape box;
  box.kind = WeaponBodyShape::kCube;
  box.radius = kHalfExtent;
  box.group = WeaponBody::kWeaponGroup;
  box.tag = KtPhysics::makeTag("BOTL");
  (void)body.build(physicsWorld, &box, 1, reinterpret_cast<uintptr_t>(parent), lastTransform);  // logged; no body meets nothing
  // Set only now that pose, speed and ride time are valid, because releaseKart uses the pose and
  // speed to place and launch the kart.
  owner = rider;
  owner->boardRocket(this);
  owner->clearBoostTimers();
  // Seats the kart at once, so it does not wait for the first present.
  carry(*owner);
  if (Entrant* e = owner->getEntrant()) {
    // Paired with the full branch of releaseKart, which clears the flag and posts 172 to match
    // this 171.
    e->setReadablePerkFlag(kRidePerkFlag, true);
    postPerkEvent(e, 171);
  }
  playEffect(kSpawn, poseTransform());
  // the kart's rocket effect asks for the visuals right after the spawn
  startVisuals();
  KtLog::outputArgs("GAME", "Weapons: bottle rocket ride of kart %d starts (%.2f s)\n", Kart::indexOf(owner), static_cast<double>(rideTimeLeft));
}

// The owner's machine drives the ride along the spline and decides its end; the others only follow
// received states. Stream boosts, presentation and mover ghosting run on both, always from the
// pose settled earlier in the same update.
void BottleRocketPowerupComponent::updateState(float dt) {
  applyRemoteSmoothing();
  // A long frame moves the ride by at most 0.15 s. At a top speed of 40, a one-second hitch
  // advances 6 units and takes 0.15 s off the ride time, while the send pacing below still gets
  // the full dt.
  const float step = dt < kMaxStep ? dt : kMaxStep;
  const bool local = isOwnerLocal();
  if (local) {
    TrackSplineSample next;
    // A failed advance leaves no valid sample, so the ride ends on the last good pose and the rest
    // of the update is skipped.
    if (!splineFollower.advance(step * BottleRocketTuning::get().topSpeed, next)) {
      KtLog::outputArgs("GAME", "Weapons: bottle rocket of kart %d loses its spline\n", Kart::indexOf(owner));
      despawn();
      return;
    }
    pose = rocketRideSample(next);
    endAllowed = next.endAllowed;
    rideTimeLeft -= step;
    // Running out of time is not enough: the ride goes on, with rideTimeLeft below zero, until the
    // spline reaches a stretch where ending is allowed.
    if (rideTimeLeft <= 0.0f && endAllowed != 0) {
      despawn();
      return;
    }
  }
  updateBoostStream();
  // Comes after the stream test and before the send, so the state sent out matches what was shown
  // this frame.
  present();
  ghostMovers();
  if (local) {
    sendTicket.registerPaced(kTicketKind);
    if (sendTicket.queued == 0) sendTicket.requestSend();  // the limiter grants a queued one at its kind's rate
    sendTicket.pace(dt, WeaponStateSends::kInterval);
    // Marking the ticket sent right after the send is what ties the pacing to real sends.
    if (sendTicket.maySend != 0) {
      sendState();
      sendTicket.markSent();
    }
  }
  // the rider is heard through the router while it rides (listing it again changes nothing)
  if (owner != nullptr) owner->getAudio().addToRouter(kRideSoundCategory);
}

// Hands the current pose and velocity to the smoother and applies the correction it gives back.
// When there is none, pose and speed stay as they were.
void BottleRocketPowerupComponent::applyRemoteSmoothing() {
  if (isOwnerLocal()) return;
  const KtMatrix4 current = poseTransform();
  const KtVector4 velocity = Utils::scale(pose.axisZ, speed);
  smoothing.update(current, velocity, KtVector4{}, 0);
  KtMatrix4 corrected = current;
  uint8_t snap = 0;
  KtVector4 linear, angular;
  if (smoothing.getCorrection(corrected, snap, linear, angular) != 1) return;
  if (snap != 0) {
    // A snap replaces the whole pose, rotation included; the softer branch below changes the
    // position only.
    pose.position = {corrected.col[3].x, corrected.col[3].y, corrected.col[3].z, 1.0f};
    pose.axisX = corrected.col[0], pose.axisY = corrected.col[1], pose.axisZ = corrected.col[2];
  } else {
    // One call moves by a sixtieth of the corrected velocity: 30 units per second gives half a
    // unit.
    pose.position = Utils::add(pose.position, Utils::scale(linear, 1.0f / 60.0f));
    pose.position.w = 1.0f;
  }
  // On a remote machine the speed comes from the correction, and releaseKart later uses it for the
  // kart's exit velocity.
  speed = Utils::length(linear);
}

// Boosts the launch record's opponents that sit in a cone behind the rocket. The tuned angle is
// the full cone, so 60 degrees means 30 to either side, about 0.524 radians.
void BottleRocketPowerupComponent::updateBoostStream() {
  const BottleRocketTuning& t = BottleRocketTuning::get();
  const float reach2 = t.boostStreamRadius * t.boostStreamRadius;
  const float halfCone = t.boostStreamMaxAngle * 0.5f * KtMath::kPi / 180.0f;
  const KtVector4 back = Utils::scale(pose.axisZ, -1.0f);
  for (uint32_t i = 0; i < launch.opponentCount && i < WeaponLaunchRecord::kMaxOpponents; ++i) {
    Kart* kart = launch.opponents[i];
    if (kart == nullptr) continue;
    const KtVector4 d = Utils::sub(kart->getWorldTransform()->col[3], pose.position);
    const float d2 = Utils::dot(d, d);
    // Compares squares to spare a root. Written as a negated "less than", it also skips a kart
    // whose distance is not a number, and a radius of 0 lets no kart through.
    if (!(d2 < reach2)) continue;
    const KtVector4 n = Utils::normalise(d);
    float c = Utils::dot(n, back);
    // Rounding can push the dot product slightly past 1. acos would then return NaN, the test
    // below would be false, and the kart would count as inside the cone.
    c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
    if (std::acos(c) > halfCone) continue;
    kartApplySpeedFloor(kart->getHandling().multipliers, t.otherKartBoostFactor);
    // Rises once per kart, so two karts in the exhaust add 2 in a single frame.
    ++streamFrames;
  }
}

// Gives everything that shows or collides the same pose. The spawn effect follows in any case, the
// fizz and ribbons only while visuals is set.
void BottleRocketPowerupComponent::present() {
  const KtMatrix4 p = poseTransform();
  lastTransform = p;
  body.moveTo(p);
  const BottleRocketTuning& t = BottleRocketTuning::get();
  effects[kSpawn].setTransform(t.effects[kSpawn].placed(p));
  if (visuals != 0) {
    effects[kFizz].setTransform(t.effects[kFizz].placed(p));
    RaceObjectControl* ribbonControl = system != nullptr ? system->getObjectControl() : nullptr;
    for (uint32_t r = 0; r < 2; ++r)
      if (ribbonControl != nullptr && ribbons[r] != nullptr) ribbonControl->setTransform(ribbons[r], t.effects[kRibbon + r].placed(p));
  }
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  if (control != nullptr && instance != nullptr && instance->object != nullptr) control->setTransform(instance->object, p);
  if (owner != nullptr) carry(*owner);
}

// A manager given through setMovers takes precedence over the system's own.
void BottleRocketPowerupComponent::ghostMovers() {
  MoverManagerSystem* manager = m_movers != nullptr ? m_movers : system != nullptr ? system->getMovers() : nullptr;
  if (manager == nullptr) return;
  const KtVector4 c = pose.position;
  const KtVector<MoverBaseClass*>& movers = manager->getMovers();
  for (uint32_t i = 0; i < movers.count(); ++i) {
    MoverBaseClass* mover = movers[i];
    const KtVector4& lo = mover->worldBoundsMin;
    const KtVector4& hi = mover->worldBoundsMax;
    // Treats the rocket as an upright box and ignores its rotation: at x = 10 it spans 8.2 to
    // 11.8. Touching faces count as overlap.
    const bool overlaps = c.x + kHalfExtent >= lo.x && c.x - kHalfExtent <= hi.x && c.y + kHalfExtent >= lo.y &&
                          c.y - kHalfExtent <= hi.y && c.z + kHalfExtent >= lo.z && c.z - kHalfExtent <= hi.z;
    if (overlaps) mover->ghostForRocket();
  }
}

void BottleRocketPowerupComponent::sendState() {
  WeaponNetState state;
  state.transform = poseTransform();
  // the travel direction times the speed, even though the rocket's body itself never moves
  state.velocity = Utils::scale(pose.axisZ, speed);
  state.time = GameClock::getRaceTime();
  PowerupMessageHandlers::sendWeaponState(*this, state, false);
}

// Only stores the sample; the pose moves later, in applyRemoteSmoothing. The transform's rotation
// is not passed on.
void BottleRocketPowerupComponent::applyNetworkState(const WeaponNetState& state) {
  NetKinematicState received;
  received.time = state.time;
  received.position = {state.transform.col[3].x, state.transform.col[3].y, state.transform.col[3].z, 0.0f};
  received.velocity = state.velocity;
  (void)smoothing.addState(received);  // a refused state is logged there
}

// Only the owner's machine decides hits. Returns 1 when a hit was sent and 0 when the kart is not
// hittable, is the rider, was already met or is a teammate.
int32_t BottleRocketPowerupComponent::hitKart(Kart& kart) {
  if (!isOwnerLocal() || !kart.isHittable() || &kart == owner) return 0;
  for (uint32_t i = 0; i < hitKartCount; ++i)
    if (hitKarts[i] == &kart) return 0;
  if (hitKartCount == kMaxHitKarts) {
    // not remembered: the kart can be hit again
    KtError::setLast(KtErr::kNoMemory);
  } else {
    hitKarts[hitKartCount++] = &kart;
  }
  const Entrant* mine = owner != nullptr ? owner->getEntrant() : nullptr;
  const Entrant* theirs = kart.getEntrant();
  // Team 0 means no team, so two karts on 0 can still hit each other. The kart was listed above
  // before this test, so a teammate takes up a slot too.
  if (mine != nullptr && theirs != nullptr && mine->team != 0 && mine->team == theirs->team) return 0;
  const float zero[3] = {};
  PowerupMessageHandlers::sendWeaponHit(this, kart, launch, zero);
  return 1;
}

// The collision effect plays at the rocket's own pose; the reported position is not used. The ride
// carries on after a hit.
void BottleRocketPowerupComponent::applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position,
                                                  uint32_t victimState) {
  (void)position;
  KtLog::outputArgs("GAME", "Weapons: bottle rocket of kart %d hits kart %d\n", Kart::indexOf(owner), kart.getIndex());
  postWeaponHit(record, kart, victimState);
  playEffect(kCollision, poseTransform());
}

// Needs a non-null owner and leaves it set, so the caller must clear it afterwards. The full form
// also ends the perk flag and plays the landing; resetState uses the short form.
void BottleRocketPowerupComponent::releaseKart(bool full, bool place) {
  Kart& kart = *owner;
  if (place) {
    const KtMatrix4 p = poseTransform();
    const KtVector4 velocity = Utils::scale(pose.axisZ, speed);
    // Handling and physics body get the same velocity, so the kart leaves at the rocket's pace.
    // Unlike carry, this places it at the rocket's pose itself, 0.4 higher than it rode.
    kart.getHandling().setVelocity(velocity);
    kart.placeAt(p);
    if (kart.getPhysics().body != nullptr) {
      kart.getPhysics().setTransform(p);
      kart.getPhysics().setAngularVelocity(KtVector4{});
      kart.getPhysics().setLinearVelocity(velocity);
    }
  }
  kart.getAudio().removeFromRouter(kRideSoundCategory);
  kart.getAudio().postEvent(kCueRideEnd, KartAudio::kNone, KartAudio::kNone, KartAudio::kNone, 0, 0, 0);
  kart.getAudio().fadeBoostRamp();
  if (full) {
    kart.setPowerupEffectActive(false);
    kart.lockPowerupUse(2.0f);
    // the end-of-ride animation: its layer on, then the landing request
    kart.getCues().request = kRideEndRequest;
    if (kart.getAnimation() != nullptr) kart.getAnimation()->setControlValue(kRideEndLayer, 1.0f), kart.getAnimation()->sendRequest(kRideEndRequest, 10);
    if (Entrant* e = kart.getEntrant()) {
      e->setReadablePerkFlag(kRidePerkFlag, false);
      postPerkEvent(e, 172);
    }
  }
  kart.leaveRocket(this);
}

void BottleRocketPowerupComponent::onHeldKartReset(Kart& kart) {
  if (owner == &kart) {
    // Released without placing, because the reset has already chosen where the kart stands.
    releaseKart(true, false);
    owner = nullptr;  // the pool's later reset must not place the kart at the rocket again
  }
  despawn();
}

// Ends a ride in full. With owner already null, as after a failed launch or a rider reset, it only
// stops the visuals and parks the last transform.
void BottleRocketPowerupComponent::clearState() {
  if (owner != nullptr) {
    KartSystem* karts = KartSystem::get();
    if (karts != nullptr && karts->aiManager != nullptr) karts->aiManager->resetDriverForKart(owner->getIndex());
    releaseKart(true);
    // Still valid here, since releaseKart does not clear owner.
    KtLog::outputArgs("GAME", "Weapons: bottle rocket ride of kart %d ends (%u karts hit)\n", Kart::indexOf(owner), hitKartCount);
    playEffect(kDisappear, poseTransform());
  }
  owner = nullptr;
  stopVisuals();
  lastTransform = parked();
}

void BottleRocketPowerupComponent::resetState() {
  (void)sendTicket.unregister();
  stopVisuals();
  // Must come before the pose and speed are wiped below: the kart is placed at that pose and
  // leaves with that speed.
  if (owner != nullptr) releaseKart(false);
  lastTransform = parked();
  body.moveTo(lastTransform);
  pose = TrackSplineSample();
  pose.position = {0.0f, 0.0f, 0.0f, 1.0f};
  owner = nullptr;
  speed = 0.0f;
  rideTimeLeft = 0.0f;
  endAllowed = 0;
  splineFollower.clear();
  smoothing.reset();
  hitKartCount = 0;
}

// The cork.

CorkPowerupComponent::CorkPowerupComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world)
    : WeaponPowerupComponent(weapons, world), smoothing(NetPhysicsSmoothing::kCork, false, &KtMemorySystem::getDefault()) {
  // The cork carries the rocket's weapon type, so the type alone does not tell the two apart.
  weaponType = kWeaponBottleRocket;
}

void CorkPowerupComponent::setTransform(const KtMatrix4& m) {
  transform = m;
  lastTransform = m;
}

void CorkPowerupComponent::applyNetworkState(const WeaponNetState& state) {
  NetKinematicState received;
  received.time = state.time;
  received.position = {state.transform.col[3].x, state.transform.col[3].y, state.transform.col[3].z, 0.0f};
  received.velocity = state.velocity;
  (void)smoothing.addState(received);
}

// Unlike the rocket, the cork is used up by its hit and despawns.
void CorkPowerupComponent::applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) {
  (void)position;
  postWeaponHit(record, kart, victimState);
  despawn();
}

// Also serves as clearState. It leaves the cork at the origin; the next updateState moves it to
// the parking place.
void CorkPowerupComponent::resetState() {
  bottle = nullptr;
  released = 1;
  transform = KtMatrix4();
  transform.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
  state = 2;
  finalSent = 0;
  smoothing.reset();
}

// Builds two spheres in one body, starting at the parking place: the small one in the weapon
// group, and the contact one solid, reporting and in the terrain group.
void CorkPowerupComponent::launchWeapon() {
  smoothing.reset();
  state = 0;
  WeaponBodyShape shapes[2];
  shapes[0].radius = kSmallRadius;
  shapes[0].group = WeaponBody::kWeaponGroup;
  shapes[1].radius = kContactRadius;
  shapes[1].group = WeaponBody::kTerrainGroup;
  shapes[1].solid = 1;
  shapes[1].reports = 1;
  (void)body.build(physicsWorld, shapes, 2, reinterpret_cast<uintptr_t>(parent), parked(), this);  // logged; no body meets nothing
}

void CorkPowerupComponent::updateState(float dt) {
  (void)dt;
  if (bottle != nullptr) return;  // never linked
  // Sets the stored transform first, because the body and the model below both copy it.
  setTransform(parked());
  body.moveTo(transform);
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  if (control != nullptr && instance != nullptr && instance->object != nullptr) control->setTransform(instance->object, transform);
}
