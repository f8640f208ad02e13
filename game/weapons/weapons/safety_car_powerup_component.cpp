// The safety car: its states, the race bookkeeping that finds the leader, the speed cap around it,
// its contacts and its motion along the racing line.
#include "weapons/weapons/safety_car_powerup_component.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "framework/game_clock.h"
#include "framework/network/network_messaging.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_state.h"
#include "kart/kart_system.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_world.h"
#include "progression/entrants/entrant.h"
#include "track/effects/kart_skid_marks_system.h"
#include "track/track_space.h"
#include "track/track_space_volume.h"
#include "ui/utils/utils.h"
#include "weapons/powerups/powerup_manager.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/bottle_rocket_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/weapon_body.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

KT_DEFINE_TYPE(SafetyCarPowerupComponent, "SafetyCar", &WeaponPowerupComponent::s_typeInfo);

// The result is a void pointer, so the cast to the SplineJumpRider base has to happen here, where
// the compiler can still adjust the address. Other types are left to the weapon base class.
void* SafetyCarPowerupComponent::getInterface(const KtObjectTypeInfo* interfaceType) {
  if (interfaceType == &SplineJumpRider::s_typeInfo) return static_cast<SplineJumpRider*>(this);
  return WeaponPowerupComponent::getInterface(interfaceType);
}

namespace {
// Indexed by the state number, so the order must follow the state values. switchState checks the
// range against kStates before it reads an entry.
const char* const kSafetyCarStateNames[] = {"Escort", "Vanish", "Teleport", "Reappear", "(unused)", "CatchUp", "Pace"};

float safetyCarKartSpeed(const Kart& kart) {
  if (kart.getPhysics().body == nullptr) return 0.0f;
  const KtVector4 v = kart.getPhysics().getLinearVelocity();
  return std::sqrt(Utils::dot(v, v));
}

// Prefers the physics body's transform and falls back to the kart's world transform when it has no
// body, so callers need no check of their own.
KtMatrix4 safetyCarKartTransform(const Kart& kart) {
  return kart.getPhysics().body != nullptr ? kart.getPhysics().getTransform() : *kart.getWorldTransform();
}

// An insertion sort of a few entries (std::sort's unrolled start trips g++'s bounds warning on
// a fixed array this small).
template <class T, class Less>
void sortSmall(T* items, uint32_t count, Less less) {
  // Starting at 1 makes a count of 0 or 1 a no-op. Entries swap only when strictly less, so equal
  // ones keep their order.
  for (uint32_t i = 1; i < count; ++i)
    for (uint32_t j = i; j > 0 && less(items[j], items[j - 1]); --j) std::swap(items[j], items[j - 1]);
}

// A zero vector comes back as zero instead of being divided by its length, so callers can pass a
// difference of two equal points.
KtVector4 safetyCarUnit(const KtVector4& v) {
  const float n = std::sqrt(Utils::dot(v, v));
  return n > 0.0f ? Utils::scale(v, 1.0f / n) : KtVector4{};
}
} // namespace

SafetyCarTuning& SafetyCarTuning::get() {
  static SafetyCarTuning tuning;
  return tuning;
}

void SafetyCarTuning::load() {
  SafetyCarTuning& t = get();
  t.leadDist = RaceSystemWeapons::gameValue("weapon.safetycar.leaddist");
  t.teleportTimer = RaceSystemWeapons::gameValue("weapon.safetycar.teleportTimer");
  t.teleportRearDistance = RaceSystemWeapons::gameValue("weapon.safetycar.teleportRearDistance");
  t.groundDistance = RaceSystemWeapons::gameValue("weapon.safetycar.groundDistance");
  t.acceleration = RaceSystemWeapons::gameValue("weapon.safetycar.acceleration");
  t.velocityBlend = RaceSystemWeapons::gameValue("weapon.safetycar.velocityBlend");
  t.offsetBlend = RaceSystemWeapons::gameValue("weapon.safetycar.offsetBlend");
  t.minimumEdgeDist = RaceSystemWeapons::gameValue("weapon.safetycar.minimumEdgeDist");
  t.collisionForce = RaceSystemWeapons::gameValue("weapon.safetycar.collisionForce");
  t.minimumCatchupTime = RaceSystemWeapons::gameValue("weapon.safetycar.minimumCatchupTime");
  t.effectRange = RaceSystemWeapons::gameValue("weapon.safetycar.effectRange");
  // Kept as a pointer to the database entry, unlike the plain numbers above. applySpeedCap looks
  // up its curve on each call and slows nobody when the pointer is null.
  t.speedRamp = GameValueDatabase::findValue("weapon.safetycar.speedramp");
}

SafetyCarPowerupComponent::SafetyCarPowerupComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world)
    : WeaponPowerupComponent(weapons, world), pending(&KtMemorySystem::getDefault()),
      smoothing(NetPhysicsSmoothing::kSafetyCarPhysics, false, &KtMemorySystem::getDefault()), tracker(world) {
  weaponType = kWeaponSafetyCar;
  (void)pending.setCapacity(3, KtVector<int32_t>::kUnbounded);
}

SafetyCarPowerupComponent::~SafetyCarPowerupComponent() {
  releaseSoundObject();
  destroyPhysics();
}

// The spline and the time are stored here and passed to the tracker as well. updateState counts
// this copy down and clears both fields when the time runs out.
void SafetyCarPowerupComponent::startJump(SplineAnimationComponent* spline, float duration) {
  splineJumpSpline = spline;
  splineJumpDuration = duration;
  tracker.setJumpSpline(spline, duration);
}

// ---- states -------------------------------------------------------------------------------

KtErrorCode SafetyCarPowerupComponent::queueState(int32_t state) {
  // Only appends. switchState takes the entry in a later step, so a state's update or an animation
  // event can call this without the current state changing under it.
  KtErrorCode result = 0;
  if (pending.append(state) != 0) {
    // a queue that cannot grow drops the state; the peers are still told
    ++statesDropped;
    KtLog::warning("GAME", "SafetyCar: no room to queue state %d; dropped\n", state);
    result = KtErr::kNoMemory;
  }
  // Only the owning peer sends, so a state that another peer queues from its own animation events
  // stays local. The message goes out even when the append above failed.
  if (isOwnerLocal() && NetworkMessaging::get().isSessionActive()) PowerupMessageHandlers::sendSafetyCarState(*this, state);
  return result;
}

// The number is unsigned, so a negative one sent by a peer turns into a large value and fails the
// same bound.
bool SafetyCarPowerupComponent::acceptsNetState(uint32_t state) { return state < kStates && state != kSafetyCarUnused; }

// The animations, not timers, move the car through its vanishing. onVanish and onReappear queue no
// next state themselves, so without the last event of each sequence the car would stay in that
// state.
void SafetyCarPowerupComponent::onAnimEvent(uint32_t event) {
  switch (event) {
  case 161: showParts(kTyres | kWheels, false); break;
  case 167: showParts(kMainBody, false); break;
  case 170: showParts(kSteeringWheel, false); break;
  case 172: showParts(kDriver, false); break;
  case kVanishedEvent:
    showParts(kHelmet, false);
    (void)queueState(kSafetyCarTeleport);
    break;
  case 174: showParts(kTyres | kWheels, true); break;
  case 180: showParts(kMainBody, true); break;
  case 183: showParts(kSteeringWheel, true); break;
  case 185: showParts(kDriver, true); break;
  case kReappearedEvent:
    showParts(kHelmet, true);
    (void)queueState(kSafetyCarPace);
    break;
  default: break;
  }
}

// Enter and exit come from switchState with a dt of 0, and update comes once per updateState. A
// handler must therefore do timed work only in its update phase.
void SafetyCarPowerupComponent::runState(int32_t state, StatePhase phase, float dt) {
  switch (state) {
  case kSafetyCarEscort: onEscort(phase, dt); break;
  case kSafetyCarVanish: onVanish(phase, dt); break;
  case kSafetyCarTeleport: onTeleport(phase, dt); break;
  case kSafetyCarReappear: onReappear(phase, dt); break;
  case kSafetyCarCatchUp: onCatchUp(phase, dt); break;
  case kSafetyCarPace: onPace(phase, dt); break;
  default: break;  // 4 and None have no behaviour
  }
}

// Closes a fraction dt * acceleration of the difference, so the step shrinks near the target: from
// 40 toward 60 with a fraction of 0.1 gives 42. Callers that pass false for clampAtZero deal with
// negative speeds themselves afterwards.
void SafetyCarPowerupComponent::approach(float dt, bool clampAtZero) {
  currentSpeed += (targetSpeed - currentSpeed) * dt * SafetyCarTuning::get().acceleration;
  if (clampAtZero && currentSpeed < 0.0f) currentSpeed = 0.0f;
}

void SafetyCarPowerupComponent::follow(const Kart& kart, float dt) {
  const SafetyCarTuning& t = SafetyCarTuning::get();
  tracker.follow(safetyCarKartTransform(kart), t.minimumEdgeDist, t.offsetBlend * dt);
}

// The step goes first because the blend reads the tracker's velocity. onCatchUp and onPace call
// the two parts separately so that they can leave out the blend while the car is off the ground.
void SafetyCarPowerupComponent::stepTracker(float speed) {
  tracker.step(carTransform, speed);
  blendVelocity(speed);
}

void SafetyCarPowerupComponent::blendVelocity(float speed) {
  // an unjoined tracker gives nothing: the car drives straight on
  const KtVector4 wanted = tracker.joined != 0 ? tracker.velocity : Utils::scale(carTransform.col[2], speed);
  // Moves the velocity part of the way to the wanted one: 20 toward 40 with a blend of 0.25 gives
  // 25. updateState keeps the blend within 0 to 1, so it can't pass the target.
  velocity = Utils::add(velocity, Utils::scale(Utils::sub(wanted, velocity), velocityBlendOfFrame));
}

// Returns 0 when there is no owner kart or no track. Callers must treat 0 as an unknown length and
// not divide by it or wrap with it.
float SafetyCarPowerupComponent::lapLength() const {
  const TrackSpace* space = ownerKart != nullptr ? ownerKart->getProgress().trackSpace : nullptr;
  return space != nullptr ? space->getVolumeListLength(0, 0) : 0.0f;
}

float SafetyCarPowerupComponent::trackDistanceOf(const Kart& kart) const { return kart.getProgress().lapDistance; }

int32_t SafetyCarPowerupComponent::lapsOf(const Kart& kart) const {
  const float length = lapLength();
  // Written as a negated comparison so that a NaN length is refused along with zero and negative
  // ones.
  if (!(length > 0.0f)) return 0;
  // Race distance minus lap distance should be a whole number of laps. Rounding absorbs float
  // error: with a lap of 1000, a difference of 1999.8 counts as 2 laps where truncation would give
  // 1.
  return static_cast<int32_t>(std::lround((kart.getProgress().raceDistance - kart.getProgress().lapDistance) / length));
}

float SafetyCarPowerupComponent::gapToOwner() const {
  if (ownerKart == nullptr) return 0.0f;
  const float gap = lapDistance - trackDistanceOf(*ownerKart);
  // The gap is a forward distance round the lap, not a signed one. With a lap of 1000, a car at 50
  // and an owner at 950 give -900, which becomes 100.
  return gap < 0.0f ? gap + lapLength() : gap;
}

// Entry starts the timer and the effects on every peer, but only the owner's peer steers the car
// and decides when to leave the state.
void SafetyCarPowerupComponent::onEscort(StatePhase phase, float dt) {
  const SafetyCarTuning& t = SafetyCarTuning::get();
  const bool owner = isOwnerLocal() && ownerKart != nullptr;
  if (phase == kEnter) {
    if (owner) targetSpeed = ownerKart->getMaxForwardSpeed();
    teleportTimer = t.teleportTimer;
    playEffect(kFire);
    playEffect(kLights);
    return;
  }
  if (phase != kUpdate || !owner) return;
  const float ownerSpeed = safetyCarKartSpeed(*ownerKart);
  // The car pulls away at 1.5 times the owner's speed and drops to 0.9 once it is leadDist ahead,
  // so the owner closes up again: an owner at 40 gives 60, then 36. The floor of 10 gets the car
  // moving ahead of a standing owner.
  targetSpeed = 1.5f * ownerSpeed;
  if (gapToOwner() > t.leadDist) targetSpeed = 0.9f * ownerSpeed;
  else if (targetSpeed == 0.0f) targetSpeed = 10.0f;
  approach(dt);
  follow(*ownerKart, dt);
  stepTracker(currentSpeed);
  teleportTimer -= dt;
  // Passing the leading kart wins over an expired timer in the same frame. switchState runs before
  // the next update, so with an empty queue the request is made only once.
  if (updateLeader()) (void)queueState(kSafetyCarPace);
  else if (teleportTimer <= 0.0f) (void)queueState(kSafetyCarVanish);
}

void SafetyCarPowerupComponent::onVanish(StatePhase phase, float dt) {
  if (phase == kEnter) {
    sendRequest(3);  // the disappear animation; its events hide the parts and end in 173
    playEffect(kTeleportEffect);
    postSound(70, true);
    return;
  }
  // Comes before the owner test so that the effect stays on the car on every peer.
  if (phase == kUpdate) placeEffect(kTeleportEffect);
  if (phase != kUpdate || !isOwnerLocal() || ownerKart == nullptr) return;
  const float ownerSpeed = safetyCarKartSpeed(*ownerKart);
  // The car keeps driving while its parts disappear, matching the owner's speed or falling back a
  // little when it is already far enough ahead.
  targetSpeed = gapToOwner() > SafetyCarTuning::get().leadDist ? 0.9f * ownerSpeed : ownerSpeed;
  approach(dt);
  stepTracker(currentSpeed);
}

// Only the owner's peer picks the new place. When no leader can be found relocateAheadOfLeader
// returns without queueing Reappear, and this update tries again on the next frame.
void SafetyCarPowerupComponent::onTeleport(StatePhase phase, float) {
  if (phase != kUpdate || !isOwnerLocal()) return;
  relocateAheadOfLeader();
}

void SafetyCarPowerupComponent::onReappear(StatePhase phase, float dt) {
  if (phase == kEnter) {
    // The owner's peer has already advanced the counter in relocateAheadOfLeader, so each peer
    // counts a teleport once. The value runs from 0 to 3 and wraps.
    if (!isOwnerLocal()) teleportCounter = (teleportCounter + 1) % 4;
    // A fallback for the owner's peer: controlSpeed counts the three seconds down and then shows
    // all parts, whatever the animation events have done by then.
    reappearTimer = 3.0f;
    sendRequest(4);  // the reappear animation; its events show the parts and end in 186
    playEffect(kReappearEffect);
    postSound(69, true);
    return;
  }
  if (phase == kUpdate) placeEffect(kReappearEffect);
  if (!isOwnerLocal() || leader == nullptr) return;
  if (phase == kExit) {
    // Hands the next state the leader's speed. The car was stepped at that speed here without
    // currentSpeed being set, so Pace would otherwise start from an unrelated value.
    currentSpeed = safetyCarKartSpeed(*leader);
    return;
  }
  follow(*leader, dt);
  const TrackSpaceVolume* at = leader->getProgress().getCurrentVolume();
  // Following is on only while the leader's current volume is also its main volume. A leader
  // outside any volume turns it off.
  tracker.following = at != nullptr && leader->getProgress().getMainVolume() == at ? 1 : 0;
  stepTracker(safetyCarKartSpeed(*leader));
}

void SafetyCarPowerupComponent::onCatchUp(StatePhase phase, float dt) {
  const SafetyCarTuning& t = SafetyCarTuning::get();
  if (phase == kEnter) {
    // Set once on entry from the leader's top speed, not its present speed, so the target stays
    // the same for the whole chase even if the leader slows down.
    if (isOwnerLocal() && leader != nullptr) targetSpeed = 1.2f * leader->getMaxForwardSpeed();
    catchUpTimer = t.minimumCatchupTime;
    tracker.following = 0;
    return;
  }
  if (phase == kExit) {
    catchUpTimer = 0.0f;
    tracker.following = 1;
    return;
  }
  if (!isOwnerLocal()) return;
  // While a boost runs, the state's own approach is skipped. Negative speeds are let through here
  // because the branch below resets them to zero.
  if (boostTimer == 0.0f) approach(dt, false);
  // During a jump the car takes the target speed at once and the minimum catch-up time stands
  // still, so time spent in the air doesn't count against it.
  if (inJump()) {
    currentSpeed = targetSpeed;
  } else {
    if (currentSpeed < 0.0f) currentSpeed = 0.0f;
    catchUpTimer -= dt;
  }
  tracker.step(carTransform, currentSpeed);
  // Off the ground the velocity is left alone, since controlSpeed reads it back from the physics
  // body there and a blend toward the line would disturb the fall.
  if (grounded != 0) blendVelocity(currentSpeed);
  // Giving up needs both the minimum time used up and a deficit of more than 100. A car that is 80
  // behind with its timer at zero goes on driving.
  if (updateLeader()) (void)queueState(kSafetyCarPace);
  else if (catchUpTimer <= 0.0f && leader != nullptr && leader->getProgress().raceDistance - cumulativeDistance > 100.0f)
    (void)queueState(kSafetyCarVanish);
}

void SafetyCarPowerupComponent::onPace(StatePhase phase, float dt) {
  const SafetyCarTuning& t = SafetyCarTuning::get();
  if (phase == kEnter) {
    aheadOfLeader = 1;
    showParts(kAllParts, true);
    // Sent on each entry into this state. clearState sends event 99 as its counterpart when the
    // car ends.
    sendPerkEvent(98);
    return;
  }
  if (phase == kExit) {
    tracker.following = 0;
    return;
  }
  if (!isOwnerLocal()) return;
  (void)updateLeader();
  if (leader == nullptr) return;
  const float leaderSpeed = safetyCarKartSpeed(*leader);
  targetSpeed = 1.2f * leaderSpeed;
  if (inJump()) {
    currentSpeed = targetSpeed;
  } else {
    const float lead = cumulativeDistance - leader->getProgress().raceDistance;
    // The change takes effect at the next switchState, so the rest of this update still runs as
    // Pace.
    if (lead < 0.0f) (void)queueState(kSafetyCarCatchUp);
    // Within leadDist the target is 1.2 times the leader's speed and beyond it 0.9, so a leader at
    // 50 gives 60 or 45. A leader at 30 gives 36 within the distance, which the floor below raises
    // to 50.
    if (lead > t.leadDist) targetSpeed = 0.9f * leaderSpeed;
    // in front but too close: never crawl
    if (lead < t.leadDist && targetSpeed < 50.0f) targetSpeed = 50.0f;
    approach(dt, false);
  }
  // approach only nears its target by ever smaller steps, so a car waiting for a stopped leader
  // would creep on. This makes it stand still, and also clears the negative speeds that approach
  // was allowed to produce.
  if (currentSpeed < 0.5f) currentSpeed = 0.0f;
  follow(*leader, dt);
  tracker.step(carTransform, currentSpeed);
  if (grounded != 0) {
    if (currentSpeed == 0.0f) velocity = KtVector4{};
    else blendVelocity(currentSpeed);
  }
}

// Ahead of the leader by the lead distance and ten metres, on the racing line when the tracker has
// one, else straight ahead of the leader.
void SafetyCarPowerupComponent::relocateAheadOfLeader() {
  const SafetyCarTuning& t = SafetyCarTuning::get();
  if (leader == nullptr) (void)updateLeader();
  if (leader == nullptr) return;
  const KtMatrix4 l = safetyCarKartTransform(*leader);
  const float length = lapLength();
  // The wrap below keeps distance and laps in step. With a lap of 1000, a rear distance of 50 and
  // a leader at 980 with 2 laps done, d is 1030, which becomes 30 with 3 laps, a total of 3030.
  float d = trackDistanceOf(*leader) + t.teleportRearDistance;
  // the leader's laps as its race distance counts them (the lap number starts at 1 on the first)
  int32_t laps = lapsOf(*leader);
  if (length > 0.0f && d > length) d -= length, ++laps;
  // Covers a rear distance that is negative and reaches back over the line.
  if (d < 0.0f) d += length, --laps;
  lapCount = laps > 0 ? laps : 0;
  KtMatrix4 p = l;
  const float ahead = t.leadDist + 10.0f;
  if (tracker.joined != 0) {
    tracker.forceMainRoute();
    tracker.getTransformAtDistance(p, tracker.getDistanceAlong(l) + ahead);
  } else {
    // Only the position moves. The orientation stays the leader's, copied into p above.
    p.col[3] = {l.col[3].x + l.col[2].x * ahead, l.col[3].y + l.col[2].y * ahead, l.col[3].z + l.col[2].z * ahead, 1.0f};
  }
  // the line may run under the road's surface: the car arrives at its hover height above it
  SafetyCarRayHit ground;
  // The ray reaches from three units above the point to three below it. Without a driveable hit
  // the car keeps the point already chosen.
  const KtVector4 top{p.col[3].x, p.col[3].y + 3.0f, p.col[3].z, 1.0f};
  const KtVector4 bottom{p.col[3].x, p.col[3].y - 3.0f, p.col[3].z, 1.0f};
  if (castRay(top, bottom, ground) && ground.driveable != 0) {
    p.col[3] = {ground.position.x + ground.normal.x * t.groundDistance, ground.position.y + ground.normal.y * t.groundDistance,
                ground.position.z + ground.normal.z * t.groundDistance, 1.0f};
  }
  cumulativeDistance = d + static_cast<float>(lapCount) * length;
  // Must be set along with lapCount. If the old value stayed, say 950 while the new place is at
  // 30, updateLapDistance would take the drop for a crossed line and add a second lap.
  lapDistance = d - 1.0f;
  carTransform = p;
  // The remembered transform, heading and roll position move too, so the next frame compares
  // against the new place and not the spot where the car vanished.
  lastTransform = p;
  previousForward = p.col[2];
  lastRollPosition = p.col[3];
  velocity = KtVector4{};
  // The body has to move as well, because controlSpeed copies its position into carTransform on
  // the next frame and would pull the car back to the old place.
  if (body != nullptr) {
    body->setTransform(p, 1);
    body->setSecondaryTransform(p);
    body->setLinearVelocity(KtVector4{});
  }
  teleportCounter = (teleportCounter + 1) % 4;
  KtLog::outputArgs("GAME", "SafetyCar of kart %d: reappears ahead of kart %d at %.2f s\n", ownerKart != nullptr ? ownerKart->getIndex() : -1,
                    leader->getIndex(), static_cast<double>(GameClock::getRaceTime()));
  (void)queueState(kSafetyCarReappear);
}

// ---- race bookkeeping ---------------------------------------------------------------------

bool SafetyCarPowerupComponent::updateLeader() {
  // Finds the kart with the greatest race distance; on a tie the first one visited stays. The
  // result is true only when the car itself is strictly ahead of that kart.
  Kart* best = nullptr;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next())
    if (best == nullptr || it.current->getProgress().raceDistance > best->getProgress().raceDistance) best = it.current;
  if (best == nullptr) return false;
  const float bestDistance = best->getProgress().raceDistance;
  const float length = lapLength();
  // A car more than a lap behind is credited with one lap per call. With a lap of 1000, a best of
  // 2600 and a car at 1500, the car becomes 2500. lapCount must rise too, since updateLapDistance
  // rebuilds the total from it.
  if (length > 0.0f && bestDistance - cumulativeDistance > length) {
    ++lapCount;
    cumulativeDistance += length;
  }
  leader = best;
  if (cumulativeDistance > bestDistance) {
    aheadOfLeader = 1;
    return true;
  }
  return false;
}

// Both the speed cap and the contacts ask this. Team 0 counts as no team, so two karts with team 0
// don't spare each other.
bool SafetyCarPowerupComponent::spares(const Kart& kart) const {
  if (&kart == ownerKart) return true;
  const Entrant* mine = ownerKart != nullptr ? ownerKart->getEntrant() : nullptr;
  return mine != nullptr && kart.getEntrant() != nullptr && mine->team != 0 && kart.getEntrant()->team == mine->team;
}

float SafetyCarPowerupComponent::closeness(float diff, float range) {
  const float a = std::fabs(diff);
  float t = 0.0f;
  // Tested first so that a range of 0 returns before the division. Inside the range the result
  // falls evenly on both sides: a difference of 25 or -25 in a range of 100 gives 0.75.
  if (a >= range) t = 0.0f;
  else if (a == 0.0f) t = 1.0f;
  else t = 1.0f - std::fabs(diff / range);
  // Also turns a NaN into 0, because both comparisons fail for it.
  return t >= 0.0f && t <= 1.0f ? t : 0.0f;
}

// Called on every peer, not only the owner's. The cap works only while the car chases or leads the
// field, so Escort, Vanish, Teleport and Reappear slow nobody.
void SafetyCarPowerupComponent::applySpeedCap() {
  slowedKarts = 0;
  if (currentState != kSafetyCarCatchUp && currentState != kSafetyCarPace) return;
  const SafetyCarTuning& t = SafetyCarTuning::get();
  const GameValueControlCurve* curve = t.speedRamp != nullptr ? GameValueCurve::getControlPoints(t.speedRamp->value) : nullptr;
  uint32_t slowedBits = 0;
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    Kart& kart = *it.current;
    if (spares(kart) || kart.getIndex() < 0) continue;
    // Compares race distance, not place on the track. A kart one lap down right beside the car is
    // a whole lap away here and keeps its speed if the range is shorter than a lap.
    const float closeness = SafetyCarPowerupComponent::closeness(cumulativeDistance - kart.getProgress().raceDistance, t.effectRange);
    const float f = curve != nullptr ? GameValueCurve::sample(*curve, closeness) : 1.0f;
    kart.applySpeedMultiplier(f);
    if (f >= 1.0f) continue;
    ++slowedKarts;
    // A shift by 32 or more is undefined, so higher indices get no bit. The bits of the previous
    // pass let the log report the start of a slowdown instead of each frame of it.
    const uint32_t bit = kart.getIndex() < 32 ? 1u << kart.getIndex() : 0u;
    slowedBits |= bit;
    if ((m_slowedBits & bit) == 0)
      KtLog::outputArgs("GAME", "SafetyCar of kart %d: slows kart %d to %.2f at %.2f s\n", ownerKart != nullptr ? ownerKart->getIndex() : -1,
                        kart.getIndex(), static_cast<double>(f), static_cast<double>(GameClock::getRaceTime()));
  }
  m_slowedBits = slowedBits;
}

// ---- contacts -----------------------------------------------------------------------------

void SafetyCarPowerupComponent::touchKarts(Kart* const* karts, uint32_t count) {
  Kart* now[kMaxTouching] = {};
  uint32_t n = 0;
  bool hitOne = false;
  for (uint32_t i = 0; i < count; ++i) {
    Kart* kart = karts[i];
    // A ghosted kart isn't entered in the list either, so if it stops being ghosted while still
    // overlapping the car, that counts as a new contact.
    if (kart == nullptr || kart->getGhostFlags().isGhosted() || spares(*kart)) continue;
    bool was = false;
    for (uint32_t j = 0; j < touchingCount; ++j) was = was || touching[j] == kart;
    // a lasting contact is one hit, not one a frame (that would flood the reliable channel)
    if (!was && !hitOne) {
      (void)hitKart(*kart);
      hitOne = true;  // one kart a frame
    }
    if (n < kMaxTouching) now[n++] = kart;
  }
  // Copies every slot, not just n of them, so the entries past the count become null and no stale
  // kart pointers remain.
  for (uint32_t i = 0; i < kMaxTouching; ++i) touching[i] = now[i];
  touchingCount = n;
}

// What the sensing box overlaps this frame: the karts go to touchKarts, and every weapon simulated
// here that touches the car ends, after the scan (its shapes are parked as it goes). The car's
// body is simulated, so the step's workers build its pairs in an order of their own: the karts
// are taken in kart order and the weapons in launch order, the same with any number of workers.
void SafetyCarPowerupComponent::checkContacts() {
  if (currentState == kSafetyCarNone || senseBox == nullptr || physicsWorld == nullptr) return;
  physicsWorld->gatherContacts(senseBox, 0, 3);
  Kart* karts[kMaxTouching] = {};
  WeaponPowerupComponent* weapons[kMaxTouching] = {};
  uint32_t kartCount = 0;
  uint32_t weaponCount = 0;
  const uint32_t found = physicsWorld->getGatheredContactCount(0);
  for (uint32_t i = 0; i < found; ++i) {
    const WeaponBodyContact c = WeaponBody::ownerOf(physicsWorld->getGatheredContact(0, i));
    // One kart can turn up in several gathered contacts, so it is searched for before it is added.
    // Karts beyond kMaxTouching are left out.
    if (c.kart != nullptr && std::find(karts, karts + kartCount, c.kart) == karts + kartCount && kartCount < kMaxTouching)
      karts[kartCount++] = c.kart;
    // Only weapons this peer owns may be ended here. The test of removing keeps a weapon that is
    // already on its way out from being despawned a second time.
    const bool ends = c.weapon != nullptr && c.weapon != this && c.weapon->isLive() && c.weapon->isOwnerLocal() && c.weapon->active != 0 &&
                      c.weapon->removing == 0;
    if (ends && std::find(weapons, weapons + weaponCount, c.weapon) == weapons + weaponCount && weaponCount < kMaxTouching)
      weapons[weaponCount++] = c.weapon;
  }
  sortSmall(karts, kartCount, [](const Kart* a, const Kart* b) { return a->getIndex() < b->getIndex(); });
  const auto launched = [](const WeaponPowerupComponent* w) {
    // The tuple compares owner index first, then launch sequence, then type, so the order depends
    // on launch data and not on the order of the contacts.
    return std::make_tuple(w->launch.owner != nullptr ? w->launch.owner->getIndex() : -1, w->ownerSequence, w->weaponType);
  };
  sortSmall(weapons, weaponCount, [&](const WeaponPowerupComponent* a, const WeaponPowerupComponent* b) { return launched(a) < launched(b); });
  touchKarts(karts, kartCount);
  for (uint32_t i = 0; i < weaponCount; ++i) {
    KtLog::outputArgs("GAME", "SafetyCar of kart %d: ends %s of kart %d at %.2f s\n", ownerKart != nullptr ? ownerKart->getIndex() : -1,
                      RaceSystemWeapons::typeName(weapons[i]->weaponType),
                      weapons[i]->launch.owner != nullptr ? weapons[i]->launch.owner->getIndex() : -1,
                      static_cast<double>(GameClock::getRaceTime()));
    weapons[i]->despawn();
  }
}

// Returns the number of hit messages sent, 0 or 1. The push below doesn't depend on it: a kart
// that can't be hit at the moment is still shoved away, while one on a spline jump is left alone
// entirely.
int32_t SafetyCarPowerupComponent::hitKart(Kart& kart) {
  if (kart.getIndex() < 0 || kart.isSplineJumpActive()) return 0;
  int32_t sent = 0;
  if (kart.isHittable()) {
    const float zero[3] = {};
    PowerupMessageHandlers::sendWeaponHit(this, kart, launch, zero);
    ++hitsSent;
    sent = 1;
    KtLog::outputArgs("GAME", "SafetyCar of kart %d: hits kart %d at %.2f s\n", ownerKart != nullptr ? ownerKart->getIndex() : -1,
                      kart.getIndex(), static_cast<double>(GameClock::getRaceTime()));
  }
  // The push points from the car to the kart with the same strength at any distance. If both are
  // at the same point there is no direction, and no impulse is applied.
  const KtVector4 away = Utils::sub(safetyCarKartTransform(kart).col[3], carTransform.col[3]);
  if (Utils::dot(away, away) > 0.0f && kart.getPhysics().body != nullptr)
    kart.getPhysics().applyImpulse(Utils::scale(safetyCarUnit(away), SafetyCarTuning::get().collisionForce));
  return sent;
}

void SafetyCarPowerupComponent::applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) {
  (void)position;
  postWeaponHit(record, kart, victimState, launch.ownerMode == 3 || record.ownerMode == 1 ? 1u : 0u);
}

void SafetyCarPowerupComponent::refreshLifetime() {
  postSound(66, false);
  if (system != nullptr) system->resetLifetime(this);
}

// ---- motion -------------------------------------------------------------------------------

bool SafetyCarPowerupComponent::groundFromProbes(const KtVector4* points, const KtVector4* normals, uint32_t hits, const KtVector4& up,
                                                 KtVector4& normal) {
  if (hits >= 3) {
    // The first three hit points span the ground plane and further ones are ignored. The sign of
    // the cross product depends on the order of the points, so the next line turns the normal to
    // the side of up.
    normal = safetyCarUnit(Utils::cross(Utils::sub(points[1], points[0]), Utils::sub(points[2], points[0])));
    if (Utils::dot(normal, up) < 0.0f) normal = Utils::scale(normal, -1.0f);
    return true;
  }
  if (hits == 2) {
    normal = Utils::scale(Utils::add(normals[0], normals[1]), 0.5f);
    return true;
  }
  // A single hit supplies its normal but still returns false, so at least two probes must touch
  // for the car to count as supported. Without any hit the normal is straight up.
  normal = hits == 1 ? normals[0] : KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
  return false;
}

float SafetyCarPowerupComponent::steerAngle(const KtVector4& previousForward, const KtVector4& travel, const KtVector4& side) {
  float d = Utils::dot(safetyCarUnit(previousForward), safetyCarUnit(travel));
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
  // Travel that points backwards is treated as a right angle.
  d = d < 0.0f ? 0.0f : (d > 1.0f ? 1.0f : d);
  // The change of heading in one frame is small, so it is multiplied by ten before the limit: 0.01
  // radians becomes 0.1. The sign comes from which side the travel points to.
  float angle = 10.0f * std::acos(d);
  if (angle > kMaxSteer) angle = kMaxSteer;
  return Utils::dot(travel, side) < 0.0f ? -angle : angle;
}

// ---- life ---------------------------------------------------------------------------------

void SafetyCarPowerupComponent::sendPerkEvent(int32_t id) {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    it.get()->perkMachine.handleEvent(PerkEvent{id, it.get(), nullptr});
}

void SafetyCarPowerupComponent::setEntrantFlags(uint8_t on) {
  // The two pointers can differ or be null, so each is checked by itself. Clearing has to happen
  // before resetState sets launch.owner to null.
  for (Kart* kart : {launch.owner, ownerKart})
    if (kart != nullptr && kart->getEntrant() != nullptr && kart->getEntrant()->linkedRecord != nullptr) kart->getEntrant()->linkedRecord->safetyCar = on;
}

void SafetyCarPowerupComponent::launchWeapon() {
  if (PowerupManager* manager = PowerupManager::get()) manager->activeSafetyCar = this;
  Kart* owner = launch.owner;
  ownerKart = owner;
  // The body must exist before the placing and the velocity set-up further down use it.
  createPhysics();
  createSoundObject();
  takeSkidTrail();
  spawnRiders();
  lookUpRig();
  if (owner != nullptr) {
    // The books start from the owner's own laps and distances, so the car is compared fairly with
    // the other karts from its first frame.
    lapCount = lapsOf(*owner);
    cumulativeDistance = owner->getProgress().raceDistance;
    lapDistance = owner->getProgress().lapDistance;
    placeAtOwner();
    const float ownerSpeed = safetyCarKartSpeed(*owner);
    // Adds the owner's speed to what the car already has. For an owner that is practically
    // standing still the speed becomes 1, so the car still starts with some motion.
    currentSpeed = ownerSpeed * ownerSpeed > 1.4210855e-14f ? currentSpeed + ownerSpeed : 1.0f;
  }
  velocity = Utils::scale(carTransform.col[2], currentSpeed);
  if (body != nullptr) {
    body->setLinearVelocity(velocity);
    body->setSimulated(1);
  }
  teleportTimer = SafetyCarTuning::get().teleportTimer;
  // Joins from carTransform, so it has to come after placeAtOwner. If the tracker isn't joined,
  // blendVelocity drives the car straight ahead.
  tracker.join(carTransform);
  tracker.setParameter(AiSplineTracker::kTargetAboveGroundDist, SafetyCarTuning::get().groundDistance);
  tracker.setParameter(AiSplineTracker::kVelocityLookahead, 7.5f);
  tracker.onSpline = 1;
  teleportCounter = 0;
  setEntrantFlags(1);
  // With no current state, the first switchState runs no exit phase before it enters Escort.
  currentState = kSafetyCarNone;
  pending.clear();
  (void)pending.append(kSafetyCarEscort);  // the first state is every peer's own: no message
  showParts(kAllParts, true);
  lastRollPosition = carTransform.col[3];
  touchingCount = 0;
  m_slowedBits = 0;
  postSound(66, false);
  postSound(72, false);
  startEngineLoop();
  KtLog::outputArgs("GAME", "SafetyCar of kart %d: out at %.2f s\n", owner != nullptr ? owner->getIndex() : -1,
                    static_cast<double>(GameClock::getRaceTime()));
}

// The next queued state, one a frame: the old one's exit, then the new one's entry.
void SafetyCarPowerupComponent::switchState() {
  if (pending.count() == 0) return;
  const int32_t next = pending[0];
  // Removed before the handlers run, so a state they queue lands behind the ones still waiting.
  pending.remove(0);
  if (currentState != kSafetyCarNone) runState(currentState, kExit, 0.0f);
  currentState = next;
  KtLog::outputArgs("GAME", "SafetyCar of kart %d: %s at %.2f s\n", ownerKart != nullptr ? ownerKart->getIndex() : -1,
                    next >= 0 && next < static_cast<int32_t>(kStates) ? kSafetyCarStateNames[next] : "?",
                    static_cast<double>(GameClock::getRaceTime()));
  runState(currentState, kEnter, 0.0f);
}

// The owner's speed control before the state runs: probes, pads, the approach, the reappear timer.
void SafetyCarPowerupComponent::controlSpeed(float dt) {
  if (body != nullptr && body->isSimulated()) {
    // where the physics step took the body
    KtVector4 at;
    body->getPosition(at);
    carTransform.col[3] = {at.x, at.y, at.z, 1.0f};
    // In the air the physics step decides the velocity, gravity included, so it is read back. On
    // the ground or in a jump the value the states computed is kept.
    if (grounded == 0 && !inJump()) body->getLinearVelocity(velocity);
  }
  wasGrounded = grounded;
  probeGround();
  checkBoostSurface(dt);
  // This runs in addition to the approach in the state handlers, with a fixed rate of 2: from 40
  // toward 60 at a dt of 0.02 gives 40.8.
  currentSpeed = currentSpeed + (targetSpeed - currentSpeed) * 2.0f * dt;
  if (currentSpeed < 0.0f) currentSpeed = 0.0f;
  if (reappearTimer > 0.0f) {
    reappearTimer -= dt;
    if (reappearTimer <= 0.0f) reappearTimer = 0.0f, showParts(kAllParts, true);
  }
}

// A drop of more than half a lap in the track distance is a new lap.
void SafetyCarPowerupComponent::updateLapDistance(float dt) {
  const float length = lapLength();
  const TrackSpace* space = ownerKart != nullptr ? ownerKart->getProgress().trackSpace : nullptr;
  TrackSpaceVolume* found = nullptr;
  if (space != nullptr) {
    // The last found volume serves as a starting hint. If that search fails, a second one runs
    // without a hint.
    found = space->findVolumeAt(carTransform.col[3], volumeHint, 0);
    if (found == nullptr) found = space->findVolumeAt(carTransform.col[3], nullptr, 1);
    if (found != nullptr) volumeHint = found;
  }
  // off every volume (or without a track) the car counts what it drives
  const float d = found != nullptr ? space->getTrackDistance(carTransform, found) : lapDistance + std::sqrt(Utils::dot(velocity, velocity)) * dt;
  // With a lap of 1000, going from 990 to 5 is a drop of 985, more than 500, and counts a lap. A
  // small step backwards stays far below the half and changes nothing.
  if (found != nullptr && length > 0.0f && lapDistance - d > 0.5f * length) ++lapCount;
  lapDistance = d;
  cumulativeDistance = d + static_cast<float>(lapCount) * length;
}

// A car off the ground (not jumping) for two seconds has left the track: it vanishes and comes
// back ahead of the leader rather than fall for ever.
void SafetyCarPowerupComponent::watchGround(float dt) {
  airTime = grounded != 0 || inJump() ? 0.0f : airTime + dt;
  if (airTime < kLostGroundTime) return;
  // Reset before the checks below, so when one of them returns, the next attempt comes only after
  // another full wait.
  airTime = 0.0f;
  // The other states are already part of vanishing and coming back, and queueing Vanish again
  // would restart the sequence.
  if (currentState != kSafetyCarEscort && currentState != kSafetyCarCatchUp && currentState != kSafetyCarPace) return;
  if (pending.count() != 0) return;
  KtLog::outputArgs("GAME", "SafetyCar of kart %d: lost the ground at %.2f s\n", ownerKart != nullptr ? ownerKart->getIndex() : -1,
                    static_cast<double>(GameClock::getRaceTime()));
  (void)queueState(kSafetyCarVanish);
}

// The order matters: the leader is found before switchState so that entry code can use it, the
// speed control runs before the state's update, and the body is driven last with the velocity that
// update produced.
void SafetyCarPowerupComponent::updateState(float dt) {
  contactPush = KtVector4{};
  const float blend = SafetyCarTuning::get().velocityBlend * dt;
  // Limited to 1 so that a long frame brings the velocity to the wanted one at most and never past
  // it.
  velocityBlendOfFrame = blend < 0.0f ? 0.0f : (blend > 1.0f ? 1.0f : blend);
  const bool owner = isOwnerLocal();
  if (!owner) applyNetCorrection();
  if (owner) (void)updateLeader();
  switchState();
  if (owner) controlSpeed(dt);
  checkContacts();
  applySpeedCap();
  runState(currentState, kUpdate, dt);
  if (owner) {
    updateLapDistance(dt);
    // off the ground and off the line (not jumping): pulled back toward it
    if (grounded == 0 && !inJump() && tracker.lateralDistanceSquared > 1.1920929e-7f) {
      // The pull grows with the squared distance and is full from 10 units on: 5 units off gives
      // 25 / 100 = 0.25.
      const float f = tracker.lateralDistanceSquared / 100.0f < 1.0f ? tracker.lateralDistanceSquared / 100.0f : 1.0f;
      velocity = Utils::sub(velocity, Utils::scale(tracker.sideNormal, f));
    }
    driveBody(dt);
    watchGround(dt);
  } else {
    // On a peer that doesn't own the car and has no body for it, nothing else moves the car
    // between corrections, so its position is advanced by hand.
    if (body == nullptr) {
      const KtVector4 at = carTransform.col[3];
      carTransform.col[3] = {at.x + velocity.x * dt, at.y + velocity.y * dt, at.z + velocity.z * dt, 1.0f};
    }
    lastTransform = carTransform;
    presentTransform();
    ticket.unregister();
  }
  if (splineJumpSpline != nullptr && splineJumpDuration > 0.0f) {
    splineJumpDuration -= dt;
    if (splineJumpDuration <= 0.0f) splineJumpSpline = nullptr, splineJumpDuration = 0.0f;
  }
  updateAnimation(dt);
  if (isEffectLive(kLights)) placeEffect(kLights);
  updateSound();
}

void SafetyCarPowerupComponent::clearState() {
  // resetState clears all three conditions, so a second call after the end sends no event, starts
  // no cooldown and plays no effect again.
  if (currentState == kSafetyCarNone && pending.count() == 0 && launch.owner == nullptr) return;  // never launched
  if (aheadOfLeader != 0) sendPerkEvent(99);
  if (PowerupManager* manager = PowerupManager::get()) {
    manager->startCooldown(3);
    // Another safety car may have taken the slot since, and its entry must stay.
    if (manager->activeSafetyCar == this) manager->activeSafetyCar = nullptr;
  }
  setEntrantFlags(0);
  laySkidMark(false);
  playEffect(kDisappear);
  stopEffect(kLights);
  endSounds();
  KtLog::outputArgs("GAME", "SafetyCar of kart %d: ends at %.2f s\n", ownerKart != nullptr ? ownerKart->getIndex() : -1,
                    static_cast<double>(GameClock::getRaceTime()));
  // Comes last because it clears the owner that the flags above still need.
  resetState();
}

void SafetyCarPowerupComponent::resetState() {
  // Read before anything is cleared. It keeps a component that was never launched from sending the
  // animation request and playing the sound below.
  const bool wasOut = currentState != kSafetyCarNone || launch.owner != nullptr;
  park();
  currentState = kSafetyCarNone;
  pending.clear();
  targetSpeed = currentSpeed = 0.0f;
  teleportCounter = 0;
  reappearTimer = 0.0f;
  // Starts out as grounded, so the time in the air doesn't begin to count before the first probe
  // has run.
  grounded = wasGrounded = 1;
  landingPredicted = wasJumping = 0;
  airTime = 0.0f;
  clip = 0;
  for (uint8_t& flag : probeFlags) flag = 0;
  touchingCount = 0;
  splineJumpSpline = nullptr;
  splineJumpDuration = 0.0f;
  stopEffect(kLights);
  if (wasOut) {
    sendRequest(4);
    postSound(73, false);
  }
  showParts(kAllParts, false);
  releaseRig();
  releaseSkidTrail();
  launch.owner = nullptr;
}
