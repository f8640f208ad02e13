// The 21 properties through which play modifiers change how an entrant's kart behaves: six
// numbers and fifteen flags, read by the kart, weapon and race code by kind.
#pragma once

#include <cstdint>

class PlayModifierData {
public:
  static constexpr int32_t kKinds = 21;
  static constexpr int32_t kKartSpeedMultiplier = 0;  // percent x 0.01 + 1
  static constexpr int32_t kStartlineBoost = 1;
  static constexpr int32_t kDamageMultiplier = 2;
  static constexpr int32_t kShockAbsorbers = 3;
  static constexpr int32_t kAutoRepair = 4;
  static constexpr int32_t kRepairPoints = 5;
  static constexpr int32_t kNoPickups = 6;       // flag: no power-ups, not even the time trial's boosts
  static constexpr int32_t kNoDamage = 7;        // flag: damage is announced but not taken
  static constexpr int32_t kTrapSize = 8;        // scales the trap bubble and its triple spacing
  static constexpr int32_t kTriplesOnly = 9;
  static constexpr int32_t kScaredyCat = 10;
  static constexpr int32_t kPlayingDriver = 11;
  static constexpr int32_t kSlipstreamSpeedBonus = 12;  // multiplies the slipstream's pull
  static constexpr int32_t kExperienceMultiplier = 13;
  static constexpr int32_t kElephantMan = 14;
  static constexpr int32_t kEcmEffect = 15;  // read by the ECM effect
  static constexpr int32_t kStartDamaged = 16;   // flag: restarts with a point of damage
  static constexpr int32_t kStartOverdrive = 17;
  static constexpr int32_t kWetWeather = 18;
  static constexpr int32_t kBottleRocket = 19;
  static constexpr int32_t kBackOfThePack = 20;

  // Every kind at its default (kind 0 from its game value).
  PlayModifierData();

  // A flag kind as 0 or 1; 0 for a kind that holds a number or is out of range.
  bool getFlag(int32_t kind) const;
  // Kind 0: kartSpeedPercent x 0.01 + 1; kinds 2, 5, 8, 12, 13: the stored number; else 0.
  float getValue(int32_t kind) const;
  // Only flag kinds are stored.
  void setFlag(int32_t kind, bool on);
  // Kind 0 adds while below the game values' maximum (checked before adding), kind 5 adds,
  // kinds 2, 8, 12 and 13 multiply; other kinds are ignored.
  void modify(int32_t kind, float amount);
  // One kind back to its default (kind 0 to its game value).
  void resetKind(int32_t kind);

  float kartSpeedPercent = 0.0f;
  float damageMultiplier = 1.0f;
  float repairPoints = 0.0f;
  float trapSize = 1.0f;
  float slipstreamMultiplier = 1.0f;
  float experienceMultiplier = 1.0f;
  uint8_t flagsLow[8] = {};  // kinds 1, 3, 4, 6, 7, 9, 10, 11
  uint8_t spare = 0;
  uint8_t flagsHigh[7] = {};  // kinds 14 to 20

private:
  uint8_t* flagOf(int32_t kind);
  float* numberOf(int32_t kind);
  // Read by name at each use: a handle kept would outlive a database that is replaced.
  static float defaultSpeedPercent();
};
