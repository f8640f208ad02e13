// The 30 player levels (0 to 29): the XP at which each starts, the pips each is cut into, the gem
// price of skipping it and the gems paid for reaching pips and levels, with a second set of lists
// for the fantasy mode. Every query reads the game values through the handles load kept.
#pragma once

#include "ui/common/ui_player_levels.h"

#include <cstdint>
#include <utility>

struct GameValueEntry;

class PlayerLevelTable : public UiPlayerLevels {
public:
  static constexpr uint32_t kNoPip = 0xFFFFFFFFu;

  PlayerLevelTable();
  ~PlayerLevelTable();
  PlayerLevelTable(const PlayerLevelTable&) = delete;
  PlayerLevelTable& operator=(const PlayerLevelTable&) = delete;
  // Null before the unlock system makes the table and after it goes.
  static PlayerLevelTable* get();

  void load();
  uint32_t getRequiredXp(uint32_t level, PlayerLevelMode mode) const override;
  int32_t getNumPips(uint32_t level, PlayerLevelMode mode) const;
  int32_t getSkipGemsPrice(uint32_t level, PlayerLevelMode mode) const;
  // 0 to 29; an XP below level 0's start is level 0.
  uint32_t getLevelForXp(uint32_t xp, PlayerLevelMode mode) const;
  uint32_t getPipForXp(uint32_t level, uint32_t xp, PlayerLevelMode mode) const;
  float getLevelProgress(uint32_t xp, PlayerLevelMode mode) const;
  // (fraction of the pip, the pip's start XP).
  std::pair<float, uint32_t> getPipProgress(uint32_t xp, PlayerLevelMode mode) const;
  uint32_t getNextPipXp(uint32_t xp, PlayerLevelMode mode) const;
  bool isLevelStart(uint32_t xp, PlayerLevelMode mode) const;
  bool isPipStart(uint32_t xp, PlayerLevelMode mode) const;
  int32_t getGemRewardValue() const;
  int32_t getPipRewardValue() const;
  int32_t getSkipLevelGemPrice(uint32_t xp, int32_t level) const override;
  const GameValueEntry* getDisplayCcEntry() const override { return displayCc; }

  const GameValueEntry* displayCc = nullptr;
  const GameValueEntry* requiredXp = nullptr;
  const GameValueEntry* numPips = nullptr;
  const GameValueEntry* skipGemsPrice = nullptr;
  const GameValueEntry* fantasyRequiredXp = nullptr;
  const GameValueEntry* fantasyNumPips = nullptr;
  const GameValueEntry* fantasySkipGemsPrice = nullptr;
  const GameValueEntry* rewardTypeId = nullptr;
  const GameValueEntry* rewardValueId = nullptr;
  const GameValueEntry* gemRewardValue = nullptr;
  const GameValueEntry* pipRewardValue = nullptr;
  const GameValueEntry* skipGemPriceMinimum = nullptr;

private:
  // The span of the level being worked through: [start, end) cut into n + 1 pips of step.
  struct Span {
    uint32_t start = 0, end = 0, n = 0, step = 0;
    bool usable = false;  // end above start and a pip count of 0 or more
  };
  static bool fantasy(PlayerLevelMode mode);
  Span spanOf(uint32_t level, PlayerLevelMode mode) const;
  uint32_t pipStart(const Span& span, uint32_t p) const { return span.start + p * span.step; }
  uint32_t pipEnd(const Span& span, uint32_t p) const { return p >= span.n ? span.end : span.start + (p + 1) * span.step; }
};
