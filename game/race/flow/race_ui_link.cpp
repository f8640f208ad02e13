// The UI's link to the race: each call asks the race flow or manager that exists at the time.
#include "race/flow/race_ui_link.h"

#include "race/flow/race_flow_system.h"
#include "race/flow/race_manager.h"

RaceUiLink& RaceUiLink::instance() {
  static RaceUiLink link;
  return link;
}

void RaceUiLink::requestRestart() {
  if (RaceFlowSystem* race = RaceFlowSystem::get()) race->requestRestart();
}

bool RaceUiLink::isFirstEventActive() const {
  const RaceManager* manager = RaceManager::get();
  return manager != nullptr && manager->firstEventTutorial.isActive() != 0;
}

uint32_t RaceUiLink::firstEventStage() const {
  const RaceManager* manager = RaceManager::get();
  return manager != nullptr ? manager->firstEventTutorial.getStage() : 0;
}

void RaceUiLink::fadeFirstEventForRestart() const {
  if (const RaceManager* manager = RaceManager::get()) manager->firstEventTutorial.fadeForRestart();
}

void RaceUiLink::enableFirstEvent() {
  if (RaceManager* manager = RaceManager::get()) manager->firstEventTutorial.enable();
}
