// The player levels as the UI reads them: the player-level table implements it, and the first
// one made is the process's until it goes.
#pragma once

#include <cstdint>

struct GameValueEntry;

// 1 the fantasy lists, -1 the UI flow manager's mode, anything else the normal lists.
using PlayerLevelMode = int32_t;

class UiPlayerLevels {
public:
  static constexpr uint32_t kLastLevel = 29;

  // Null before the unlock system makes the table and after it goes.
  static UiPlayerLevels* get() { return s_current; }
  // The level badge's gloss frame: 0 at level 0 up to 0.5 at the last.
  static float getLevelBlend(uint32_t level);
  // Entry clamp(level, 0, 29) of "player.displayCc"; 0 when the list or the entry is missing.
  static int32_t displayCc(int64_t level);

  virtual uint32_t getRequiredXp(uint32_t level, PlayerLevelMode mode) const = 0;
  // The gems that skip from xp to level (clamped to 0-29): the rest of the level's price less
  // the rewards of the pips and the level skipped, never below "player.skipGemPriceMinimum".
  virtual int32_t getSkipLevelGemPrice(uint32_t xp, int32_t level) const = 0;
  // The table's handle of "player.displayCc", null before it loads.
  virtual const GameValueEntry* getDisplayCcEntry() const = 0;

protected:
  UiPlayerLevels() = default;
  ~UiPlayerLevels() = default;
  static void setCurrent(UiPlayerLevels* levels) { s_current = levels; }

private:
  static inline UiPlayerLevels* s_current = nullptr;
};
