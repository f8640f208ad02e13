// What an AI level (0 to 100) means for each driving skill: game-value curves over the level, the
// position-dependent shortcut and purchase-gate probabilities, the fuel-need values and the spread
// curves of the pack manager. Handles are taken once; sampling reads through them each time.
#pragma once

#include <cstdint>

class GameValueDatabase;
struct GameValueEntry;

enum class AIAbility : uint32_t {
  kHandling,
  kRacingLines,
  kStarting,
  kShortcuts,
  kPickupCollection,
  kStarcoinCollection,
  kPurchaseGates,
  kShortcutGates,
  kPickupLobt,
  kPickupTargeting,
  kPickupDefensive,
  kPitting,
  kLowDriftBoostPanic,
  kMediumDriftBoostPanic,
  kHighDriftBoostPanic,
  kLowDriftBoostSatisfied,
  kMediumDriftBoostSatisfied,
  kHighDriftBoostSatisfied,
  kDriftBoostCurvatureThreshold,
  kRaceModeTrophy,
  kRaceModeGates,
  kRaceModeCorners,
  kRaceModePaint,
  kRaceModeRefuel,
  kRaceModeTotal,
  kRaceModeElimination,
  kCount
};

enum class AIPositionProbability : uint32_t { kShortcut, kPurchase, kCount };

enum class AISpread : uint32_t { kInbandMin, kInbandMax, kOutbandMin, kOutbandMax, kTargetMin, kTargetMax, kMaxSpeed, kMaxSpeedDec, kCount };

class AIAbilities {
public:
  AIAbilities();

  // Takes every handle from database (null: back to no handles).
  void load(const GameValueDatabase* database);
  bool isLoaded() const { return m_loaded; }

  // The skill's curve at clamp(level / 100, 0, 1); 0 without the key.
  float getAbility(AIAbility ability, float level) const;
  // Whether the data gives the ability's curve at all.
  bool hasAbility(AIAbility ability) const;
  // low + c (high - low), c the curve at x (1 without the curve), low and high 0 when absent.
  float getPositionProbability(AIPositionProbability which, float x) const;
  // curve_min + c (curve_max - curve_min), c the curve at x; 0 without the curve.
  float getSpread(AISpread which, float x) const;
  float getNeedFuelOffset() const;
  float getNeedFuelSpread() const;

private:
  static constexpr uint32_t kAbilities = static_cast<uint32_t>(AIAbility::kCount);
  static constexpr uint32_t kPositions = static_cast<uint32_t>(AIPositionProbability::kCount);
  static constexpr uint32_t kSpreads = static_cast<uint32_t>(AISpread::kCount);

  const GameValueEntry* m_abilities[kAbilities];
  const GameValueEntry* m_positions[kPositions][3];  // curve, low, high
  const GameValueEntry* m_needFuel[2];               // offset, spread
  const GameValueEntry* m_spreads[kSpreads][3];      // curve, curve min, curve max
  bool m_loaded = false;
};

// The curve of entry sampled at t, or fallback when the entry holds no curve.
float aiSampleCurve(const GameValueEntry* entry, float t, float fallback);
// The float (or int) of entry, 0 when it holds none.
float aiReadNumber(const GameValueEntry* entry);
