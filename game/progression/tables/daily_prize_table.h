// The daily prize (a five-day cycle of prizes drawn by weight from coins, gems, a perk of a
// rarity or a locked driver of a class), the daily spinner (a weighted spin of stars and gems,
// claimed once, again after a number of races) and the driver rota, a switched-off feature whose
// queries answer as if no rota ran.
#pragma once

#include "ui/common/ui_daily_prizes.h"

#include <cstdint>
#include <memory>
#include <vector>

class KtRandom;
class PerkRarityTable;
class Player;
struct GameValueEntry;

enum DailyPrizeType : int32_t { kDailyInvalid = -1, kDailyCoins = 0, kDailyGems = 1, kDailyPerk = 2, kDailyDriver = 3 };

struct DailyPrize {
  static constexpr uint32_t kDays = 5;
  int32_t kind = kDailyInvalid;
  int32_t value = 0;        // Coins and Gems: the amount; Perk and Driver: what a payment gave
  int32_t prizeClass = 0;   // Perk: rarity 0-3; Driver: 0 Basic, 1 Premium, 2 Vantor
  float weights[kDays] = {};

  static const char* getName(int32_t kind);
};

class DailyPrizeTable : public UiDailyPrizes {
public:
  static constexpr uint32_t kMaxPerks = 198;  // more perks held: no perk prize
  static constexpr uint32_t kDailyPrizeReason = 18;  // the currency report's "DailyPrize"

  DailyPrizeTable();
  ~DailyPrizeTable();
  DailyPrizeTable(const DailyPrizeTable&) = delete;
  DailyPrizeTable& operator=(const DailyPrizeTable&) = delete;
  static DailyPrizeTable* get();

  // The rows from "unlocks.dailyprize", then the fallback row, and the five handles.
  void load();
  void clear();
  // The drawn row (never null): the fallback row, made the day's error prize, when nothing is eligible.
  DailyPrize* pickPrize(const Player& player, uint32_t day);
  // The gems extending the streak costs on day (five prices; day 0's when out of range).
  int32_t getExtendPrice(uint32_t day) const override;
  void awardPrize(Player& player, DailyPrize& prize);
  static const char* getDayColourName(uint32_t day);
  // The driver-table Type of a class (2, 3, 4), -1 for another class.
  static int32_t driverTypeOf(int32_t prizeClass);
  // Whether a driver of Type type is locked for the player (no profile: none is).
  static bool hasLockedDriver(const Player* player, int32_t type);

  std::vector<std::unique_ptr<DailyPrize>> rows;
  KtRandom* random = nullptr;  // null: the UI's generator
  PerkRarityTable* perks = nullptr;  // the perk draw a perk prize pays from; null: it pays nothing
  const GameValueEntry* parMultiplier = nullptr;
  const GameValueEntry* parMultiplierLow = nullptr;
  const GameValueEntry* costToExtend = nullptr;
  const GameValueEntry* errorCoinsPrize = nullptr;
  const GameValueEntry* errorGemsPrize = nullptr;

private:
  KtRandom& generator();
  bool eligible(const DailyPrize& row, uint32_t perks, const bool lockedOfType[5]) const;
  void awardRandomDriver(Player& player, DailyPrize& prize);
  std::unique_ptr<KtRandom> m_fallback;
};

class DailySpinnerTable {
public:
  static constexpr uint32_t kCoinSpinnerReason = 0;  // the currency report's "CoinSpinner"
  void load(KtRandom* generator);
  // 1 when it spun: refused (0) while the last spin's Lifetime is 0 or more unless forced.
  int32_t spin(Player& player, bool force);
  // The stored row; spun (when the flag is given) receives a not forced spin's result.
  uint32_t getResult(Player& player, int32_t* spun);
  // 1 when paid: the row must be the table's and the spin not yet claimed.
  int32_t claim(Player& player, uint32_t row);
  void onRaceFinished(Player& player);
  uint32_t getRowCount();
  int32_t getStars(uint32_t row);
  int32_t getGems(uint32_t row);

  KtRandom* random = nullptr;
  const GameValueEntry* spinnerDuration = nullptr;
};

class DriverRota {
public:
  void load();
  bool isActive() const { return false; }
  int32_t getExtensionPrice() const;
  int32_t getExtension() const;
  bool isDriverAvailable(const Player& player, int32_t driver) const;

  const GameValueEntry* extension = nullptr;
  const GameValueEntry* time = nullptr;
  const GameValueEntry* extensionPrice = nullptr;
};
