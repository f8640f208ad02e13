// AI abilities: the game-value keys of every skill and the three sampling rules.
#include "ai/ai_abilities.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_curve.h"
#include "framework/gamevalues/game_value_database.h"

#include <algorithm>
#include <cstdio>

namespace {
// Indexed by AIAbility, so the order must match the enum: kPitting is 11 and so is "pitting". The
// static_assert below compares the counts only and would not notice two swapped keys.
const char* const kAbilityKeys[] = {
    "handling", "racing_lines", "starting", "shortcuts", "pickup_collection", "starcoin_collection", "purchase_gates",
    "shortcut_gates", "pickup_lobt", "pickup_targeting", "pickup_defensive", "pitting", "low_drift_boost_panic",
    "medium_drift_boost_panic", "high_drift_boost_panic", "low_drift_boost_satisfied", "medium_drift_boost_satisfied",
    "high_drift_boost_satisfied", "drift_boost_curvature_threshold", "racemode_trophy", "racemode_gates",
    "racemode_corners", "racemode_paint", "racemode_refuel", "racemode_total", "racemode_elimination"};
static_assert(sizeof(kAbilityKeys) / sizeof(kAbilityKeys[0]) == static_cast<uint32_t>(AIAbility::kCount));

const char* const kPositionKeys[] = {"shortcut_probabilities", "purchase_probabilities"};
// Each row is curve, low end, high end, and the rows follow AISpread. The names are spelled out
// because the last row puts _dec after min and max, which a common suffix could not produce.
const char* const kSpreadKeys[][3] = {
    {"inband_min", "inband_min_curve_min", "inband_min_curve_max"},
    {"inband_max", "inband_max_curve_min", "inband_max_curve_max"},
    {"outband_min", "outband_min_curve_min", "outband_min_curve_max"},
    {"outband_max", "outband_max_curve_min", "outband_max_curve_max"},
    {"target_min", "target_min_curve_min", "target_min_curve_max"},
    {"target_max", "target_max_curve_min", "target_max_curve_max"},
    {"max_speed", "max_speed_curve_min", "max_speed_curve_max"},
    {"max_speed_dec", "max_speed_curve_min_dec", "max_speed_curve_max_dec"}};
static_assert(sizeof(kSpreadKeys) / sizeof(kSpreadKeys[0]) == static_cast<uint32_t>(AISpread::kCount));

// Joins the three parts, as in "ai.position." + "shortcut_probabilities" + "_low". The buffer
// holds 127 characters, so a longer name would be looked up truncated.
const GameValueEntry* lookup(const GameValueDatabase* database, const char* prefix, const char* key, const char* suffix) {
  if (database == nullptr) return nullptr;
  char name[128];
  std::snprintf(name, sizeof(name), "%s%s%s", prefix, key, suffix);
  return database->lookup(name);
}
} // namespace

float aiSampleCurve(const GameValueEntry* entry, float t, float fallback) {
  const GameValueControlCurve* curve = entry != nullptr ? GameValueCurve::getControlPoints(entry->value) : nullptr;
  return curve != nullptr ? GameValueCurve::sample(*curve, t) : fallback;
}

float aiReadNumber(const GameValueEntry* entry) { return entry != nullptr ? GameValueFloat::readNumber(entry->value) : 0.0f; }

// The handle arrays have no initialisers; loading from null sets each handle to null, so the
// getters work before any data arrives.
AIAbilities::AIAbilities() { load(nullptr); }

// Stores entry pointers, not values: the getters dereference them later, so the entries must stay
// alive until the next load, which replaces every handle.
void AIAbilities::load(const GameValueDatabase* database) {
  for (uint32_t i = 0; i < kAbilities; ++i) m_abilities[i] = lookup(database, "ai.abilities.", kAbilityKeys[i], "");
  for (uint32_t i = 0; i < kPositions; ++i) {
    m_positions[i][0] = lookup(database, "ai.position.", kPositionKeys[i], "");
    m_positions[i][1] = lookup(database, "ai.position.", kPositionKeys[i], "_low");
    m_positions[i][2] = lookup(database, "ai.position.", kPositionKeys[i], "_high");
  }
  m_needFuel[0] = lookup(database, "ai.dds.", "needfuel_offset", "");
  m_needFuel[1] = lookup(database, "ai.dds.", "needfuel_spread", "");
  for (uint32_t i = 0; i < kSpreads; ++i)
    for (uint32_t j = 0; j < 3; ++j) m_spreads[i][j] = lookup(database, "ai.spread.", kSpreadKeys[i][j], "");
  // True once a database was given, even if it held none of the keys.
  m_loaded = database != nullptr;
}

float AIAbilities::getAbility(AIAbility ability, float level) const {
  const uint32_t i = static_cast<uint32_t>(ability);
  if (i >= kAbilities) return 0.0f;
  // Level 25 samples at 0.25, and level 150 is clamped to 1.
  return aiSampleCurve(m_abilities[i], std::clamp(level / 100.0f, 0.0f, 1.0f), 0.0f);
}

bool AIAbilities::hasAbility(AIAbility ability) const {
  const uint32_t i = static_cast<uint32_t>(ability);
  // The database has a marker entry for absent keys, so a handle can be set and still mean no
  // data.
  return i < kAbilities && m_abilities[i] != nullptr && m_abilities[i] != GameValueDatabase::missingEntry();
}

float AIAbilities::getPositionProbability(AIPositionProbability which, float x) const {
  const uint32_t i = static_cast<uint32_t>(which);
  if (i >= kPositions) return 0.0f;
  const float low = aiReadNumber(m_positions[i][1]), high = aiReadNumber(m_positions[i][2]);
  // With low 0.2, high 0.8 and a curve value of 0.5 this gives 0.5. Without a curve the factor is
  // 1, so the result is high itself.
  return low + aiSampleCurve(m_positions[i][0], x, 1.0f) * (high - low);
}

float AIAbilities::getSpread(AISpread which, float x) const {
  const uint32_t i = static_cast<uint32_t>(which);
  const GameValueControlCurve* curve =
      i < kSpreads && m_spreads[i][0] != nullptr ? GameValueCurve::getControlPoints(m_spreads[i][0]->value) : nullptr;
  // Unlike getPositionProbability, a missing curve gives 0 here, not the high end.
  if (curve == nullptr) return 0.0f;
  const float low = aiReadNumber(m_spreads[i][1]), high = aiReadNumber(m_spreads[i][2]);
  return low + GameValueCurve::sample(*curve, x) * (high - low);
}

float AIAbilities::getNeedFuelOffset() const { return aiReadNumber(m_needFuel[0]); }
float AIAbilities::getNeedFuelSpread() const { return aiReadNumber(m_needFuel[1]); }
