// The level allocation: each computer entrant's ability level, skill, kart class blend, the
// human it is paced against, its place in the spread and its star start, from the dynamic
// difficulty values, the event's levels (or a network race's agreed difficulty) and the field.
#pragma once

#include "ai/ai_race_view.h"

#include <cstdint>

class AIDynamicDifficulty;

struct AILevelAssignment {
  int32_t kartIndex = -1;
  float level = 0.0f;
  float skill = 0.0f;
  float classBlend = 0.0f;
  float positionFactor = 0.0f;
  uint32_t pacedEntrant = 0;
  bool paced = false;
  int32_t starStart = 0;
};

class AILevelAllocation {
public:
  static constexpr float kLevelScale = 1.0f / 30.0f;
  static constexpr float kPercent = 1.0f / 100.0f;
  static constexpr float kUnallocatedLevel = 100.0f;
  static constexpr float kBossSample = 0.9166666f;
  static constexpr int32_t kBand = 6;

  // The computer entrants' assignments in entrant order (at most kMaxRacers); how many. The
  // spread's base offset of the event's level difference goes to baseOffset.
  static int32_t allocate(const AILevelInputs& in, const AIDynamicDifficulty& dds, AILevelAssignment* out, float& baseOffset);
  // The entry of a level-difference table of n entries for difference d: centred on n / 2 and
  // kept inside the table (an even n would read one past its end); -1 for an empty table.
  static int32_t tableIndex(int32_t d, uint32_t n);
  // The spread curve's sample point for a position in the band.
  static float samplePoint(int32_t position);
};
