// The dynamic difficulty values: the AI level range and spread, the level's following of the
// player's rank and race mode, the AI's starting stars and the multiplayer class multipliers.
// Handles only; the level allocation does the per-race assignment.
#pragma once

#include "base/containers/kt_vector.h"

#include <cstdint>

class GameValueDatabase;
struct GameValueEntry;

class AIDynamicDifficulty {
public:
  static constexpr int32_t kRaceModes = 13;

  AIDynamicDifficulty();

  // Takes every handle from database, the race modes' names from the race-mode table (null: no handles).
  void load(const GameValueDatabase* database);

  // 2 v - 1 with v the spread curve at clamp(x, 0, 1): a value in [-1, 1].
  float getSpreadFactor(float x) const;
  float getAllocationSpread() const;
  // Element i of the adapted-index list; fallback past its end or without it.
  int32_t getAdaptedIndex(uint32_t i, int32_t fallback = 0) const;
  // starStartMin + integer part of (star-start curve at x / 200) (max - min).
  int32_t getStarStart(float x) const;
  // The "difficulty" of the mode's "GameMode" instance; 0 without one.
  float getModeDifficulty(int32_t raceMode) const;
  // Engine class 0, 1 or 2: the easy, medium or hard multiplier; 0 otherwise or when absent.
  float getMultiplier(int32_t engineClass) const;
  float getMinDds() const;
  float getMaxDds() const;

  // The level-difference lists of the level allocation (null when absent).
  const KtVector<int32_t>* getLevelDifference(bool boss) const;
  const KtVector<float>* getLevelDifferenceOffset(bool boss) const;

private:
  enum Field : uint32_t {
    kMultiEasy, kMultiMedium, kMultiHard, kMinDds, kMaxDds, kAllocationSpread, kSpreadCurve, kStarStartCurve,
    kStarStartMin, kStarStartMax, kAdaptedIndex, kLevelDifference, kLevelDifferenceOffset, kLevelDifferenceForBoss,
    kLevelDifferenceOffsetForBoss, kFieldCount
  };
  const GameValueEntry* m_fields[kFieldCount];
  const GameValueEntry* m_modeDifficulty[kRaceModes];
};
