// The daily prize rows, their draw and payment, the daily spinner and the driver rota.
#include "progression/tables/daily_prize_table.h"

#include "base/core/kt_log.h"
#include "base/time/kt_random.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "progression/tables/game_value_reads.h"
#include "progression/tables/perk_rarity_table.h"
#include "ui/common/ui_common.h"

#include <algorithm>

using namespace game_value_reads;

namespace {
// Draws and pays the daily prize and the daily spinner from weighted rows of game values, and
// reads the driver rota's settings. For the prize, load builds the rows, pickPrize returns one of
// them for a day, and awardPrize pays it and may write what was given back into that row. For the
// spinner, the state is in the player's profile: spin stores the row and a lifetime, claim pays
// while that lifetime is still full, and each finished race counts it down until another spin is
// due.
DailyPrizeTable* g_dailyPrizeTable = nullptr;

// The index of text among names by djb2 hash, fallback when none matches.
int32_t indexOfName(const char* text, const char* const* names, int32_t count, int32_t fallback) {
  // Only the hashes are compared, and the first equal one wins, so two names with the same hash
  // would count as one.
  const uint32_t hash = GameValueDatabase::hashName(text);
  for (int32_t i = 0; i < count; ++i)
    if (GameValueDatabase::hashName(names[i]) == hash) return i;
  return fallback;
}

GameValueCollection driverTable() { return GameValueCollection(GameValueDatabase::instance(), "driver_info", "DriverInfo"); }
} // namespace

const char* DailyPrize::getName(int32_t kind) {
  static const char* const kNames[] = {"Coins", "Gems", "Perk", "Driver"};
  return kind >= 0 && kind <= 3 ? kNames[kind] : "Invalid";
}

DailyPrizeTable::DailyPrizeTable() {
  // Only the first table alive becomes the current one. Any further table works on its own and
  // leaves the current one alone when it is destroyed.
  if (g_dailyPrizeTable == nullptr) g_dailyPrizeTable = this, setCurrent(this);
}

DailyPrizeTable::~DailyPrizeTable() {
  clear();
  if (g_dailyPrizeTable == this) g_dailyPrizeTable = nullptr, setCurrent(nullptr);
}

DailyPrizeTable* DailyPrizeTable::get() { return g_dailyPrizeTable; }

// The rows own their prizes, so a pointer from pickPrize is dead after this, and therefore after a
// new load as well.
void DailyPrizeTable::clear() { rows.clear(); }

void DailyPrizeTable::load() {
  static const char* const kTypes[] = {"Coins", "Gems", "Perk", "Driver"};
  static const char* const kDrivers[] = {"Basic", "Premium", "Vantor"};
  static const char* const kRarities[] = {"Common", "Uncommon", "Rare", "Legendary"};
  // Makes a reload replace the rows instead of adding to them.
  clear();
  if (GameValueDatabase* values = GameValueDatabase::instance()) {
    GameValueCollection table(values, "unlocks.dailyprize", "DailyPrize");
    for (int32_t r = 0; r < table.getCount(); ++r) {
      GameValueCollection row = table.getInstance(r);
      auto prize = std::make_unique<DailyPrize>();
      const char* type = rowText(row, "Type");
      // A blank or unknown type becomes kDailyInvalid, while an unknown driver class or rarity
      // below falls back to index 0, Basic or Common.
      prize->kind = type[0] != '\0' ? indexOfName(type, kTypes, 4, kDailyInvalid) : kDailyInvalid;
      // Only coins and gems have an amount in the data. Perks and drivers start at 0 and get their
      // value when they are awarded.
      prize->value = prize->kind == kDailyCoins || prize->kind == kDailyGems ? rowInt(row, "Value") : 0;
      if (prize->kind == kDailyDriver) prize->prizeClass = indexOfName(rowText(row, "Value_Driver"), kDrivers, 3, 0);
      if (prize->kind == kDailyPerk) prize->prizeClass = indexOfName(rowText(row, "Value_Rarity"), kRarities, 4, 0);
      const GameValueEntry* weights = row.getField("Weighting");
      // Weights past the last day are ignored, and days that the list does not reach keep the
      // prize's default weight.
      for (uint32_t d = 0; d < std::min(DailyPrize::kDays, floatListSize(weights)); ++d)
        prize->weights[d] = floatListAt(weights, d);
      rows.push_back(std::move(prize));
    }
  }
  // Added even without a database, so rows is not empty after a load and pickPrize can subtract
  // one from its size without wrapping.
  rows.push_back(std::make_unique<DailyPrize>());  // the fallback row, always the last
  rows.back()->kind = kDailyCoins;
  parMultiplier = handle("unlocks.dailyprize.parMultiplier");
  parMultiplierLow = handle("unlocks.dailyprize.parMultiplierLow");
  costToExtend = handle("unlocks.dailyprize.costToExtend");
  errorCoinsPrize = handle("unlocks.dailyprize.errorCoinsPrize");
  errorGemsPrize = handle("unlocks.dailyprize.errorGemsPrize");
}

// An explicitly set generator comes first, then the UI's, then one of the table's own. That last
// one is made once and kept, so draws continue its sequence instead of starting again from the
// seed.
KtRandom& DailyPrizeTable::generator() {
  if (random != nullptr) return *random;
  if (UiCommon* ui = UiCommon::instance()) return ui->random;
  if (m_fallback == nullptr) m_fallback = std::make_unique<KtRandom>(0x12345678u);
  return *m_fallback;
}

// Prize classes 0 to 2 stand for driver types 2 to 4: Basic gives 2 and Vantor gives 4. Any other
// class gives -1, which callers test for.
int32_t DailyPrizeTable::driverTypeOf(int32_t prizeClass) { return prizeClass >= 0 && prizeClass <= 2 ? prizeClass + 2 : -1; }

// A driver's row number in the table is also its id in the profile's unlocks. Without a player or
// profile the answer is false, which keeps driver prizes out of the draw.
bool DailyPrizeTable::hasLockedDriver(const Player* player, int32_t type) {
  if (player == nullptr || player->profile == nullptr) return false;
  GameValueCollection drivers = driverTable();
  for (int32_t r = 0; r < drivers.getCount(); ++r)
    if (rowInt(drivers.getInstance(r), "Type") == type && !player->profile->unlocks.isItemUnlocked(kUnlockDrivers, r))
      return true;
  return false;
}

bool DailyPrizeTable::eligible(const DailyPrize& row, uint32_t perks, const bool lockedOfType[5]) const {
  // Exactly kMaxPerks perks still allows another perk prize; one more does not.
  if (row.kind == kDailyPerk && perks > kMaxPerks) return false;
  if (row.kind != kDailyDriver) return true;
  const int32_t type = driverTypeOf(row.prizeClass);
  return type >= 0 && lockedOfType[type];
}

DailyPrize* DailyPrizeTable::pickPrize(const Player& player, uint32_t day) {
  if (rows.empty()) load();
  // Days past the end use the last day's weights.
  day = std::min(day, DailyPrize::kDays - 1);
  const uint32_t perks = player.profile != nullptr ? player.profile->unlocks.getTotalCount(kUnlockPerks) : 0;
  bool lockedOfType[5] = {};
  // Worked out once for the three types that a prize can name, so the draw below does not search
  // the driver table for each row.
  for (int32_t type = 2; type <= 4; ++type) lockedOfType[type] = hasLockedDriver(&player, type);
  // Leaves out the fallback row at the end, which must not take part in the draw.
  const size_t data = rows.size() - 1;
  float total = 0.0f;
  // The total has to use the same conditions as the walk below, or the draw would cover a range
  // that no row fills.
  for (size_t i = 0; i < data; ++i)
    if (eligible(*rows[i], perks, lockedOfType) && rows[i]->weights[day] > 0.0f) total += rows[i]->weights[day];
  if (total > 0.0f) {
    // rounding may let a draw pass every row: draw again
    for (int attempt = 0; attempt < 64; ++attempt) {
      // With weights 5 and 3 and an ineligible row between them, the total is 8. A draw of 6
      // misses the first row's 0 to 5 and lands in the last row's 5 to 8. Exactly 5 lies in both
      // and goes to the earlier row.
      const float r = generator().rangeFloat(0.0f, total);
      float s = 0.0f;
      for (size_t i = 0; i < data; ++i) {
        const float w = rows[i]->weights[day];
        if (!eligible(*rows[i], perks, lockedOfType) || !(w > 0.0f)) continue;
        if (s <= r && r <= s + w) return rows[i].get();
        s += w;
      }
    }
  }
  // Reached when no row qualifies or every attempt failed. The one fallback row is rewritten on
  // each such call, so a fallback returned earlier changes with it.
  DailyPrize* fallback = rows.back().get();
  const int32_t coins = listAt(errorCoinsPrize, day);
  // Coins are preferred; a day whose coin entry is 0 pays from the gem list instead.
  fallback->kind = coins != 0 ? kDailyCoins : kDailyGems;
  fallback->value = coins != 0 ? coins : listAt(errorGemsPrize, day);
  return fallback;
}

// The prize is changed as well as paid: for a perk or a driver, value afterwards tells what was
// given, so read it after this call.
void DailyPrizeTable::awardPrize(Player& player, DailyPrize& prize) {
  if (player.profile == nullptr) return;
  KtLog::outputArgs("GAME", "DailyPrizeTable: prize %s %d (class %d)\n", DailyPrize::getName(prize.kind), prize.value,
                    prize.prizeClass);
  ProfileExperience& experience = player.profile->experience;
  switch (prize.kind) {
  case kDailyCoins:
  case kDailyGems: {
    // A negative value is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned amount.
    const uint32_t amount = static_cast<uint32_t>(std::max(prize.value, 0));
    experience.addResource(prize.kind == kDailyCoins ? kStars : kGems, amount);
    AnalyticsEvents::logCurrencyChange(&player, prize.kind == kDailyCoins ? 0 : 1, static_cast<float>(amount), -1,
                                       kDailyPrizeReason, false);
    return;
  }
  case kDailyPerk:
    if (perks == nullptr) {
      KtLog::warning("GAME", "DailyPrizeTable: no perk table to draw a perk of rarity %d from, nothing paid\n", prize.prizeClass);
      // Clears what an earlier award may have left in the row, so that it is not taken for a perk
      // paid now.
      prize.value = 0;
      return;
    }
    prize.value = static_cast<int32_t>(perks->awardRandomPerk(&player, prize.prizeClass, perks->getHighestDriverLevel(&player)));
    return;
  case kDailyDriver: awardRandomDriver(player, prize); return;
  default: return;
  }
}

// Expects a player with a profile, which awardPrize has checked. It gathers the locked drivers of
// the type first and then picks one by index, without weights.
void DailyPrizeTable::awardRandomDriver(Player& player, DailyPrize& prize) {
  const int32_t type = driverTypeOf(prize.prizeClass);
  if (type < 0) return;
  GameValueCollection drivers = driverTable();
  std::vector<int32_t> locked;
  for (int32_t r = 0; r < drivers.getCount(); ++r)
    if (rowInt(drivers.getInstance(r), "Type") == type && !player.profile->unlocks.isItemUnlocked(kUnlockDrivers, r))
      locked.push_back(r);
  // The last locked driver may have been unlocked since the prize was picked; nothing is paid then
  // and value stays as it was.
  if (locked.empty()) return;
  const int32_t row = locked[static_cast<size_t>(generator().rangeInt(0, static_cast<int32_t>(locked.size())))];
  (void)player.profile->unlocks.addItem(kUnlockDrivers, row, 1);
  prize.value = row;
}

const char* DailyPrizeTable::getDayColourName(uint32_t day) {
  static const char* const kNames[] = {"DailyChallenge.CoinSmall", "DailyChallenge.GemSmall", "DailyChallenge.CoinLarge",
                                       "DailyChallenge.GemLarge", "DailyChallenge.Driver"};
  if (day >= DailyPrize::kDays) return kNames[0];
  // The last colour promises a driver, so it is shown only while the lead player still lacks one
  // of type 4. Otherwise, or without a lead player, the day shows the large gem colour.
  if (day == 4) {
    const PlayersSystem* players = PlayersSystem::get();
    const Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
    if (!hasLockedDriver(lead, 4)) return kNames[3];
  }
  return kNames[day];
}

void DailySpinnerTable::load(KtRandom* generator) {
  // The generator is borrowed, so it has to outlive the table's use of it. Without one, spin
  // returns 0.
  random = generator;
  spinnerDuration = handle("unlocks.parameters.spinnerduration");
}

namespace {
GameValueCollection spinnerRows() {
  return GameValueCollection(GameValueDatabase::instance(), "unlocks.dailyspinner", "DailySpinner");
}
} // namespace

uint32_t DailySpinnerTable::getRowCount() {
  if (GameValueDatabase::instance() == nullptr) return 0;
  return static_cast<uint32_t>(std::max(spinnerRows().getCount(), 0));
}

int32_t DailySpinnerTable::getStars(uint32_t row) { return rowInt(spinnerRows().getInstance(static_cast<int32_t>(row)), "stars"); }
int32_t DailySpinnerTable::getGems(uint32_t row) { return rowInt(spinnerRows().getInstance(static_cast<int32_t>(row)), "gems"); }

// Returns 1 when a new row was drawn and 0 when nothing changed.
int32_t DailySpinnerTable::spin(Player& player, bool force) {
  if (player.profile == nullptr || random == nullptr) return 0;
  ProfileDriver& driver = player.profile->driver;
  // A lifetime of 0 or more means the last spin still stands; force draws over it.
  if (!force && driver.spinnerLifetime >= 0) return 0;
  const uint32_t count = getRowCount();
  if (count == 0) {
    KtLog::warning("GAME", "DailySpinnerTable: \"unlocks.dailyspinner\" has no rows, no spin\n");
    return 0;
  }
  GameValueCollection rows = spinnerRows();
  float total = 0.0f;
  for (uint32_t r = 0; r < count; ++r) total += rowFloat(rows.getInstance(static_cast<int32_t>(r)), "weight");
  // Subtracts weights until the draw is used up: with weights 2, 3 and 5, a draw of 4 leaves 2
  // after the first row and -1 after the second, so row 1 is taken.
  float d = random->rangeFloat(0.0f, total);
  uint32_t r = 0;
  for (; r < count; ++r) {
    d -= rowFloat(rows.getInstance(static_cast<int32_t>(r)), "weight");
    if (d <= 0.0f) break;
  }
  // If rounding leaves a little over after the last row, r equals count, and the modulo turns that
  // into row 0 instead of an index past the end.
  driver.spinnerId = r % count;
  // The full duration doubles as the mark of an unclaimed spin, which claim checks for.
  driver.spinnerLifetime = intOf(spinnerDuration);
  return 1;
}

uint32_t DailySpinnerTable::getResult(Player& player, int32_t* spun) {
  // Passing spun asks for a spin if one is due; passing null only reads the stored row.
  if (spun != nullptr) *spun = spin(player, false);
  return player.profile != nullptr ? player.profile->driver.spinnerId : 0xFFFFFFFFu;
}

int32_t DailySpinnerTable::claim(Player& player, uint32_t row) {
  if (player.profile == nullptr || row >= getRowCount()) return 0;
  ProfileDriver& driver = player.profile->driver;
  if (driver.spinnerLifetime != intOf(spinnerDuration)) return 0;  // claimed, or a race since the spin
  // Taken off before paying, so a second claim fails the check above. With a duration of 3, the
  // claim leaves 2, and three finished races bring it to -1, when the next spin is due.
  driver.spinnerLifetime -= 1;
  const int32_t stars = getStars(row), gems = getGems(row);
  ProfileExperience& experience = player.profile->experience;
  // Stars and gems are separate checks, so one row can pay both.
  if (stars > 0) {
    experience.addResource(kStars, static_cast<uint32_t>(stars));
    AnalyticsEvents::logCurrencyChange(&player, 0, static_cast<float>(stars), -1, kCoinSpinnerReason, false);
  }
  if (gems > 0) {
    experience.addResource(kGems, static_cast<uint32_t>(gems));
    AnalyticsEvents::logCurrencyChange(&player, 1, static_cast<float>(gems), -1, kCoinSpinnerReason, false);
  }
  return 1;
}

void DailySpinnerTable::onRaceFinished(Player& player) {
  // below 0 a spin is due; it need not count further down
  if (player.profile != nullptr && player.profile->driver.spinnerLifetime >= 0) player.profile->driver.spinnerLifetime -= 1;
}

void DriverRota::load() {
  extension = handle("unlocks.parameters.driverrotaextension");
  time = handle("unlocks.parameters.driverrotatime");
  extensionPrice = handle("unlocks.parameters.driverrotaextensionprice");
}

int32_t DailyPrizeTable::getExtendPrice(uint32_t day) const {
  // A day outside the profile's daily days, or past the end of the price list, costs the same as
  // day 0.
  return listAt(costToExtend, day < ProfileStats::kDailyDays && day < listSize(costToExtend) ? day : 0);
}

int32_t DriverRota::getExtensionPrice() const { return intOf(extensionPrice); }
int32_t DriverRota::getExtension() const { return intOf(extension); }

// The profile's unlocks alone decide here; without a profile no driver is available.
bool DriverRota::isDriverAvailable(const Player& player, int32_t driver) const {
  return player.profile != nullptr && player.profile->unlocks.isItemUnlocked(kUnlockDrivers, driver);
}
