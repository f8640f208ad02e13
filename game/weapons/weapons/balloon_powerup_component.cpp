// The balloon: clusters, placement, expansion, contacts, hits and the confetti of the hit karts.
#include "weapons/weapons/balloon_powerup_component.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_event_player.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_state.h"
#include "kart/kart_system.h"
#include "progression/entrants/entrant.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_text.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/bottle_rocket_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"
#include "weapons/weapons/weapon_state_sends.h"

#include <cmath>

// Runs balloons from the use of the powerup to the pop. startCluster() spawns them and place()
// picks a turn and a target, which reach applyPlacement() as a message; from then on updateState()
// moves the balloon, sends its position and looks for contacts on the owner's device, while other
// devices smooth the positions they receive. A kart hit goes from hitKart() through a second
// message to applyRemoteHit(), which starts the confetti timer in BalloonHitState. That state also
// lists the launched balloons, so that one clash can pop several. BalloonTuning::load() has to run
// before any of this for the values to be other than zero.
KT_DEFINE_TYPE(BalloonPowerupComponent, "Balloon", &WeaponPowerupComponent::s_typeInfo);

namespace {
constexpr float kTwoPi = 6.28318530717959f;

// The Hamilton product: rotating by the result applies b first and then a. Swapping the arguments
// would turn about the balloon's own axes instead of the world's.
KtQuaternion quaternionProduct(const KtQuaternion& a, const KtQuaternion& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// The turn by |v| radians about v's direction; none for a zero v.
KtQuaternion fromTurn(const KtVector4& v) {
  const float angle = Utils::length(v);
  if (!(angle > 0.0f)) return KtQuaternion{};
  // Dividing by the angle normalises v in the same step. For v = (0, pi, 0) the factor is 1 / pi,
  // so the result is (0, 1, 0) with w about 0, a half turn about y.
  const float s = std::sin(angle * 0.5f) / angle;
  return {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
}

// Expects a pure rotation with unit columns. The branches pick the largest of w, x, y and z to
// take the root for, which keeps the divisor s well away from zero.
KtQuaternion fromMatrix(const KtMatrix4& m) {
  // columns are the axes: element (row r, column c) is col[c][r]
  const float m00 = m.col[0].x, m11 = m.col[1].y, m22 = m.col[2].z;
  // The identity has trace 3, so s = 4 and w = 1. A half turn about x has trace -1 and falls to
  // the m00 branch, where s = 4 and x = 1.
  const float trace = m00 + m11 + m22;
  KtQuaternion q;
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m.col[1].z - m.col[2].y) / s, (m.col[2].x - m.col[0].z) / s, (m.col[0].y - m.col[1].x) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m.col[1].x + m.col[0].y) / s, (m.col[2].x + m.col[0].z) / s, (m.col[1].z - m.col[2].y) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m.col[1].x + m.col[0].y) / s, 0.25f * s, (m.col[2].y + m.col[1].z) / s, (m.col[2].x - m.col[0].z) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m.col[2].x + m.col[0].z) / s, (m.col[2].y + m.col[1].z) / s, 0.25f * s, (m.col[0].y - m.col[1].x) / s};
  }
  return q;
}

// Removes the drift that products and interpolation leave in the length. A zero quaternion can't
// be scaled and becomes the default one.
KtQuaternion unitQuaternion(const KtQuaternion& q) {
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return n > 0.0f ? KtQuaternion{q.x / n, q.y / n, q.z / n, q.w / n} : KtQuaternion{};
}

// The matrix columns are the turned axes, so their sum weighted by v's components is the turned
// vector.
KtVector4 rotate(const KtQuaternion& q, const KtVector4& v) {
  KtMatrix4 m;
  Utils::rotationFromQuaternion(m, q);
  return Utils::add(Utils::add(Utils::scale(m.col[0], v.x), Utils::scale(m.col[1], v.y)), Utils::scale(m.col[2], v.z));
}

// Integer entries need their own reader, as the extents may be stored as either type. A missing
// entry or value counts as 0.
float valueOf(const GameValueEntry* entry) {
  if (entry == nullptr || entry->value == nullptr) return 0.0f;
  return entry->value->getType() == GameValueType::kInt ? static_cast<float>(GameValueInt::read(entry->value)) : GameValueFloat::read(entry->value);
}
} // namespace

// Looked up at each use, because the state lives inside the weapons system and goes with it.
// Callers have to test for null.
BalloonHitState* balloonHitState() {
  RaceSystemWeapons* weapons = RaceSystemWeapons::get();
  return weapons != nullptr ? &weapons->balloonState : nullptr;
}

BalloonTuning& BalloonTuning::get() {
  static BalloonTuning tuning;
  return tuning;
}

void BalloonTuning::load() {
  BalloonTuning& t = get();
  // The cast drops the fraction, so 4.8 counts as 4 before the perk is applied in startCluster().
  t.countPerGroup = static_cast<int32_t>(RaceSystemWeapons::gameValue("weapon.balloon.countPerGroup"));
  t.groupExpandDuration = RaceSystemWeapons::gameValue("weapon.balloon.groupExpandDuration");
  t.bubbleHitEffectRadius = RaceSystemWeapons::gameValue("weapon.balloon.bubbleHitEffectRadius");
  t.physRadius = RaceSystemWeapons::gameValue("weapon.balloon.physRadius");
  t.groupAttachedOffset = RaceSystemWeapons::gameValue("weapon.balloon.groupAttachedOffset");
  t.groupAttachedTimer = RaceSystemWeapons::gameValue("weapon.balloon.groupAttachedTimer");
  t.groupRadius = RaceSystemWeapons::gameValue("weapon.balloon.groupRadius");
  t.particleLifetime = RaceSystemWeapons::gameValue("weapon.balloon.ScreenspaceOverrides.particleLifetime");
  t.particleLifetimeVariance = RaceSystemWeapons::gameValue("weapon.balloon.ScreenspaceOverrides.particleLifetimeVariance");
  t.particlesToSpawnOnHit = RaceSystemWeapons::gameValue("weapon.balloon.ScreenspaceOverrides.particlesToSpawnOnHit");
  t.emitterActiveTime = RaceSystemWeapons::gameValue("weapon.balloon.ScreenspaceOverrides.emitterActiveTime");
  t.clumpRadius = RaceSystemWeapons::gameValue("weapon.balloon.ScreenspaceOverrides.clumpRadius");
  t.clumpRadiusVariance = RaceSystemWeapons::gameValue("weapon.balloon.ScreenspaceOverrides.clumpRadiusVariance");
  t.edgePenetration = RaceSystemWeapons::gameValue("weapon.balloon.ScreenspaceOverrides.edgePenetration");
  t.explode.load("balloon", "explode");
  // The order of both tables is fixed by their readers: onRaceActivate() picks the mode row, and
  // applyHit() reads sides 0 to 3 as top, left, bottom and right.
  static const char* const kModes[3] = {"single", "split", "multi"};
  static const char* const kSides[4] = {"top", "left", "bottom", "right"};
  GameValueCollection collection(GameValueDatabase::instance(), "screen_space_viewport_extents", "viewportDef");
  for (int mode = 0; mode < 3; ++mode) {
    const GameValueCollection instance = collection.findInstanceByName(kModes[mode]);
    // A mode without an instance gets four zeros, written explicitly so that a repeated load
    // leaves no old extents behind.
    for (int side = 0; side < 4; ++side) t.extents[mode][side] = instance.isValid() ? valueOf(instance.findField(kSides[side])) : 0.0f;
  }
}

// The cluster and the confetti.

BalloonHitState::BalloonHitState(KtIAllocPool* heap) : balloons(heap) { (void)balloons.setCapacity(0, KtVector<BalloonPowerupComponent*>::kUnbounded); }

uint32_t BalloonHitState::startCluster(const WeaponLaunchRecord& record) {
  Kart* owner = record.owner;
  RaceSystemWeapons* weapons = RaceSystemWeapons::get();
  if (owner == nullptr || weapons == nullptr) return 0;
  const KtMatrix4& k = *owner->getWorldTransform();
  // Three units against the kart's third axis, which is behind it.
  const KtVector4 centre = Utils::sub(k.col[3], Utils::scale(k.col[2], 3.0f));
  const float perk = owner->getEntrant() != nullptr ? owner->getEntrant()->getPerkValue(kCountPerk) : 1.0f;
  // The perk scales the count before rounding down: 5 balloons with a perk of 1.5 make 7.5, so 7
  // are spawned.
  const float wanted = perk * static_cast<float>(BalloonTuning::get().countPerGroup);
  // below one balloon (or not a number) spawns none
  const uint32_t count = wanted >= 1.0f ? static_cast<uint32_t>(wanted) : 0u;
  ++clusters;
  uint32_t spawned = 0;
  for (uint32_t i = 0; i < count; ++i) {
    WeaponPowerupComponent* weapon = weapons->spawnWeapon(kWeaponBalloon, record);
    // The type check guards the static_cast below. A failed spawn ends the loop, but balloons
    // already placed stay out.
    if (weapon == nullptr || !KtObjectTypeInfo::isA(weapon->getType(), &BalloonPowerupComponent::s_typeInfo)) break;
    // Index 0 is the balloon that rides behind the owner; the rest are given a spot of their own
    // at once.
    static_cast<BalloonPowerupComponent*>(weapon)->place(centre, k.col[1], i == 0, true);
    ++spawned;
  }
  KtLog::outputArgs("GAME", "Weapons: balloon cluster of kart %d: %u of %u balloons\n", owner->getIndex(), spawned, count);
  return spawned;
}

void BalloonHitState::addBalloon(BalloonPowerupComponent* balloon) {
  // A balloon that couldn't be listed still flies, but popBalloonsNear() will not find it and
  // removeBalloon() will report kNotFound.
  if (balloons.append(balloon) != 0) KtError::setLast(KtErr::kNoMemory);
}

KtErrorCode BalloonHitState::removeBalloon(BalloonPowerupComponent* balloon) {
  for (uint32_t i = 0; i < balloons.count(); ++i) {
    if (balloons[i] != balloon) continue;
    balloons.remove(i);  // order kept
    return 0;
  }
  return KtError::setLast(KtErr::kNotFound);
}

void BalloonHitState::popBalloonsNear(const KtVector4& at) {
  const float r = BalloonTuning::get().bubbleHitEffectRadius;
  // Collected first and despawned afterwards, because clearState() takes a balloon off this same
  // list and would shift the entries under the loop.
  BalloonPowerupComponent* popped[64];
  uint32_t n = 0;
  for (uint32_t i = 0; i < balloons.count(); ++i) {
    if (!balloons[i]->isLive()) continue;  // already on its way back to the pool
    const KtVector4 d = Utils::sub(balloons[i]->getPosition(), at);
    // Compares squares to avoid the root; a balloon exactly on the radius pops. With radius 5, an
    // offset of (3, 4, 0) gives 25 against 25 and counts as near.
    if (Utils::dot(d, d) > r * r) continue;
    if (n == 64) {
      // The 64 already collected still pop; the remaining ones stay out and the error is recorded.
      KtError::setLast(KtErr::kNoMemory);
      break;
    }
    popped[n++] = balloons[i];
  }
  while (n != 0) popped[--n]->despawn();
}

void BalloonHitState::applyHit(Kart& kart) {
  if (disableConfetti != 0) return;
  Entrant* entrant = kart.getEntrant();
  const int32_t slot = entrant != nullptr ? entrant->slotIndex : -1;
  // The slot indexes hitTimers and confetti, so a kart without an entrant or with a slot outside 0
  // to 11 gets no effect.
  if (slot < 0 || slot >= static_cast<int32_t>(kSlots)) return;
  const BalloonTuning& t = BalloonTuning::get();
  // A timer of exactly 0 means that no effect is running. A second hit during the effect skips the
  // flags but sets up a new burst and restarts the timer.
  if (hitTimers[slot] == 0.0f) {
    kart.setBalloonEffect(1);
    entrant->powerupStatus.balloon = 1;
  }
  // A kart that has finished gets no burst on its screen, though its timer and the sound below
  // still run.
  if (!kart.hasFinished()) {
    BalloonConfetti& c = confetti[slot];
    c.lifetime = t.particleLifetime;
    c.lifetimeVariance = t.particleLifetimeVariance;
    c.activeTime = t.emitterActiveTime;
    // Particles per second over the emitter's active time: 60 particles in 2 s with a perk of 1.5
    // give 45. An active time of 0 would divide by zero, so the rate is 0 then.
    c.emissionRate = t.emitterActiveTime != 0.0f ? t.particlesToSpawnOnHit / t.emitterActiveTime * entrant->getPerkValue(kConfettiPerk) : 0.0f;
    const float v = t.clumpRadiusVariance;
    // The range is lopsided: a variance of 0.4 gives factors from 0.8 to 1.4.
    const float f = Utils::randomFloat(1.0f - v * 0.5f, 1.0f + v);
    c.clumpRadius = t.clumpRadius * f;
    // How far the clump's centre stays from the screen edges. With radius 0.2, a penetration of
    // 0.25 gives 0.15; 0 keeps the whole clump inside and 1 lets the centre reach the edge.
    const float inset = c.clumpRadius * (1.0f - t.edgePenetration);
    // An unknown viewport mode uses the extents of the single view.
    const float* e = t.extents[viewportMode >= 0 && viewportMode < 3 ? viewportMode : 0];
    c.x = Utils::randomFloat(e[1] + inset, e[3] - inset);
    c.y = Utils::randomFloat(e[2] + inset, e[0] - inset);
    kart.getCues().effect("playBalloonScreenEffect");
    ++hits;
  }
  // Lasts for the longest particle lifetime: 4 s with a variance of 0.25 gives 5 s. update() ends
  // the effect when this runs out.
  hitTimers[slot] = t.particleLifetime * (1.0f + t.particleLifetimeVariance);
  kart.getAudio().postEvent(58, KartAudio::kNone, KartAudio::kNone, KartAudio::kNone, 0, 0, 0);
}

void BalloonHitState::update(float dt) {
  for (uint32_t slot = 0; slot < kSlots; ++slot) {
    if (hitTimers[slot] == 0.0f) continue;
    hitTimers[slot] -= dt;
    if (hitTimers[slot] > 0.0f) continue;
    // Set to exactly 0, since the step may overshoot below it and both applyHit() and the test
    // above compare with 0.
    hitTimers[slot] = 0.0f;
    // The timers know only the slot, so the kart is found again through its entrant. If the kart
    // has gone meanwhile, the timer still ends.
    for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
      Kart& kart = *it.current;
      if (kart.getEntrant() == nullptr || kart.getEntrant()->slotIndex != static_cast<int32_t>(slot)) continue;
      kart.setBalloonEffect(0);
      kart.getEntrant()->powerupStatus.balloon = 0;
      kart.getCues().effect("stopBalloonScreenEffect");
    }
  }
}

void BalloonHitState::onRaceActivate(int32_t viewportLayout, bool disable) {
  // The result is a row of BalloonTuning::extents, in the order the modes were loaded.
  viewportMode = viewportLayout == 4 ? 2 : viewportLayout == 2 ? 1 : 0;
  disableConfetti = disable ? 1 : 0;
}

// Ends the effects on karts and stops the timers. The balloon list, the counters and the viewport
// mode are left as they are.
void BalloonHitState::reset() {
  for (KartIterator it = KartIterator::first(); it.current != nullptr; it.next()) {
    it.current->setBalloonEffect(0);
    if (it.current->getEntrant() != nullptr) it.current->getEntrant()->powerupStatus.balloon = 0;
  }
  for (float& t : hitTimers) t = 0.0f;
}

// One balloon.

BalloonPowerupComponent::BalloonPowerupComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world) : WeaponPowerupComponent(weapons, world) {
  weaponType = kWeaponBalloon;
  // Without an audio player soundObject stays null, and the code that posts cues on it checks for
  // that.
  if (AudioEventPlayer* player = AudioEventPlayer::get()) soundObject = player->createSoundObject("BalloonPowerup", -1, 0, 0);
}

BalloonPowerupComponent::~BalloonPowerupComponent() {
  if (soundObject != nullptr)
    if (AudioEventPlayer* player = AudioEventPlayer::get()) player->releaseSoundObject(soundObject);
  explodeEffect.release();
}

void BalloonPowerupComponent::initEffects() { WeaponEffectValues::bindHandles(&explodeEffect, &BalloonTuning::get().explode, 1); }

void BalloonPowerupComponent::setTransform(const KtMatrix4& m) {
  // Kept whole because launchWeapon() builds the body at this transform, while the position and
  // the bare rotation are tracked apart for the motion.
  lastTransform = m;
  position = {m.col[3].x, m.col[3].y, m.col[3].z, 1.0f};
  rotation = m;
  rotation.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
  body.moveTo(m);
}

void BalloonPowerupComponent::onContact(const KtPhysicsContact& contact, uint32_t frameStamp, bool isNew) {
  (void)contact, (void)frameStamp, (void)isNew;
  // a touch while expanding stops the balloon where it is
  const float duration = BalloonTuning::get().groupExpandDuration;
  // updateState() moves the balloon only while the timer is within the duration, so pushing it
  // beyond stops the motion: with a duration of 2, the timer becomes 3. On an attached balloon
  // this has no lasting effect, as applyPlacement() zeroes the timer when the drift starts.
  if (isOwnerLocal() && expandTimer <= duration) expandTimer = duration + 1.0f;
}

void BalloonPowerupComponent::launchWeapon() {
  WeaponBodyShape shapes[2];
  // The index matters: processContacts() gathers the overlaps of shape 0, which has to be the hit
  // cylinder.
  WeaponBodyShape& hit = shapes[kHitCylinder];
  hit.kind = WeaponBodyShape::kCylinder;
  hit.radius = BalloonTuning::get().physRadius;
  hit.halfLength = kHitHalfLength;
  hit.offset = {0.0f, kHitRise, 0.0f, 0.0f};
  hit.group = WeaponBody::kWeaponGroup;
  // the contact cylinder meets the track and the movers; a touch ends the expansion
  WeaponBodyShape& contact = shapes[kContactCylinder];
  contact.kind = WeaponBodyShape::kCylinder;
  contact.radius = BalloonTuning::get().physRadius;
  contact.halfLength = kContactHalfLength;
  contact.offset = {0.0f, kContactRise, 0.0f, 0.0f};
  contact.group = WeaponBody::kTerrainGroup;
  contact.solid = 1;
  contact.reports = 1;
  (void)body.build(physicsWorld, shapes, 2, reinterpret_cast<uintptr_t>(parent), lastTransform, this);  // logged; no body touches nothing
  // Until a placement arrives both flags stay 0 and updateState() does nothing. A reused balloon
  // must not start with the flags of its last flight.
  placed = attached = 0;
  attachTimer = 0.0f;
  if (BalloonHitState* state = balloonHitState()) state->addBalloon(this);
}

void BalloonPowerupComponent::place(const KtVector4& centre, const KtVector4& up, bool isFirst, bool playSound) {
  const KtVector4 axis = Utils::normalise(up);
  const float angle = Utils::randomFloat(0.0f, kTwoPi);
  // The turn travels as one vector, axis times angle, which fromTurn() takes apart again.
  const KtVector4 turn = Utils::scale(axis, angle);
  // Left at zero for the first balloon, which applyPlacement() reads as the sign to ride attached.
  KtVector4 target;
  if (!isFirst) {
    // a direction square to up, turned about it by the same angle
    KtVector4 across = Utils::cross(axis, KtVector4{1.0f, 0.0f, 0.0f, 0.0f});
    // When up lies along x the first cross product vanishes and can't be normalised, so z is used:
    // up (1, 0, 0) then gives (0, -1, 0).
    if (Utils::dot(across, across) < 1e-6f) across = Utils::cross(axis, KtVector4{0.0f, 0.0f, 1.0f, 0.0f});
    const KtVector4 d = rotate(fromTurn(turn), Utils::normalise(across));
    // The distance is drawn evenly from 0 to the radius, not by area, so the spots are denser near
    // the centre.
    target = Utils::add(centre, Utils::scale(d, Utils::randomFloat(0.0f, BalloonTuning::get().groupRadius)));
  }
  // Nothing on the balloon is changed here. The random choices are made once and sent, so that
  // peers do not each draw their own.
  PowerupMessageHandlers::sendBalloonState(*this, centre, turn, playSound, target);
}

void BalloonPowerupComponent::applyPlacement(const KtVector4& start, const KtVector4& turn, bool playSound, const KtVector4& target) {
  const BalloonTuning& t = BalloonTuning::get();
  startPosition = position = {start.x, start.y, start.z, 1.0f};
  expandTimer = 0.0f;
  // Counts down only while the balloon is placed, not while it rides. An attach time of 1.5 s
  // gives the owner 2 s from the placement.
  ownerProtection = t.groupAttachedTimer + 0.5f;
  startRotation = unitQuaternion(fromMatrix(rotation));
  // The turn stands on the left, so it is applied after the start rotation and about the axis as
  // given in world space.
  targetRotation = unitQuaternion(quaternionProduct(fromTurn(turn), startRotation));
  Utils::rotationFromQuaternion(rotation, startRotation);
  // The first balloon comes through here twice, once to ride and once to drift. Old samples must
  // not pull it back, and finalSent must be cleared or its new path would not be sent.
  smoothing.reset();
  sendTicket.requestSend();
  finalSent = 0;
  if (playSound && soundObject != nullptr) {
    if (AudioEventPlayer* player = AudioEventPlayer::get()) player->moveSoundObject(soundObject, position);
    postCue(soundObject, kCuePlace);
  }
  if (target.x == 0.0f && target.y == 0.0f && target.z == 0.0f) {
    attached = 1;
    attachTimer = 0.0f;
  } else {
    targetPosition = {target.x, target.y, target.z, 1.0f};
    const float d = t.groupExpandDuration;
    // A constant velocity that covers the way in the expansion time: 6 units in 2 s make 3 per
    // second. A duration of 0 gives no velocity, which avoids the division.
    expandVelocity = d > 0.0f ? Utils::scale(Utils::sub(targetPosition, position), 1.0f / d) : KtVector4{};
    placed = 1;
    if (!(d > 0.0f)) position = targetPosition;  // no expansion time: it is there at once
  }
  present();
}

void BalloonPowerupComponent::touch() {
  // Copies on other devices don't stop themselves; they follow the positions the owner sends.
  if (!isOwnerLocal()) return;
  const float d = BalloonTuning::get().groupExpandDuration;
  if (expandTimer <= d) expandTimer = d + 1.0f;
}

void BalloonPowerupComponent::updateState(float dt) {
  if (placed == 0 && attached == 0) return;
  const BalloonTuning& t = BalloonTuning::get();
  // A remote copy feeds its position to the smoother and takes the result when there is one. It
  // returns early because sending and contacts belong to the owner's device.
  if (!isOwnerLocal()) {
    KtVector4 smoothed;
    smoothing.update(position, dt, GameClock::getRaceTime());
    if (smoothing.getPosition(smoothed) == 1) position = {smoothed.x, smoothed.y, smoothed.z, 1.0f};
    present();
    return;
  }
  bool moving = false;
  if (attached != 0) {
    attachTimer += dt;
    if (const Kart* owner = launch.owner) {
      const KtMatrix4& k = *owner->getWorldTransform();
      // Written afresh from the kart at each update, so the balloon follows without any velocity
      // of its own.
      position = Utils::sub(k.col[3], Utils::scale(k.col[2], t.groupAttachedOffset));
      position.w = 1.0f;
      rotation = k;
      rotation.col[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    moving = true;
    if (attachTimer >= t.groupAttachedTimer) {
      // Must be cleared here: applyPlacement() sets placed for a real target but leaves attached
      // alone, and the next update would take the riding branch again.
      attached = 0;
      const KtVector4 up = launch.owner != nullptr ? launch.owner->getWorldTransform()->col[1] : KtVector4{0.0f, 1.0f, 0.0f, 0.0f};
      place(position, up, false, false);
    }
  } else if (placed != 0) {
    expandTimer += dt;
    // Held at exactly 0, because processContacts() compares with 0 before it lets the owner be
    // hit.
    ownerProtection = ownerProtection - dt > 0.0f ? ownerProtection - dt : 0.0f;
    const float d = t.groupExpandDuration;
    if (expandTimer <= d) {
      position = Utils::add(position, Utils::scale(expandVelocity, dt));
      position.w = 1.0f;
      KtQuaternion q;
      // The fraction of the time gone: 0.5 s of 2 s is a quarter of the turn. Past the duration
      // the rotation is left where it stands.
      KtQuaternion::slerp(q, expandTimer / d, startRotation, targetRotation);
      Utils::rotationFromQuaternion(rotation, unitQuaternion(q));
      moving = true;
    }
  }
  // Has to come before the next two calls: sendPosition() reads the lastTransform set here, and
  // processContacts() reads the overlaps of the body moved here.
  present();
  sendPosition(dt, moving);
  // A riding balloon starts close to its owner's kart, so its contacts wait for kContactDelay; a
  // placed one is checked at once.
  if (placed != 0 || attachTimer > kContactDelay) processContacts();
}

void BalloonPowerupComponent::sendPosition(float dt, bool moving) {
  // The resting position has gone out, so nothing more is sent until applyPlacement() clears the
  // flag.
  if (finalSent != 0) {
    (void)sendTicket.unregister();
    return;
  }
  sendTicket.registerPaced(kTicketKind);
  if (!moving || sendTicket.queued == 0) sendTicket.requestSend();  // the rest goes out at the next grant
  sendTicket.pace(dt, WeaponStateSends::kInterval);
  // Without a grant finalSent stays 0, so a balloon at rest tries again at the next update and its
  // last position is not lost.
  if (sendTicket.maySend == 0) return;
  // the peers take the turn from message 27: the position alone follows
  PowerupMessageHandlers::sendWeaponPosition(weaponType, ownerSequence, lastTransform.col[3], GameClock::getRaceTime(), !moving);
  sendTicket.markSent();
  // While it moves the ticket is kept for the next send; the send at rest is the last and gives it
  // back.
  if (moving) return;
  finalSent = 1;
  (void)sendTicket.unregister();
}

void BalloonPowerupComponent::present() {
  KtMatrix4 m = rotation;
  m.col[3] = position;
  lastTransform = m;
  body.moveTo(m);
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  // The visible object is moved only when it exists; the body and lastTransform are up to date
  // either way.
  if (control != nullptr && instance != nullptr && instance->object != nullptr) control->setTransform(instance->object, m);
}

void BalloonPowerupComponent::processContacts() {
  if (!isLive() && instance != nullptr) return;
  WeaponBodyContact touching[16];
  // Considers at most 16 overlaps per update.
  const uint32_t n = body.gather(0, touching, 16);
  for (uint32_t i = 0; i < n; ++i) {
    if (Kart* kart = touching[i].kart) {
      // Karts riding a bottle rocket and ghosted karts pass through without even stopping the
      // expansion.
      if (kart->getActiveBottleRocket() != nullptr || kart->getGhostFlags().isGhosted()) continue;
      touch();
      // The protected owner stops an expanding balloon but isn't hit, and the scan goes on to the
      // other contacts.
      if (kart != launch.owner || ownerProtection == 0.0f) {
        (void)hitKart(*kart);
        return;
      }
      continue;
    }
    WeaponPowerupComponent* other = touching[i].weapon;
    // Leaves out weapons that are already going away and those owned by another device.
    if (other == this || !other->isLive() || !other->isOwnerLocal() || other->removing != 0) continue;
    if (other->weaponType == weaponType && other->ownerPeerId > ownerPeerId) continue;
    if (touchWeapon(*other)) return;
  }
}

bool BalloonPowerupComponent::touchWeapon(WeaponPowerupComponent& other) {
  switch (other.weaponType) {
  case kWeaponRicochetProjectile:
  case kWeaponHomingProjectile:
  case kWeaponEnergyProjectile:
  case kWeaponOilSlick: {
    reportWeaponClash(other);
    // Copied before anything is despawned. This balloon is not despawned directly: it pops with
    // the others if it is listed and within the radius of the clash.
    const KtVector4 at = other.getPosition();
    if (BalloonHitState* state = balloonHitState()) state->popBalloonsNear(at);
    other.despawn();
    return true;
  }
  case kWeaponSafetyCar:
  case kWeaponShockwave:
  case kWeaponBottleRocket:
    reportWeaponClash(other);
    // Here the other weapon survives and just this balloon goes, without a search for neighbours.
    despawn();
    return true;
  default: return false;  // balloons and rain clouds pass each other
  }
}

int32_t BalloonPowerupComponent::hitKart(Kart& kart) {
  if (!kart.isLocal()) return 0;  // the victim's device takes it
  const bool shielded = kart.getTailwindEffect().active || kart.getStates().isActive(2);
  float chance = 0.0f;
  if (const Entrant* e = kart.getEntrant()) {
    // The chances are percentages and add up: 30 and 20 make 50, and a further 10 against one's
    // own balloon makes 60.
    chance = e->getPerkValue(kDefencePerks[0]) + e->getPerkValue(kDefencePerks[1]);
    if (&kart == launch.owner) chance += e->getPerkValue(kDefencePerks[2]);
  }
  bool defended = shielded;
  // No draw is made for a chance of 0, since a draw of exactly 0 would otherwise defend. A chance
  // of 40 defends on draws up to 40, and sums above 100 are capped.
  if (chance > 0.0f && !defended) defended = Utils::randomFloat(0.0f, 100.0f) <= (chance < kChanceDefence ? chance : kChanceDefence);
  if (!defended) {
    const float zero[3] = {};
    PowerupMessageHandlers::sendWeaponHit(this, kart, launch, zero);
  }
  // The balloon is used up even when the kart was defended; the return value tells the two cases
  // apart.
  despawn();
  return defended ? 0 : 1;
}

void BalloonPowerupComponent::applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& at, uint32_t victimState) {
  (void)at;
  KtLog::outputArgs("GAME", "Weapons: balloon of kart %d hits kart %d\n", Kart::indexOf(launch.owner), kart.getIndex());
  postWeaponHit(record, kart, victimState);
  // The confetti starts here and not in hitKart(), which merely sends the hit.
  if (BalloonHitState* state = balloonHitState()) state->applyHit(kart);
}

void BalloonPowerupComponent::applyNetworkState(const WeaponNetState& state) {
  // Positions that arrive before the drift starts are dropped, because there is no expansion
  // velocity to go with them yet.
  if (placed == 0 || isOwnerLocal()) return;
  NetKinematicState received;
  received.time = state.time;
  received.position = {state.transform.col[3].x, state.transform.col[3].y, state.transform.col[3].z, 0.0f};
  // The state's velocity isn't read; the one worked out from the placement is used for the
  // smoothing.
  received.velocity = expandVelocity;
  received.flag = state.fixed;
  (void)smoothing.addState(received);
}

void BalloonPowerupComponent::clearState() {
  smoothing.reset();
  // Taken off the list even if it was never placed, since launchWeapon() had already added it. The
  // result is ignored, as a balloon that couldn't be listed isn't found.
  if (BalloonHitState* state = balloonHitState()) (void)state->removeBalloon(this);
  if (placed == 0 && attached == 0) return;  // never out: nothing to pop
  KtMatrix4 at = rotation;
  at.col[3] = position;
  ++pops;
  explodeEffect.play(false);
  explodeEffect.setTransform(BalloonTuning::get().explode.placed(at));
  if (soundObject != nullptr) {
    // The sound object is moved first so that the pop is heard where the balloon was, not where
    // the last cue was played.
    if (AudioEventPlayer* player = AudioEventPlayer::get()) player->moveSoundObject(soundObject, position);
    postCue(soundObject, kCuePop);
  }
}

void BalloonPowerupComponent::resetState() {
  KtMatrix4 parked;
  parked.col[3] = {WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, WorldObjectSpawnSystem::kParked, 1.0f};
  // Moves the body along with the stored position, so a balloon waiting for reuse leaves no
  // cylinder on the track.
  setTransform(parked);
  smoothing.reset();
  (void)sendTicket.unregister();
  // With both flags at 0, updateState() does nothing and a further clearState() plays no pop.
  placed = attached = finalSent = 0;
  attachTimer = expandTimer = 0.0f;
  ownerProtection = 0.0f;
  expandVelocity = targetPosition = KtVector4{};
}
