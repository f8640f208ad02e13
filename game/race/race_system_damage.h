// The damage race system: makes kart damage count in the races whose mode runs it; the karts read
// its active flag through the process's instance. Pit lanes and repair pick-ups are not here yet.
#pragma once

#include "framework/game_stand_in_systems.h"

class KtIAllocPool;

class RaceSystemDamage : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  RaceSystemDamage();
  ~RaceSystemDamage() override;
  // The maker the program installs for GameModule's "RaceSystemDamage"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's damage race system, null when none exists.
  static RaceSystemDamage* get();
  // Every kart's damage counts from now on; restarts are heard.
  void onRaceActivate() override;
  // The restart repair, then every kart's damage off.
  void onRaceDeactivate() override;
  // A race still on when the game stops ends here, while the karts are there.
  [[nodiscard]] KtErrorCode shutdown() override;
  uint8_t active = 0;

private:
  // "RACE_FLOW_RESTART": damage counts again, and every kart without a damaged start is repaired.
  void onRaceRestart(MessageRecord* record);
  void repairAllKarts();
  void enableAllKarts(bool on);
  MessageDelegate m_restart{MessageDelegate::Callback::fromMember(this, &RaceSystemDamage::onRaceRestart)};
};
