// The analytics' own saved state: the done flags of the 71 tutorial steps, the session counter,
// the time spent in the game and since the last pause, and the counters the reports read.
// Saved as the block "AnalyticsSaveData"; one instance per process, made by AnalyticsSystem.
#pragma once

#include "framework/message_system.h"
#include "framework/save/save_system.h"

#include <cstdint>

class KtIAllocPool;

class AnalyticsSaveData : public SaveSection {
public:
  static constexpr uint32_t kStepCount = 71;
  static constexpr uint32_t kFlagBytes = 9;
  static constexpr uint32_t kFlagWords = 3;
  static constexpr const char* kBlockName = "AnalyticsSaveData";

  // Becomes the process's instance, registers with the save service, the bus and the suspend
  // controller; without flag bytes (pool refused) it works with every step reading not done.
  explicit AnalyticsSaveData(KtIAllocPool* pool);
  ~AnalyticsSaveData() override;
  AnalyticsSaveData(const AnalyticsSaveData&) = delete;
  AnalyticsSaveData& operator=(const AnalyticsSaveData&) = delete;
  static AnalyticsSaveData* get();
  // Calendar seconds (tests fix them); null reads the clock.
  static void setClock(int32_t (*now)());
  static int32_t now();

  void save(SaveTreeWriter& writer) override;
  void load(SaveTreeReader& reader) override;
  void setStepDone(uint32_t step);
  bool isStepDone(uint32_t step) const;
  bool hasFlags() const { return m_flags != nullptr; }
  // Adds the seconds since the last stamp to the three time counters; the total in game.
  uint32_t updateTimeInGame();
  // The same; the seconds since the last pause.
  uint32_t updateTimeSinceLastPause();

  void onSaveLoadingFinished(MessageRecord* record);
  void onPause();
  void onResume();

  uint32_t sessionCounter = 0;
  int32_t startupTimestamp = 0;
  uint32_t secondsSpentIngame = 0;
  int32_t lastStamp = 0;
  uint32_t secondsSinceLastPause = 0;
  uint32_t secondsThisSession = 0;
  uint32_t consecutiveDailyEventDays = 0;
  uint32_t consecutiveGoodPerformances = 0;
  uint32_t consecutiveFailedPerformances = 0;
  uint32_t totalLifetimeSpins = 0;
  const char* welcomeOfferSource = "Unknown";
  const char* vipOfferSource = "Unknown";
  const char* lastPurchase = "Unknown";
  int32_t lastDailyPrizeEarned = -1;
  uint8_t hasUsedCoinReel = 0;
  uint8_t hasUsedGemReel = 0;

private:
  void addElapsed();
  void setAllSteps();
  KtIAllocPool* m_pool;
  MessageDelegate m_loadingFinished;
  uint8_t* m_flags = nullptr;
  bool m_registered = false;
};
