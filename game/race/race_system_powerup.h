// The power-up race system: owns the race's power-up manager and its message handlers, feeds it
// the frame time, resets it between races, and gives the play modifiers' start-of-race power-ups.
#pragma once

#include "framework/game_stand_in_systems.h"

class KtIAllocPool;
class PowerupManager;
class PowerupMessageHandlers;

class RaceSystemPowerup : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  RaceSystemPowerup();
  ~RaceSystemPowerup() override;
  // The maker the program installs for GameModule's "RaceSystemPowerup"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  // The process's power-up race system, null when none exists.
  static RaceSystemPowerup* get();

  // Makes the manager on the system modules' heap (the default heap without one) and registers
  // the power-up messages on the process's messaging.
  [[nodiscard]] KtErrorCode initialise() override;
  // The manager's game values.
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // Hears the race flow; the race's weighting table is loaded.
  void onRaceActivate() override;
  // The manager's effects end; the race flow is no longer heard.
  void onRaceDeactivate() override;

  // Null before initialise and after shutdown.
  PowerupManager* getPowerupManager() const { return m_manager; }
  // The manager's effects end (race entered or restarted); nothing without a manager.
  void resetPowerups();
  // "RACE_FLOW_START": each kart simulated here gets its play modifiers' power-up.
  void giveStartPowerups();

private:
  void onRaceStart(MessageRecord* record);
  void onRaceRestart(MessageRecord* record);
  void onRaceOther(MessageRecord* record) { (void)record; }
  void subscribe(bool on);

  KtIAllocPool* m_moduleHeap = nullptr;
  PowerupManager* m_manager = nullptr;
  PowerupMessageHandlers* m_messages = nullptr;
  MessageDelegate m_start{MessageDelegate::Callback::fromMember(this, &RaceSystemPowerup::onRaceStart)};
  MessageDelegate m_restart{MessageDelegate::Callback::fromMember(this, &RaceSystemPowerup::onRaceRestart)};
  MessageDelegate m_finished{MessageDelegate::Callback::fromMember(this, &RaceSystemPowerup::onRaceOther)};
  MessageDelegate m_quit{MessageDelegate::Callback::fromMember(this, &RaceSystemPowerup::onRaceOther)};
};
