// The entrants system: creating the roster from the players or the network set-up, the events
// each change posts, and the hooks the states call.
#include "entrants_system.h"

#include "database/database.h"
#include "database/driver_database_entries.h"
#include "game_service_stand_ins.h"
#include "gamevalues/game_value.h"
#include "gamevalues/game_value_database.h"
#include "launch_service_stand_ins.h"
#include "message_system.h"
#include "network/network_messaging.h"
#include "player.h"
#include "players_system.h"

#include "base/core/kt_error.h"
#include "base/core/kt_log.h"
#include "platform/host/kt_device.h"

#include <cstdio>

namespace {
EntrantsSystem* g_entrants = nullptr;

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

EntrantsSystem::EntrantsSystem() { g_entrants = this; }

EntrantsSystem::~EntrantsSystem() {
  if (g_entrants == this) g_entrants = nullptr;
}

EntrantsSystem* EntrantsSystem::get() { return g_entrants; }

KtErrorCode EntrantsSystem::shutdown() {
  removeAllEntrants();
  return 0;
}

int32_t EntrantsSystem::getEntrantCountSetting() const {
  static const char* const kNames[4] = {"entrant.count_low", "entrant.count_medium", "entrant.count_high", "entrant.count_veryhigh"};
  const KtDevice* device = KtDevice::getInfo();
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
  RaceEntrantSlot entrant;
  entrant.slot = static_cast<int32_t>(roster.entrants.size());
  entrant.uniqueId = setupSlot >= 0 ? static_cast<uint32_t>(setupSlot) : static_cast<uint32_t>(entrant.slot);
  entrant.connected = setupSlot >= 0 ? presence : 1;
  entrant.player = player;
  entrant.aiDriven = player == nullptr;
  roster.entrants.reserve(kMaxEntrants);  // the entrants' addresses stay put while the roster grows
  roster.entrants.push_back(entrant);
  RaceEntrantSlot* added = &roster.entrants.back();
  postEntrant("ENTRANTADDED", added);
  return added;
}

void EntrantsSystem::createEntrants() {
  removeAllEntrants();
  PlayersSystem* players = PlayersSystem::get();
  if (NetworkMessaging::get().isSessionActive()) {
    for (const NetworkRaceSetup::Entrant& entry : NetworkRaceSetup::get().entrants) {
      Player* player = !entry.ai && players != nullptr ? players->findPlayerByNetworkId(entry.peer) : nullptr;
      if (addEntrant(player, entry.slot, 1) == nullptr) break;
    }
    return;
  }
  const uint32_t playerCount = players != nullptr ? players->getPlayerCount() : 0;
  for (uint32_t i = 0; i < playerCount; ++i)
    if (addEntrant(players->getPlayer(i)) == nullptr) return;
  const int32_t settings = CurrentRaceSettings::getCurrent().entrantCount;
  const int32_t n = requestedCount < settings ? requestedCount : settings;
  for (int32_t i = static_cast<int32_t>(playerCount); i < n; ++i)
    if (addEntrant(nullptr) == nullptr) return;
  // the view of viewport 0 is the first local player's
  if (!RaceEntrants::get().entrants.empty() && RaceEntrants::get().entrants[0].player != nullptr)
    RaceEntrants::get().entrants[0].viewports = 1u;
}

void EntrantsSystem::removeAllEntrants() {
  RaceEntrants& roster = RaceEntrants::get();
  if (!roster.entrants.empty()) KtLog::outputArgs("GAME", "Entrants: %zu removed\n", roster.entrants.size());
  while (!roster.entrants.empty()) {
    postEntrant("ENTRANTREMOVED", &roster.entrants.back());
    roster.entrants.pop_back();
  }
}

RaceEntrantSlot* EntrantsSystem::getEntrant(uint32_t slot) {
  RaceEntrants& roster = RaceEntrants::get();
  return slot < roster.entrants.size() ? &roster.entrants[slot] : nullptr;
}

RaceEntrantSlot* EntrantsSystem::findEntrantById(uint32_t id) { return RaceEntrants::get().findByUniqueId(id); }

void EntrantsSystem::getName(const RaceEntrantSlot& entrant, char* buffer, uint32_t size, bool preferPlayerName) {
  nameOf(entrant.player, entrant.driver, buffer, size, preferPlayerName);
}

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
  if (table != nullptr && driverRow >= 0 && static_cast<uint32_t>(driverRow) < table->entries.count())
    driver = static_cast<const DriverInfoDatabaseEntry*>(table->entries[static_cast<uint32_t>(driverRow)]);
  if (driver != nullptr && driver->LocalisationName != nullptr) {
    // no localised texts here: the raw name in angle brackets, as a missing text shows
    const char* name = driver->LocalisationName->value != nullptr ? GameValueString::read(driver->LocalisationName->value) : "";
    if (name != nullptr && name[0] != '\0') std::snprintf(buffer, size, "<%s>", name);
  }
  if (buffer[0] == '\0') std::snprintf(buffer, size, "Entrant");
}

void EntrantsSystem::onEnterFrontend() {
  for (RaceEntrantSlot& e : RaceEntrants::get().entrants) {
    if (e.participation == 0) e.participation = 1;
    e.raceState = 0;
  }
  RaceEntrants::get().onEnterFrontend();
}

void EntrantsSystem::onLeaveFrontend() {
  for (RaceEntrantSlot& e : RaceEntrants::get().entrants) {
    if (e.participation == 2) e.participation = 3;
    e.raceState = 4;
  }
  RaceEntrants::get().onLeaveFrontend();
}

void EntrantsSystem::onRaceEnter() {
  for (RaceEntrantSlot& e : RaceEntrants::get().entrants) {
    if (e.listed != 0 && e.participation == 0) e.participation = 1;
    e.raceState = 1;
  }
}

void EntrantsSystem::setAllRaceStates2() {
  for (RaceEntrantSlot& e : RaceEntrants::get().entrants) e.raceState = 2;
}
