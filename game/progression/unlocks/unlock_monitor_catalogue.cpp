// The monitor catalogue's registration, its base class and the race reads the monitors share.
#include "progression/unlocks/unlock_monitor_catalogue.h"

#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/player.h"
#include "framework/game_stand_in_systems.h"
#include "framework/players_system.h"
#include "framework/kart_view.h"
#include "framework/race_flow_queries.h"
#include "progression/entrants/entrant.h"
#include "framework/race_settings.h"
#include "progression/powerups/powerup_kind.h"
#include "progression/unlocks/unlock_system.h"
#include "progression/event/race_result.h"
#include "framework/race_settings.h"
#include "progression/event/race_view.h"
#include "progression/powerups/powerup_kind.h"

#include <algorithm>
#include <cmath>

namespace {
// Turns the catalogue macro into a table of names and makers, and hands it to the unlock system
// row by row. The base class below connects a monitor's one or two event names to its channels and
// reads or writes its own counter words through own, which yields null for a monitor that is not
// placed or a racer without counters. The helpers in unlock_monitors read the live race, settings
// and player systems on each call and cache nothing. Where they test for a missing system or
// object, they answer with a neutral value such as null, 0 or -1.
#define UNLOCK_MONITOR_ROW(Name, Class) {Name, &make##Class, #Class},
// Each catalogue line becomes one row: X("Boost", BoostMonitor) expands to {"Boost",
// &makeBoostMonitor, "BoostMonitor"}.
const UnlockMonitorCatalogueRow kCatalogue[] = {UNLOCK_MONITOR_CATALOGUE(UNLOCK_MONITOR_ROW)};
#undef UNLOCK_MONITOR_ROW
// Stops the build when a monitor is added or removed without changing kUnlockMonitorCount, which
// callers need as the length because the table has no end marker.
static_assert(sizeof(kCatalogue) / sizeof(kCatalogue[0]) == kUnlockMonitorCount);
} // namespace

const UnlockMonitorCatalogueRow* unlockMonitorCatalogue() { return kCatalogue; }

void registerUnlockMonitors(UnlockSystem& system) {
  for (const UnlockMonitorCatalogueRow& row : kCatalogue) system.registerMonitor(row.name, row.make);
}

// Keeps the two pointers, not copies of the text, so the event names must outlive the monitor;
// deactivate reads them again from the destructor.
UnlockCatalogueMonitor::UnlockCatalogueMonitor(UnlockEntry* owner, UnlockSystem* unlocks, uint32_t row, const char* first,
                                               const char* second)
    : UnlockEventMonitor(owner, unlocks, row), m_events{first, second} {}

void UnlockCatalogueMonitor::subscribe() {
  // The index ties each event to its channel, so onEvent can tell the two apart. A null name
  // leaves its channel unused.
  for (uint32_t i = 0; i < 2; ++i)
    if (m_events[i] != nullptr) (void)subscribeChannel(i, m_events[i]);
}

void UnlockCatalogueMonitor::unsubscribe() {
  for (uint32_t i = 0; i < 2; ++i)
    if (m_events[i] != nullptr) unsubscribeChannel(i, m_events[i]);
}

// A result of 0 can mean a stored zero or no counters at all; hasCounters tells a missing row
// apart. The index i is not checked against the length of the run, so the caller must stay within
// what it reserved.
int32_t UnlockCatalogueMonitor::getInt(const Entrant* racer, const CounterSlotRef& ref, uint32_t i) const {
  const EntrantUnlockCounters* c = own(racer);
  return c != nullptr ? c->readInt(ref.row, ref.column + i) : 0;
}

// Without counters the write is dropped silently.
void UnlockCatalogueMonitor::setInt(const Entrant* racer, const CounterSlotRef& ref, uint32_t i, int32_t value) {
  if (EntrantUnlockCounters* c = own(racer)) c->writeInt(ref.row, ref.column + i, value);
}

float UnlockCatalogueMonitor::getFloat(const Entrant* racer, const CounterSlotRef& ref, uint32_t i) const {
  const EntrantUnlockCounters* c = own(racer);
  return c != nullptr ? c->readFloat(ref.row, ref.column + i) : 0.0f;
}

void UnlockCatalogueMonitor::setFloat(const Entrant* racer, const CounterSlotRef& ref, uint32_t i, float value) {
  if (EntrantUnlockCounters* c = own(racer)) c->writeFloat(ref.row, ref.column + i, value);
}

// n must not exceed the words reserved for ref, since the words after them belong to another run.
void UnlockCatalogueMonitor::clearWords(const Entrant* racer, const CounterSlotRef& ref, uint32_t n) {
  if (EntrantUnlockCounters* c = own(racer))
    for (uint32_t i = 0; i < n; ++i) c->write(ref.row, ref.column + i, 0);
}

namespace unlock_monitors {
bool hasCounters(const Entrant* racer) { return racer != nullptr && racer->unlockCounters != nullptr; }

Entrant* racerOf(const Kart* kart) { return kart != nullptr ? KartView::get()->entrantOf(*kart) : nullptr; }

int32_t wholePart(float total) {
  // The cap is applied before the cast because a float beyond the int32_t range has no defined
  // conversion. 3.7 gives 3, 5.0e9 gives 2000000000, and NaN fails the comparison and gives 0.
  return total > 0.0f ? static_cast<int32_t>(std::floor(std::min(total, 2.0e9f))) : 0;
}

// The -1 for no racer is also the wildcard in isKeyQualifying, so a key made from a null racer
// would match any key asked for.
int32_t idOf(const Entrant* racer) { return racer != nullptr ? static_cast<int32_t>(racer->id) : -1; }

int32_t slotOf(const Entrant* racer) {
  // The range check makes the result usable as an index into the kSlots words: 11 passes, 12
  // becomes -1. Callers must rule out -1 before indexing.
  return racer != nullptr && racer->slotIndex >= 0 && racer->slotIndex < 12 ? racer->slotIndex : -1;
}

Entrant* racerAt(int32_t slot) {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    if (it.get()->slotIndex == slot) return it.get();
  return nullptr;
}

// Counts by walking the entrants, so those without a kart, player or counters are included.
uint32_t racerCount() {
  uint32_t n = 0;
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) ++n;
  return n;
}

float raceTime() {
  const RaceView* race = RaceView::get();
  return race != nullptr ? race->managerSystem().raceTime : 0.0f;
}

int32_t trackIndex() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  const Database* database = Database::instance();
  // The same -1 stands for missing settings or a missing database.
  if (store == nullptr || database == nullptr) return -1;
  return database->findRowIndex(&TrackDatabaseEntry::s_typeInfo, store->getCurrent().trackName);
}

int32_t raceMode() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return store != nullptr ? static_cast<int32_t>(store->getCurrent().raceMode) : -1;
}

int32_t flowState() {
  // The flow queries take precedence; the race manager's own state is used only when they are
  // absent, and 0 when there is no race either.
  if (const RaceFlowQueries* flow = RaceFlowQueries::get()) return flow->getRaceFlowState();
  const RaceView* race = RaceView::get();
  return race != nullptr ? race->managerSystem().getRaceFlowState() : 0;
}

int32_t racePosition(const Entrant* racer) {
  // A missing racer or kart also gives 0, the same value as the leader's, so callers that care
  // must check for the kart first.
  return racer != nullptr && racer->kart != nullptr ? KartView::get()->positionOf(*racer->kart) : 0;
}

// The test runs one way: stored is converted to its triple and kind is not. A stored single kind
// therefore accepts its triple form.
bool kindPasses(int32_t stored, int32_t kind) { return stored == -1 || stored == kind || PowerupKinds::toTriple(stored) == kind; }

Player* leadPlayer() {
  const PlayersSystem* players = PlayersSystem::get();
  return players != nullptr ? players->getLeadPlayer() : nullptr;
}

Entrant* racerOfPlayer(const Player* player) {
  if (player == nullptr) return nullptr;
  // Compares player pointers, so only the very same Player object matches; a player with no
  // entrant in the race gives null.
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    if (it.get()->player == player) return it.get();
  return nullptr;
}

// Null when there is no lead player or when that player is not racing, as racerOfPlayer accepts
// null.
Entrant* leadRacer() { return racerOfPlayer(leadPlayer()); }

uint32_t localPlayerCount() {
  const PlayersSystem* players = PlayersSystem::get();
  return players != nullptr ? players->getLocalPlayerCount() : 0;
}

// An entrant without a player is never local.
bool isLocalRacer(const Entrant* racer) { return racer != nullptr && racer->player != nullptr && racer->player->isLocal(); }

uint32_t standingsCount() {
  const RaceView* race = RaceView::get();
  return race != nullptr ? race->finalResultCount() : 0;
}

Entrant* standingsRacer(uint32_t i) {
  const RaceView* race = RaceView::get();
  const RaceResult* result = race != nullptr ? race->finalResultAt(i) : nullptr;
  return result != nullptr ? result->entrant : nullptr;
}

float standingsTime(uint32_t i) {
  // A missing record gives 0.0f, so check i against standingsCount before treating the result as a
  // finishing time.
  const RaceView* race = RaceView::get();
  const RaceResult* result = race != nullptr ? race->finalResultAt(i) : nullptr;
  return result != nullptr ? result->finishTime : 0.0f;
}
} // namespace unlock_monitors
