// The unlock requirements: race facts read once per race, and per-entrant flags the kart
// events raise.
#include "progression/unlocks/unlock_requirement.h"

#include "base/core/kt_log.h"
#include "framework/database/database.h"
#include "framework/database/event_database_entries.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_collection.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "progression/entrants/entrant.h"
#include "progression/unlocks/unlock_entry.h"
#include "framework/race_settings.h"

namespace unlock_requirement_detail {
// Decides whether the conditions of an unlock entry hold, in two ways. A race requirement compares
// one race fact with value in refresh, and evaluate then only hands back the stored answer. An
// entrant requirement keeps one flag bit per entrant in the slot it takes when constructed:
// refresh presets the bit, kart messages change it during the race, and evaluate reads it. refresh
// therefore has to run before evaluate in each race, or the answers are those left by the race
// before. The helpers here find the current track, a name's row index and the entrant of a kart.
const TrackDatabaseEntry* currentTrack() {
  const Database* database = Database::instance();
  const RaceSettingsStore* store = RaceSettingsStore::get();
  return database != nullptr && store != nullptr ? database->findTrack(store->getCurrent().trackName) : nullptr;
}

// Gives the position of the name among the table's instances, so a requirement's value has to
// count rows in that same table and order.
int32_t indexIn(const char* path, const char* type, const GameValueEntry* nameEntry) {
  const char* name = nameEntry != nullptr ? GameValueString::read(nameEntry->value) : "";
  GameValueDatabase* values = GameValueDatabase::instance();
  if (values == nullptr || name[0] == '\0') return -1;
  GameValueCollection collection(values, path, type);
  return collection.indexOfInstance(name);
}

// The entrant whose kart a kart record names (its first field after the header).
Entrant* entrantOfKartRecord(const MessageRecord* record, const char* event) {
  struct KartRecord {
    MessageRecord header;
    const void* kart;
  };
  // The record arrives as a bare header, so its size must cover the longer layout before the kart
  // field may be read.
  if (record->size < sizeof(KartRecord)) {
    KtLog::warning("GAME", "UnlockRequirement: \"%s\" of %u bytes names no kart, ignored\n", event, record->size);
    return nullptr;
  }
  const void* kart = reinterpret_cast<const KartRecord*>(record)->kart;
  // The kart is matched by address and is not dereferenced. The null test keeps a record without a
  // kart from matching an entrant that has none.
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next())
    if (kart != nullptr && static_cast<const void*>(it.get()->kart) == kart) return it.get();
  return nullptr;
}
} // namespace unlock_requirement_detail

// Only the driver, damage and track kinds take row, because they store a flag per entrant; the
// rest keep a single answer for the race.
std::unique_ptr<UnlockRequirement> UnlockRequirement::create(uint32_t kind, uint32_t row, uint32_t value) {
  switch (kind) {
  case kCountry: return std::make_unique<UnlockRequirementCountry>(value);
  case kContinent: return std::make_unique<UnlockRequirementContinent>(value);
  case kDriver: return std::make_unique<UnlockRequirementDriver>(row, value);
  case kDifficulty: return std::make_unique<UnlockRequirementDifficulty>(value);
  case kNoDamageDealt: return std::make_unique<UnlockRequirementNoDamageDealt>(row, value);
  case kStayOnTrack: return std::make_unique<UnlockRequirementStayOnTrack>(row, value);
  case kCustomEvent: return std::make_unique<UnlockRequirementCustomEvent>(value);
  case kRaceMode: return std::make_unique<UnlockRequirementRaceMode>(value);
  default: return nullptr;
  }
}

int32_t UnlockRequirement::currentCountryIndex() {
  const TrackDatabaseEntry* track = unlock_requirement_detail::currentTrack();
  if (track == nullptr || track->base == nullptr) return -1;
  return unlock_requirement_detail::indexIn("tracks.Countries", "Country", track->base->countryName);
}

int32_t UnlockRequirement::currentContinentIndex() {
  const TrackDatabaseEntry* track = unlock_requirement_detail::currentTrack();
  const CountryDatabaseEntry* country = track != nullptr && track->base != nullptr ? track->base->country : nullptr;
  if (country == nullptr) return -1;
  return unlock_requirement_detail::indexIn("tracks.Continents", "Continent", country->continentName);
}

void UnlockRaceRequirement::refresh() {
  // Signed, to compare with indices that are -1 when nothing is found: a wanted row of 0 or more
  // then fails on an unknown track.
  const int32_t wanted = static_cast<int32_t>(value);
  switch (m_kind) {
  case kCountry: holds = currentCountryIndex() == wanted ? 1 : 0; break;
  case kContinent: holds = currentContinentIndex() == wanted ? 1 : 0; break;
  case kDifficulty: {
    // a session's difficulty is not the player's own
    const PlayersSystem* players = PlayersSystem::get();
    const Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
    holds = !NetworkMessaging::get().isSessionActive() && lead != nullptr && lead->profile != nullptr &&
                    lead->profile->difficulty.globalDifficulty == value
                ? 1
                : 0;
    break;
  }
  // value plays no part for this kind.
  case kCustomEvent: holds = UiFlow::instance().customEvent; break;
  case kRaceMode: holds = UnlockEntry::currentRaceMode() == wanted ? 1 : 0; break;
  default: holds = 0; break;
  }
}

UnlockEntrantRequirement::UnlockEntrantRequirement(uint32_t kind, uint32_t row, uint32_t parameter)
    : UnlockRequirement(parameter), m_kind(kind) {
  (void)UnlockCounterSlots::reserve(row, 1, slot);
  // Bound before subscribing, so the bus is not given a delegate without a target. The subscribe
  // call in a constructor runs this class's version, even if a derived class overrides it.
  m_delegate.callback = MessageDelegate::Callback::fromMember(this, &UnlockEntrantRequirement::onEvent);
  subscribe();
}

// The bus was given the address of a member, so it has to let go before the member dies.
UnlockEntrantRequirement::~UnlockEntrantRequirement() { unsubscribe(); }

// The driver kind gets null, which turns subscribe and unsubscribe into no-ops for it.
const char* UnlockEntrantRequirement::eventName() const {
  if (m_kind == kNoDamageDealt) return "KARTDAMAGESDEALT";
  return m_kind == kStayOnTrack ? "KARTWHEELSONROUGHGROUNDCHANGED" : nullptr;
}

void UnlockEntrantRequirement::subscribe() {
  MessageSystem* bus = MessageSystem::get();
  // A failed subscription only warns: the flag then stays clear after refresh, and the requirement
  // holds for the whole race.
  if (bus != nullptr && eventName() != nullptr && bus->subscribe(eventName(), &m_delegate) != 0)
    KtLog::warning("GAME", "UnlockRequirement: cannot hear \"%s\"\n", eventName());
}

void UnlockEntrantRequirement::unsubscribe() {
  MessageSystem* bus = MessageSystem::get();
  if (bus != nullptr && eventName() != nullptr) bus->unsubscribe(MessageSystem::hashName(eventName()), &m_delegate);
}

// Without an entrant or counters the flag reads as clear, which fails the driver kind but lets the
// other two hold. A true result proves both pointers, so evaluate uses them untested.
bool UnlockEntrantRequirement::flagOf(const Entrant* entrant) const {
  return entrant != nullptr && entrant->unlockCounters != nullptr && entrant->unlockCounters->testBit(slot.row, slot.column, 0);
}

void UnlockEntrantRequirement::refresh() {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    Entrant* entrant = it.get();
    if (entrant->unlockCounters == nullptr) continue;
    // With value 7 the entrant whose driverRow is 7 gets the bit and the others lose it. For the
    // other kinds this is false for everyone, which wipes the last race's flag.
    const bool on = m_kind == kDriver && entrant->driverRow == value;
    entrant->unlockCounters->setBit(slot.row, slot.column, on, 0);
  }
}

// The flag has opposite senses: set means the right driver for the driver kind, but a broken
// condition for the other two.
int32_t UnlockEntrantRequirement::evaluate(Entrant* entrant) {
  if (m_kind == kDriver) return flagOf(entrant) ? kHolds : kFails;
  if (!flagOf(entrant)) return kHolds;
  // a hit is told once; a wheel off the track keeps telling until it is back on
  if (m_kind == kNoDamageDealt) entrant->unlockCounters->setBit(slot.row, slot.column, false, 0);
  return kBroken;
}

void UnlockEntrantRequirement::onEvent(MessageRecord* record) {
  Entrant* entrant = unlock_requirement_detail::entrantOfKartRecord(record, eventName());
  if (entrant == nullptr || entrant->unlockCounters == nullptr) return;
  if (m_kind == kNoDamageDealt) {
    struct Dealt {
      MessageRecord header;
      const void* kart;
      const void* source;
      float amount;
    };
    if (record->size < sizeof(Dealt)) {
      KtLog::warning("GAME", "UnlockRequirement: \"KARTDAMAGESDEALT\" of %u bytes has no amount, ignored\n", record->size);
      return;
    }
    // An amount of zero or less leaves the flag as it is rather than clearing it.
    if (reinterpret_cast<const Dealt*>(record)->amount > 0.0f) entrant->unlockCounters->setBit(slot.row, slot.column, true, 0);
    return;
  }
  struct Wheels {
    MessageRecord header;
    const void* kart;
    int32_t count;
  };
  if (record->size < sizeof(Wheels)) {
    KtLog::warning("GAME", "UnlockRequirement: \"KARTWHEELSONROUGHGROUNDCHANGED\" of %u bytes has no count, ignored\n",
                   record->size);
    return;
  }
  // One wheel on rough ground is tolerated: a count of 2 sets the flag, and a later count of 1 or
  // 0 clears it again.
  entrant->unlockCounters->setBit(slot.row, slot.column, reinterpret_cast<const Wheels*>(record)->count > 1, 0);
}
