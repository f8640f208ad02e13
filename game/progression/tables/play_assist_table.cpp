// The play-assist catalogue and the equip and pay operations on a player's assist slots.
#include "progression/tables/play_assist_table.h"

#include "base/core/kt_log.h"
#include "framework/analytics_events.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "progression/tables/game_value_reads.h"
#include "progression/unlocks/unlock_system.h"
#include "framework/race_settings.h"

#include <cstdlib>

namespace {
// Looks up assist rows in the game values and edits the three assist slots kept in a player's
// profile. Row lookups go through getRow, which keeps one row and its unlock condition at a time,
// so the text, icon and cost methods share that cached pair. Cost and icon first ask whether the
// grey or gold version applies, grey before gold. Payment sums the slots' costs, checks the Stars,
// and only then logs and spends. load has to run after the game values change, or the cached row
// stays in use.
constexpr const char* kAssistPath = "unlocks.playassists";
constexpr const char* kAssistType = "PlayAssist";
constexpr uint32_t kPayBonusesReason = 27;

// Gives writable slots even for a const player, because the profile hangs off a pointer. Null
// means no player or no profile, and callers test for it before indexing.
ProfileDriver::Assist* slotsOf(const Player* player) {
  return player != nullptr && player->profile != nullptr ? player->profile->driver.equipedPlayAssists : nullptr;
}

UiPlayAssists& processTable() { return PlayAssistTable::get(); }

// Gold versions are judged by the lead player's unlocks, so the costs of another player's slots
// depend on them too.
const Player* assistOwner() {
  const PlayersSystem* players = PlayersSystem::get();
  return players != nullptr ? players->getLeadPlayer() : nullptr;
}
} // namespace

// Both views start invalid, which matches the cached row of -1: getRow(-1) hits the cache and
// answers the invalid view.
PlayAssistTable::PlayAssistTable()
    : m_row(GameValueCollection::initInvalid(nullptr)), m_condition(GameValueCollection::initInvalid(nullptr)) {
  // A function is handed over, not this object, so that get() picks the table at the time of the
  // call.
  setSource(&processTable);
}

PlayAssistTable& PlayAssistTable::get() {
  if (UnlockSystem* unlocks = UnlockSystem::instance()) return unlocks->playAssists;
  // Made on the first call without an unlock system, with a row cache of its own.
  static PlayAssistTable table;
  return table;
}

void PlayAssistTable::load() {
  // Without this, asking for the row cached before the load would return its old view.
  m_cachedRow = -1;
  m_row = GameValueCollection::initInvalid(GameValueDatabase::instance());
  m_condition = m_row;
}

int32_t PlayAssistTable::getRowCount() {
  GameValueDatabase* values = GameValueDatabase::instance();
  return values != nullptr ? GameValueCollection(values, kAssistPath, kAssistType).getCount() : 0;
}

const GameValueCollection& PlayAssistTable::getRow(int32_t row) {
  if (row == m_cachedRow) return m_row;
  GameValueDatabase* values = GameValueDatabase::instance();
  // Set before the range check, so a refused row is cached as well: it keeps answering the invalid
  // view until another row is asked for or load runs. The returned reference is to m_row itself,
  // so fetching a different row changes what an earlier caller still holds.
  m_cachedRow = row;
  if (values == nullptr || row < 0 || row >= getRowCount()) {
    m_row = m_condition = GameValueCollection::initInvalid(values);
    return m_row;
  }
  m_row = GameValueCollection(values, kAssistPath, kAssistType).getInstance(row);
  // The condition always moves together with the row; getAssistCost reads its price from it.
  m_condition = GameValueCollection::initChild(m_row, "UnlockCondition").getInstance(0);
  return m_row;
}

PlayAssistTable::Equipped PlayAssistTable::getEquippedAssist(const Player* player, uint32_t slot) const {
  const ProfileDriver::Assist* slots = slotsOf(player);
  if (slots == nullptr || slot >= kSlots) return {};
  return {static_cast<int32_t>(slots[slot].id), slots[slot].effectId};
}

uint32_t PlayAssistTable::getSlotOfAssist(const Player* player, int32_t assist) const {
  const ProfileDriver::Assist* slots = slotsOf(player);
  // A negative assist must stop here: -1 cast to unsigned would be compared with the slot ids as
  // 0xFFFFFFFF.
  if (slots == nullptr || assist < 0) return kNoSlot;
  for (uint32_t s = 0; s < kSlots; ++s)
    if (slots[s].id == static_cast<uint32_t>(assist)) return s;
  return kNoSlot;
}

uint32_t PlayAssistTable::countEquipped(const Player* player) const {
  uint32_t count = 0;
  for (uint32_t s = 0; s < kSlots; ++s) count += getEquippedAssist(player, s).assist != -1 ? 1u : 0u;
  return count;
}

// Takes the lowest free slot. With assist 4 in slot 0 and the others free, assist 7 goes to slot
// 1, while asking for 4 again answers 0, as does a full set.
int32_t PlayAssistTable::equipInFreeSlot(Player* player, int32_t assist) {
  ProfileDriver::Assist* slots = slotsOf(player);
  if (slots == nullptr || assist < 0 || isAssistEquipped(player, assist)) return 0;
  for (uint32_t s = 0; s < kSlots; ++s)
    if (slots[s].id == ProfileDriver::kNoId) return equipInSlot(player, s, assist);
  return 0;
}

int32_t PlayAssistTable::equipInSlot(Player* player, uint32_t slot, int32_t assist) {
  ProfileDriver::Assist* slots = slotsOf(player);
  if (slots == nullptr || slot >= kSlots || assist < 0 || isAssistEquipped(player, assist)) return 0;
  // Replaces whatever the slot held, with no need to unequip first. The effect id is stored beside
  // the row, so reading a slot needs no lookup in the game values.
  slots[slot] = {static_cast<uint32_t>(assist), getEffectId(assist)};
  return 1;
}

int32_t PlayAssistTable::unequipSlot(Player* player, uint32_t slot) {
  ProfileDriver::Assist* slots = slotsOf(player);
  if (slots == nullptr || slot >= kSlots) return 0;
  // Clears id and effect together; an already empty slot also answers 1.
  slots[slot] = {};
  return 1;
}

uint32_t PlayAssistTable::getEffectId(int32_t row) {
  const char* key = game_value_reads::rowText(getRow(row), "effectkey");
  // Text that does not start with a number gives effect 0; "0x1F" gives 31.
  return static_cast<uint32_t>(std::strtoul(key, nullptr, 0));
}

bool PlayAssistTable::isChallenge() {
  // A network session rules out the grey version whatever the race mode is.
  if (NetworkMessaging::get().isSessionActive()) return false;
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return store != nullptr && store->isMode(RaceModeTable::kChallengeSlot);
}

bool PlayAssistTable::greyApplies(int32_t row) { return isChallenge() && game_value_reads::rowBool(getRow(row), "hasGreyVersion"); }

bool PlayAssistTable::goldApplies(int32_t row) {
  const Player* lead = assistOwner();
  // With no lead player or no profile the assist counts as not owned, so its normal price applies.
  const bool owned = lead != nullptr && lead->profile != nullptr && lead->profile->unlocks.isItemUnlocked(kUnlockPlayAssists, row);
  return owned && game_value_reads::rowBool(getRow(row), "hasGoldVersion");
}

bool PlayAssistTable::isAssistUsable(int32_t row) { return !greyApplies(row); }

uint32_t PlayAssistTable::getAssistCost(int32_t row) {
  if (greyApplies(row) || goldApplies(row)) return 0;
  (void)getRow(row);
  // m_condition belongs to the row fetched last. The two tests above can finish without fetching
  // this row, hence the bare getRow call before this read.
  const int32_t stars = game_value_reads::rowInt(m_condition, "star");
  return stars > 0 ? static_cast<uint32_t>(stars) : 0;
}

const char* PlayAssistTable::getDisplayName(int32_t row) { return getRow(row).getDisplayName(); }

const char* PlayAssistTable::getNameLocTag(int32_t row) { return game_value_reads::rowText(getRow(row), "nameloctag"); }

const char* PlayAssistTable::getAssistIcon(int32_t row) {
  // Grey wins when both versions apply.
  const char* field = greyApplies(row) ? "iconGrey" : goldApplies(row) ? "iconGold" : "icon";
  return game_value_reads::rowText(getRow(row), field);
}

const char* PlayAssistTable::getDescriptionLocTag(int32_t row) {
  // There is no gold text: a gold assist shows the normal description.
  return game_value_reads::rowText(getRow(row), greyApplies(row) ? "descLocTagGrey" : "descriptionloctag");
}

uint32_t PlayAssistTable::getEquippedCost(const Player* player) {
  uint64_t cost = 0;
  for (uint32_t s = 0; s < kSlots; ++s) {
    const int32_t assist = getEquippedAssist(player, s).assist;
    if (assist != -1) cost += getAssistCost(assist);
  }
  // three costs of at most 2^31 each: held at the cap rather than wrapped
  return cost > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(cost);
}

bool PlayAssistTable::canAffordEquipped(const Player* player) {
  return player != nullptr && player->profile != nullptr && player->profile->experience.hasResource(kStars, getEquippedCost(player));
}

int32_t PlayAssistTable::payForEquipped(Player* player, bool onlyCheck) {
  // Also turns away a null player or profile, which the lines below dereference.
  if (!canAffordEquipped(player)) return 0;
  if (onlyCheck) return 1;
  const uint32_t cost = getEquippedCost(player);
  for (uint32_t s = 0; s < kSlots; ++s) {
    const int32_t assist = getEquippedAssist(player, s).assist;
    // Free assists are logged too, with a price of 0.
    if (assist != -1) AnalyticsBridge::logVirtualCurrencyPurchase(getDisplayName(assist), 1, static_cast<int>(getAssistCost(assist)), 1);
  }
  if (player->profile->experience.spendResource(kStars, cost, false) == 0) return 0;
  // The change is negative because Stars leave the player. The slots themselves stay filled after
  // payment.
  AnalyticsEvents::logCurrencyChange(player, 0, -static_cast<float>(cost), -1, kPayBonusesReason, false);
  KtLog::outputArgs("GAME", "PlayAssistTable: %u Stars paid for the equipped assists\n", cost);
  return 1;
}

uint32_t PlayAssistTable::getCheapestCost() {
  uint32_t cheapest = 0xFFFFFFFFu;
  // A single free row brings the result to 0: costs of 300, 200 and 0 give 0, not 200.
  for (int32_t row = 0; row < kCheapestRows; ++row) {
    const uint32_t cost = getAssistCost(row);
    if (cost < cheapest) cheapest = cost;
  }
  return cheapest;
}
