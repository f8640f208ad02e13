// The race manager the program runs: the framework's race manager with the race settings store
// (rules as the world loads, the grid as the race initialises, the results that seed the next
// grid) and the first event's guided race stepped every frame with the lead player's kart.
#pragma once

#include "framework/game_stand_in_systems.h"
#include "race/first_event_tutorial.h"
#include "race/flow/race_settings.h"

class KtIAllocPool;

class FirstEventRaceManager : public RaceManagerSystem {
public:
  // The maker the program installs for GameModule's "RaceManagerSystem"; null without memory.
  static GameSubsystem* make(KtIAllocPool* heap);
  [[nodiscard]] KtErrorCode initialise() override;
  void activate() override;
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;

  FirstEventTutorial firstEventTutorial;
  RaceSettingsStore settings;

private:
  void onWorldLoadBegin(MessageRecord*) { settings.prepareRace(); }
  void onRaceInitialise(MessageRecord*);
  void onRaceFinished(MessageRecord*) { settings.finishResults(finishingOrder, static_cast<uint32_t>(finishedCount)); }
  void onRaceQuit(MessageRecord*) { settings.gridSet = 0; }
  using Callback = MessageDelegate::Callback;
  MessageDelegate m_events[4] = {MessageDelegate(Callback::fromMember(this, &FirstEventRaceManager::onWorldLoadBegin)),
                                 MessageDelegate(Callback::fromMember(this, &FirstEventRaceManager::onRaceInitialise)),
                                 MessageDelegate(Callback::fromMember(this, &FirstEventRaceManager::onRaceFinished)),
                                 MessageDelegate(Callback::fromMember(this, &FirstEventRaceManager::onRaceQuit))};
};
