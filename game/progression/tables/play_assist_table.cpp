// Paying for the play assists a player has equipped.
#include "progression/tables/play_assist_table.h"

#include "base/core/kt_log.h"
#include "framework/player.h"

PlayAssistTable& PlayAssistTable::get() {
  static PlayAssistTable table;
  return table;
}

uint32_t PlayAssistTable::countEquipped(const Player& player) const {
  if (player.profile == nullptr) return 0;
  uint32_t count = 0;
  for (const ProfileDriver::Assist& assist : player.profile->driver.equipedPlayAssists)
    if (assist.id != ProfileDriver::kNoId) ++count;
  return count;
}

uint32_t PlayAssistTable::getEquippedCost(const Player& player) const {
  if (player.profile == nullptr) return 0;
  uint64_t cost = 0;
  for (const ProfileDriver::Assist& assist : player.profile->driver.equipedPlayAssists)
    if (assist.id != ProfileDriver::kNoId) cost += getCost(assist.id);
  // three costs of at most 2^32 each: held below the cap rather than wrapped
  return cost > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(cost);
}

bool PlayAssistTable::canAffordEquipped(const Player& player) const {
  return player.profile != nullptr && player.profile->experience.hasResource(kStars, getEquippedCost(player));
}

bool PlayAssistTable::payForEquipped(Player& player, bool checkOnly) const {
  if (!canAffordEquipped(player)) return false;
  const uint32_t cost = getEquippedCost(player);
  if (checkOnly || cost == 0) return true;
  (void)player.profile->experience.spendResource(kStars, cost, false);
  KtLog::outputArgs("GAME", "PlayAssistTable: %u Stars paid for the equipped assists\n", cost);
  return true;
}

void PlayAssistTable::equipSlot(Player& player, uint32_t slot, uint32_t assistId) const {
  if (player.profile == nullptr || slot >= 3) return;
  for (const ProfileDriver::Assist& assist : player.profile->driver.equipedPlayAssists)
    if (assist.id == assistId) return;
  player.profile->driver.equipedPlayAssists[slot].id = assistId;
}

void PlayAssistTable::unequipSlot(Player& player, uint32_t slot) const {
  if (player.profile == nullptr || slot >= 3) return;
  player.profile->driver.equipedPlayAssists[slot] = ProfileDriver::Assist();
}
