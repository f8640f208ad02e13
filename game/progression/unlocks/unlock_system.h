// The unlock system: turns what happens in a race into unlocks. It builds one entry per positive
// action ("unlocks.eventxpaward") and per achievement ("unlocks.achievements"), one a frame after
// activation, plus one per goal a local player holds; evaluates them in a ten-frame rotation for
// the entrants of local players; writes what is achieved into the players' profiles, reports
// achievements to the platform, and after a race scans the profiles for items whose licence
// condition is now met.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "framework/message_system.h"
#include "framework/profile/profile_unlocks.h"
#include "framework/store_catalogue.h"
#include "base/time/kt_random.h"
#include "progression/tables/daily_prize_table.h"
#include "progression/tables/event_generation_table.h"
#include "progression/tables/experience_award_table.h"
#include "progression/tables/global_bonus_table.h"
#include "progression/tables/game_store_services.h"
#include "progression/tables/goal_table.h"
#include "progression/tables/perk_rarity_table.h"
#include "progression/tables/perk_slot_table.h"
#include "progression/tables/play_assist_table.h"
#include "progression/tables/player_level_table.h"
#include "progression/unlocks/unlock_entry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class Entrant;
class GameValueCollection;
class Player;

class UnlockSystem : public UnlockSystemBase {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kRing = 10;            // frames of one evaluation rotation
  static constexpr uint32_t kScanMovesPerFrame = 20;
  static constexpr uint16_t kResultPriority = 20;  // after the monitors (19)
  using Entries = std::vector<std::unique_ptr<UnlockEntry>>;
  // The goal data's side (the goal table): builds the entry of a descriptor, makes a new
  // descriptor for a player's slot, tells an obsolete one. Unset: goals are kept as they are.
  using GoalEntryBuilder = std::function<std::unique_ptr<UnlockEntry>(UnlockSystem&, const uint32_t descriptor[4])>;
  using GoalGenerator = std::function<bool(Player&, uint32_t slot, uint32_t descriptor[4])>;
  using GoalObsolete = std::function<bool(const uint32_t descriptor[4])>;

  UnlockSystem();
  ~UnlockSystem() override;
  // The maker the program installs for GameModule's "UnlockSystem".
  static GameSubsystem* make(KtIAllocPool* heap);
  static UnlockSystem* instance();

  // Hears the race (the catalogue's monitors are registered as the system is made).
  [[nodiscard]] KtErrorCode initialise() override;
  // Counts the tables' rows; the entry loader runs from the next update.
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  // Monitors by name; a later registration of a name is found after the first.
  void registerMonitor(const char* name, UnlockMonitorFactory factory);
  UnlockMonitorFactory findMonitor(const char* name) const;
  // The catalogue's name of factory; "" for a monitor from elsewhere.
  const char* findMonitorName(UnlockMonitorFactory factory) const;

  void awardAchievement(Player* player, uint32_t id);
  void reportAchievementProgress(Player* player, uint32_t id, UnlockLogic logic, uint32_t target, uint64_t mask);
  float getAchievementPercent(const Player* player, uint32_t id, UnlockLogic logic, uint32_t target, uint64_t mask) const;
  void resyncAchievements(Player* player) override;
  void refreshGoals(Player* player, bool replaceAchieved, bool replaceSkipped);
  void addGoalEntry(const uint32_t descriptor[4]);
  void removeGoalEntry(const uint32_t descriptor[4]);
  UnlockEntry* findGoalEntry(const uint32_t descriptor[4]) const;
  // The goal builder's first step: the row's count put past the live goal entries of row, so a
  // goal never shares columns with another player's; the first column.
  uint32_t startGoalRow(uint32_t row);
  void requestUnlockScan();
  // Counters for a local player's entrant (its award list cleared when it has them), the scan
  // asked for and the player's goals kept. Nothing for a computer or remote entrant.
  void prepareEntrant(Entrant* entrant);
  // The entrant's counters go; its player's goal entries too when no other player holds them.
  void releaseEntrant(Entrant* entrant);

  // One rotation step: what the frame's batch is evaluated with (the time since its last turn).
  float advanceRing(float dt);
  bool isLoading() const { return loaderCursor != -1; }

  Entries positiveActions, achievements, goals;
  uint32_t categoryCounts[kUnlockCategoryCount] = {};
  float frameTime[kRing] = {};
  uint32_t ringIndex = 0;
  uint32_t batchSize = 0;
  uint32_t positiveActionCount = 0, achievementCount = 0;
  int32_t loaderCursor = -1;  // -1 idle
  uint8_t evaluatePositiveActions = 0, evaluateAchievements = 0, evaluateGoals = 0, scanPending = 0;
  uint32_t scanPlayer = 0, scanCategory = 0, scanItem = 0;
  float slipstreamSpeedRatio = 0.0f;
  GoalEntryBuilder goalBuilder;
  GoalGenerator goalGenerator;
  GoalObsolete goalObsolete;
  // The progression tables, loaded as the system activates; the goal hooks above go to goalTable.
  KtRandom random{0x12345678u};
  PlayerLevelTable playerLevels;
  ExperienceAwardTable experienceAwards;
  GlobalBonusTable globalBonus;
  GoalTable goalTable;
  DailyPrizeTable dailyPrizes;
  DailySpinnerTable dailySpinner;
  DriverRota driverRota;
  EventGenerationTable eventGeneration;
  PerkSlotTable perkSlots;
  PerkRarityTable perkRarity;
  PlayAssistTable playAssists;
  StoreCatalogue store;
  CurrencyPackTable currencyPacks;
  // The store services while this is the process's unlock system.
  GameStoreServices storeServices;

  // The prize of a won daily challenge for the lead player, told to the results screens.
  void awardDailyPrize(Player& player);
private:
  struct Handler {
    const char* event;
    uint16_t priority;
    void (UnlockSystem::*method)(MessageRecord*);
  };
  static const Handler kHandlers[10];

  void loadStep();
  void loadPositiveAction(uint32_t n);
  void loadAchievement(uint32_t r);
  void finishLoading();
  void attachRowMonitor(UnlockEntry& entry, GameValueCollection& row, const char* nameKey, const char* valueKey,
                        const char* timerKey, const char* minTimerKey);
  void countCategories();
  void evaluateBatch(float t);
  void evaluatePositiveAction(UnlockEntry& entry);
  void evaluateAchievement(UnlockEntry& entry);
  void evaluateGoal(UnlockEntry& entry);
  void goalAward(Entrant* entrant, uint32_t slot);
  // A step of the goal's count (or its reset) shown once per display step.
  void goalProgress(Entrant* entrant, uint32_t slot, bool reset);
  void scanStep();
  std::unique_ptr<UnlockEntry> buildGoalEntry(const uint32_t descriptor[4]);
  bool scanItemOf(Player& player, int32_t category, uint32_t item);
  void reportComplete(uint32_t id, int32_t flush);
  void runRotation();
  void zeroResetGoals(bool onlyUnachieved);
  template <class Fn>
  void forEachEntry(Fn fn) {
    for (Entries* list : {&positiveActions, &achievements, &goals})
      for (std::unique_ptr<UnlockEntry>& entry : *list) fn(*entry);
  }
  Entrant* entrantOfPlayer(const Player* player) const;
  Entrant* entrantOfRecord(MessageRecord* record, const char* event) const;

  void onRaceInitialise(MessageRecord*);
  void onRaceEnter(MessageRecord*);
  void onRaceRestart(MessageRecord*);
  void onRaceFinished(MessageRecord*);
  void onRaceQuit(MessageRecord*);
  void onRaceDisconnect(MessageRecord*) {}
  void onRaceUninitialise(MessageRecord*);
  void onEntrantAdded(MessageRecord* record);
  void onEntrantRemoved(MessageRecord* record);
  void onDriverFinished(MessageRecord* record);
  void recordResults();
  void afterRaceForPlayers();
  void awardExperience();

  MessageDelegate m_delegates[10];
  std::vector<std::pair<std::string, UnlockMonitorFactory>> m_monitors;
  std::vector<std::pair<Entrant*, std::unique_ptr<EntrantUnlockCounters>>> m_counters;
  uint32_t m_goalBegin = 0;
  uint32_t m_goalWidth[UnlockCounterSlots::kRows] = {};  // the widest goal built in each row
};
