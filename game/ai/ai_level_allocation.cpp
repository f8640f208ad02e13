// Level allocation: the base levels of the event, then each computer entrant's spread position,
// level, skill, class blend, paced human and star start.
#include "ai/ai_level_allocation.h"

#include "ai/ai_driver.h"
#include "ai/ai_dynamic_difficulty.h"
#include "ai/ai_manager_system.h"
#include "ai/ai_race_context.h"
#include "ai/ai_world_system.h"
#include "base/containers/kt_vector.h"

#include <algorithm>

// Turns the event's levels, or the agreed difficulty of a network race, into two base values, one
// for skill and one for class blend, and spreads the computer entrants around them. The allocation
// works only on its arguments; allocateLevels() is the step that resets the drivers, runs it and
// hands the results to the drivers, the race context and the view. Humans are skipped but serve in
// turn as the entrants to pace against.
int32_t AILevelAllocation::tableIndex(int32_t d, uint32_t n) {
  if (n == 0) return -1;
  // For n = 5, d = -1 gives entry 1 and d = 7 gives entry 4; for n = 4, d = 2 gives 4, cut to 3.
  const int32_t half = static_cast<int32_t>(n / 2);
  return std::min(std::clamp(d, -half, half) + half, static_cast<int32_t>(n) - 1);
}

float AILevelAllocation::samplePoint(int32_t position) {
  const float u = static_cast<float>(kBand - position);
  // The middle of a window one step either side of u, cut to [0, 1]: position 0 gives (5/6 + 1) /
  // 2 = 0.917, position 3 gives 0.5.
  return (std::max(0.0f, (u - 1.0f) / static_cast<float>(kBand)) + std::min(1.0f, (u + 1.0f) / static_cast<float>(kBand))) / 2.0f;
}

int32_t AILevelAllocation::allocate(const AILevelInputs& in, const AIDynamicDifficulty& dds, AILevelAssignment* out, float& baseOffset) {
  const int32_t racers = std::min(in.racerCount, AILevelInputs::kMaxRacers);
  const bool pair = racers == 2;
  float b1 = 0.0f, b2 = 0.0f;
  if (in.networkSession) {
    // This branch leaves baseOffset unwritten, so the caller must give it a value first.
    b1 = b2 = dds.getMultiplier(in.agreedDifficulty) * kLevelScale;
  } else {
    const int32_t d = in.levels[1] - in.levels[0];
    const KtVector<int32_t>* differences = dds.getLevelDifference(pair);
    const KtVector<float>* offsets = dds.getLevelDifferenceOffset(pair);
    const int32_t di = tableIndex(d, differences != nullptr ? differences->count() : 0u);
    const int32_t oi = tableIndex(d, offsets != nullptr ? offsets->count() : 0u);
    const int32_t difference = di >= 0 ? (*differences)[static_cast<uint32_t>(di)] : 0;
    baseOffset = oi >= 0 ? (*offsets)[static_cast<uint32_t>(oi)] : 0.0f;
    b1 = static_cast<float>(in.levels[0]) * kLevelScale;
    // A base level of 15 with a table difference of 3 gives b1 = 0.5 and b2 = 0.6.
    b2 = static_cast<float>(difference + in.levels[0]) * kLevelScale;
  }
  b2 += dds.getModeDifficulty(in.raceMode) * kPercent;
  const float spread = dds.getAllocationSpread() * kPercent;
  const float low = dds.getMinDds(), high = dds.getMaxDds();
  int32_t n = 0, player = 0;
  for (int32_t r = 0; r < racers; ++r) {
    const AILevelInputs::Racer& racer = in.racers[r];
    // n counts computer entrants only, so i is a place among them and kartIndex is the link back
    // to the field.
    if (racer.player) continue;
    const int32_t i = n;
    AILevelAssignment& a = out[n++];
    a = AILevelAssignment{};
    a.kartIndex = racer.kartIndex;
    // a short adapted-index table leaves the later places where they would be without it
    int32_t p = i;
    if (racers == 4 && i < 4) p = dds.getAdaptedIndex(static_cast<uint32_t>(i), i);
    if (pair) p = 0;
    a.positionFactor = static_cast<float>(p);
    const float s = dds.getSpreadFactor(pair ? kBossSample : samplePoint(p));
    a.skill = b1 + spread * s;
    a.classBlend = b2 + spread * s;
    // Not clamped: low 50, high 100 and blend 0.6 give 80, and a blend above 1 passes high.
    a.level = pair ? high : low + a.classBlend * (high - low);
    // The check also keeps the modulo from dividing by zero. Two humans are dealt out 0, 1, 0, 1.
    if (in.playerCount > 0) {
      a.pacedEntrant = in.players[player], a.paced = true;
      player = (player + 1) % in.playerCount;
    }
    a.starStart = dds.getStarStart(a.level);
  }
  return n;
}

// The manager's step that applies the allocation (its own file holds its lifecycle).

void AIManagerSystem::allocateLevels() {
  AILevelInputs in;
  if (m_view == nullptr || !m_view->getLevelInputs(in)) return;
  for (AIDriver* driver : m_drivers) {
    if (driver == nullptr) continue;
    // Done before the difficulty check, so drivers hold this level when no allocation follows.
    driver->level = driver->assignedLevel = AILevelAllocation::kUnallocatedLevel;
    driver->clearPacedEntrant();
  }
  const AIDynamicDifficulty* dds = m_world != nullptr ? m_world->getDds() : nullptr;
  if (dds == nullptr || in.racerCount - in.playerCount <= 0) return;
  AILevelAssignment out[AILevelInputs::kMaxRacers];
  float offset = 0.0f;
  const int32_t n = AILevelAllocation::allocate(in, *dds, out, offset);
  if (m_raceContext != nullptr && !in.networkSession) m_raceContext->setSpreadBaseOffset(offset);
  for (int32_t i = 0; i < n; ++i) {
    const AILevelAssignment& a = out[i];
    AIDriver* driver = getDriver(a.kartIndex);
    if (driver == nullptr) continue;
    driver->level = driver->assignedLevel = a.level;
    driver->positionFactor = a.positionFactor;
    if (a.paced) driver->setPacedEntrant(a.pacedEntrant);
    m_view->applyLevel(a.kartIndex, a.skill, a.classBlend, a.starStart);
  }
}
