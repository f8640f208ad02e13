// The play assists: race aids equipped in three slots of the player's driver profile and paid
// for in Stars before each event, with their costs, icons and texts from "unlocks.playassists".
// In a single-player "Challenge" race an assist with a grey version is unusable and free; an
// owned assist with a gold version is free.
#pragma once

#include "framework/gamevalues/game_value_collection.h"
#include "ui/common/ui_play_assists.h"

#include <cstdint>

class Player;

class PlayAssistTable : public UiPlayAssists {
public:
  static constexpr uint32_t kSlots = 3;
  static constexpr uint32_t kNoSlot = 3;
  static constexpr int32_t kCheapestRows = 6;
  struct Equipped {
    int32_t assist = -1;  // row, -1 empty
    uint32_t effectId = 0;
  };

  PlayAssistTable();
  // The unlock system's table, or a process table while none runs.
  static PlayAssistTable& get();

  void load();
  int32_t getRowCount();
  // The row's view (the cached one when asked again).
  const GameValueCollection& getRow(int32_t row);

  Equipped getEquippedAssist(const Player* player, uint32_t slot) const;
  bool isAssistEquipped(const Player* player, int32_t assist) const { return getSlotOfAssist(player, assist) != kNoSlot; }
  uint32_t getSlotOfAssist(const Player* player, int32_t assist) const;
  uint32_t countEquipped(const Player* player) const override;
  // 1 on success; an assist already in any slot is refused.
  int32_t equipInFreeSlot(Player* player, int32_t assist);
  int32_t equipInSlot(Player* player, uint32_t slot, int32_t assist) override;
  int32_t unequipSlot(Player* player, uint32_t slot) override;

  // "effectkey" as an unsigned number (decimal, "0x" hexadecimal or leading-0 octal).
  uint32_t getEffectId(int32_t row);
  bool isAssistUsable(int32_t row);
  uint32_t getAssistCost(int32_t row);
  const char* getDisplayName(int32_t row);
  const char* getNameLocTag(int32_t row);
  const char* getAssistIcon(int32_t row);
  const char* getDescriptionLocTag(int32_t row);

  uint32_t getEquippedCost(const Player* player) override;
  bool canAffordEquipped(const Player* player) override;
  // Spends the equipped assists' cost in Stars ("PayBonuses"), nothing when onlyCheck; 0 when
  // the Stars fall short.
  int32_t payForEquipped(Player* player, bool onlyCheck) override;
  // The lowest cost among rows 0 to 5 (a row that does not exist costs 0).
  uint32_t getCheapestCost();

  // The grey version applies: a single-player "Challenge" race.
  static bool isChallenge();

private:
  bool greyApplies(int32_t row);
  bool goldApplies(int32_t row);
  int32_t m_cachedRow = -1;
  GameValueCollection m_row;
  GameValueCollection m_condition;
};
