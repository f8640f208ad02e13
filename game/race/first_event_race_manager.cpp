// The race manager with the first event's guided race.
#include "race/first_event_race_manager.h"

#include "base/core/memory/kt_pool_new.h"
#include "framework/player.h"

GameSubsystem* FirstEventRaceManager::make(KtIAllocPool* heap) { return ktPoolNew<FirstEventRaceManager>(heap); }

KtErrorCode FirstEventRaceManager::update(float dt) {
  (void)dt;
  const PlayersSystem* players = PlayersSystem::get();
  firstEventTutorial.update(FirstEventTutorial::kartOf(players != nullptr ? players->getLeadPlayer() : nullptr), raceFlowState);
  return 0;
}
