// Dynamic difficulty: the handles of "ai.dds" and "ai.spread" and their small queries.
#include "ai/ai_dynamic_difficulty.h"

#include "ai/ai_abilities.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/gamevalues/game_value_xy_curve.h"

#include <algorithm>

namespace {
// Looks up the difficulty values by key once, in load(), and keeps only their handles; each query
// then reads through its handle when called. The race modes have a second handle array, filled by
// finding each mode's instance by name. The order of the keys is the order of the Field enum,
// because load() stores key i in field i and the queries index by enumerator. An absent value
// shows up as a null handle, which the queries turn into a default or a null list.
const char* const kKeys[] = {"ai.dds.multi_easy_cc",
                             "ai.dds.multi_medium_cc",
                             "ai.dds.multi_hard_cc",
                             "ai.dds.min_dds",
                             "ai.dds.max_dds",
                             "ai.dds.allocation_spread",
                             "ai.dds.spread_curve",
                             "ai.dds.star_start_curve",
                             "ai.dds.star_start_min",
                             "ai.dds.star_start_max",
                             "ai.dds.adapted_index",
                             "ai.dds.levelDifference",
                             "ai.spread.leveldifference_offset",
                             "ai.dds.levelDifference_for_boss",
                             "ai.spread.leveldifference_offset_for_boss"};

// A float entry is cut towards zero, so 2.9 reads as 2 and -2.9 as -2; a null entry or value reads
// as 0.
int32_t readInt(const GameValueEntry* entry) {
  if (entry == nullptr || entry->value == nullptr) return 0;
  return entry->value->getType() == GameValueType::kFloat ? static_cast<int32_t>(GameValueFloat::read(entry->value))
                                                          : GameValueInt::read(entry->value);
}
} // namespace

// The handle arrays have no initialisers, so this call is what makes them null before a database
// is given.
AIDynamicDifficulty::AIDynamicDifficulty() { load(nullptr); }

void AIDynamicDifficulty::load(const GameValueDatabase* database) {
  // Checks the number of keys only; two swapped keys would still compile and swap their values.
  static_assert(sizeof(kKeys) / sizeof(kKeys[0]) == kFieldCount);
  for (uint32_t i = 0; i < kFieldCount; ++i) m_fields[i] = database != nullptr ? database->lookup(kKeys[i]) : nullptr;
  // Cleared before the early return and the name search, so a second load keeps no handle of the
  // earlier database.
  for (const GameValueEntry*& entry : m_modeDifficulty) entry = nullptr;
  if (database == nullptr) return;
  GameValueCollection modes(database, "ai.dds", "GameMode");
  for (int32_t mode = 0; mode < kRaceModes; ++mode) {
    const char* name = RaceModeTable::getName(mode);
    if (name == nullptr || name[0] == 0) continue;
    uint8_t found = 0;
    GameValueCollection instance = modes.findInstanceByName(name, &found);
    // A mode without a matching instance keeps its null handle.
    if (found != 0) m_modeDifficulty[mode] = instance.getField("difficulty");
  }
}

float AIDynamicDifficulty::getSpreadFactor(float x) const {
  const GameValueEntry* entry = m_fields[kSpreadCurve];
  const GameValueXYCurveData* curve = entry != nullptr ? GameValueXYCurve::getCurve(entry->value) : nullptr;
  // Without a curve v is 0 and the result is -1, the low end of the spread, not its middle. A
  // curve value of 0.75 gives 0.5.
  const float v = curve != nullptr ? GameValueXYCurve::evaluate(*curve, std::clamp(x, 0.0f, 1.0f)) : 0.0f;
  return 2.0f * v - 1.0f;
}

float AIDynamicDifficulty::getAllocationSpread() const { return aiReadNumber(m_fields[kAllocationSpread]); }

int32_t AIDynamicDifficulty::getAdaptedIndex(uint32_t i, int32_t fallback) const {
  const KtVector<int32_t>* list =
      m_fields[kAdaptedIndex] != nullptr ? GameValueIntList::getList(m_fields[kAdaptedIndex]->value) : nullptr;
  return list != nullptr && i < list->count() ? (*list)[i] : fallback;
}

int32_t AIDynamicDifficulty::getStarStart(float x) const {
  const int32_t low = readInt(m_fields[kStarStartMin]), high = readInt(m_fields[kStarStartMax]);
  const float c = aiSampleCurve(m_fields[kStarStartCurve], x / 200.0f, 0.0f);
  // The product is cut towards zero before low is added: low 1, high 5 and c 0.6 give 1 + 2 = 3.
  return low + static_cast<int32_t>(c * static_cast<float>(high - low));
}

float AIDynamicDifficulty::getModeDifficulty(int32_t raceMode) const {
  return raceMode >= 0 && raceMode < kRaceModes ? aiReadNumber(m_modeDifficulty[raceMode]) : 0.0f;
}

float AIDynamicDifficulty::getMultiplier(int32_t engineClass) const {
  // Relies on the easy, medium and hard fields being consecutive in the enum: class 2 lands on
  // kMultiHard.
  return engineClass >= 0 && engineClass < 3 ? aiReadNumber(m_fields[kMultiEasy + static_cast<uint32_t>(engineClass)]) : 0.0f;
}

float AIDynamicDifficulty::getMinDds() const { return aiReadNumber(m_fields[kMinDds]); }
float AIDynamicDifficulty::getMaxDds() const { return aiReadNumber(m_fields[kMaxDds]); }

const KtVector<int32_t>* AIDynamicDifficulty::getLevelDifference(bool boss) const {
  const GameValueEntry* entry = m_fields[boss ? kLevelDifferenceForBoss : kLevelDifference];
  return entry != nullptr ? GameValueIntList::getList(entry->value) : nullptr;
}

const KtVector<float>* AIDynamicDifficulty::getLevelDifferenceOffset(bool boss) const {
  const GameValueEntry* entry = m_fields[boss ? kLevelDifferenceOffsetForBoss : kLevelDifferenceOffset];
  return entry != nullptr ? GameValueFloatList::getList(entry->value) : nullptr;
}
