// The entrants system: creating the roster from the players or the network set-up, the events
// each change posts, and the hooks the states call.
#include "entrants_system.h"

#include "database/database.h"
#include "database/driver_database_entries.h"
#include "game_module.h"
#include "game_services.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_database.h"
#include "launch_service_stand_ins.h"
#include "message_system.h"
#include "network/network_messaging.h"
#include "player.h"
#include "players_system.h"

#include "base/core/kt_error.h"
#include "base/app/kt_application_module.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_map_manager.h"
#include "base/core/memory/kt_memory_system.h"
#include "platform/host/kt_device.h"

#include <cstdio>
#include <new>

namespace {
// Builds the race's roster in RaceEntrants and takes it down again. createEntrants empties the
// roster, then calls addEntrant for each network entry, or for each player and the computer
// drivers that fill up the field. addEntrant makes a record on the system's heap, fills it in,
// adds it and announces it. initialise picks that heap and subscribes to the race's end, so it
// belongs before the first createEntrants. The hooks at the end rewrite the records' participation
// and race state.
EntrantsSystem* g_entrants = nullptr;
EntrantsSystem::RecordMaker g_maker = nullptr;

// The bus gets the header's address with the size of the whole record, so header must stay the
// first member for a receiver to reach entrant behind it.
struct EntrantRecord {
  MessageRecord header;
  RaceEntrantSlot* entrant;
};

void postEntrant(const char* event, RaceEntrantSlot* entrant) {
  if (MessageSystem* bus = MessageSystem::get()) {
    EntrantRecord record{{}, entrant};
    bus->post(&record.header, event, sizeof(record));
  }
}
} // namespace

EntrantsSystem::EntrantsSystem() {
  g_entrants = this;
  m_uninitialise.callback = MessageDelegate::Callback::fromMember(this, &EntrantsSystem::onRaceUninitialise);
}

EntrantsSystem::~EntrantsSystem() {
  // A system made later has replaced the global; destroying the older one must not clear it.
  if (g_entrants == this) g_entrants = nullptr;
}

EntrantsSystem* EntrantsSystem::get() { return g_entrants; }

void EntrantsSystem::installRecordMaker(RecordMaker maker) { g_maker = maker; }

KtIAllocPool* EntrantsSystem::getHeap() const { return m_heap != nullptr ? m_heap : &KtMemorySystem::getDefault(); }

KtErrorCode EntrantsSystem::initialise() {
  KtApplicationModule* application = owner != nullptr ? owner->getKtApplicationModule() : nullptr;
  KtMemoryMapManager* maps = application != nullptr ? application->getMemoryMapManager() : nullptr;
  // When the pool is not found m_heap keeps its value, so a heap given earlier through setHeap
  // stays in use.
  if (KtIAllocPool* heap = maps != nullptr ? maps->findPool("UPDATE", "ENTRANTS") : nullptr) m_heap = heap;
  else if (owner != nullptr)
    KtLog::warning("GAME", "Entrants: no heap ENTRANTS in UPDATE, entrants made on the default heap\n");
  MessageSystem* bus = MessageSystem::get();
  // A zero hash stands for "not subscribed", which keeps a second initialise from subscribing the
  // delegate twice; shutdown tests and clears the same hash.
  if (bus != nullptr && m_uninitialise.hash == 0 && bus->subscribe("RACE_FLOW_UNINITIALISE", &m_uninitialise) != 0)
    KtLog::warning("GAME", "Entrants: not told of RACE_FLOW_UNINITIALISE\n");
  return 0;
}

KtErrorCode EntrantsSystem::shutdown() {
  removeAllEntrants();
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && m_uninitialise.hash != 0) bus->unsubscribe(m_uninitialise.hash, &m_uninitialise);
  m_uninitialise.hash = 0;
  return 0;
}

void EntrantsSystem::onRaceUninitialise(MessageRecord*) {
  for (const RaceEntrantPtr& entrant : RaceEntrants::get().entrants) entrant->onRaceUninitialise();
}

namespace {
int32_t g_askedCount = 0;
} // namespace

void EntrantsSystem::askCount(int32_t count) { g_askedCount = count > 0 ? count : 0; }

int32_t EntrantsSystem::getEntrantCountSetting() const {
  if (g_askedCount > 0) return g_askedCount;
  static const char* const kNames[4] = {"entrant.count_low", "entrant.count_medium", "entrant.count_high", "entrant.count_veryhigh"};
  const KtDevice* device = KtDevice::getInfo();
  // Without a device record tier 2 is taken, the same entry that an out-of-range tier falls back
  // to.
  const int32_t tier = device != nullptr ? device->tier : 2;
  const GameValueEntry* entry = GameValueDatabase::findValue(kNames[tier >= 0 && tier <= 3 ? tier : 2]);
  return GameValueInt::read(entry != nullptr ? entry->value : nullptr, 0);
}

RaceEntrantSlot* EntrantsSystem::addEntrant(Player* player, int32_t setupSlot, uint32_t presence) {
  RaceEntrants& roster = RaceEntrants::get();
  // the roster has 12 places; more would run past every per-entrant table
  if (roster.entrants.size() >= kMaxEntrants) {
    (void)KT_FAIL(KtErr::kNoRoom, "Entrants: no room for a %uth entrant", kMaxEntrants + 1);
    return nullptr;
  }
  KtIAllocPool* heap = getHeap();
  RaceEntrantSlot* record = nullptr;
  // An installed maker replaces the plain construction entirely: when it returns null, no plain
  // record is tried.
  if (g_maker != nullptr) {
    record = g_maker(heap);
  } else if (void* block = heap->allocateAligned(sizeof(RaceEntrantSlot), 16)) {
    record = new (block) RaceEntrantSlot();
  }
  if (record == nullptr) {
    (void)KT_FAIL(KtErr::kNoMemory, "Entrants: no memory for entrant %zu", roster.entrants.size());
    return nullptr;
  }
  record->allocator = heap;
  RaceEntrantPtr made(record);
  RaceEntrantSlot& entrant = *made;
  entrant.slotIndex = static_cast<int32_t>(roster.entrants.size());
  // A set-up slot of 0 or more becomes the id; otherwise the id is the roster place and presence
  // is ignored. As third entrant with setupSlot 7, slotIndex is 2 and id is 7; without a slot both
  // are 2.
  entrant.id = setupSlot >= 0 ? static_cast<uint32_t>(setupSlot) : static_cast<uint32_t>(entrant.slotIndex);
  entrant.connected = setupSlot >= 0 ? presence : 1;
  entrant.player = player;
  entrant.aiDriven = player == nullptr;
  // the player knows the entrant it drives
  if (player != nullptr && entrant.asEntrant() != nullptr) player->entrant = entrant.asEntrant();
  RaceEntrantSlot* added = roster.add(std::move(made));
  // Posted after the add, so a receiver already finds the entrant in the roster.
  postEntrant("ENTRANTADDED", added);
  return added;
}

void EntrantsSystem::createEntrants() {
  removeAllEntrants();
  PlayersSystem* players = PlayersSystem::get();
  if (NetworkMessaging::get().isSessionActive()) {
    for (const NetworkRaceField::Entrant& entry : NetworkRaceField::get().entrants) {
      // The player stays null for an AI entry, without a players system, or when the lookup finds
      // none; addEntrant then marks the entrant as AI driven.
      Player* player = !entry.ai && players != nullptr ? players->findPlayerByNetworkId(entry.peer) : nullptr;
      RaceEntrantSlot* added = addEntrant(player, entry.slot, 1);
      if (added == nullptr) break;
      // the peer the entry races on simulates it; the others follow its states
      added->setLocallyControlled(entry.local);
    }
    // The viewport and HUD step below is reached only outside a session.
    return;
  }
  const uint32_t playerCount = players != nullptr ? players->getPlayerCount() : 0;
  for (uint32_t i = 0; i < playerCount; ++i)
    if (addEntrant(players->getPlayer(i)) == nullptr) return;
  const int32_t settings = CurrentRaceSettings::getCurrent().entrantCount;
  // With 2 players, requestedCount 8 and a settings count of 6, n is 6 and four computer drivers
  // are added. An n at or below the player count adds none and drops no player.
  const int32_t n = requestedCount < settings ? requestedCount : settings;
  for (int32_t i = static_cast<int32_t>(playerCount); i < n; ++i)
    if (addEntrant(nullptr) == nullptr) return;
  // the view of viewport 0 is the first local player's, and the HUD follows it
  if (RaceEntrantSlot* first = RaceEntrants::get().at(0); first != nullptr && first->player != nullptr) {
    first->viewportMask = 1u;
    HudServices::instance().setViewportEntrant(0, first);
  }
}

void EntrantsSystem::removeAllEntrants() {
  RaceEntrants& roster = RaceEntrants::get();
  if (!roster.entrants.empty()) KtLog::outputArgs("GAME", "Entrants: %zu removed\n", roster.entrants.size());
  while (!roster.entrants.empty()) {
    // Posted before the removal, while the record is still in the roster for receivers to look at.
    postEntrant("ENTRANTREMOVED", roster.entrants.back().get());
    roster.removeLast();
  }
}

RaceEntrantSlot* EntrantsSystem::getEntrant(uint32_t slot) {
  return RaceEntrants::get().at(slot);
}

RaceEntrantSlot* EntrantsSystem::findEntrantById(uint32_t id) { return RaceEntrants::get().findByUniqueId(id); }

void EntrantsSystem::getName(const RaceEntrantSlot& entrant, char* buffer, uint32_t size, bool preferPlayerName) {
  nameOf(entrant.player, entrant.driverRow == RaceEntrantSlot::kNoRow ? -1 : static_cast<int32_t>(entrant.driverRow), buffer, size,
         preferPlayerName);
}

// Tries the player's name, then the driver row's, then the default. The buffer is emptied first
// because its first character tells whether a source gave any text.
void EntrantsSystem::nameOf(const Player* player, int32_t driverRow, char* buffer, uint32_t size, bool preferPlayerName) {
  if (buffer == nullptr || size == 0) return;
  buffer[0] = '\0';
  if (preferPlayerName && player != nullptr) {
    player->getName(buffer, size, true);
    if (buffer[0] != '\0') return;
  }
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&DriverInfoDatabaseEntry::s_typeInfo) : nullptr;
  const DriverInfoDatabaseEntry* driver = nullptr;
  // A row past the table's end leaves driver null, which leads to the default name.
  if (table != nullptr && driverRow >= 0 && static_cast<uint32_t>(driverRow) < table->entries.count())
    driver = static_cast<const DriverInfoDatabaseEntry*>(table->entries[static_cast<uint32_t>(driverRow)]);
  if (driver != nullptr && driver->LocalisationName != nullptr) {
    // no localised texts here: the raw name in angle brackets, as a missing text shows
    const char* name = driver->LocalisationName->value != nullptr ? GameValueString::read(driver->LocalisationName->value) : "";
    // A name that does not fit is cut and stays terminated: "Driver" in a buffer of 8 becomes
    // "<Driver" without the closing bracket.
    if (name != nullptr && name[0] != '\0') std::snprintf(buffer, size, "<%s>", name);
  }
  if (buffer[0] == '\0') std::snprintf(buffer, size, "Entrant");
}

void EntrantsSystem::onEnterFrontend() {
  for (const RaceEntrantPtr& entrant : RaceEntrants::get().entrants) {
    RaceEntrantSlot& e = *entrant;
    if (e.participation == 0) e.participation = 1;
    e.raceState = 0;
  }
  // The roster's own hook runs last, so it sees the values just written.
  RaceEntrants::get().onEnterFrontend();
}

void EntrantsSystem::onLeaveFrontend() {
  for (const RaceEntrantPtr& entrant : RaceEntrants::get().entrants) {
    RaceEntrantSlot& e = *entrant;
    // Only 2 moves on to 3; an entrant with another participation keeps it, though its race state
    // changes all the same.
    if (e.participation == 2) e.participation = 3;
    e.raceState = 4;
  }
  RaceEntrants::get().onLeaveFrontend();
}

void EntrantsSystem::onRaceEnter() {
  for (const RaceEntrantPtr& entrant : RaceEntrants::get().entrants) {
    RaceEntrantSlot& e = *entrant;
    // Unlike in onEnterFrontend, an entrant that is not listed keeps participation 0.
    if (e.listed != 0 && e.participation == 0) e.participation = 1;
    e.raceState = 1;
  }
}

void EntrantsSystem::setAllEntrantsRaceState1() {
  for (const RaceEntrantPtr& e : RaceEntrants::get().entrants) e->raceState = 1;
}

void EntrantsSystem::setAllRaceStates2() {
  for (const RaceEntrantPtr& e : RaceEntrants::get().entrants) e->raceState = 2;
}
