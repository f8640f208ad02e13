// The race manager with the race settings store and the first event's guided race.
#include "race/first_event_race_manager.h"

#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/player.h"

namespace {
// Order matters: initialise() pairs name i with m_events[i], so each name must sit at the index of
// its handler in the header; "RACE_FLOW_QUIT" at 3 reaches onRaceQuit.
const char* const kEvents[4] = {"WORLD_LOAD_BEGIN", "RACE_FLOW_INITIALISE", "RACE_FLOW_FINISHED", "RACE_FLOW_QUIT"};
} // namespace

GameSubsystem* FirstEventRaceManager::make(KtIAllocPool* heap) { return ktPoolNew<FirstEventRaceManager>(heap); }

KtErrorCode FirstEventRaceManager::initialise() {
  if (KtErrorCode code = RaceManagerSystem::initialise()) return code;
  MessageSystem* bus = MessageSystem::get();
  // A non-zero hash marks a delegate already subscribed, so a repeated initialise adds no second
  // subscription. A refused one is only logged and the manager still starts.
  for (uint32_t i = 0; i < 4 && bus != nullptr; ++i)
    if (m_events[i].hash == 0 && bus->subscribe(kEvents[i], &m_events[i]) != 0)
      KtLog::warning("GAME", "RaceManagerSystem: cannot hear \"%s\"\n", kEvents[i]);
  return 0;
}

void FirstEventRaceManager::activate() { settings.loadTeamValues(); }

void FirstEventRaceManager::onRaceInitialise(MessageRecord*) {
  // A grid already set is kept; onRaceQuit zeroes gridSet, so the race after a quit gets a new
  // one.
  if (settings.gridSet == 0) settings.assignGrid(settings.rules.gridOrder, false);
  settings.applyPoleModifier();
}

KtErrorCode FirstEventRaceManager::update(float dt) {
  (void)dt;
  const PlayersSystem* players = PlayersSystem::get();
  firstEventTutorial.update(FirstEventTutorial::kartOf(players != nullptr ? players->getLeadPlayer() : nullptr), getRaceFlowState());
  return 0;
}

KtErrorCode FirstEventRaceManager::shutdown() {
  MessageSystem* bus = MessageSystem::get();
  for (MessageDelegate& delegate : m_events) {
    if (delegate.hash != 0 && bus != nullptr) bus->unsubscribe(delegate.hash, &delegate);
    // Cleared even without a bus, so a later initialise subscribes again.
    delegate.hash = 0;
  }
  return RaceManagerSystem::shutdown();
}
