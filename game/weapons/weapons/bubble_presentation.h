// What the three bubble projectiles show and play: their fire, transition, burst and trail
// effects (the blue bubble's ricochet too), two ribbon trails that follow the bubble, and the
// positional sound object of the red and blue bubbles with their cues.
#pragma once

#include "track/effects/particle_effect_pool.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include <cstdint>

struct AudioSoundObject;
class Entrant;

// The effect names and offsets of one bubble group ("weapon.VFX.<group>.<event>.*").
struct BubbleEffectValues {
  enum Effect : uint32_t { kFire, kTransition, kBurst, kTrail, kRicochet, kEffects, kRibbon = kEffects, kRibbon2, kCount };
  WeaponEffectValues values[kCount];
  float modelOffsetY = 0.0f;  // the anchor the trail and ribbons follow, above the physics position
  const char* bloomPart = nullptr;  // the model part that glows, and by how much
  float bloom = 0.0f;
  // Every event of the group; withRicochet false leaves the ricochet effect unnamed. The bloom of
  // the part from its game value (0 when missing).
  void load(const char* group, bool withRicochet, const char* part, const char* bloomKey);
};

class BubblePresentation {
public:
  using Effect = BubbleEffectValues::Effect;
  ~BubblePresentation();

  // The handles named anew on the karts' effect pool and, once per activation, the ribbons; the
  // model part's bloom.
  void bind(WeaponPowerupComponent& weapon, const BubbleEffectValues& values);
  // Forgets the ribbons the weapon's deactivation destroys.
  void unbind() { ribbons[0] = ribbons[1] = nullptr; }
  // Fire once at the frame, the trail started, both ribbons placed and started.
  void launch(const KtMatrix4& frame);
  // The trail and the ribbons follow the bubble's frame, lifted by the model offset.
  void follow(const KtMatrix4& frame);
  // One effect at the frame moved by its offsets.
  void play(Effect effect, const KtMatrix4& frame);
  // The trail stopped (its slot freed) and both ribbons stopped.
  void stopTrails();

  // The positional sound: made once by name, silent without an audio player.
  void createSound(const char* name);
  // Added to the viewport router and the launch cues posted on it for the entrant.
  void startSound(const int32_t (*cues)[4], uint32_t count, Entrant* entrant);
  // Moved to the position; parameter 8 the bubble's speed toward the listener.
  void updateSound(const KtVector4& position, const KtVector4& velocity);
  // The end cue (both slots) at the sound's position, and out of the router.
  void endSound(int32_t cue);
  // The end cue, out of the router, and handed back.
  void releaseSound(int32_t cue);
  // Four event words (409 none) on the sound object for the entrant, or on no object.
  static void post(const int32_t (&events)[4], Entrant* entrant, AudioSoundObject* object, const KtVector4* position);

  const BubbleEffectValues* values = nullptr;
  ParticleEffectHandle handles[BubbleEffectValues::kEffects];
  uint32_t plays[BubbleEffectValues::kEffects] = {};  // what the bubble showed, with or without a pool to play on
  KtWorldObjectHandle ribbons[2] = {};
  uint8_t trailing = 0;
  AudioSoundObject* soundObject = nullptr;

private:
  WeaponPowerupComponent* m_weapon = nullptr;
};
