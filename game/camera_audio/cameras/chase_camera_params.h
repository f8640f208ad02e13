// The chase camera's data-driven pieces: a named parameter set of "camera.chase3" (offsets, look-at,
// field of view, damping, tilt limits, its blend curves and shake), and the camera shake driven by
// a "camera.shake" definition. Both hold game-value handles, so later overrides are seen.
#pragma once

#include "base/math/kt_matrix4.h"
#include "base/time/kt_random.h"

#include <cstdint>

class GameValueDatabase;
struct GameValueEntry;

class ChaseCameraParams {
public:
  enum Field : uint32_t {
    kLookAtX, kLookAtY, kLookAtZ, kFov, kBlendType, kBlendOut, kUseBlendOut, kShake, kRotationDamping,
    kAllowBottleRocketOverride, kPositionX, kPositionY, kPositionZ, kMinTilt, kMaxTilt, kFieldCount,
    kBlendInDuration = 16, kBlendOutDuration = 17
  };
  static const char* const kFieldNames[kFieldCount];

  // The set name of collection (root, "chaseparams2"); tier 0 reads "<root>.low_performance_devices".
  void load(const GameValueDatabase* database, int32_t tier, const char* root, const char* name);
  // Field index 0-14 (booleans 1 or 0), 16/17 the blend durations; 0 without a value.
  float get(uint32_t index) const;
  // Field 7's text, "" without one.
  const char* getShakeName() const;
  // 1 without a blend-in duration or past it; else the blend-in curve at t / duration.
  float blendInWeight(float t) const;
  // 1 without a blend-out duration or past it; else 1 - the blend-out curve at t / duration.
  float blendOutWeight(float t) const;
  const char* getName() const { return m_name; }
  bool isLoaded() const { return m_fields[0] != nullptr; }

private:
  char m_name[64] = {};
  const GameValueEntry* m_blendInCurve = nullptr;
  const GameValueEntry* m_blendInDuration = nullptr;
  const GameValueEntry* m_blendOutCurve = nullptr;
  const GameValueEntry* m_blendOutDuration = nullptr;
  const GameValueEntry* m_fields[kFieldCount] = {};
};

class CameraShake {
public:
  enum State : int32_t { kBlendingIn, kRunning, kBlendingOut, kIdle };

  CameraShake() : m_random(KtRandom::kDefaultSeed) {}
  // The "camera.shake" instance of name; a null name or one of a character or less clears it.
  void load(const GameValueDatabase* database, const char* name);
  // Blends in; nothing without a magnitude.
  void start();
  // Idle at once when immediate (or without a magnitude), else blends out.
  void stop(bool immediate);
  // Advances the state machine; offset gets the shake's (x, y, 0), zero when idle.
  void step(float dt, KtVector4& offset);
  // Steps, then moves transform's position by scale (offset.x along its x axis + offset.y along y).
  void apply(KtMatrix4& transform, float dt, float scale);
  State getState() const { return m_state; }

private:
  void advance(float dt, float weight, KtVector4& offset);

  const GameValueEntry* m_magnitude = nullptr;
  const GameValueEntry* m_speed = nullptr;
  const GameValueEntry* m_duration = nullptr;
  const GameValueEntry* m_blendInCurve = nullptr;
  const GameValueEntry* m_blendInDuration = nullptr;
  const GameValueEntry* m_blendOutCurve = nullptr;
  const GameValueEntry* m_blendOutDuration = nullptr;
  const GameValueEntry* m_loop = nullptr;
  KtRandom m_random;
  float m_elapsed = 0.0f;
  float m_phaseA = 0.0f, m_phaseB = 0.0f;
  float m_timer = 0.0f;
  State m_state = kIdle;
};
