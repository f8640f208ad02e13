// The camera that follows a racer's kart: eleven parameter sets drive eleven layers (slow and fast
// by speed, boosts, air, power-up rides, looking behind), each blended over the layers before it,
// then shaken, then pulled in toward the kart when the track comes between kart and camera.
#pragma once

#include "camera_audio/cameras/camera_logic_base.h"
#include "camera_audio/cameras/chase_camera_layer.h"

#include <cstdint>

class GameValueDatabase;
class Kart;
struct GameValueEntry;

// What the chase logic reads of its kart in a frame.
struct ChaseKartState {
  bool hasKart = false;
  KtMatrix4 frame;          // ground-aligned, fourth row (0, 0, 0, 1)
  float speedRatioA = 1.0f;  // speed over top speed, 0 to 1
  float speedRatioB = 1.0f;
  bool boosting = false;
  uint32_t boostKinds = 0;   // 0x10 tiny, 0x01 short, 0x02 normal, 0x04 long
  float boostValues[2] = {};
  bool boostApplied = false;  // the frame a boost is applied
  bool rocketRide = false;
  bool inAir = false;
  bool held1 = false, held2 = false, suspendProbe = false;
  bool tailwind = false;
  bool eliminated = false;
};

class CameraLogicChase3 : public CameraLogicBase {
  KT_DECLARE_TYPE()

public:
  enum SetIndex : uint32_t {
    kDefaultSlow, kDefaultFast, kLookBehind, kBoostTiny, kBoostShort, kBoost, kBoostLong, kInAir, kTailwind,
    kBottleRocketNormal, kBottleRocketOverride, kSetCount
  };
  enum Toggle : uint32_t { kToggleAir, kToggleBoostTiny, kToggleBoostShort, kToggleBoost, kToggleBoostLong,
                           kToggleTailwind, kToggleRocket, kToggleRocketOverride, kToggleCount };
  static const char* const kSetNames[kSetCount];
  static constexpr uint32_t kProbes = 5;
  static constexpr uint32_t kProbeMask = 9;
  static constexpr uint32_t kMaxListed = 32;

  // Loads the sets, takes the handles, hands each layer its set and fades the toggles out.
  void initialise(const GameValueDatabase* database, int32_t tier);
  // Reads the target kart of the owner, then updateWith.
  bool update(float dt) override;
  // The frame for a kart state: layers, shakes, obstruction pull. Always true.
  bool updateWith(float dt, const ChaseKartState& kart);
  // The next frame snaps: no damping, obstruction cleared.
  void reset() override { snap = 1; }
  // Stops the own shake; a non-empty name loads and starts that shake.
  // A parameter zone offers its normal set; the chase camera keeps its own sets (the offer is left empty).
  void applyParamOverride(const ChaseCameraParams& params) { (void)params; }
  void setShake(const char* name);
  // The name of the own shake last set ("" for none).
  const char* getShakeName() const { return m_shakeName; }
  // Listed for the debug panel (at most kMaxListed a frame).
  void listLayer(const ChaseCameraLayer* layer, float weight);
  static ChaseKartState readKart(const Kart* kart);
  // One obstruction probe from origin to target: 1 when clear, else the hit's fraction.
  using Probe = float (*)(void* context, const KtVector4& from, const KtVector4& to);
  void setProbe(Probe probe, void* context) { m_probe = probe, m_probeContext = context; }

  ChaseCameraParams sets[kSetCount];
  float boostValue = 0.0f;
  ChaseCameraToggleLayer toggles[kToggleCount];
  ChaseCameraLayer slow, fast, behind;
  float countdown = 0.0f;
  float fractions[kProbes] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
  uint32_t nextProbe = 0;
  float pull = 1.0f;
  uint8_t retest = 0;
  uint32_t blockingProbe = 0;
  float fastWeight = 0.0f;
  KtMatrix4 kartFrame;
  uint8_t snap = 1;
  CameraShake ownShake;
  uint32_t listed = 0;
  const char* listedNames[kMaxListed] = {};
  float listedWeights[kMaxListed] = {};

private:
  void chooseBoost(const ChaseKartState& kart);
  void stepLayers(float dt, const ChaseKartState& kart);
  void obstruct(float dt, const ChaseKartState& kart, bool probe);
  float probeAt(uint32_t index, const KtVector4& origin, const KtVector4* targets);

  const GameValueDatabase* m_database = nullptr;
  const GameValueEntry* m_damping[6] = {};
  Probe m_probe = nullptr;
  void* m_probeContext = nullptr;
  float m_lastBlocking = 1.0f;
  char m_shakeName[64] = {};
};
