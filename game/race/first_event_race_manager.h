// The race manager the program runs: the framework's race manager with the first event's guided
// race stepped every frame with the lead player's kart.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "race/first_event_tutorial.h"

class KtIAllocPool;

class FirstEventRaceManager : public RaceManagerSystem {
public:
  // The maker the program installs for GameModule's "RaceManagerSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  [[nodiscard]] KtErrorCode update(float dt) override;

  FirstEventTutorial firstEventTutorial;
};
