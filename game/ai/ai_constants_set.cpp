// The AI constant set: the compiled defaults and the one-time load from the game values.
#include "ai/ai_constants_set.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"

namespace {
// Supplies the AI tuning constants from a compiled table and overwrites them at most once from the
// game values. The table ties each key name to its default, and load walks it by index to fill
// s_values, the array that get reads. The s_notLoaded flag makes every load after the first return
// at once, until restoreDefaults sets it again.
struct Constant {
  const char* key;
  float value;
};
// The position in this table is the Key value, so a new constant must take the same place in the
// enum, here and in s_values.
constexpr Constant kConstants[AiConstantsSet::kCount] = {
    {"FOLLOW_ACTION_MIN_DELTA", 4.0f},
    {"FOLLOW_ACTION_MAX_BUFFER", 30.0f},
    {"FOLLOW_ACTION_MIN_BUFFER", 10.0f},
    {"FOLLOW_ACTION_MIN_SPEED", 5.0f},
    {"SPREAD_SPEED", 60.0f},
    {"IDEAL_SPREAD", 46.0f},
    {"MAX_SPREAD", 600.0f},
    {"HANDLING_MIN_SPEED", 25.0f},
    {"HANDLING_MAX_SPEED", 65.0f},
    {"HANDLING_MAX_DEVIATION", 6.0f},
    {"AVOIDANCE_OFFSET_MAX", 2.0f},
    {"AVOIDANCE_OFFSET_MAX_ANGLE", 0.8f},
    {"AVOIDANCE_OFFSET_DEAD_ZONE_ANGLE", 0.2f},
    {"TRACK_EXTENT_ZERO_WEIGHT", 1.2f},
    {"TRACK_EXTENT_LINEAR_MODIFIER", 1.0f},
    {"TRACK_EXTENT_DEAD_ZONE_WEIGHT", 0.2f},
    {"PURCHASE_GATE_MODIFIER_FIRST_PLACE", 0.6f},
    {"PURCHASE_GATE_MODIFIER_LAST_PLACE", 1.0f},
};
} // namespace

// Repeats the table's defaults so that get returns usable numbers before any load; a changed
// default has to be changed in both places.
float AiConstantsSet::s_values[kCount] = {4.0f,  30.0f, 10.0f, 5.0f, 60.0f, 46.0f, 600.0f, 25.0f, 65.0f,
                                          6.0f,  2.0f,  0.8f,  0.2f, 1.2f,  1.0f,  0.2f,   0.6f,  1.0f};
int32_t AiConstantsSet::s_notLoaded = 1;

const char* AiConstantsSet::getKeyName(Key key) { return key < kCount ? kConstants[key].key : ""; }
float AiConstantsSet::getDefault(Key key) { return key < kCount ? kConstants[key].value : 0.0f; }

void AiConstantsSet::load() { load(GameValueDatabase::instance()); }

void AiConstantsSet::load(const GameValueDatabase* database) {
  if (s_notLoaded == 0) return;
  // Cleared before the database is checked, so a first call with null also counts as the load and
  // a later call with a real database changes nothing.
  s_notLoaded = 0;
  if (database == nullptr) {
    KtLog::warning("GAME", "AiConstantsSet: no game values, the compiled constants kept\n");
    return;
  }
  // Only the first instance of the collection is read.
  GameValueCollection instance = GameValueCollection(database, "ai_constants", "AiConstantsSet").getInstance(0);
  for (uint32_t i = 0; i < kCount; ++i) {
    const GameValueEntry* entry = instance.getField(kConstants[i].key);
    // A missing key keeps its default: 0 would stop the drivers (a top speed of nothing).
    if (entry == nullptr || entry->value == nullptr) {
      KtLog::warning("GAME", "AiConstantsSet: no %s, %g kept\n", kConstants[i].key, static_cast<double>(kConstants[i].value));
      // The loop goes on, so one missing key costs only its own value and the others are still
      // loaded.
      continue;
    }
    s_values[i] = GameValueFloat::readNumber(entry->value, kConstants[i].value);
  }
}

void AiConstantsSet::restoreDefaults() {
  for (uint32_t i = 0; i < kCount; ++i) s_values[i] = kConstants[i].value;
  s_notLoaded = 1;
}
