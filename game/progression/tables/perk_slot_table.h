// The perk slots of a player's drivers and what a perk sells for: equipping, clearing, selling
// and removing perk copies in the profile. Driver levels are not kept, so entry 0 of the level
// lists applies. Every operation answers 1 on success and 0, with nothing changed, otherwise.
#pragma once

#include <cstdint>

struct GameValueEntry;
class Player;

class PerkSlotTable {
public:
  static constexpr uint32_t kNoDriver = 65;
  static constexpr uint32_t kNoSlot = 3;
  static constexpr uint32_t kRarities = 4;

  // Takes the handles of the slot counts and of the four rarities' sell prices.
  void load();
  // The sell price of the perk's rarity, 0 for a perk without a known rarity or an empty list.
  uint32_t getSellPrice(uint32_t perk) const;
  uint32_t getEquippedPerk(const Player* player, int32_t driver, uint32_t slot) const;
  // The driver holding copy n (from 0) of the perk, kNoDriver when that copy is not equipped.
  uint32_t findDriverWithEquippedPerk(const Player* player, uint32_t perk, uint32_t n) const;
  uint32_t getSlotCount() const;
  // A remote player has no open slot.
  bool isSlotUnlocked(const Player* player, int32_t driver, uint32_t slot) const;
  bool canEquipPerk(const Player* player, int32_t driver, uint32_t slot, uint32_t perk) const;
  bool isPerkAllowed(const Player*, int32_t, uint32_t) const { return true; }
  int32_t equipPerk(Player* player, int32_t driver, uint32_t slot, uint32_t perk) const;
  int32_t clearSlot(Player* player, int32_t driver, uint32_t slot) const;
  int32_t unequipPerkCopy(Player* player, uint32_t perk, uint32_t n) const;
  // Clears the given slot of the driver holding copy n (when it is equipped) and removes that
  // copy without payment.
  int32_t removePerkCopy(Player* player, uint32_t perk, uint32_t n, uint32_t slot) const;
  // Clears copy n's slot, pays its price in Stars ("PerkSold") and removes the copy.
  int32_t sellPerk(Player* player, uint32_t perk, uint32_t n) const;

  const GameValueEntry* slotCounts = nullptr;
  const GameValueEntry* sellPrices[kRarities] = {};
};
