// The shockwave (the Bounce power-up, and each pulse of an energy bubble): an expanding pulse that
// pushes every opponent it reaches away once and bursts the opponents' ricochet bubbles. It rides
// on its owner, or, detached, rolls along the ground by itself.
#pragma once

#include "track/effects/particle_effect_pool.h"
#include "weapons/weapons/weapon_body.h"
#include "weapons/weapons/weapon_powerup_component.h"
#include "world/render/kt_model_component.h"

#include <cstdint>

struct AudioSoundObject;
struct GameValueControlCurve;
class KtGameObjectDefinitions;
class KtIAllocPool;

// The shockwaves' game values, read once for all (a missing one is 0).
struct ShockwaveTuning {
  float maxLow = 0.0f;  // the reach is 4 times this
  float effectVisualRadius = 0.0f;
  float duration = 0.0f;
  float lowForce = 0.0f;
  const GameValueControlCurve* radiusGraph = nullptr;
  uint32_t startColour = 0, endColour = 0;
  float yOffset = 0.0f;
  float forceDuration = 0.0f;
  float ownPowerupImmunityTime = 0.0f;
  // Impact, Ricochet, Spawn (the order of ShockwavePowerupComponent::Effect).
  WeaponEffectValues effects[3];
  static ShockwaveTuning& get();
};

class ShockwavePowerupComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()

public:
  static constexpr uint32_t kMaxHits = 12;  // one per kart of a race
  static constexpr float kReachFactor = 4.0f;
  static constexpr float kRollProbe = 5.0f;    // how far below a rolling wave the ground is looked for
  static constexpr float kRollHeight = 0.3f;   // how high it rides over the ground
  // Impact on a hit kart; Ricochet made and never played; Spawn follows the wave.
  enum Effect : uint32_t { kImpact, kRicochet, kSpawn, kEffects };
  enum Cue : int32_t { kCueLaunch = 56, kCueLaunchFinished = 80 };  // the second when the owner has finished

  // A kart the wave reached: the push it gets (once) and whether it got it.
  struct Hit {
    Kart* kart = nullptr;
    KtVector4 direction;
    int32_t forceIndex = 3;
    float time = 0.0f;
    uint8_t applied = 0;
  };
  // Casts a static ray for the rolling wave; the physics world's by default.
  using GroundProbe = bool (*)(void* context, const KtVector4& from, const KtVector4& to, KtVector4& point, KtVector4& normal);

  explicit ShockwavePowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  ~ShockwavePowerupComponent() override;

  bool isEffective() const override { return owner != nullptr; }
  void applySpawnContext(const WOSSSpawnContext& context) override;
  void setTransform(const KtMatrix4& m) override;
  // Message 22 reached this device: "WEAPONHIT", the hit record, the impact.
  void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& direction, uint32_t victimState) override;
  KtVector4 getPosition() const override { return {transform.col[3].x, transform.col[3].y, transform.col[3].z, 0.0f}; }
  void resetState() override;
  // The contact sphere (radius contactReach) built or kept, then the wave placed.
  void launchWeapon() override;
  void onDeactivating() override { body.destroy(); }
  void updateState(float dt) override;
  int32_t hitKart(Kart& kart) override;
  // The three effect handles named anew.
  void initEffects() override;

  // A rolling motion (a power-up message sets it).
  void setMotion(const KtVector4& v);
  // 1 when the wave leaves other alone: the owner's young weapons, and weapons of karts it may not hit.
  bool isWeaponImmune(const WeaponPowerupComponent& other) const;
  // How far from its centre the wave reaches (before what a kart or a weapon adds).
  static float contactReach();
  void setGroundProbe(GroundProbe probe, void* context) {
    m_probe = probe;
    m_probeContext = context;
  }

  // The wave's colour at t (0 to 1) of its life: from start to end (colour words, low byte red),
  // each channel taken to the power 2.2, alpha 1.
  static KtVector4 waveColour(uint32_t start, uint32_t end, float t);
  static void loadGameValues();
  static KtErrorCode registerFactory(KtGameObjectDefinitions& definitions, RaceSystemWeapons* system, KtPhysicsWorld* world, KtIAllocPool* heap);
  static void unregisterFactory(KtGameObjectDefinitions& definitions);

  KtMatrix4 transform;
  WeaponBody body;  // the contact sphere: its overlaps are the karts and weapons the wave meets
  float elapsed = 0.0f;
  float progress = 0.0f;  // t: elapsed over the duration, held at 1
  float amount = 0.0f;    // the shader amount: the radius graph at t times the owner's perk
  // The model's "powerup_bounce" part and its two parameters, looked up at launch (not found: none is set).
  KtModelComponent* model = nullptr;
  KtModelShaderParameter amountParam, colourParam;
  Hit hits[kMaxHits];
  uint32_t hitCount = 0;
  Kart* owner = nullptr;
  uint8_t moving = 0;
  KtVector4 velocity;
  uint8_t detached = 0;
  AudioSoundObject* soundObject = nullptr;
  ParticleEffectHandle effects[kEffects];
  uint32_t effectPlays[kEffects] = {};  // what the wave showed, with or without a pool to play on

private:
  void playEffect(uint32_t effect, const KtMatrix4& frame);
  void findShaderParams();
  void setShaderParams();
  bool listed(const Kart* kart) const;
  bool sameTeam(const Kart& kart) const;
  void follow();
  void roll(float dt);
  void checkContacts();
  void applyPushes();
  void place();
  GroundProbe m_probe = nullptr;
  void* m_probeContext = nullptr;
};
