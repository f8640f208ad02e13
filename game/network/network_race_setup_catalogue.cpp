// The race set-up's view of the game's database: driver and kart rows, the cups' events and the
// race-mode table.
#include "network/network_race_setup_catalogue.h"

#include "framework/database/database.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"

namespace {
const char* entryText(const GameValueEntry* entry) {
  return entry != nullptr ? GameValueString::read(entry->value) : "";
}

bool entryFlag(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr && entry->value->firstWord() != 0;
}

const CupDatabaseEntry* cupRow(bool fantasy, uint32_t cup) {
  if (fantasy) return databaseRow<FantasyCupDatabaseEntry>(static_cast<int32_t>(cup));
  return databaseRow<CupDatabaseEntry>(static_cast<int32_t>(cup));
}

class DatabaseCatalogue : public NetworkRaceSetupCatalogue {
public:
  uint32_t driverCount() const override { return databaseRowCount<DriverInfoDatabaseEntry>(); }
  // A driver's kart is the kart of its kart livery's name.
  int32_t driverKart(uint32_t driver) const override {
    const DriverInfoDatabaseEntry* row = databaseRow<DriverInfoDatabaseEntry>(static_cast<int32_t>(driver));
    Database* database = Database::instance();
    if (row == nullptr || database == nullptr) return -1;
    return database->findRowIndex(&KartInfoDatabaseEntry::s_typeInfo, entryText(row->KartLivery));
  }
  uint32_t kartCount() const override { return databaseRowCount<KartInfoDatabaseEntry>(); }
  // Custom karts are the players' own builds: AI drivers never take them.
  bool isKartExcludedFromAI(uint32_t kart) const override {
    const KartInfoDatabaseEntry* row = databaseRow<KartInfoDatabaseEntry>(static_cast<int32_t>(kart));
    return row == nullptr || entryFlag(row->IsCustom);
  }
  // The framework's tables carry no grid-position perks.
  uint32_t perkGridPriority(uint32_t) const override { return 0; }
  uint32_t cupCount(bool fantasy) const override {
    // The fantasy cups are listed under the cups' class too; count the plain ones apart.
    return fantasy ? databaseRowCount<FantasyCupDatabaseEntry>() : databaseRowCount<CupDatabaseEntry>();
  }
  uint32_t cupEventCount(bool fantasy, uint32_t cup) const override {
    const CupDatabaseEntry* row = cupRow(fantasy, cup);
    return row != nullptr ? row->events.count() : 0;
  }
  void cupEvent(bool fantasy, uint32_t cup, uint32_t event, int32_t& track, int32_t& raceMode) const override {
    track = -1, raceMode = RaceModeTable::kNone;
    const CupDatabaseEntry* row = cupRow(fantasy, cup);
    Database* database = Database::instance();
    if (row == nullptr || database == nullptr || event >= row->events.count()) return;
    const CupEvent& entry = row->events[event];
    track = database->findRowIndex(&TrackDatabaseEntry::s_typeInfo, entryText(entry.track));
    raceMode = RaceModeTable::findIndex(entryText(entry.racemode));
  }
  int32_t raceModeIndex(const char* name) const override { return RaceModeTable::findIndex(name); }
};
} // namespace

const NetworkRaceSetupCatalogue& NetworkRaceSetupCatalogue::database() {
  static const DatabaseCatalogue catalogue;
  return catalogue;
}
