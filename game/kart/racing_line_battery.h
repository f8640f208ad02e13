// The racing-line battery: drifting, flying and slipstreaming charge it through three
// thresholds; a drop request releases a short, medium or long boost by the level reached,
// otherwise the charge drains once charging stops. The battery point also measures whether the
// track ahead runs straight, and drives the small battery model over the kart.
#pragma once

#include "base/math/kt_quaternion.h"
#include "base/math/kt_vector4.h"
#include "kart/kart_model_object.h"
#include "kart/kart_module.h"
#include "progression/perks/perk_value_key.h"
#include "world/render/kt_model_component.h"

#include <cstdint>

// The battery model: its level, fill, its "RaceLineBattery" object (spawned through the kart
// system's world-object control, none without one) and the five shader parameters it was last given.
struct RacingLineBattery {
  static constexpr uint32_t kMaxLevels = 5;  // levels of detail searched for the parameters
  enum Parameter : uint32_t { kBatteryParameters, kChargedColour, kChargingColour, kLockAxis, kAlphaOverride, kParameters };
  static constexpr const char* kParameterNames[kParameters] = {"g_batteryParameters", "g_chargedSectionColour",
                                                               "g_chargingSectionColour", "g_lockAxis", "g_alphaOverride"};
  int32_t level = 0;
  float fill = 0.0f;
  bool visible = false;      // it has something to show
  bool localPlayer = false;  // the kart's entrant plays on this device
  bool shown = false;        // the model is visible this frame
  KtQuaternion orientation;
  KtVector4 position{0.0f, 0.0f, 0.0f, 1.0f};  // the attachment point through the kart's object transform
  float shader[kParameters][4] = {};
  uint32_t shaderWrites = 0;
  KartModelObject object;
  uint64_t uri = 0;  // the model's name id: the standard or, with the play assist, the boost battery
  KtModelShaderParameter parameters[kParameters];
};

class RacingLineBatteryPoint : public KartModule {
public:
  static constexpr uint32_t kLevelBoost[4] = {0, 0x14000001u, 0x14000002u, 0x14000004u};

  void initialise(Kart& owner) override;
  void update(float dt) override;
  void reset() override;
  void shutdown() override;
  // The kart's "battery_point" again: its attachment component reads its points after the kart
  // initialises, so the kart looks again once every component has.
  void findAttachPoint();
  // The first-event tutorial's release: levels 1 to 3 boost and empty the battery.
  void discharge();
  // The racing-line boost's start sounds.
  void playBoostSound(uint32_t type);
  float getLowThreshold() const;
  float getMediumThreshold() const;
  float getHighThreshold() const;

  RacingLineBattery battery;
  float charge = 0.0f;
  float peak = 0.0f;
  float chargeStart = -1.0f;
  int32_t source = 0;
  int32_t rawSource = 0;
  float sourceDelay = 0.0f;
  bool driftSoundOn = false, chargeSoundOn = false, dischargeSoundOn = false;
  bool boostActive = false;
  bool onStraight = false;
  float onStraightTime = 0.0f;
  float straightAngle = 0.0f;
  float lastSpeedParameter = 0.0f;
  bool airOrSlipstream = false;
  int32_t powerslideLevel = 5;  // the visual effects' power-slide level (5 none)
  int32_t attachPoint = -1;     // the kart's "battery_point", -1 without one
  PerkValueKey chargePerk, dischargePerk;  // resolved at initialise: the charge runs every step

private:
  void measureStraight();
  void chargeStep(float dt);
  void empty();
  void release(int32_t level);
  // Spawns the model once, with the parameters looked up on its levels of detail.
  void createModel();
  void updateModel(float dt);
  void placeModel();
  void sound(int32_t a, int32_t b = 409);
  float param(int32_t slot) const;
};
