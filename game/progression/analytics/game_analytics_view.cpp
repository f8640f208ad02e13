// The progress reports' view of the game areas above the framework.
#include "game_analytics_view.h"

#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/player.h"
#include "framework/kart_view.h"
#include "network/network_race_setup.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perk_catalogues.h"
#include "progression/tables/play_assist_table.h"
#include "progression/unlocks/unlock_system.h"
#include "framework/race_settings.h"
#include "progression/event/race_view.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

// Answers the progress reports by reading the live game systems at the moment of each call; the
// view holds no data of its own, so one shared const object serves every caller. The single-value
// questions go to the UI flow manager, the race settings or the race view, while names are looked
// up in database tables by index, row or hash. Where a system or row is checked and absent, the
// answer is a plain fallback instead of an error. The fallbacks differ: cup and driver names give
// an empty string, perk and livery names give null, so callers must handle both.
const GameAnalyticsView& GameAnalyticsView::instance() {
  static const GameAnalyticsView view;
  return view;
}

bool GameAnalyticsView::isEventFlagSet() const {
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr && flow->specialEvent != 0;
}

int32_t GameAnalyticsView::connectionMode() const {
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr ? flow->connection : -1;
}

// Without a flow manager this gives 0, which is also a valid cup index, so 0 alone does not show
// that a cup was picked.
int32_t GameAnalyticsView::selectedCup() const {
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr ? flow->cupIndex : 0;
}

// Read from the flow manager, whereas raceMode() reads the current race settings; the two are
// separate sources and need not agree.
int32_t GameAnalyticsView::launchedRaceMode() const {
  const UiFlowManager* flow = UiFlowManager::instance();
  return flow != nullptr ? flow->raceMode : kNoRaceMode;
}

const char* GameAnalyticsView::trackName() const {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return store != nullptr ? store->getCurrent().trackName : "";
}

int32_t GameAnalyticsView::raceMode() const {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return store != nullptr ? static_cast<int32_t>(store->getCurrent().raceMode) : kNoRaceMode;
}

int32_t GameAnalyticsView::raceDifficulty() const {
  const UiFlowManager* flow = UiFlowManager::instance();
  const CupDatabaseEntry* cup = flow != nullptr ? flow->currentCup() : nullptr;
  // A null flow leaves cup null, so the first test also guards the later reads of flow. The sign
  // test must come before the cast, since -1 would turn into 4294967295.
  if (cup == nullptr || flow->eventInCup < 0 || static_cast<uint32_t>(flow->eventInCup) >= cup->events.count()) return 0;
  const GameValueEntry* difficulty = cup->events[static_cast<uint32_t>(flow->eventInCup)].difficulty;
  return difficulty != nullptr ? GameValueInt::read(difficulty->value, 0) : 0;
}

const char* GameAnalyticsView::cupName(int32_t cup) const {
  const CupDatabaseEntry* entry = UiFlowManager::findCup(cup, false);
  return entry != nullptr ? entry->getName() : "";
}

bool GameAnalyticsView::isFinalCupUnlocked(const Player& player) const {
  const uint32_t cups = UiFlowManager::cupCount(false);
  // With 5 cups the last index is 4, so a current cup of 4 or more passes. The cups > 0 test
  // matters because an empty list would make the last index -1, which cup 0 would pass.
  return player.profile != nullptr && cups > 0 && player.profile->unlocks.getCurrentCup() >= static_cast<int32_t>(cups) - 1;
}

int32_t GameAnalyticsView::equippedAssist(const Player& player, uint32_t slot) const {
  return PlayAssistTable::get().getEquippedAssist(&player, slot).assist;
}

const char* GameAnalyticsView::assistName(int32_t assist) const { return PlayAssistTable::get().getNameLocTag(assist); }

int32_t GameAnalyticsView::equippedAssistCost(const Player& player) const {
  return static_cast<int32_t>(PlayAssistTable::get().getEquippedCost(&player));
}

const char* GameAnalyticsView::perkName(uint32_t perk) const {
  const PerkDescription* description = PerkDatabase::findDescription(perk);
  return description != nullptr ? description->LocDesc : nullptr;
}

int32_t GameAnalyticsView::raceDriver(const Player& player) const {
  // The row on the linked entrant wins; without an entrant, or with no row set on it, the base
  // class decides.
  if (player.entrant != nullptr && player.entrant->driverRow != RaceEntrantSlot::kNoRow)
    return static_cast<int32_t>(player.entrant->driverRow);
  return AnalyticsGameView::raceDriver(player);
}

const char* GameAnalyticsView::driverName(int32_t driver) const {
  const DriverInfoDatabaseEntry* entry = databaseRow<DriverInfoDatabaseEntry>(driver);
  return entry != nullptr ? entry->getName() : "";
}

const char* GameAnalyticsView::liveryName(bool kart, uint32_t hash) const {
  const KtObjectTypeInfo* type = kart ? &KartLiveryDatabaseEntry::s_typeInfo : &DriverLiveryDatabaseEntry::s_typeInfo;
  // The hash is turned into a row of the chosen type's table, and the same type then picks the
  // table that row indexes. A negative row means the hash was not found.
  const int32_t row = databaseRowOfHash(type, hash);
  const DatabaseTypeTable* table = databaseTable(type);
  return row >= 0 && table != nullptr ? table->entries[static_cast<uint32_t>(row)]->getName() : nullptr;
}

bool GameAnalyticsView::finishedFullyDamaged(const Player& player) const {
  // A player without an entrant or kart counts as not damaged, and the kart view is asked only
  // when there is a kart. A ratio of 0.99 is still false.
  const Kart* kart = player.entrant != nullptr ? player.entrant->kart : nullptr;
  return kart != nullptr && KartView::get()->damageRatioOf(*kart) >= 1.0f;
}

int32_t GameAnalyticsView::raceFlowState() const {
  const RaceView* race = RaceView::get();
  return race != nullptr ? race->managerSystem().getRaceFlowState() : 0;
}

bool GameAnalyticsView::isTutorialDone(int32_t flag) const {
  const UiTutorialFlags* flags = UiTutorialFlags::instance();
  // Missing flags count as done, so without them no tutorial is reported as outstanding.
  return flags == nullptr || flags->isDone(flag);
}

int32_t GameAnalyticsView::humanEntrants() const {
  const NetworkRaceSetup* setup = NetworkRaceSetup::get();
  int32_t count = 0;
  // The null test sits in the loop condition, so no set-up means no pass and a count of 0. Eight
  // entrants with five AI give 3.
  for (uint32_t i = 0; setup != nullptr && i < setup->getEntrantCount(); ++i) count += setup->getEntrant(i).isAI() ? 0 : 1;
  return count;
}

const char* GameAnalyticsView::goalDescription(uint32_t goal, char* out, uint32_t size) const {
  // Emptied first so that the caller still gets a terminated string when there is no unlock
  // system; a size of 0 has no byte for the terminator.
  if (size > 0) out[0] = 0;
  if (const UnlockSystem* unlocks = UnlockSystem::instance()) unlocks->goalTable.getGoalName(goal, out, size);
  return out;
}
