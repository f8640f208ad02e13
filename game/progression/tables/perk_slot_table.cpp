// Perk slots, sell prices and the equip, clear and sale of perk copies.
#include "progression/tables/perk_slot_table.h"

#include "base/core/kt_log.h"
#include "framework/analytics_events.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/tables/game_value_reads.h"

namespace {
constexpr uint32_t kPerkSoldReason = 2;

// Entry 0 of a level list: driver levels always read 0. An empty list reads 0.
int32_t firstLevelEntry(const GameValueEntry* list) { return game_value_reads::listAt(list, 0); }

// Needs a player with a profile; the callers check both first.
uint32_t copiesOf(const Player* player, uint32_t perk) {
  return player->profile->unlocks.getItemCount(kUnlockPerks, static_cast<int32_t>(perk));
}

// Guards the driver index before it reaches the profile, for negative values as well as those from
// kMaxDrivers up.
bool validDriver(int32_t driver) { return driver >= 0 && driver < static_cast<int32_t>(ProfileDriver::kMaxDrivers); }

// One copy less; the perk leaves the category with its last copy.
void dropCopy(Player* player, uint32_t perk) {
  // The player must hold at least one copy, or the -1 would take the count below 0. Both callers
  // ensure this by refusing an n that is not below the copy count.
  ProfileUnlocks& unlocks = player->profile->unlocks;
  const int32_t id = static_cast<int32_t>(perk);
  (void)unlocks.addItem(kUnlockPerks, id, 0xFFFFFFFFu);  // adds -1
  if (unlocks.getItemCount(kUnlockPerks, id) == 0) unlocks.removeItem(kUnlockPerks, id);
}
} // namespace

void PerkSlotTable::load() {
  slotCounts = game_value_reads::handle("unlocks.experience.driverlevels.numberofperkslots");
  GameValueDatabase* values = GameValueDatabase::instance();
  for (uint32_t r = 0; r < kRarities; ++r) {
    // Cleared before the database check, so a load without a database leaves no handle from an
    // earlier load.
    sellPrices[r] = nullptr;
    if (values == nullptr) continue;
    GameValueCollection prices(values, "unlocks.perks.sellprices", "PerkSellPrice");
    // The row number is the rarity itself, which is why getSellPrice can index sellPrices directly
    // with the description's Rarity.
    sellPrices[r] = prices.getInstance(static_cast<int32_t>(r)).getField("sellprice");
  }
  if (game_value_reads::listSize(slotCounts) == 0) KtLog::warning("GAME", "PerkSlotTable: no perk slot counts, every slot reads locked\n");
}

// Returns 0 for an unknown perk, a rarity outside the table, an empty price list or a negative
// price. sellPerk does not treat 0 as a refusal, so such a perk is still sold, for nothing.
uint32_t PerkSlotTable::getSellPrice(uint32_t perk) const {
  const PerkDescription* description = PerkDatabase::findDescription(perk);
  if (description == nullptr || description->Rarity < 0 || description->Rarity >= static_cast<int32_t>(kRarities)) return 0;
  const GameValueEntry* list = sellPrices[description->Rarity];
  if (game_value_reads::listSize(list) == 0) {
    KtLog::warning("GAME", "PerkSlotTable: rarity %d has no sell prices, perk %u sells for 0\n", description->Rarity, perk);
    return 0;
  }
  const int32_t price = firstLevelEntry(list);
  return price > 0 ? static_cast<uint32_t>(price) : 0;
}

uint32_t PerkSlotTable::getSlotCount() const {
  const int32_t count = firstLevelEntry(slotCounts);
  // A negative count becomes 0; a bare cast would turn it into a huge number and unlock every
  // slot.
  return count > 0 ? static_cast<uint32_t>(count) : 0;
}

// 0 stands for an empty slot as well as for bad arguments. Locked slots can be read too, since
// only the index range is checked.
uint32_t PerkSlotTable::getEquippedPerk(const Player* player, int32_t driver, uint32_t slot) const {
  if (player == nullptr || player->profile == nullptr || !validDriver(driver) || slot >= kNoSlot) return 0;
  return player->profile->driver.getEquippedPerk(driver, slot);
}

uint32_t PerkSlotTable::findDriverWithEquippedPerk(const Player* player, uint32_t perk, uint32_t n) const {
  // Perk 0 is what clearSlot writes into a slot, so a search for it would be a search for empty
  // slots and is refused.
  if (player == nullptr || player->profile == nullptr || perk == 0) return kNoDriver;
  return player->profile->driver.findDriverWithPerk(perk, n);
}

// Remote players have no unlocked slots here, which also keeps equipPerk from changing them. Slots
// open from 0 upwards: with a count of 3, slots 0, 1 and 2 are unlocked and 3 is not.
bool PerkSlotTable::isSlotUnlocked(const Player* player, int32_t driver, uint32_t slot) const {
  if (player == nullptr || player->remote != 0 || !validDriver(driver)) return false;
  return slot < kNoSlot && slot < getSlotCount();
}

bool PerkSlotTable::canEquipPerk(const Player* player, int32_t driver, uint32_t slot, uint32_t perk) const {
  // isSlotUnlocked has to come first, because it does the null check on player that the profile
  // access relies on.
  if (!isSlotUnlocked(player, driver, slot) || player->profile == nullptr) return false;
  return copiesOf(player, perk) > 0;
}

int32_t PerkSlotTable::equipPerk(Player* player, int32_t driver, uint32_t slot, uint32_t perk) const {
  if (!canEquipPerk(player, driver, slot, perk)) return 0;
  // Replaces whatever perk the slot held. Equipping neither adds nor takes a copy, so the former
  // perk stays in the player's unlocks.
  player->profile->driver.setEquippedPerk(driver, slot, perk);
  return 1;
}

// Unlike equipPerk this does not ask whether the slot is unlocked, so a perk in a locked slot can
// still be taken out.
int32_t PerkSlotTable::clearSlot(Player* player, int32_t driver, uint32_t slot) const {
  if (player == nullptr || player->profile == nullptr || !validDriver(driver) || slot >= kNoSlot) return 0;
  player->profile->driver.setEquippedPerk(driver, slot, 0);
  return 1;
}

int32_t PerkSlotTable::unequipPerkCopy(Player* player, uint32_t perk, uint32_t n) const {
  const uint32_t driver = findDriverWithEquippedPerk(player, perk, n);
  if (driver == kNoDriver) return 0;
  // The profile is known to exist here, since a missing one would have given kNoDriver above. The
  // search takes the first slot of that driver holding the perk.
  const uint32_t slot = player->profile->driver.findPerkSlot(static_cast<int32_t>(driver), perk, 0);
  if (slot == kNoSlot) return 0;
  return clearSlot(player, static_cast<int32_t>(driver), slot);
}

// Copies are numbered from 0, so with 3 copies n may be 0 to 2. The caller names the slot and must
// pass the one holding this copy, because it is emptied without a look at its content. When no
// driver is found for n, only the count drops.
int32_t PerkSlotTable::removePerkCopy(Player* player, uint32_t perk, uint32_t n, uint32_t slot) const {
  if (player == nullptr || player->profile == nullptr || n >= copiesOf(player, perk)) return 0;
  const uint32_t driver = findDriverWithEquippedPerk(player, perk, n);
  if (driver != kNoDriver && slot < kNoSlot) player->profile->driver.setEquippedPerk(static_cast<int32_t>(driver), slot, 0);
  dropCopy(player, perk);
  return 1;
}

int32_t PerkSlotTable::sellPerk(Player* player, uint32_t perk, uint32_t n) const {
  if (player == nullptr || player->profile == nullptr || n >= copiesOf(player, perk)) return 0;
  PlayerProfile& profile = *player->profile;
  // Looks up the slot itself, where removePerkCopy is told it. A copy no driver has equipped goes
  // straight to the payment.
  const uint32_t driver = findDriverWithEquippedPerk(player, perk, n);
  if (driver != kNoDriver) {
    const uint32_t slot = profile.driver.findPerkSlot(static_cast<int32_t>(driver), perk, 0);
    // The slot is emptied before the copy is dropped, so it does not go on naming a perk whose
    // last copy is gone.
    if (slot != kNoSlot) profile.driver.setEquippedPerk(static_cast<int32_t>(driver), slot, 0);
  }
  const uint32_t price = getSellPrice(perk);
  // Stars are credited and the change logged with the same price, also when it is 0.
  profile.experience.addResource(kStars, price);
  AnalyticsEvents::logCurrencyChange(player, 0, static_cast<float>(price), -1, kPerkSoldReason, false);
  dropCopy(player, perk);
  return 1;
}
