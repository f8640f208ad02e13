// The bubbles' effects, ribbon trails and sound object.
#include "weapons/weapons/bubble_presentation.h"

#include "camera_audio/audio/audio_event_player.h"
#include "camera_audio/audio/audio_viewport_router.h"
#include "track/effects/ribbon_effect.h"
#include "weapons/weapons/race_system_weapons.h"

#include <cstdio>

// Gives a bubble its particle effects, two ribbon trails and a sound object. The loaded values are
// kept by pointer in bind, so they must outlive the presentation. launch starts the trail and
// ribbons, follow moves them while the trailing flag is set, and stopTrails ends them. Sound runs
// through createSound, startSound, updateSound and endSound, and releaseSound frees the object;
// without an object or a player these steps do nothing. A bubble without a ricochet gets that slot
// blanked, so no value from an earlier load stays in it.
void BubbleEffectValues::load(const char* group, bool withRicochet, const char* part, const char* bloomKey) {
  bloomPart = part;
  bloom = RaceSystemWeapons::gameValue(bloomKey);
  static const char* const kEvents[kCount] = {"Fire", "Transition", "Burst", "Trail", "Ricochet", "Ribbon", "Ribbon2"};
  for (uint32_t e = 0; e < kCount; ++e) {
    if (e == kRicochet && !withRicochet) {
      values[e] = WeaponEffectValues();
      continue;
    }
    values[e].load(group, kEvents[e]);
  }
}

// Passing kNone frees the sound without posting a closing cue.
BubblePresentation::~BubblePresentation() {
  for (ParticleEffectHandle& handle : handles) handle.release();
  releaseSound(AudioEventPlayer::kNone);
}

void BubblePresentation::bind(WeaponPowerupComponent& weapon, const BubbleEffectValues& effectValues) {
  m_weapon = &weapon;
  values = &effectValues;
  WeaponEffectValues::bindHandles(handles, effectValues.values, BubbleEffectValues::kEffects);
  // Fills empty slots only, so binding again keeps the ribbons already made.
  for (uint32_t r = 0; r < 2; ++r)
    if (ribbons[r] == nullptr && effectValues.values[BubbleEffectValues::kRibbon + r].name[0] != 0)
      ribbons[r] = weapon.spawnRibbonEffect(effectValues.values[BubbleEffectValues::kRibbon + r].name);
  (void)weapon.setBloomModifier(effectValues.bloomPart, effectValues.bloom);  // the top tier only
}

// Before bind there are no values, so the effect plays without being placed.
void BubblePresentation::play(Effect effect, const KtMatrix4& frame) {
  ++plays[effect];
  handles[effect].play(false);
  if (values != nullptr) handles[effect].setTransform(values->values[effect].placed(frame));
}

void BubblePresentation::launch(const KtMatrix4& frame) {
  play(BubbleEffectValues::kFire, frame);
  play(BubbleEffectValues::kTrail, frame);
  // Must be set before follow, which returns at once while it is 0. follow in turn puts the
  // ribbons in place before they start.
  trailing = 1;
  follow(frame);
  for (KtWorldObjectHandle ribbon : ribbons)
    if (RibbonComponent* component = WeaponPowerupComponent::findRibbonComponent(ribbon)) component->startRibbon();
}

// Shifts the anchor along the bubble's own up axis: with an offset of 0.5, an upright bubble at
// height 2 trails from 2.5.
void BubblePresentation::follow(const KtMatrix4& frame) {
  if (trailing == 0 || values == nullptr) return;
  KtMatrix4 anchor = frame;
  anchor.col[3] = {frame.col[3].x + frame.col[1].x * values->modelOffsetY, frame.col[3].y + frame.col[1].y * values->modelOffsetY,
                   frame.col[3].z + frame.col[1].z * values->modelOffsetY, 1.0f};
  handles[BubbleEffectValues::kTrail].setTransform(values->values[BubbleEffectValues::kTrail].placed(anchor));
  RaceObjectControl* control = m_weapon != nullptr && m_weapon->system != nullptr ? m_weapon->system->getObjectControl() : nullptr;
  for (uint32_t r = 0; r < 2; ++r)
    if (control != nullptr && ribbons[r] != nullptr) control->setTransform(ribbons[r], values->values[BubbleEffectValues::kRibbon + r].placed(anchor));
}

void BubblePresentation::stopTrails() {
  // Makes a repeated call do nothing, so the trail and ribbons are stopped once per launch.
  if (trailing == 0) return;
  trailing = 0;
  handles[BubbleEffectValues::kTrail].stop(false);
  for (KtWorldObjectHandle ribbon : ribbons)
    if (RibbonComponent* component = WeaponPowerupComponent::findRibbonComponent(ribbon)) component->stopRibbon();
}

void BubblePresentation::post(const int32_t (&events)[4], Entrant* entrant, AudioSoundObject* object, const KtVector4* position) {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (player == nullptr) return;
  (void)player->postEvent(events[0], events[1], events[2], events[3], 8, 1, 2, entrant, position, 0, object, 1);
}

void BubblePresentation::createSound(const char* name) {
  if (soundObject != nullptr) return;
  char formatted[32];
  // Cuts names to 31 characters. The "%s" keeps a percent sign in the name from being read as a
  // format.
  std::snprintf(formatted, sizeof(formatted), "%s", name);
  if (AudioEventPlayer* player = AudioEventPlayer::get()) soundObject = player->createSoundObject(formatted, -1, 0, 0);
}

void BubblePresentation::startSound(const int32_t (*cues)[4], uint32_t count, Entrant* entrant) {
  if (soundObject == nullptr) return;
  // Routed before the cues are posted, so the object is already listed when they start.
  if (AudioViewportRouter* router = AudioViewportRouter::get()) (void)router->addEmitter(soundObject, 0);  // a full router logs
  for (uint32_t i = 0; i < count; ++i) post(cues[i], entrant, soundObject, &soundObject->position);
}

void BubblePresentation::updateSound(const KtVector4& position, const KtVector4& velocity) {
  AudioEventPlayer* player = AudioEventPlayer::get();
  if (soundObject == nullptr || player == nullptr) return;
  player->moveSoundObject(soundObject, {position.x, position.y, position.z, 0.0f});
  player->setParameter(8, player->speedTowardListener(position, velocity), nullptr, soundObject);
}

// The cue fills the first and third slots. With kNone nothing is posted, but the object still
// leaves the router. The object itself is kept, so startSound can use it again.
void BubblePresentation::endSound(int32_t cue) {
  if (soundObject == nullptr) return;
  if (cue != AudioEventPlayer::kNone) post({cue, AudioEventPlayer::kNone, cue, AudioEventPlayer::kNone}, nullptr, soundObject, &soundObject->position);
  if (AudioViewportRouter* router = AudioViewportRouter::get()) (void)router->removeEmitter(soundObject, 0);  // may be absent
}

void BubblePresentation::releaseSound(int32_t cue) {
  if (soundObject == nullptr) return;
  // The closing cue needs the object, so it goes out before the release. Nulling the pointer
  // afterwards lets the destructor run after an explicit release.
  endSound(cue);
  if (AudioEventPlayer* player = AudioEventPlayer::get()) player->releaseSoundObject(soundObject);
  soundObject = nullptr;
}
