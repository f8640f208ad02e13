// The rain cloud: it forms over the kart that used it, rises, picks the race leader (the kart in
// second place when its owner leads), drifts over that kart, drops and rains on it for a while:
// the victim's tyres run on rain, it counts as wet and its top speed is scaled down. Then it
// lingers and dissipates. The owner's device chooses the victim and tells the others (message
// 26); the cloud has no body and is seen only through its effects.
#pragma once

#include "track/effects/particle_effect_pool.h"
#include "weapons/weapons/weapon_powerup_component.h"

#include <cstdint>

struct AudioSoundObject;
struct GameValueEntry;

// The cloud's game values, read when the weapons system activates and again at every launch
// (a missing one reads as 0).
struct RainCloudTuning {
  float heightAboveKart = 0.0f;
  float upHeight = 0.0f;
  float formingTime = 0.0f;
  float raisingMotionTime = 0.0f;
  float raisingLowerBound = 0.0f;
  float victimSpawnDelay = 0.0f;
  float fallingMotionTime = 0.0f;
  float fallingLowerBound = 0.0f;
  float rainingTime = 0.0f;
  float speedMult = 0.0f;
  float dissipateDelay = 0.0f;
  float dissipateMotionTime = 0.0f;
  float dissipateLowerBound = 0.0f;
  float movementSmoothing = 0.0f;
  const GameValueEntry* raisingGraph = nullptr;
  const GameValueEntry* fallingGraph = nullptr;
  const GameValueEntry* dissipateGraph = nullptr;
  // Idle, IdleVictim, Rain.
  WeaponEffectValues effects[3];
  static RainCloudTuning& get();
  static void load();
};

class RainCloudPowerupComponent : public WeaponPowerupComponent {
  KT_DECLARE_TYPE()

public:
  enum State : int32_t { kForming, kRaising, kChoosing, kFalling, kRaining, kLingering, kDissipating, kEnded };
  enum Effect : uint32_t { kIdle, kIdleVictim, kRain, kEffects };
  // Sound cues of the cloud (game sound ids).
  enum Cue : int32_t { kCueLaunch = 48, kCueFormed = 49, kCueRain = 50, kCueEnd = 51, kCueRise = 53 };
  static constexpr uint32_t kUnderCloudFlag = 76;  // the readable perk flag of a kart under a cloud
  static constexpr int32_t kPerkRainStarts = 163, kPerkRainEnds = 164;
  static constexpr const char* kRainTimePerk = "weapon.multiplier_rain_cloud_time";
  static constexpr const char* kRainSpeedPerks[2] = {"speed_penalty.multiplier", "speed_penalty.multiplier_rain_cloud"};
  static constexpr float kTurnFraction = 0.2f;  // how far the cloud turns toward its kart's axes a frame

  explicit RainCloudPowerupComponent(RaceSystemWeapons* system = nullptr, KtPhysicsWorld* world = nullptr);
  ~RainCloudPowerupComponent() override;

  void setTransform(const KtMatrix4& transform) override;
  void applyRemoteHit(Kart& kart, const WeaponLaunchRecord& record, const KtVector4& position, uint32_t victimState) override;
  KtVector4 getPosition() const override { return targetPosition; }
  void resetState() override;
  void launchWeapon() override;
  // The end of life, the first step of every despawn.
  void clearState() override;
  void updateState(float dt) override;
  void initEffects() override;

  // Message 26 on a device that does not own the cloud: the kart it rains on. Only the first
  // victim of a flight counts.
  void setVictim(Kart& kart);
  // max(0, rainingTime x the owner's rain-time perk).
  float rainDuration() const;
  static const char* stateName(int32_t state);

  KtVector4 targetPosition{0.0f, 0.0f, 0.0f, 1.0f};
  KtMatrix4 orientation;
  float progress = 0.0f;
  Kart* victim = nullptr;
  Kart* owner = nullptr;
  int32_t state = kEnded;
  float stateTime = 0.0f;
  float raisingSpan = 0.0f, fallingSpan = 0.0f, dissipatingSpan = 0.0f;
  uint8_t idleKept = 0, idleVictimKept = 0;
  KtVector4 velocity;
  KtVector4 position{0.0f, 0.0f, 0.0f, 1.0f};
  KtVector4 followedPosition{0.0f, 0.0f, 0.0f, 1.0f};
  KtMatrix4 followedAxes;
  AudioSoundObject* soundObject = nullptr;
  ParticleEffectHandle effects[kEffects];
  uint8_t effectPlaying[kEffects] = {};  // what this cloud shows, with or without a pool to play on

private:
  void enter(int32_t next);
  void follow(const Kart* kart, float height);
  void followCurve(const Kart* kart, const GameValueEntry* curve, float duration, float lowerBound, float span);
  void move(float dt);
  void chooseVictim();
  void startFalling();
  void startRain();
  void slowVictim();
  void playEffect(uint32_t effect);
  void stopEffect(uint32_t effect, bool keep);
  void placeEffects();
  void cue(int32_t id, bool positioned = true);
  void updateForming(float dt);
  void updateRaining();
};
