// What the safety car looks and sounds like on every peer: its parts and the driver and helmet
// models shown and hidden by the animations, the animation's control values and requests, the
// rolling and steering wheels, its six effects and its sounds.
#include "weapons/weapons/safety_car_powerup_component.h"

#include "base/core/kt_log.h"
#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "camera_audio/world_animation/generic_morpheme_component.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/game_module.h"
#include "kart/kart.h"
#include "weapons/spawning/race_object_control.h"
#include "track/effects/kart_skid_marks_system.h"
#include "world/audio/kt_sound_system.h"
#include "world/render/kt_model_component.h"
#include "ui/utils/utils.h"
#include "weapons/weapons/race_system_weapons.h"

#include <cmath>
#include <cstdio>

namespace safety_car_presentation {
const char* const kEffectKeys[SafetyCarPowerupComponent::kEffects] = {"Fire", "Teleport", "Reappear", "Collision", "Disappear", "Lights"};

float effectValue(uint32_t effect, const char* field) {
  char key[64];
  std::snprintf(key, sizeof(key), "weapon.VFX.safetycar.%s.%s", kEffectKeys[effect], field);
  return RaceSystemWeapons::gameValue(key);
}

int32_t kartIndexOf(const Kart* kart) { return kart != nullptr ? kart->getIndex() : -1; }
} // namespace safety_car_presentation

// ---- parts and animation ----------------------------------------------------------------

// The car's mesh groups by part, the driver and helmet models by theirs.
void SafetyCarPowerupComponent::showParts(uint32_t parts, bool on) {
  visibleParts = on ? (visibleParts | parts) : (visibleParts & ~parts);
  static const uint32_t kGroupParts[4] = {kTyres, kWheels, kMainBody, kSteeringWheel};
  for (uint32_t i = 0; i < 4; ++i)
    if (carModel != nullptr && (parts & kGroupParts[i]) != 0 && partGroups[i] >= 0)
      carModel->setMeshGroupVisible(static_cast<uint32_t>(partGroups[i]), on ? 1 : 0);
  if (driverModel != nullptr && (parts & kDriver) != 0) driverModel->setVisible(on ? 1 : 0);
  if (helmetModel != nullptr && (parts & kHelmet) != 0) helmetModel->setVisible(on ? 1 : 0);
}

// Sent to the car's and the driver's animation together.
void SafetyCarPowerupComponent::sendRequest(uint32_t request) {
  if (request < 5) ++requestsSent[request];
  lastRequest = request;
  if (carAnim != nullptr) {
    // the car's network plays the clips and raises their events itself
    (void)carAnim->sendRequest(request, 1);
    if (driverAnim != nullptr) (void)driverAnim->sendRequest(request, 1);
    return;
  }
  if (request == 3 || request == 4) {
    clip = request;
    clipState = currentState;
    clipTime = 0.0f;
    clipEvents = 0;
  }
}

// The clips' events, evenly over the clip; a state change cancels the rest.
void SafetyCarPowerupComponent::playClip(float dt) {
  static const uint32_t kDisappear[] = {161, 167, 170, 172, kVanishedEvent};
  static const uint32_t kReappear[] = {174, 180, 183, 185, kReappearedEvent};
  if (clip == 0) return;
  if (currentState != clipState) {
    clip = 0;
    return;
  }
  const uint32_t* events = clip == 3 ? kDisappear : kReappear;
  clipTime += dt;
  const uint32_t due = static_cast<uint32_t>(clipTime / kClipLength * 5.0f);
  while (clip != 0 && clipEvents < 5 && clipEvents < due) onAnimEvent(events[clipEvents++]);
  if (clipEvents == 5) clip = 0;
}

void SafetyCarPowerupComponent::updateAnimation(float dt) {
  playClip(dt);
  const float top = ownerKart != nullptr ? ownerKart->getMaxForwardSpeed() : 0.0f;
  float accel = (currentSpeed - lastCurrentSpeed) * dt;
  controlValues[0] = accel < -1.0f ? -1.0f : (accel > 1.0f ? 1.0f : accel);
  const float ratio = top > 0.0f ? currentSpeed / top : 0.0f;
  controlValues[1] = ratio < 0.0f ? 0.0f : (ratio > 2.0f ? 2.0f : ratio);
  // the heading change within the ground plane since the last frame turns the front hubs
  const KtVector4 up = carTransform.col[1];
  const KtVector4 travel = Utils::sub(velocity, Utils::scale(up, Utils::dot(velocity, up)));
  if (Utils::dot(travel, travel) > 1.4210855e-14f) steer = steerAngle(previousForward, travel, carTransform.col[0]);
  controlValues[2] = steer;
  for (GenericMorphemeComponent* anim : {carAnim, driverAnim})
    if (anim != nullptr && carAnim != nullptr)
      for (uint32_t i = 0; i < 3; ++i) anim->setControlParameter(i, controlValues[i]);
  if (grounded != wasGrounded) sendRequest(grounded == 0 ? 1 : 2);
  lastCurrentSpeed = currentSpeed;
  wasGrounded = grounded;
  previousForward = carTransform.col[2];
  // the wheels: one turn per 3.1177166 units rolled
  const KtVector4 moved = Utils::sub(carTransform.col[3], lastRollPosition);
  if (carTransform.col[3].x < WorldObjectSpawnSystem::kParked) rolled += std::sqrt(Utils::dot(moved, moved));
  lastRollPosition = carTransform.col[3];
  // the riders' objects go where the car is; their animation seats the driver
  RaceObjectControl* control = system != nullptr ? system->getObjectControl() : nullptr;
  if (carAnim != nullptr && control != nullptr)
    for (KtWorldObjectHandle rider : {driverObject, helmetObject})
      if (rider != nullptr) control->setTransform(rider, carTransform);
}

float SafetyCarPowerupComponent::rollAngle() const { return rolled / 3.1177166f * 6.2831855f; }

// ---- effects ----------------------------------------------------------------------------

const char* SafetyCarPowerupComponent::effectName(uint32_t effect) {
  if (effect >= kEffects) return "";
  char key[64];
  std::snprintf(key, sizeof(key), "weapon.VFX.safetycar.%s.effectName", safety_car_presentation::kEffectKeys[effect]);
  const GameValueEntry* entry = GameValueDatabase::findValue(key);
  return entry != nullptr && entry->value != nullptr ? GameValueString::read(entry->value) : "";
}

void SafetyCarPowerupComponent::initEffects() {
  for (uint32_t i = 0; i < kEffects; ++i) effectLive[i] = 0;
}

// At the car, moved by the effect's offsets along the car's axes (the collision effect is never placed).
void SafetyCarPowerupComponent::placeEffect(uint32_t effect) {
  if (effect >= kEffects || effect == kCollision) return;
  const KtMatrix4& m = carTransform;
  const float x = safety_car_presentation::effectValue(effect, "offsetX");
  const float y = safety_car_presentation::effectValue(effect, "offsetY");
  const float z = safety_car_presentation::effectValue(effect, "offsetZ");
  KtVector4 at = Utils::add(Utils::add(m.col[3], Utils::scale(m.col[0], x)), Utils::add(Utils::scale(m.col[1], y), Utils::scale(m.col[2], z)));
  at.w = 1.0f;
  effectAt[effect] = at;
}

void SafetyCarPowerupComponent::playEffect(uint32_t effect) {
  if (effect >= kEffects) return;
  ++effectsPlayed[effect];
  effectLive[effect] = 1;
  placeEffect(effect);
  KtLog::outputArgs("GAME", "SafetyCar of kart %d: effect %s \"%s\"\n", safety_car_presentation::kartIndexOf(ownerKart),
                    safety_car_presentation::kEffectKeys[effect], effectName(effect));
}

void SafetyCarPowerupComponent::stopEffect(uint32_t effect) {
  if (effect < kEffects) effectLive[effect] = 0;
}

// ---- sounds -----------------------------------------------------------------------------

void SafetyCarPowerupComponent::createSoundObject() {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (soundObject == nullptr && player != nullptr) soundObject = player->createSoundObject("SafetyCar", -1, 0, 0);
}

void SafetyCarPowerupComponent::releaseSoundObject() {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (soundObject == nullptr || player == nullptr) return;
  (void)player->postEvent(67, AudioEventPlayer::kNone, AudioEventPlayer::kNone, AudioEventPlayer::kNone, 8, 1, 2, nullptr,
                          nullptr, 0, soundObject, 1);
  player->releaseSoundObject(soundObject);
  soundObject = nullptr;
}

// Category 8, levels 1 and 2, no entrant or position; on the car's object or none.
void SafetyCarPowerupComponent::postSound(int32_t id, bool onCar) {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player == nullptr || (onCar && soundObject == nullptr)) return;
  (void)player->postEvent(id, AudioEventPlayer::kNone, AudioEventPlayer::kNone, AudioEventPlayer::kNone, 8, 1, 2, nullptr,
                          nullptr, 0, onCar ? soundObject : nullptr, 1);
}

// The engine loop (68, stopped by 67) on the car, heard through the viewport router.
void SafetyCarPowerupComponent::startEngineLoop() {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player == nullptr || soundObject == nullptr) return;
  if (AudioViewportRouter* router = AudioViewportRouter::get()) (void)router->addEmitter(soundObject, 0);  // a full router logs
  (void)player->postEvent(68, 67, AudioEventPlayer::kNone, AudioEventPlayer::kNone, 8, 1, 2, nullptr, nullptr, 0, soundObject, 1);
}

void SafetyCarPowerupComponent::endSounds() {
  if (soundObject != nullptr) {
    postSound(67, true);
    postSound(71, true);
    if (AudioViewportRouter* router = AudioViewportRouter::get()) (void)router->removeEmitter(soundObject, 0);  // may be absent
  }
}

// The engine's pitch: on the owner's device from the car's own speed while it has a target, on a
// copy from the speed of the newest motion state received.
void SafetyCarPowerupComponent::setEngineParameter() {
  const float top = ownerKart != nullptr ? ownerKart->getMaxForwardSpeed() : 0.0f;
  if (top <= 0.0f)
    engineValue = 0.0f;
  else if (isOwnerLocal())
    engineValue = targetSpeed > 0.0f ? currentSpeed / top * 12500.0f + 4500.0f : 0.0f;
  else
    engineValue = receivedSpeed / top * 17000.0f;
  if (soundObject == nullptr || soundObject->kit == nullptr) return;
  (void)soundObject->kit->setParameter(kEngineParameter, engineValue);
  (void)soundObject->kit->setParameter(kEngineOnParameter, 1.0f);
}

// The object follows the car; parameter 8 is the car's speed toward the listener.
void SafetyCarPowerupComponent::updateSound() {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player == nullptr || soundObject == nullptr) return;
  setEngineParameter();
  player->moveSoundObject(soundObject, carTransform.col[3]);
  const float speed = player->speedTowardListener(carTransform.col[3], velocity);
  if (std::fabs(speed - soundSpeed) < 0.01f) return;  // unchanged: not posted again
  soundSpeed = speed;
  player->setParameter(8, speed, nullptr, soundObject);
}

// ---- skid marks ---------------------------------------------------------------------------

// None when all are in use: the car then lays no marks.
void SafetyCarPowerupComponent::takeSkidTrail() {
  if (skidMarks == nullptr && system != nullptr && system->owner != nullptr)
    skidMarks = dynamic_cast<KartSkidMarksSystem*>(system->owner->getKartSkidMarksSystem());
  if (skidMarks != nullptr && skidTrail == KartSkidMarksSystem::kNoTrail) skidTrail = skidMarks->allocateTrail();
}

void SafetyCarPowerupComponent::releaseSkidTrail() {
  if (skidMarks != nullptr && skidTrail != KartSkidMarksSystem::kNoTrail) skidMarks->freeTrail(skidTrail);
  skidTrail = KartSkidMarksSystem::kNoTrail;
}

// On the ground at the mean of the four probes' last contacts, lifted 0.1 along the ground normal.
void SafetyCarPowerupComponent::laySkidMark(bool onGround) {
  if (skidMarks == nullptr || skidTrail == KartSkidMarksSystem::kNoTrail) return;
  KtVector4 at{};
  for (const SafetyCarRayHit& hit : probeHits) at = Utils::add(at, Utils::scale(hit.position, 1.0f / kProbes));
  at = Utils::add(at, Utils::scale(groundNormal, 0.1f));
  at.w = 1.0f;
  (void)skidMarks->addPoint(skidTrail, at, carTransform.col[0], groundNormal, onGround);
}
