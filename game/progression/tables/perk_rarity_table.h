// Random perks: a draw of one perk of a rarity, weighted towards perks the player holds few
// copies of and away from the ones just won, and the opening of perk boosters (several perks
// with guaranteed rarities). Every draw uses the unlock system's generator.
#pragma once

#include <cstdint>

class KtRandom;
class Player;

class PerkRarityTable {
public:
  static constexpr uint32_t kAvoid = 5;
  static constexpr uint32_t kRarities = 4;

  // random: the generator every draw uses (the unlock system's).
  void load(KtRandom* random);
  // Draws a perk of the rarity and gives the player a copy ("PERKACQUIRED"); the perk id, 0 when
  // the rarity has no perk. At level 0 the perks just won are avoided while others remain.
  uint32_t awardRandomPerk(Player* player, int32_t rarity, int32_t level);
  // Driver levels are not kept: always 0.
  int32_t getHighestDriverLevel(const Player* player) const;
  // Opens booster row of "unlocks.perks.boosters": its guaranteed rarities first, then free draws
  // among the rarities it still has room for.
  void openBooster(Player* player, int32_t row);
  // One copy of the perk, "PERKACQUIRED" posted; the id, 0 for id 0.
  uint32_t givePerk(Player* player, uint32_t perk);
  // The weight of a perk held copies times: 128 halved per copy, never below 1.
  static uint32_t weightOf(uint32_t copies) { return copies <= 7 ? 128u >> copies : 1u; }

  Player* player = nullptr;
  int32_t avoid[kAvoid] = {};

private:
  void refreshAvoid(Player* player);
  KtRandom* m_random = nullptr;
};
