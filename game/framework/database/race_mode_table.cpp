// The race-mode table: one static copy, loaded once from "racemodes".
#include "framework/database/race_mode_table.h"

#include "base/core/kt_log.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"

namespace {
// Keeps the race modes in one process-wide table, filled from the game values by the first lookup
// that finds them ready. Lookups pass through ensureLoaded, directly or by way of mode(). load
// also matches the name hashes against a fixed list, so that known modes can be fetched by slot
// without comparing names. The texts are borrowed pointers, so the table must not be read once the
// game values are gone.
struct Table {
  RaceModeTable::Mode modes[RaceModeTable::kMaxModes];
  int32_t count = 0;
  bool loaded = false;
  // 13 is kNone; a zero fill would make an unmatched slot point at mode 0.
  int32_t cached[RaceModeTable::kCachedCount] = {13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13};
};
Table g_table;

} // namespace

void RaceModeTable::reset() { g_table = Table(); }

void RaceModeTable::load(const GameValueDatabase* values) {
  reset();
  // Set whatever the collection holds, so an empty one is not read again on each lookup.
  g_table.loaded = true;
  GameValueCollection collection(values, "racemodes", "RaceMode");
  const int32_t count = collection.getCount();
  // Keeps the writes inside the array: of 15 instances, 13 are stored.
  const int32_t stored = count < kMaxModes ? count : kMaxModes;
  for (int32_t i = 0; i < stored; ++i) {
    GameValueCollection view = collection.getInstance(i);
    Mode& mode = g_table.modes[i];
    // The display name's text lives in the game value, which outlives the table's use.
    const GameValueEntry* nameEntry = view.getField("_metadata_");
    mode.name = KtHashedName(GameValueString::readEntry(nameEntry));
    // findIndex hashes its argument with the same function; the two must agree or a search by name
    // would miss.
    mode.name.hash = GameValueDatabase::hashName(mode.name.text);
    mode.isValid = GameValueBool::read(view.getField("isValid")->value, false) ? 1 : 0;
    mode.loctag = GameValueString::readEntry(view.getField("loctag"));
    mode.message = GameValueString::readEntry(view.getField("message"));
    mode.UiTexture = GameValueString::readEntry(view.getField("UiTexture"));
    mode.TutorialTexture = GameValueString::readEntry(view.getField("TutorialTexture"));
  }
  // This is the uncapped number, so a loop over the array has to apply the cap again, as findIndex
  // does.
  g_table.count = count;
  for (uint32_t slot = 0; slot < kCachedCount; ++slot) {
    for (int32_t i = 0; i < stored; ++i) {
      // The first match wins, so of two modes with the same name the lower index is cached.
      if (g_table.modes[i].name.hash == kCachedHashes[slot]) {
        g_table.cached[slot] = i;
        break;
      }
    }
  }
  KtLog::outputArgs("GAME", "RaceModeTable: %d race modes (%d kept)\n", count, stored);
}

void RaceModeTable::ensureLoaded() {
  if (g_table.loaded) return;
  // Used before the game values are ready: answer from the empty table, and load on a later use.
  if (!GameValueDatabase::isReady()) return;
  load(GameValueDatabase::instance());
}

const RaceModeTable::Mode& RaceModeTable::mode(int32_t index) {
  ensureLoaded();
  // kNone also lands on mode 0, so a caller must test the result of findIndex before using it
  // here. An index between the stored modes and 12 reads an entry with empty texts.
  return g_table.modes[index >= 0 && index < kMaxModes ? index : 0];
}

int32_t RaceModeTable::findIndex(const char* name) {
  ensureLoaded();
  const uint32_t hash = GameValueDatabase::hashName(name != nullptr ? name : "");
  const int32_t stored = g_table.count < kMaxModes ? g_table.count : kMaxModes;
  for (int32_t i = 0; i < stored; ++i)
    if (g_table.modes[i].name.hash == hash) return i;
  return kNone;
}

bool RaceModeTable::isValid(int32_t index) { return mode(index).isValid != 0; }
const char* RaceModeTable::getName(int32_t index) { return mode(index).name.text; }
const char* RaceModeTable::getLocTag(int32_t index) { return mode(index).loctag; }
const char* RaceModeTable::getMessage(int32_t index) { return mode(index).message; }
const char* RaceModeTable::getUiTexture(int32_t index) { return mode(index).UiTexture; }
const char* RaceModeTable::getTutorialTexture(int32_t index) { return mode(index).TutorialTexture; }

int32_t RaceModeTable::getCachedIndex(uint32_t slot) {
  ensureLoaded();
  return slot < kCachedCount ? g_table.cached[slot] : kNone;
}

int32_t RaceModeTable::getCount() {
  ensureLoaded();
  return g_table.count;
}

bool RaceModeTable::isLoaded() { return g_table.loaded; }
