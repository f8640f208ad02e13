// The homing projectile: launch, flight, steering, wall slides and bursts, kart hits with the
// pass-through perk, and the lock-on with its target choice.
#include "weapons/weapons/homing_projectile_powerup_component.h"

#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/message_system.h"
#include "kart/kart.h"
#include "kart/kart_damage.h"
#include "kart/kart_hits.h"
#include "physics/kt_physics.h"
#include "physics/kt_physics_contact.h"
#include "progression/entrants/entrant.h"
#include "track/surface_material_properties.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/race_system_weapons.h"

#include <cmath>
#include <cstdio>

// Flies the homing bubble from launch to its end, switching between two lock states: 0 while it
// searches and 1 while it follows a kart. On the owner's device each update runs the flight step
// and then steer(), which has updateHoming() settle the speed, the lock and the three steering
// behaviours before blending them into one velocity. Other devices call remoteStep() instead, and
// hitKart() answers 0 there, so the owner's device alone decides hits. All bubbles read one shared
// HomingTuning, which loadGameValues() has to fill before a launch. resetState() and clearState()
// both empty the list of passed karts, ready for the next flight.
KT_DEFINE_TYPE(HomingProjectilePowerupComponent, "HomingProjectile", &WeaponPowerupComponent::s_typeInfo);

namespace {
// -1 stands for no kart, so the log lines work for a bubble without an owner.
int32_t indexOf(const Kart* kart) { return kart != nullptr ? kart->getIndex() : -1; }
// Without a volume, or with a volume that has no list, the answer is route 0, so candidate()
// treats such a kart as sharing a route with everything on list 0.
uint32_t routeIndex(const TrackSpaceVolume* volume) { return volume != nullptr && volume->list != nullptr ? volume->list->index : 0; }
} // namespace

// Handed out by reference: a reload through loadGameValues() also reaches bubbles in flight,
// except for what launchWeapon() has copied, such as maxSpeed.
HomingTuning& HomingTuning::get() {
  static HomingTuning tuning;
  return tuning;
}

void HomingProjectilePowerupComponent::loadGameValues() {
  HomingTuning& t = HomingTuning::get();
  // Joins group and name into a key such as weapon_debug.homingprojectile.speedstarting. The
  // buffer holds 95 characters and snprintf cuts a longer key, which would then look up a
  // different name.
  auto value = [](const char* group, const char* name) {
    char key[96];
    std::snprintf(key, sizeof(key), "weapon_debug.%s.%s", group, name);
    return RaceSystemWeapons::gameValue(key);
  };
  const char* const rico = "ricochetprojectile";
  const char* const home = "homingprojectile";
  t.startCooldown = value(rico, "startcooldown");
  t.offsetY = value(rico, "offsety");
  t.offsetZFront = value(rico, "offsetzfront");
  t.offsetZRear = value(rico, "offsetzrear");
  t.speedStarting = value(home, "speedstarting");
  t.speedAddKartSpeed = readFlag("weapon_debug.homingprojectile.speedaddkartspeed");
  readSpeedLimits("weapon_debug.homingprojectile.minspeedlimit", "weapon_debug.homingprojectile.maxspeedlimit", t.minSpeed, t.maxSpeed);
  t.targettingSpeedMult = value(home, "targettingSpeedMult");
  // Filled by position, so this order has to match the fields of ProjectileFlightValues. Both key
  // groups are mixed here: only the sticky power comes from the homing group.
  t.flight = {value(rico, "collisionradiusterrain"), value(rico, "collisionradiuskart"), value(rico, "contactreardistance"),
              value(rico, "contactreardepth"),       value(rico, "stickytargetheight"),  value(home, "stickypower"),
              value(rico, "gravitypower")};
  t.effects.load("redbubble", false, "powerup_bubble_homing", "weapon.bubbleBloom.active.HomingBubbleBloomModifier");
  t.effects.modelOffsetY = value(home, "modelOffsetY");
}

HomingProjectilePowerupComponent::HomingProjectilePowerupComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world)
    : ProjectileWeaponComponent(weapons, world) {
  weaponType = kWeaponHomingProjectile;
  presentation.createSound("HomingProjectile");
}

HomingProjectilePowerupComponent::~HomingProjectilePowerupComponent() { presentation.releaseSound(kCueEnd); }

void HomingProjectilePowerupComponent::launchWeapon() {
  const HomingTuning& t = HomingTuning::get();
  Kart* owner = launch.owner;
  TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance();
  // The steering states are cleared first because the component is reused. Without a track space
  // findTrackKartAhead() returns null.
  splineSteering.reset();
  splineSteering.trackSpace = spaces != nullptr ? spaces->getTrackSpace(0) : nullptr;
  targetSteering.reset();
  maxSpeed = t.maxSpeed;
  lockState = 0, lockTime = 0.0f, homingTarget = nullptr;
  const Entrant* entrant = owner != nullptr ? owner->getEntrant() : nullptr;
  // Rear fire needs launch mode 1 or 3 and the perk as well; a launch without an owner leaves to
  // the front.
  firedBackwards = (launch.ownerMode == 1 || launch.ownerMode == 3) && entrant != nullptr && entrant->writablePerkFlag(kRearPerk);
  ownerProtection = t.startCooldown;
  const KtMatrix4 m = launchFrame({0.0f, t.offsetY, firedBackwards != 0 ? t.offsetZRear : t.offsetZFront, 0.0f});
  // The owner's speed goes in between the starting speed and the velocity, because velocity is the
  // frame's forward axis times the final speed.
  speed = t.speedStarting;
  addOwnerSpeed(t.speedAddKartSpeed);  // fired to the rear too
  velocity = Utils::scale(m.col[2], speed);
  onGround = 1;  // the kart's handling word has no airborne launch yet: it starts on the ground
  groundStateTime = 0.0f;
  // The bubble is placed before previousPosition is copied and the body is built; otherwise
  // previousPosition would still name a place from before this launch.
  placeAt(m);
  previousPosition = position;
  smoothing.reset();
  launchTimer = kLaunchTime;
  hitCount = 0, hitKarts[0] = hitKarts[1] = nullptr;
  buildBody();
  applyTransform();
  static const int32_t kLaunchCues[2][4] = {{kCueLaunch, AudioEventPlayer::kNone, AudioEventPlayer::kNone, AudioEventPlayer::kNone},
                                            {kCueFlight, AudioEventPlayer::kNone, kCueFlight, AudioEventPlayer::kNone}};
  // The sound object is moved before the cues are posted, so the launch is heard at the bubble and
  // not where the object stood before.
  presentation.updateSound(position, velocity);
  presentation.startSound(kLaunchCues, 2, owner != nullptr ? owner->getEntrant() : nullptr);
  presentation.launch(frame());
  KtLog::outputArgs("GAME", "Weapons: homing bubble of kart %d leaves at %.2f u/s%s\n", indexOf(owner), static_cast<double>(speed),
                    firedBackwards != 0 ? " to the rear" : "");
}

void HomingProjectilePowerupComponent::updateState(float dt) {
  if (isOwnerLocal()) {
    flightStep(dt, kFallFloor * gravityModifier);
    steer(dt);
    // steer() ends in move(), and a bubble that is no longer live afterwards is not tested against
    // karts. One without an instance is tested all the same.
    if (isLive() || instance == nullptr) checkContacts();
    sendState(dt);
    ownerProtection = ownerProtection - dt > 0.0f ? ownerProtection - dt : 0.0f;
    // Clamped to exactly zero, since updateHoming() compares launchTimer with 0.0f; a negative
    // rest would keep the bubble from ever matching its target's speed.
    launchTimer = launchTimer - dt > 0.0f ? launchTimer - dt : 0.0f;
  } else {
    remoteStep(dt);
    checkContacts();
  }
  applyTransform();
  updatePresentation();
}

void HomingProjectilePowerupComponent::steer(float dt) {
  updateHoming(dt);
  // Both wishes are reduced to directions, so the weights below alone set how strongly each one
  // pulls.
  const KtVector4 t = Utils::normalise(thrustSteering.velocity);
  const KtVector4 s = Utils::normalise(lockState == 1 ? targetSteering.velocity : splineSteering.velocity);
  const KtMatrix4 axes = frame();
  // f and r tell how far the wanted direction points ahead and to the right. A wish 30 degrees to
  // the right gives r = 0.5, which is a side push of 350 out of 700.
  const float f = Utils::dot(s, axes.col[2]);
  float r = Utils::dot(s, axes.col[0]);
  if (f < 0.0f) r = r < 0.0f ? -1.0f : 1.0f;  // wanted behind: turn hard
  // The blend slides the speed limit between the homing speed and kBaseSpeed: at speed 60, w = 1
  // gives 60 and w = 0.5 gives 52.5.
  const float w = ProjectileSteeringValues::get().spline.blend();
  float cap = w * speed + (1.0f - w) * kBaseSpeed;
  if (r > 0.5f) cap *= 1.0f - 0.3f * (2.0f * r - 1.0f);
  KtVector4 side = Utils::scale(axes.col[0], r * kSideWeight);
  // While searching, the pull toward the track line grows with searchWeight; a locked bubble gets
  // the full pull toward its kart.
  if (lockState == 0) side = Utils::scale(side, searchWeight);
  // The weights act as accelerations: a full side push adds 700 / 60, about 11.7, to the velocity
  // in a step of 1/60 s. The limit then shortens the whole vector, which keeps its direction.
  velocity = Utils::add(velocity, Utils::scale(Utils::add(Utils::scale(t, kThrustWeight), side), dt));
  const float length = Utils::length(velocity);
  if (length > cap) velocity = Utils::scale(velocity, cap / length);
  move(dt);
}

void HomingProjectilePowerupComponent::updateHoming(float dt) {
  const HomingTuning& t = HomingTuning::get();
  // Speed matching waits until launchTimer has run out, so a fresh bubble flies at the maximum for
  // its first 0.4 s even when it locks at once. Later a target at 40 with a multiplier of 1.2 asks
  // for 48, which a minimum of 50 raises to 50.
  if (homingTarget != nullptr && launchTimer == 0.0f) {
    speed = kartSpeed(*homingTarget) * t.targettingSpeedMult;
    if (speed < t.minSpeed) speed = t.minSpeed;
    else if (speed > t.maxSpeed) speed = t.maxSpeed;
  } else {
    speed = t.maxSpeed;
  }
  thrustSteering.speed = speed;
  // All three behaviours are updated in either lock state. The target one has to run before
  // keepsLock(), which reads its closeness and targetPoint.
  thrustSteering.update(speed, dt, position, orientation, velocity, physicsWorld, 1);
  splineSteering.speed = speed;
  splineSteering.update(dt, position, orientation, velocity, physicsWorld, findTrackKartAhead(), onGround);
  targetSteering.target = homingTarget;
  targetSteering.speed = speed;
  targetSteering.update(dt, position, orientation, velocity, physicsWorld);
  if (lockState == 1) {
    // A lost lock leaves homingTarget as it was, so the log can name the kart. The search starts
    // with the next update, where selectTarget() overwrites it.
    if (!keepsLock(dt)) {
      lockState = 0;
      KtLog::outputArgs("GAME", "Weapons: homing bubble of kart %d loses kart %d\n", indexOf(launch.owner), indexOf(homingTarget));
    }
    return;
  }
  lockTime += dt;
  // Smoothstep from 0 to 1 with flat ends: 0.125 s into the search u is 0.5 and the weight 0.5,
  // and from 0.25 s on it stays at 1. selectTarget() widens its cone by the same weight.
  const float u = std::fmin(kSearchRate * lockTime, 1.0f);
  searchWeight = 3.0f * u * u - 2.0f * u * u * u;
  homingTarget = selectTarget();
  if (homingTarget == nullptr) return;
  lockState = 1;
  lockTime = 0.0f;
  BubblePresentation::post({kCueLockOn, AudioEventPlayer::kNone, AudioEventPlayer::kNone, AudioEventPlayer::kNone}, homingTarget->getEntrant(),
                           nullptr, nullptr);
  KtLog::outputArgs("GAME", "Weapons: homing bubble of kart %d locks on kart %d\n", indexOf(launch.owner), indexOf(homingTarget));
}

bool HomingProjectilePowerupComponent::followable(const Kart& kart) const {
  // Shared by the search, the held lock and the choice of the kart ahead, so a new exclusion here
  // changes all three. The lead is positive when the owner is in front: a kart 900 behind is
  // refused, while one ahead of the owner gives a negative lead and passes.
  if (passed(&kart) || kart.getHitReaction() != 0 || ownerLead(kart) > kMaxLead) return false;
  return !kart.getGhostFlags().isGhostedOnly() && !kart.getGhostFlags().hasFlags(4);
}

bool HomingProjectilePowerupComponent::keepsLock(float dt) {
  if (homingTarget == nullptr || !followable(*homingTarget)) return false;
  lockTime += dt;
  // Full weight up to a closeness of 0.5, then falling: 0.75 gives 0.5 and 1 gives 0. It takes
  // effect when the aim test below drops the lock, as steer() then scales the track pull by it in
  // the same step.
  searchWeight = std::fmin(2.0f * (1.0f - targetSteering.closeness), 1.0f);
  const KtVector4 aim = Utils::normalise(Utils::sub(targetSteering.targetPoint, position));
  return Utils::dot(frame().col[2], aim) >= 0.0f;  // an aim point behind drops the lock
}

float HomingProjectilePowerupComponent::ownerLead(const Kart& kart) const {
  return launch.owner != nullptr ? launch.owner->getProgress().raceDistance - kart.getProgress().raceDistance : 0.0f;
}

// bound is a cosine, so a larger value means a narrower cone. score is written just before the
// true return; a refused kart leaves it alone.
bool HomingProjectilePowerupComponent::candidate(const Kart& kart, float bound, float& score) const {
  if (!followable(kart)) return false;
  const Entrant* mine = launch.owner != nullptr ? launch.owner->getEntrant() : nullptr;
  const Entrant* theirs = kart.getEntrant();
  // Team 0 means no team: two karts that both carry 0 may still target each other.
  if (mine == nullptr || theirs == nullptr || (mine->team != 0 && mine->team == theirs->team)) return false;
  if (kart.getDamage().getState() == KartDamage::kWrecked) return false;
  if (routeIndex(kart.getProgress().getCurrentVolume()) != routeIndex(splineSteering.volume)) return false;
  const KtVector4 d = Utils::sub(kartFrame(kart).col[3], position);
  const float squared = Utils::dot(d, d);
  // Compared as squares to save the root; the limit amounts to 40 units.
  if (squared >= kMaxDistanceSquared) return false;
  const float c = Utils::dot(frame().col[2], Utils::scale(d, 1.0f / std::sqrt(squared)));
  if (c <= bound) return false;
  // Lower is better, and the angle can outweigh distance: a kart 20 away at cosine 0.8 scores 400
  // * 0.2 = 80, while one 30 away straight ahead scores 0. Below cosine 0.5 the factor stays at
  // 0.5, so distance alone decides there.
  score = squared * (1.0f - std::fmin(std::fmax(c, 0.5f), 1.0f));
  return true;
}

bool HomingProjectilePowerupComponent::visible(const Kart& kart) const {
  const KtMatrix4 at = kartFrame(kart);
  // The ray ends above the kart's origin along the kart's own up axis, by the sticky height. Any
  // hit on the way counts as hidden.
  const KtVector4 to = Utils::add(at.col[3], Utils::scale(at.col[1], HomingTuning::get().flight.stickyHeight));
  BubbleRayHit hit;
  return !castRay(position, {to.x, to.y, to.z, 1.0f}, hit);
}

Kart* HomingProjectilePowerupComponent::selectTarget() {
  const float b = searchWeight;
  // Blends the cosines, not the angles: weight 0 gives 0.924, weight 1 gives 0.071, and 0.5 gives
  // about 0.497, a half angle near 60 degrees.
  const float bound = (1.0f - b) * kNarrowCone + b * kWideCone;
  float best = 1.0e38f;
  Kart* result = nullptr;
  for (uint32_t i = 0; i < launch.opponentCount; ++i) {
    Kart* kart = launch.opponents[i];
    float score = 0.0f;
    if (kart == nullptr || (kart == launch.target && launch.target != launch.owner)) continue;
    // The ray cast comes last, so it is spent on karts that would beat the best one so far. On
    // equal scores the earlier opponent stays.
    if (!candidate(*kart, bound, score) || score >= best || !visible(*kart)) continue;
    best = score;
    result = kart;
  }
  return result;
}

Kart* HomingProjectilePowerupComponent::findTrackKartAhead() {
  TrackSpace* space = splineSteering.trackSpace;
  if (space == nullptr) return nullptr;
  const float p = space->getTrackDistance(frame(), nullptr);
  const float lap = space->getVolumeListLength(0, 0);
  Kart* ahead = nullptr;
  Kart* first = nullptr;
  float aheadAt = 1.0e38f, firstAt = 1.0e38f;
  for (uint32_t i = 0; i < launch.opponentCount; ++i) {
    Kart* kart = launch.opponents[i];
    if (kart == nullptr || !followable(*kart)) continue;
    // Distances start again at the line, hence the two results: on a lap of 1000 with the bubble
    // at 950 and karts at 20 and 300, nobody lies ahead and the kart at 20 is returned. Distances
    // of a full lap or more are skipped.
    const float t = space->getTrackDistance(*kart->getWorldTransform(), kart->getProgress().getCurrentVolume());
    if (t >= lap) continue;
    if (t > p && t < aheadAt) ahead = kart, aheadAt = t;
    if (t < firstAt) first = kart, firstAt = t;  // near the lap's end: the first kart past the line
  }
  return ahead != nullptr ? ahead : first;
}

uint32_t HomingProjectilePowerupComponent::physicsTag() const { return KtPhysics::makeTag("HOME"); }

void HomingProjectilePowerupComponent::touchTerrain(const KtPhysicsContact& contact, const KtVector4& n,
                                                    const SurfaceMaterialProperties* surface) {
  const KtVector4 v = Utils::normalise(velocity);
  if (surface != nullptr && surface->driveable != 0) {
    onGround = 1;
    alignToGround(n, v);  // no travel direction: the last orientation stays
    verticalSpeed = 0.0f;
    return;
  }
  const KtVector4 wall = Utils::normalise(n);
  // Mirrors the travel direction at the wall. When the side probes hit, the part along the
  // bubble's up axis is removed, so the wall cannot send it up or down.
  KtVector4 r = Utils::sub(v, Utils::scale(wall, 2.0f * Utils::dot(v, wall)));
  KtMatrix4 axes = frame();
  if (groundProbes.sidesHit()) r = Utils::normalise(Utils::sub(r, Utils::scale(axes.col[1], Utils::dot(r, axes.col[1]))));
  position = {position.x + n.x * contact.separation * kPushOut, position.y + n.y * contact.separation * kPushOut,
              position.z + n.z * contact.separation * kPushOut, 1.0f};
  const KtVector4 side = Utils::normalise(Utils::cross(axes.col[1], r));
  // A zero cross product means the new direction runs along the up axis; no frame can be built
  // from that, so the old orientation stays.
  if (Utils::dot(side, side) > 0.0f) {
    axes.col[0] = side, axes.col[1] = Utils::normalise(Utils::cross(r, side)), axes.col[2] = r, axes.col[3] = position;
    orientation = quaternionOf(axes);
  }
  // For a mirrored direction this product is the sine of the angle between path and wall: 5
  // degrees gives 0.087 and the bubble slides on, 20 degrees gives 0.342 and it bursts.
  if (static_cast<double>(Utils::dot(wall, r)) > kBurstWall) {
    ++bursts;
    KtLog::outputArgs("GAME", "Weapons: homing bubble of kart %d bursts on a wall at (%.2f, %.2f, %.2f)\n", indexOf(launch.owner),
                      static_cast<double>(contact.position.x), static_cast<double>(contact.position.y),
                      static_cast<double>(contact.position.z));
    presentation.play(BubbleEffectValues::kBurst, frame());
    despawn();
  }
  velocity = Utils::scale(r, speed);
}

void HomingProjectilePowerupComponent::touchWeapon(WeaponPowerupComponent& other) {
  // the other projectiles, slicks, balloons and clouds: their own checks decide
  if (other.weaponType != kWeaponSafetyCar && other.weaponType != kWeaponBottleRocket) return;
  // Reported before despawn(), while the bubble is still in play.
  reportWeaponClash(other);
  despawn();
}

int32_t HomingProjectilePowerupComponent::hitKart(Kart& kart) {
  // A kart already passed is refused here, otherwise the bubble would hit it again on the next
  // step while both still overlap.
  if (!isOwnerLocal() || passed(&kart)) return 0;
  // A wrecked kart is sent no hit, yet it still uses up a pass or ends the bubble.
  if (kart.getDamage().getState() != KartDamage::kWrecked) {
    const float zero[3] = {};
    PowerupMessageHandlers::sendWeaponHit(this, kart, launch, zero);
  }
  const Entrant* entrant = launch.owner != nullptr ? launch.owner->getEntrant() : nullptr;
  const bool passThrough = entrant != nullptr && entrant->writablePerkFlag(kPassThroughPerk);
  // The count is tested before the write, which keeps the index inside hitKarts. Dropping the
  // target and the lock sends the bubble searching for another kart.
  if (passThrough && kart.getRacePosition().position != 0 && hitCount < kMaxPassed) {
    hitKarts[hitCount++] = &kart;
    homingTarget = nullptr;
    lockState = 0;
    KtLog::outputArgs("GAME", "Weapons: homing bubble of kart %d passes through kart %d\n", indexOf(launch.owner), kart.getIndex());
    return 1;
  }
  despawn();
  return 1;
}

void HomingProjectilePowerupComponent::applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position,
                                                      uint32_t victimState) {
  (void)record, (void)position;
  KtLog::outputArgs("GAME", "Weapons: homing bubble of kart %d hits kart %d\n", indexOf(launch.owner), kart.getIndex());
  postWeaponHit(kart, firedBackwards, 0, 0.0f, victimState);
  presentation.play(BubbleEffectValues::kTransition, *kart.getWorldTransform());
  kart.getAudio().postEvent(kCueHit, KartAudio::kNone, kCueHit, KartAudio::kNone, 8, 1, 2);
}

void HomingProjectilePowerupComponent::resetState() {
  // Quiet return to the parked state, without burst or end cue. The gravity modifier goes back to
  // 1 here, so a box left behind in one flight does not affect the next.
  presentation.stopTrails();
  hitCount = 0, hitKarts[0] = hitKarts[1] = nullptr;
  verticalSpeed = 0.0f;
  gravityModifier = 1.0f;
  park();
}

void HomingProjectilePowerupComponent::clearState() {
  presentation.stopTrails();
  // The burst uses the bubble's current frame, so it is played before park().
  presentation.play(BubbleEffectValues::kBurst, frame());
  presentation.endSound(kCueEnd);
  hitCount = 0, hitKarts[0] = hitKarts[1] = nullptr;
  park();
}
