// The dated global bonuses.
#include "progression/tables/global_bonus_table.h"

#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "progression/tables/game_value_reads.h"
#include "ui/common/ui_common.h"


namespace {
constexpr const char* kPath = "globalbonuses";
constexpr const char* kType = "GlobalBonus";
GlobalBonusTable* g_globalBonus = nullptr;
} // namespace

GlobalBonusTable::GlobalBonusTable() {
  if (g_globalBonus == nullptr) g_globalBonus = this;
}

GlobalBonusTable::~GlobalBonusTable() {
  if (g_globalBonus == this) g_globalBonus = nullptr;
}

GlobalBonusTable* GlobalBonusTable::get() { return g_globalBonus; }

float GlobalBonusTable::runningCoinsMultiplier() { return g_globalBonus != nullptr ? g_globalBonus->getCoinsMultiplier() : 1.0f; }

void GlobalBonusTable::load() {
  GameValueDatabase* values = GameValueDatabase::instance();
  rowCount = values != nullptr ? GameValueCollection(values, kPath, kType).getCount() : 0;
  if (rowCount < 0) rowCount = 0;
  activeRow = -1;
  coinsMultiplier = experienceMultiplier = nullptr;
}

void GlobalBonusTable::refresh() {
  const UiCommon* ui = UiCommon::instance();
  const bool hasTime = ui != nullptr && ui->hasServerTime();
  refreshAt(hasTime, hasTime ? ui->getServerTime() : 0);
}

void GlobalBonusTable::refreshAt(bool hasTime, int32_t now) {
  activeRow = -1;
  coinsMultiplier = experienceMultiplier = nullptr;
  GameValueDatabase* values = GameValueDatabase::instance();
  if (!hasTime || values == nullptr) return;
  GameValueCollection table(values, kPath, kType);
  for (int32_t r = 0; r < rowCount; ++r) {
    GameValueCollection row = table.getInstance(r);
    int32_t start = 0, end = 0;
    if (!gameValueLocalMidnight(row, "starting_date", start) || !gameValueLocalMidnight(row, "ending_date", end)) continue;
    // the window closes at the first second of the ending date
    if (start <= now && now <= end) {
      activeRow = r;
      coinsMultiplier = row.getField("coins_multiplier");
      experienceMultiplier = row.getField("experience_multiplier");
      return;
    }
  }
}

float GlobalBonusTable::getCoinsMultiplier() const {
  return activeRow >= 0 ? game_value_reads::floatOf(coinsMultiplier) : 1.0f;
}

float GlobalBonusTable::getExperienceMultiplier() const {
  return activeRow >= 0 ? game_value_reads::floatOf(experienceMultiplier) : 1.0f;
}
