// The rain cloud: its flight over the owner and the victim, the choice of the victim, the rain
// and its end.
#include "weapons/weapons/rain_cloud_powerup_component.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"
#include "kart/kart.h"
#include "kart/kart_state.h"
#include "kart/kart_system.h"
#include "kart/vfx/kart_effects.h"
#include "progression/entrants/entrant.h"
#include "ui/utils/utils.h"
#include "weapons/powerups/powerup_manager.h"
#include "weapons/powerups/powerup_message_handlers.h"
#include "weapons/weapons/bottle_rocket_powerup_component.h"
#include "weapons/weapons/race_system_weapons.h"

#include <cstdio>

// Flies one cloud through a state machine that launchWeapon starts and updateState steps each
// frame. Each live state picks a target point, over the owner until the rise is over and over the
// victim from the fall on, and move then chases that point and carries the object, the sound and
// the playing effects along. The victim, once set, stays for the flight. Rain and slowdown act on
// that kart, and clearState takes its marks off again, so it has to run before resetState drops
// the pointers. All clouds share one tuning table, read again at every launch.
KT_DEFINE_TYPE(RainCloudPowerupComponent, "RainCloud", &WeaponPowerupComponent::s_typeInfo);

namespace {
// The order is fixed: entry e is loaded into the tuning's effects[e], and the same index picks the
// handle that is played, stopped and placed.
const char* const kRainCloudEffectKeys[RainCloudPowerupComponent::kEffects] = {"Idle", "IdleVictim", "Rain"};
// Indexed by the state's value, so a new state needs its name at the same place. clearState also
// compares states by order.
const char* const kRainCloudStateNames[] = {"forming", "raising", "choosing", "falling", "raining", "lingering", "dissipating", "ended"};

int32_t rainCloudKartIndex(const Kart* kart) { return kart != nullptr ? kart->getIndex() : -1; }

// The kart's position and axes, the translation's w 1.
KtMatrix4 rainCloudFrameOf(const Kart& kart) {
  KtMatrix4 m = *kart.getWorldTransform();
  m.col[3].w = 1.0f;
  return m;
}

void rainCloudSetFlag(Kart& kart, uint32_t flag, bool on) {
  if (kart.getEntrant() != nullptr) kart.getEntrant()->setReadablePerkFlag(flag, on);
}
} // namespace

RainCloudTuning& RainCloudTuning::get() {
  static RainCloudTuning tuning;
  return tuning;
}

// Runs at each launch, so changed game values reach the next cloud without a restart. The curve
// pointers may be null; followCurve then reads the curve as 0.
void RainCloudTuning::load() {
  RainCloudTuning& t = get();
  t.heightAboveKart = RaceSystemWeapons::gameValue("weapon.rain_cloud.heightAboveKart");
  t.upHeight = RaceSystemWeapons::gameValue("weapon.rain_cloud.upHeight");
  t.formingTime = RaceSystemWeapons::gameValue("weapon.rain_cloud.formingTime");
  t.raisingMotionTime = RaceSystemWeapons::gameValue("weapon.rain_cloud.raisingMotionTime");
  t.raisingLowerBound = RaceSystemWeapons::gameValue("weapon.rain_cloud.raisingGraphLowerBounds");
  t.victimSpawnDelay = RaceSystemWeapons::gameValue("weapon.rain_cloud.victimSpawnDelay");
  t.fallingMotionTime = RaceSystemWeapons::gameValue("weapon.rain_cloud.fallingMotionTime");
  t.fallingLowerBound = RaceSystemWeapons::gameValue("weapon.rain_cloud.fallingGraphLowerBounds");
  t.rainingTime = RaceSystemWeapons::gameValue("weapon.rain_cloud.rainingTime");
  t.speedMult = RaceSystemWeapons::gameValue("weapon.rain_cloud.speedMult");
  t.dissipateDelay = RaceSystemWeapons::gameValue("weapon.rain_cloud.dissipateDelay");
  t.dissipateMotionTime = RaceSystemWeapons::gameValue("weapon.rain_cloud.dissipateMotionTime");
  t.dissipateLowerBound = RaceSystemWeapons::gameValue("weapon.rain_cloud.dissipateGraphLowerBounds");
  t.movementSmoothing = RaceSystemWeapons::gameValue("weapon.rain_cloud.movementSmoothing");
  t.raisingGraph = GameValueDatabase::findValue("weapon.rain_cloud.raisingMotionGraph");
  t.fallingGraph = GameValueDatabase::findValue("weapon.rain_cloud.fallingMotionGraph");
  t.dissipateGraph = GameValueDatabase::findValue("weapon.rain_cloud.dissipateMotionGraph");
  for (uint32_t e = 0; e < RainCloudPowerupComponent::kEffects; ++e) t.effects[e].load("raincloud", kRainCloudEffectKeys[e]);
}

RainCloudPowerupComponent::RainCloudPowerupComponent(RaceSystemWeapons* weapons, KtPhysicsWorld* world) : WeaponPowerupComponent(weapons, world) {
  weaponType = kWeaponRainCloud;
  if (AudioEventPlayer* player = AudioEventPlayer::get()) soundObject = player->createSoundObject("RainCloud", -1, 0, 0);
}

RainCloudPowerupComponent::~RainCloudPowerupComponent() {
  // on the object alone: at the world's end the karts the router measures from may be gone
  cue(kCueEnd, false);
  if (soundObject != nullptr) {
    if (AudioViewportRouter* router = AudioViewportRouter::get()) (void)router->removeEmitter(soundObject, 0);  // may be absent
    // The router lets go of the sound object first, so it does not keep an emitter whose object
    // has been released.
    if (AudioEventPlayer* player = AudioEventPlayer::get()) player->releaseSoundObject(soundObject);
  }
  for (ParticleEffectHandle& effect : effects) effect.release();
}

const char* RainCloudPowerupComponent::stateName(int32_t s) { return s >= kForming && s <= kEnded ? kRainCloudStateNames[s] : "none"; }

// A jump, not a flight: the target is set to the new position and the velocity to zero, so the
// next move starts from rest with nothing to catch up.
void RainCloudPowerupComponent::setTransform(const KtMatrix4& m) {
  lastTransform = m;
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  if (control != nullptr && instance != nullptr && instance->object != nullptr) control->setTransform(instance->object, m);
  targetPosition = position = {m.col[3].x, m.col[3].y, m.col[3].z, 1.0f};
  followedAxes = m;
  velocity = KtVector4{};
}

void RainCloudPowerupComponent::initEffects() {
  const RainCloudTuning& t = RainCloudTuning::get();
  WeaponEffectValues::bindHandles(effects, t.effects, kEffects);
}

void RainCloudPowerupComponent::cue(int32_t id, bool positioned) { postCue(soundObject, id, positioned); }

void RainCloudPowerupComponent::playEffect(uint32_t e) {
  effectPlaying[e] = 1;
  effects[e].play(false);
}

void RainCloudPowerupComponent::stopEffect(uint32_t e, bool keep) {
  effectPlaying[e] = 0;
  effects[e].stop(keep);
}

// Effects that were stopped are skipped, so one that was stopped but kept fades where it was last
// placed instead of following the cloud.
void RainCloudPowerupComponent::placeEffects() {
  const RainCloudTuning& t = RainCloudTuning::get();
  for (uint32_t e = 0; e < kEffects; ++e) {
    if (effectPlaying[e] == 0) continue;
    KtMatrix4 frame = orientation;
    frame.col[3] = position;
    effects[e].setTransform(t.effects[e].placed(frame));
  }
}

void RainCloudPowerupComponent::launchWeapon() {
  RainCloudTuning::load();
  const RainCloudTuning& t = RainCloudTuning::get();
  // The spans stretch a curve's 0 to 1 over the range from the lower bound to 1: a bound of 0.2
  // gives a span of 0.8, so a curve value of 0.5 becomes 0.6.
  raisingSpan = 1.0f - t.raisingLowerBound;
  fallingSpan = 1.0f - t.fallingLowerBound;
  dissipatingSpan = 1.0f - t.dissipateLowerBound;
  state = kForming;
  stateTime = 0.0f;
  owner = launch.owner;
  victim = nullptr;
  progress = 0.0f;
  if (owner != nullptr) {
    followedAxes = orientation = rainCloudFrameOf(*owner);
    followedPosition = followedAxes.col[3];
    position = targetPosition = Utils::add(followedPosition, Utils::scale(followedAxes.col[1], t.heightAboveKart));
    position.w = targetPosition.w = 1.0f;
    orientation.col[3] = position;
    setTransform(orientation);
    // Has to come after setTransform, which zeroes the velocity. Starting at the owner's speed
    // keeps the smoothing in move from leaving the cloud behind a fast kart.
    velocity = owner->getPhysics().getLinearVelocity();
    velocity.w = 0.0f;
  }
  if (soundObject != nullptr)
    if (AudioViewportRouter* router = AudioViewportRouter::get()) (void)router->addEmitter(soundObject, 0);  // a full router logs
  cue(kCueLaunch);
  initEffects();
  playEffect(kIdle);
  placeEffects();
  KtLog::outputArgs("GAME", "Weapons: rain cloud of kart %d forming\n", rainCloudKartIndex(owner));
}

// The clock restarts at zero, so time beyond the previous state's length is dropped and not
// carried over.
void RainCloudPowerupComponent::enter(int32_t next) {
  state = next;
  stateTime = 0.0f;
  KtLog::outputArgs("GAME", "Weapons: rain cloud of kart %d %s (victim %d)\n", rainCloudKartIndex(owner), stateName(next),
                    rainCloudKartIndex(victim));
}

// The height is measured along the kart's own up axis, so the cloud leans with the kart on a
// slope. Without a kart, the target and the axes stay as they were.
void RainCloudPowerupComponent::follow(const Kart* kart, float height) {
  if (kart == nullptr) return;
  followedAxes = rainCloudFrameOf(*kart);
  followedPosition = followedAxes.col[3];
  targetPosition = Utils::add(followedPosition, Utils::scale(followedAxes.col[1], height));
  targetPosition.w = 1.0f;
}

// Height over the kart from a curve sampled at the state's elapsed share. With heightAboveKart 3,
// upHeight 10, bound 0.2, span 0.8 and a curve value of 0.5, the height is 3 + 10 * 0.6 = 9.
void RainCloudPowerupComponent::followCurve(const Kart* kart, const GameValueEntry* curve, float duration, float lowerBound, float span) {
  const RainCloudTuning& t = RainCloudTuning::get();
  // a zero-length state samples its curve's end
  const float at = duration > 0.0f ? (stateTime / duration < 1.0f ? stateTime / duration : 1.0f) : 1.0f;
  const GameValueControlCurve* points = curve != nullptr ? GameValueCurve::getControlPoints(curve->value) : nullptr;
  const float c = points != nullptr ? GameValueCurve::sample(*points, at) : 0.0f;
  follow(kart, t.heightAboveKart + t.upHeight * (lowerBound + span * c));
}

void RainCloudPowerupComponent::move(float dt) {
  if (dt > 0.0f) {
    // The old velocity keeps the share k, and the rest comes from the velocity that would reach
    // the target within this step. From rest with k 0.9, dt 0.1 and a target 2 units away, 20 is
    // wanted, 2 is taken and the cloud moves 0.2. A k of 0 lands on the target at once.
    const float k = RainCloudTuning::get().movementSmoothing;
    const KtVector4 desired = Utils::scale(Utils::sub(targetPosition, position), 1.0f / dt);
    velocity = Utils::add(Utils::scale(velocity, k), Utils::scale(desired, 1.0f - k));
    position = Utils::add(position, Utils::scale(velocity, dt));
    position.w = 1.0f;
  }
  KtMatrix4 axes = followedAxes;
  axes.col[3] = position;
  // Both ends of the blend hold the new position, so only the axes turn, by the same fraction at
  // each call. The position is written once more afterwards to keep it exact.
  orientation.col[3] = position;
  Utils::interpolateTransform(orientation, orientation, axes, kTurnFraction);
  orientation.col[3] = position;
  lastTransform = orientation;
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  if (control != nullptr && instance != nullptr && instance->object != nullptr) control->setTransform(instance->object, orientation);
  if (soundObject != nullptr) {
    if (AudioEventPlayer* player = AudioEventPlayer::get()) player->moveSoundObject(soundObject, position);
  }
  placeEffects();
}

void RainCloudPowerupComponent::updateForming(float dt) {
  const RainCloudTuning& t = RainCloudTuning::get();
  follow(owner, t.heightAboveKart);
  // Forming counts in progress and not in stateTime, which stands still in this state. With a
  // formingTime of 2 s and steps of 0.5 s it is done on the fourth update; a time of 0 finishes on
  // the first.
  progress += t.formingTime > 0.0f ? dt / t.formingTime : 1.0f;
  if (progress < 1.0f) return;
  progress = 1.0f;
  enter(kRaising);
  stopEffect(kIdle, true);
  // Marks that the stopped handle still has to be released, which happens at the end of the rise
  // or in clearState, whichever comes first.
  idleKept = 1;
  cue(kCueFormed);
  cue(kCueRise);
}

// Only the owner's device chooses. Elsewhere the cloud stays in its choosing state until setVictim
// is called for it.
void RainCloudPowerupComponent::chooseVictim() {
  if (victim != nullptr || !isOwnerLocal()) return;
  // the leader, or the kart in second place when the owner leads
  const int32_t wanted = owner != nullptr && owner->getRacePosition().position == 0 ? 1 : 0;
  Kart* chosen = nullptr;
  // Bounded by the record's capacity as well as its count; empty entries are passed over, and if
  // two karts report the wanted place the later one is taken.
  for (uint32_t i = 0; i < launch.opponentCount && i < WeaponLaunchRecord::kMaxOpponents; ++i)
    if (launch.opponents[i] != nullptr && launch.opponents[i]->getRacePosition().position == wanted) chosen = launch.opponents[i];
  if (chosen == nullptr) return;  // nobody holds that place yet: the cloud keeps waiting
  const float zero[3] = {};
  PowerupMessageHandlers::sendWeaponHit(this, *chosen, launch, zero);
  PowerupMessageHandlers::sendRainCloudTarget(*this, *chosen);
  setVictim(*chosen);
}

void RainCloudPowerupComponent::setVictim(Kart& kart) {
  if (victim != nullptr) return;  // once a flight
  victim = &kart;  // it falls once its choosing delay has passed
}

// Needs a victim. The position is not touched: the cloud takes on the victim's speed and glides
// over from where it waited. The flag and the perk event set here have their counterparts in
// clearState.
void RainCloudPowerupComponent::startFalling() {
  enter(kFalling);
  followedAxes = rainCloudFrameOf(*victim);
  followedPosition = followedAxes.col[3];
  velocity = victim->getPhysics().getLinearVelocity();
  velocity.w = 0.0f;
  playEffect(kIdleVictim);
  rainCloudSetFlag(*victim, kUnderCloudFlag, true);
  Entrant* mine = owner != nullptr ? owner->getEntrant() : nullptr;
  if (victim->getEntrant() != nullptr) victim->getEntrant()->perkMachine.handleEvent(PerkEvent{kPerkRainStarts, victim->getEntrant(), mine});
}

void RainCloudPowerupComponent::startRain() {
  victim->startCloudRain();
  playEffect(kRain);
  cue(kCueRain);
}

// The owner's perk scales the time: 5 s with a perk value of 1.5 rains for 7.5 s. An owner without
// an entrant counts as 1, and a negative result becomes 0.
float RainCloudPowerupComponent::rainDuration() const {
  const float perk = owner != nullptr && owner->getEntrant() != nullptr ? owner->getEntrant()->getPerkValue(kRainTimePerk) : 1.0f;
  const float d = RainCloudTuning::get().rainingTime * perk;
  return d > 0.0f ? d : 0.0f;
}

void RainCloudPowerupComponent::slowVictim() {
  if (victim == nullptr || !victim->isLocal()) return;  // the victim's device slows it
  float f = RainCloudTuning::get().speedMult;
  // The victim's two perks multiply the factor: 0.6 with perk values 1.2 and 1 gives 0.72.
  if (const Entrant* e = victim->getEntrant()) f *= e->getPerkValue(kRainSpeedPerks[0]) * e->getPerkValue(kRainSpeedPerks[1]);
  kartApplySpeedFloor(victim->getHandling().multipliers, f);
}

void RainCloudPowerupComponent::updateRaining() {
  follow(victim, RainCloudTuning::get().heightAboveKart);
  // Applied again on every raining update and before the time check, so even a rain of 0 s slows
  // the victim once.
  slowVictim();
  if (stateTime < rainDuration()) return;
  enter(kLingering);
  if (victim != nullptr) victim->setRoadWet(false);
  stopEffect(kRain, false);
}

void RainCloudPowerupComponent::updateState(float dt) {
  if (state == kEnded) return;
  const RainCloudTuning& t = RainCloudTuning::get();
  if (state != kForming) stateTime += dt;
  // The fallback target, kept when a state has no kart to follow.
  targetPosition = activeTransform().col[3];
  switch (state) {
  case kForming: updateForming(dt); break;
  case kRaising:
    followCurve(owner, t.raisingGraph, t.raisingMotionTime, t.raisingLowerBound, raisingSpan);
    if (stateTime >= t.raisingMotionTime) {
      enter(kChoosing);
      effects[kIdle].release();
      idleKept = 0;
    }
    break;
  case kChoosing:
    // With the target on the cloud itself the wanted velocity is zero, so each step only keeps the
    // share k: at 0.9, a speed of 10 drops to 9, then 8.1.
    targetPosition = position;  // it coasts to a stop where it is
    if (stateTime >= t.victimSpawnDelay) {
      chooseVictim();
      if (victim != nullptr) startFalling();
    }
    break;
  case kFalling:
    followCurve(victim, t.fallingGraph, t.fallingMotionTime, t.fallingLowerBound, fallingSpan);
    if (stateTime >= t.fallingMotionTime) {
      enter(kRaining);
      startRain();
      updateRaining();  // a rain of 0 s starts and stops on this frame
    }
    break;
  case kRaining: updateRaining(); break;
  case kLingering:
    follow(victim, t.heightAboveKart);
    if (stateTime >= t.dissipateDelay) {
      enter(kDissipating);
      stopEffect(kIdleVictim, true);
      idleVictimKept = 1;
    }
    break;
  case kDissipating:
    followCurve(victim, t.dissipateGraph, t.dissipateMotionTime, t.dissipateLowerBound, dissipatingSpan);
    // Other devices do not end the cloud here; they hold it at the curve's end, since the sample
    // position stops at 1.
    if (stateTime >= t.dissipateMotionTime && isOwnerLocal()) {
      effects[kIdleVictim].release();
      idleVictimKept = 0;
      // The last step is made before the despawn, and the return keeps the shared move below from
      // running as well.
      move(dt);
      despawn();
      return;
    }
    break;
  default: break;
  }
  if (state != kEnded) move(dt);
}

// Only posts the hit. The victim is set through setVictim, and the position is not used.
void RainCloudPowerupComponent::applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& at, uint32_t victimState) {
  (void)at;
  KtLog::outputArgs("GAME", "Weapons: rain cloud of kart %d rains on kart %d\n", rainCloudKartIndex(launch.owner), kart.getIndex());
  postWeaponHit(record, kart, victimState);
}

// Can cut the flight short in any live state, so each part undoes only what that state may have
// begun. A second call returns at once, so the cooldown and perk event are not repeated.
void RainCloudPowerupComponent::clearState() {
  if (state == kEnded) return;  // never launched, or already ended
  if (PowerupManager* manager = PowerupManager::get()) manager->startCooldown(kRainCloud);
  if (state >= kRaining && state <= kDissipating) cue(kCueEnd);
  if (victim != nullptr) {
    rainCloudSetFlag(*victim, kUnderCloudFlag, false);
    Entrant* mine = owner != nullptr ? owner->getEntrant() : nullptr;
    if (victim->getEntrant() != nullptr) victim->getEntrant()->perkMachine.handleEvent(PerkEvent{kPerkRainEnds, victim->getEntrant(), mine});
    victim->endCloudRain();
  }
  if (soundObject != nullptr)
    if (AudioViewportRouter* router = AudioViewportRouter::get()) (void)router->removeEmitter(soundObject, 0);  // may be absent
  // The victim's effect first plays when the fall starts, so the forming and raising states have
  // nothing of it to kill.
  if (state > kRaising) {
    effects[kIdleVictim].kill();
    if (idleVictimKept != 0) effects[kIdleVictim].release();
  }
  effects[kIdle].kill();
  if (idleKept != 0) effects[kIdle].release();
  for (uint8_t& playing : effectPlaying) playing = 0;
  idleKept = idleVictimKept = 0;
  KtLog::outputArgs("GAME", "Weapons: rain cloud of kart %d ends while %s (victim %d)\n", rainCloudKartIndex(owner), stateName(state),
                    rainCloudKartIndex(victim));
  progress = 0.0f;
  // Set last, because the end cue, the effect checks and the log line above still read the state
  // the cloud ended in.
  state = kEnded;
}

// Clears neither the under-cloud flag nor sends the perk event; clearState does both and needs the
// victim for it.
void RainCloudPowerupComponent::resetState() {
  if (victim != nullptr) {
    victim->endCloudRain();
  }
  victim = nullptr;
  owner = nullptr;
  stateTime = 0.0f;
}
