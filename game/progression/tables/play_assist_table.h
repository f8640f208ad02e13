// The play assists' Star costs and the payment for the ones a player has equipped before an
// event. The costs are held in memory (by assist id) until the play-assist data lands.
#pragma once

#include <cstdint>
#include <vector>

class Player;

class PlayAssistTable {
public:
  // The process's table.
  static PlayAssistTable& get();

  // The Stars an assist costs; 0 for an id the table does not list.
  uint32_t getCost(uint32_t assistId) const { return assistId < costs.size() ? costs[assistId] : 0; }
  uint32_t countEquipped(const Player& player) const;
  uint32_t getEquippedCost(const Player& player) const;
  // The player's Stars cover the equipped assists.
  bool canAffordEquipped(const Player& player) const;
  // Spends the equipped assists' cost (nothing when checkOnly); false when the Stars fall short.
  bool payForEquipped(Player& player, bool checkOnly) const;

  // The assist in slot 0-2 of the player's current driver; equipping keeps an assist that is
  // already in some slot where it is.
  void equipSlot(Player& player, uint32_t slot, uint32_t assistId) const;
  void unequipSlot(Player& player, uint32_t slot) const;

  std::vector<uint32_t> costs;
};
