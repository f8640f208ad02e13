// The analytics game system: owns the tutorial-step tree and the analytics save data, and hands
// the game's triggers to the tree. Runs while the game is paused.
#pragma once

#include "framework/game_subsystem.h"

#include <cstdint>

class AnalyticsSaveData;
class AnalyticsTriggerDispatcher;
class KtIAllocPool;

class AnalyticsSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kStepNames = 71;
  static const char* const kStepNameTable[kStepNames];

  AnalyticsSystem();
  ~AnalyticsSystem() override;
  static AnalyticsSystem* get();

  // Finds the pool "ANALYTICS" in the memory map "UPDATE"; 12 when it is missing or the
  // dispatcher, the save data or a node of the tree cannot be allocated (the system stays off).
  [[nodiscard]] KtErrorCode initialise() override;
  // The same over a given pool (tests).
  [[nodiscard]] KtErrorCode initialiseWithPool(KtIAllocPool* pool);
  // Game thread: delivers the trigger to every root of the tree, in order; data may be null.
  static void postTrigger(int32_t trigger, const void* data = nullptr);
  // Builds the two roots; 12 when an allocation fails (what was built is freed).
  [[nodiscard]] static KtErrorCode buildStepTree(AnalyticsTriggerDispatcher& dispatcher);

  AnalyticsSaveData* saveData() const { return m_saveData; }
  AnalyticsTriggerDispatcher* dispatcher() const { return m_dispatcher; }

private:
  void release();
  KtIAllocPool* m_pool = nullptr;
  AnalyticsTriggerDispatcher* m_dispatcher = nullptr;
  AnalyticsSaveData* m_saveData = nullptr;
};
