// Dated global bonuses ("globalbonuses"): between two calendar dates every race pays a coins and
// an experience multiplier. The active row is chosen again on every race enter.
#pragma once

#include <cstdint>

struct GameValueEntry;

class GlobalBonusTable {
public:
  GlobalBonusTable();
  ~GlobalBonusTable();
  GlobalBonusTable(const GlobalBonusTable&) = delete;
  GlobalBonusTable& operator=(const GlobalBonusTable&) = delete;
  // The process's table (the unlock system's), null while none lives.
  static GlobalBonusTable* get();
  // The coins multiplier a race pays now: 1.0 without a table or an active bonus.
  static float runningCoinsMultiplier();

  void load();
  // Chooses the active row by the UI's server time; none without one.
  void refresh();
  // The same at a known time (hasTime false: none active).
  void refreshAt(bool hasTime, int32_t now);
  // 1.0 when no bonus is active, else the row's value (0 when it lacks one).
  float getCoinsMultiplier() const;
  float getExperienceMultiplier() const;
  bool isActive() const { return activeRow >= 0; }

  int32_t rowCount = 0;
  int32_t activeRow = -1;
  const GameValueEntry* coinsMultiplier = nullptr;
  const GameValueEntry* experienceMultiplier = nullptr;
};
