// The game's answers to the progress reports' questions: the UI flow manager, the race settings
// and race manager, the play-assist table, the perk database, the cups and the liveries.
#pragma once

#include "framework/analytics/analytics_game_view.h"

class GameAnalyticsView final : public AnalyticsGameView {
public:
  // The one view the program installs.
  static const GameAnalyticsView& instance();

  bool isEventFlagSet() const override;
  int32_t connectionMode() const override;
  int32_t selectedCup() const override;
  int32_t launchedRaceMode() const override;
  const char* trackName() const override;
  int32_t raceMode() const override;
  int32_t raceDifficulty() const override;
  const char* cupName(int32_t cup) const override;
  bool isFinalCupUnlocked(const Player& player) const override;
  int32_t equippedAssist(const Player& player, uint32_t slot) const override;
  const char* assistName(int32_t assist) const override;
  int32_t equippedAssistCost(const Player& player) const override;
  const char* perkName(uint32_t perk) const override;
  int32_t raceDriver(const Player& player) const override;
  const char* driverName(int32_t driver) const override;
  const char* liveryName(bool kart, uint32_t hash) const override;
  bool finishedFullyDamaged(const Player& player) const override;
  int32_t raceFlowState() const override;
  bool isTutorialDone(int32_t flag) const override;
  int32_t humanEntrants() const override;
  const char* goalDescription(uint32_t goal, char* out, uint32_t size) const override;
};
