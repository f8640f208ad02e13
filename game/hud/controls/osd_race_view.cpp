// The HUD controls' view of the race.
#include "hud/controls/osd_race_view.h"

#include "framework/race_flow_queries.h"
#include "framework/race_settings.h"
#include "progression/entrants/entrant.h"
#include "ui/system/ui_system.h"

namespace osd_race {
// Every query fetches its singleton or walks the roster anew and keeps nothing between calls, so
// the answers follow the race as it stands at that moment.
int32_t flowState() {
  const RaceFlowQueries* flow = RaceFlowQueries::get();
  return flow != nullptr ? flow->getRaceFlowState() : 0;
}

uint32_t entrantCount() {
  uint32_t count = 0;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) ++count;
  return count;
}

// Restarts at the roster's head on each call, so a loop over all indices walks the list again for
// each one. With three entrants, i = 5 stops after three steps and returns null.
Entrant* entrantAt(uint32_t i) {
  EntrantIterator it = EntrantIterator::begin();
  for (uint32_t n = 0; n < i && it.get() != nullptr; ++n) it.next();
  return it.get();
}

bool isMode(uint32_t slot) {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return store != nullptr && store->isMode(slot);
}

const RaceSettings* settings() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return store != nullptr ? &store->getCurrent() : nullptr;
}
}  // namespace osd_race

bool osd_race::secondDisplay() {
  const UiSystem* ui = UiSystem::instance();
  return ui != nullptr && ui->isSecondDisplayConnected();
}
