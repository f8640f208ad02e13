// Launching an event: the player's choices become players, entrants and the current race
// settings, and the flow mode asks for the race world to load.
#include "ui/system/ui_flow_manager.h"

#include "base/core/kt_log.h"
#include "base/time/kt_time.h"
#include "framework/database/database.h"
#include "framework/database/database_rows.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_stand_in_systems.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/analytics/kova_promo.h"
#include "framework/analytics_events.h"
#include "framework/launch_service_stand_ins.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/profile/race_event_state.h"
#include "framework/race_settings.h"
#include "ui/common/ui_common.h"
#include "ui/system/ui_tutorial_flags.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_race_link.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {
// The race-mode table's cached slots the launch tells apart.
enum ModeSlot : uint32_t { kPoleSlot = 3, kGatesSlot = 4, kTimeTrialSlot = 6, kChallengeSlot = 7, kBossSlot = 8 };
const char* const kGateTypes[3] = {"PurchaseGate", "PurchaseGateWTeleport", "TeleportExitNode"};

bool isMode(int32_t mode, uint32_t slot) {
  const int32_t cached = RaceModeTable::getCachedIndex(slot);
  return cached != RaceModeTable::kNone && cached == mode;
}

template <class T>
T* row(int32_t index) { return databaseRow<T>(index); }

const char* text(const GameValueEntry* entry) {
  return entry != nullptr && entry->value != nullptr ? GameValueString::read(entry->value) : nullptr;
}

// A table index as an entrant's row: none for -1.
uint32_t rowOf(int32_t index) { return index < 0 ? RaceEntrantSlot::kNoRow : static_cast<uint32_t>(index); }
// And back, as the log and the table look-ups number it.
int32_t indexOf(uint32_t row) { return row == RaceEntrantSlot::kNoRow ? -1 : static_cast<int32_t>(row); }

// The driver and, with it, its two liveries (no row when the names find none).
void giveDriver(RaceEntrantSlot& entrant, int32_t driverRow) {
  const Database* database = Database::instance();
  const DriverInfoDatabaseEntry* driver = row<DriverInfoDatabaseEntry>(driverRow);
  entrant.driverRow = rowOf(driverRow);
  entrant.driverLiveryRow = rowOf(driver != nullptr ? database->findDriverLiveryIndex(text(driver->DriverLivery)) : -1);
  entrant.kartLiveryRow = rowOf(driver != nullptr ? database->findKartLiveryIndex(text(driver->KartLivery)) : -1);
}

// A remote human's owned tracks and race modes join its player's unlocks.
void addRemoteUnlocks(RaceEntrantSlot& entrant, const NetworkRaceField::Entrant& entry) {
  if (entry.local || entry.ai || entrant.player == nullptr || entrant.player->profile == nullptr) return;
  ProfileUnlocks& unlocks = entrant.player->profile->unlocks;
  for (uint32_t i = 0; i < entry.trackFlags.size(); ++i)
    if (entry.trackFlags[i] != 0) unlocks.ensureItem(kUnlockTracks, i);
  for (uint32_t i = 0; i < entry.raceModeFlags.size(); ++i)
    if (entry.raceModeFlags[i] != 0) unlocks.ensureItem(kUnlockRaceModes, i);
}

// The "default_lap_count" of the Track row's base: missing gives 3 without the row, else 0.
uint32_t lapsOfTrack(int32_t trackRow) {
  const TrackDatabaseEntry* track = row<TrackDatabaseEntry>(trackRow);
  if (track == nullptr) return 3;
  const GameValueEntry* laps = track->base != nullptr ? track->base->default_lap_count : nullptr;
  return laps != nullptr && laps->value != nullptr ? static_cast<uint32_t>(GameValueFloat::readNumber(laps->value, 0.0f)) : 0;
}

bool isMirrored(const char* trackName) {
  const Database* database = Database::instance();
  const TrackDatabaseEntry* track = database != nullptr ? database->findTrack(trackName) : nullptr;
  return track != nullptr && track->mirror != nullptr && track->mirror->value != nullptr && GameValueBool::read(track->mirror->value);
}

// Settings for a track row (its name; "default" without one), a mode and laps, with the mode's
// score limit and the track's mirroring.
RaceSettings settingsFor(int32_t trackRow, int32_t mode, uint32_t laps, uint64_t seed) {
  const TrackDatabaseEntry* track = row<TrackDatabaseEntry>(trackRow);
  RaceSettings settings = RaceSettings::forLaunch(track != nullptr ? track->getName() : "default", static_cast<uint32_t>(mode), laps);
  settings.laps = laps;
  settings.seed = seed;
  settings.modifiers[RaceSettings::kMirrorMode] = isMirrored(settings.trackName) ? 1 : 0;
  return settings;
}

int32_t trackRowOf(const char* name) {
  const Database* database = Database::instance();
  return database != nullptr ? database->findRowIndex(&TrackDatabaseEntry::s_typeInfo, name) : -1;
}

} // namespace

uint32_t UiFlowManager::cupCount(bool fantasy) {
  // the cup table also lists the fantasy cups, after the plain ones
  const uint32_t fantasyCount = databaseRowCount<FantasyCupDatabaseEntry>();
  return fantasy ? fantasyCount : databaseRowCount<CupDatabaseEntry>() - fantasyCount;
}

const CupDatabaseEntry* UiFlowManager::findCup(int32_t index, bool fantasy) {
  if (index < 0 || static_cast<uint32_t>(index) >= cupCount(fantasy)) return nullptr;
  return fantasy ? databaseRow<FantasyCupDatabaseEntry>(index) : databaseRow<CupDatabaseEntry>(index);
}

const CupDatabaseEntry* UiFlowManager::currentCup() const { return findCup(cupIndex, fantasyCups != 0); }

namespace {
void excludeGates() {
  for (const char* type : kGateTypes) WorldObjectPlacement::excludeType(type);
}
} // namespace

void UiFlowManager::launchEvent() {
  raceFinishing = 0;
  launched = 1;
  if (eventKind != kNoEvent) {
    launchPlayers();
    if (eventKind == kQuickRace) {
      launchQuickRace();
    } else {
      RaceSettings settings;
      if (NetworkMessaging::get().isSessionActive())
        launchNetworkCareer(settings);
      else
        launchOfflineCareer(settings);
      launchCareerEntrants();
    }
  }
  if (eventKind != kNoEvent) snapshotCupEvent();
  launchTail();
}

void UiFlowManager::snapshotCupEvent() {
  // the event the cup record snapshots, so the results can show its stars before and after
  RaceEventState& state = RaceEventState::current();
  state.cupMode = fantasyCups != 0 ? 1 : 0;
  state.eventSelected = eventKind == kCareer ? 1 : 0;
  state.selectedCup = cupIndex, state.selectedEvent = eventInCup;
  state.challengeMode = isMode(eventRaceMode, kChallengeSlot) ? 1 : 0;
  Player* lead = PlayersSystem::get() != nullptr ? PlayersSystem::get()->getLeadPlayer() : nullptr;
  if (lead != nullptr && lead->profile != nullptr) lead->profile->unlocks.snapshotCupEvent();
}

void UiFlowManager::launchPlayers() {
  if (eventKind == kQuickRace && raceMode == kNoRaceMode) raceMode = RaceModeTable::findIndex(raceModeName);
  PlayersSystem* players = PlayersSystem::get();
  if (players == nullptr) return;
  if (players->getLeadPlayer() == nullptr) {
    players->removeAllPlayers();
    (void)players->createLeadPlayer();
  }
  Player* lead = players->getLeadPlayer();
  NetworkMessaging& network = NetworkMessaging::get();
  if (!network.isSessionActive()) {
    if (lead != nullptr) lead->networkId = 0;
    return;
  }
  const NetworkSessionView session = network.session();
  if (lead != nullptr) lead->networkId = session.localPeer;
  for (uint32_t peer : session.peers)
    if (peer != session.localPeer) (void)players->createPlayer(1, peer);
}

int32_t UiFlowManager::requestEntrants(uint32_t mode) {
  const int32_t index = static_cast<int32_t>(mode);
  EntrantsSystem* entrants = EntrantsSystem::get();
  int32_t count = 1;
  if (isMode(index, kBossSlot))
    count = 2;
  else if (isMode(index, kTimeTrialSlot) || isMode(index, kChallengeSlot))
    count = 1;
  else if (NetworkMessaging::get().isSessionActive())
    count = NetworkRaceField::get().getEntrantCount();
  else if (entrants != nullptr)
    count = entrants->getEntrantCountSetting();
  if (entrants != nullptr) {
    entrants->requestedCount = count;
    entrants->createEntrants();
  }
  return count;
}

void UiFlowManager::resolveTrackName() {
  // A track picked by name stays; one asked for by its base's file name becomes the display
  // name of the first track built on that base.
  if (std::strcmp(trackName, requestedTrack) != 0) return;
  for (uint32_t i = 0; i < databaseRowCount<BaseDatabaseEntry>(); ++i) {
    const BaseDatabaseEntry* base = row<BaseDatabaseEntry>(static_cast<int32_t>(i));
    const char* file = text(base->file_name);
    if (file == nullptr || std::strcmp(file, requestedTrack) != 0) continue;
    std::snprintf(requestedTrack, sizeof(requestedTrack), "%s", base->getName());
    break;
  }
  for (uint32_t i = 0; i < databaseRowCount<TrackDatabaseEntry>(); ++i) {
    const TrackDatabaseEntry* track = row<TrackDatabaseEntry>(static_cast<int32_t>(i));
    const char* base = text(track->baseName);
    if (base == nullptr || std::strcmp(base, requestedTrack) != 0) continue;
    std::snprintf(requestedTrack, sizeof(requestedTrack), "%s", track->getName());
    break;
  }
  std::snprintf(trackName, sizeof(trackName), "%s", requestedTrack);
}

void UiFlowManager::launchQuickRace() {
  (void)requestEntrants(static_cast<uint32_t>(raceMode));
  const bool session = NetworkMessaging::get().isSessionActive();
  if (!session) driverCandidates.clear();
  GivenDriver given[kMaxEntrants];
  uint32_t givenCount = 0;
  for (const RaceEntrantPtr& record : RaceEntrants::get().entrants) {
    RaceEntrantSlot& entrant = *record;
    entrant.setupValue = 0;
    if (!session) {
      const int32_t choice = entrant.slotIndex < kMaxEntrants ? driverChoice[entrant.slotIndex] : -1;
      const bool human = entrant.player != nullptr && !entrant.aiDriven;
      giveDriver(entrant, choice != -1 ? choice : quickRaceDriver(entrant.slotIndex, human, given, givenCount));
      if (givenCount < kMaxEntrants) given[givenCount++] = {indexOf(entrant.driverRow), human};
      continue;
    }
    const NetworkRaceField::Entrant* entry = NetworkRaceField::get().findEntrantBySlot(entrant.slotIndex);
    if (entry == nullptr) continue;
    giveDriver(entrant, entry->driverIndex);
    addRemoteUnlocks(entrant, *entry);
  }
  resolveTrackName();
  RaceSettings settings = RaceSettings::forLaunch(trackName, static_cast<uint32_t>(raceMode), static_cast<uint32_t>(lapCount));
  settings.laps = static_cast<uint32_t>(lapCount);
  settings.scoreLimit = static_cast<uint32_t>(pointsToWin);
  settings.seed = static_cast<uint64_t>(KtTime::getSeconds());
  settings.modifiers[RaceSettings::kMirrorMode] = isMirrored(trackName) ? 1 : 0;
  if (RaceSettingsStore* store = RaceSettingsStore::get()) {
    store->setSingleEvent(settings);
    store->setLocationBadge();
    store->optionWord = 0;
    store->clearPending();
  }
}

// A slot's own row, unless that row is past the driver table or already given in this race (a
// human's, or an earlier computer driver's): then one drawn from the pool as the career's
// computer drivers are, so no computer driver carries the player's driver while the table has
// others. given holds the rows of the entrants before this one (slot order, the players first).
int32_t UiFlowManager::quickRaceDriver(int32_t slot, bool human, const GivenDriver* given, uint32_t count) {
  if (human) return slot;
  bool taken = slot < 0 || static_cast<uint32_t>(slot) >= databaseRowCount<DriverInfoDatabaseEntry>();
  for (uint32_t i = 0; i < count; ++i) taken = taken || given[i].row == slot;
  if (!taken) return slot;
  if (driverCandidates.count() == 0) fillQuickRaceCandidates(given, count, true);
  if (driverCandidates.count() == 0) fillQuickRaceCandidates(given, count, false);
  if (driverCandidates.count() == 0) return slot;
  const uint32_t drawn = static_cast<uint32_t>(m_random.rangeInt(0, static_cast<int32_t>(driverCandidates.count())));
  const int32_t driver = driverCandidates[drawn];
  driverCandidates.remove(drawn);
  return driver;
}

// The computer drivers' pool of a quick race: the drivers no human races, and with unused only
// those nobody in the field has yet (each once before any twice).
void UiFlowManager::fillQuickRaceCandidates(const GivenDriver* given, uint32_t count, bool unused) {
  driverCandidates.clear();
  for (uint32_t row = 0; row < databaseRowCount<DriverInfoDatabaseEntry>(); ++row) {
    bool out = false;
    for (uint32_t i = 0; i < count; ++i) out = out || (given[i].row == static_cast<int32_t>(row) && (unused || given[i].human));
    if (!out) (void)driverCandidates.append(static_cast<int32_t>(row));  // a list that cannot grow keeps what it has
  }
}

void UiFlowManager::launchNetworkCareer(RaceSettings& settings) {
  const NetworkRaceField& setup = NetworkRaceField::get();
  cupIndex = eventInCup = 0;
  trackIndex = setup.event.track;
  eventRaceMode = setup.event.raceMode;
  careerEvent = 1;
  settings = settingsFor(trackIndex, eventRaceMode, lapsOfTrack(trackIndex), setup.event.seed);
  if (RaceSettingsStore* store = RaceSettingsStore::get()) store->setSingleEvent(settings);
  // Purchase gates only when every peer has them on (no peers: all on).
  bool gates = true;
  for (uint32_t peer : NetworkMessaging::get().session().peers) gates = gates && setup.peerHasGates(peer);
  GameAnalytics::setGatesActive(gates);
  if (!gates) excludeGates();
}

void UiFlowManager::launchOfflineCareer(RaceSettings& settings) {
  Player* lead = UiCommon::getLeadPlayer();
  PlayerProfile* profile = lead != nullptr ? lead->profile : nullptr;
  if (m_firstEventForced || UiTutorials::shouldShow(0)) {
    std::snprintf(settings.trackName, sizeof(settings.trackName), "%s", trackName);  // kept without the event's own track
    settings.setUpFirstEvent();
    if (UiRaceLink* race = UiRaceLink::installed()) race->enableFirstEvent();
    cupIndex = eventInCup = 0;
    trackIndex = trackRowOf(settings.trackName);
    eventRaceMode = static_cast<int32_t>(settings.raceMode);
    careerEvent = 1;
    if (profile != nullptr) (void)profile->driver.consumeEnergy(-1);
  } else {
    settings = settingsFor(trackIndex, eventRaceMode, lapsOfTrack(trackIndex), static_cast<uint64_t>(KtTime::getSeconds()));
    settings.career = careerEvent;
    if (isMode(eventRaceMode, kChallengeSlot)) {
      settings.laps = 1;
      excludeGates();
    } else if (profile == nullptr || profile->gameOptions.gatesActive == 0) {
      excludeGates();
    }
  }
  const CupDatabaseEntry* cup = findCup(cupIndex, fantasyCups != 0);
  const GameValueEntry* difficulty =
      cup != nullptr && eventInCup >= 0 && static_cast<uint32_t>(eventInCup) < cup->events.count() ? cup->events[static_cast<uint32_t>(eventInCup)].difficulty : nullptr;
  eventDifficulty = difficulty != nullptr && difficulty->value != nullptr ? static_cast<int32_t>(GameValueFloat::readNumber(difficulty->value, 0.0f)) : 0;
  playerLevel = lead != nullptr ? lead->level : 0;
  if (profile != nullptr) profile->experience.beginCareerEvent();
  if (RaceSettingsStore* store = RaceSettingsStore::get()) store->setSingleEvent(settings);
}

void UiFlowManager::launchCareerEntrants() {
  RaceSettingsStore* store = RaceSettingsStore::get();
  (void)requestEntrants(store != nullptr ? store->getCurrent().raceMode : static_cast<uint32_t>(eventRaceMode));
  if (NetworkMessaging::get().isSessionActive()) {
    for (const RaceEntrantPtr& record : RaceEntrants::get().entrants) {
      RaceEntrantSlot& entrant = *record;
      const NetworkRaceField::Entrant* entry = NetworkRaceField::get().findEntrantBySlot(entrant.slotIndex);
      if (entry == nullptr) continue;
      giveDriver(entrant, entry->driverIndex);
      const DriverInfoDatabaseEntry* driver = row<DriverInfoDatabaseEntry>(entry->driverIndex);
      entrant.setupValue = driver != nullptr && driver->Type == DriverInfoDatabaseEntry::kTypeOwnName ? 0 : entry->value;
      addRemoteUnlocks(entrant, *entry);
    }
  } else {
    assignCareerDrivers();
  }
  if (store == nullptr) return;
  store->setLocationBadge();
  store->optionWord = 0;
  store->clearPending();
}

// The computer drivers' pool: the star drivers (type 4); data without any gives the other drivers
// no human races, so the field is never one driver eight times over.
void UiFlowManager::fillDriverCandidates() {
  driverCandidates.clear();
  for (uint32_t i = 0; i < databaseRowCount<DriverInfoDatabaseEntry>(); ++i)
    if (row<DriverInfoDatabaseEntry>(static_cast<int32_t>(i))->Type == DriverInfoDatabaseEntry::kTypeOwnName)
      (void)driverCandidates.append(static_cast<int32_t>(i));  // a list that cannot grow keeps what it has
  if (driverCandidates.count() != 0) return;
  for (uint32_t i = 0; i < databaseRowCount<DriverInfoDatabaseEntry>(); ++i) {
    bool human = false;
    for (const RaceEntrantPtr& record : RaceEntrants::get().entrants)
      human = human || (record->player != nullptr && !record->aiDriven &&
                        UiCommon::getProfileDriver(record->player->profile) == static_cast<int32_t>(i));
    if (!human) (void)driverCandidates.append(static_cast<int32_t>(i));
  }
}

void UiFlowManager::assignCareerDrivers() {
  fillDriverCandidates();
  RaceSettingsStore* store = RaceSettingsStore::get();
  const bool boss = store != nullptr && isMode(static_cast<int32_t>(store->getCurrent().raceMode), kBossSlot);
  const CupDatabaseEntry* cup = boss ? findCup(cupIndex, fantasyCups != 0) : nullptr;
  const Database* database = Database::instance();
  for (const RaceEntrantPtr& record : RaceEntrants::get().entrants) {
    RaceEntrantSlot& entrant = *record;
    int32_t driver = -1;
    if (entrant.player != nullptr && !entrant.aiDriven) {
      // A human's selection; without one (or outside the table) the driver the front end shows in use.
      driver = UiCommon::getProfileDriver(entrant.player->profile);
      if (driver < 0) driver = 0;
      giveDriver(entrant, driver);
      continue;
    }
    if (boss)
      driver = cup != nullptr && database != nullptr ? database->findDriverInfoIndex(text(cup->boss)) : -1;
    else {
      // each driver of the pool once before any twice
      if (driverCandidates.count() == 0) fillDriverCandidates();
      if (driverCandidates.count() != 0) {
        const uint32_t drawn = static_cast<uint32_t>(m_random.rangeInt(0, static_cast<int32_t>(driverCandidates.count())));
        driver = driverCandidates[drawn];
        driverCandidates.remove(drawn);
      }
    }
    if (driver < 0) {
      // No boss or no type-4 driver to draw from: the table's first row rather than no driver.
      KtLog::warning("GAME", "UiFlowManager: no %s for entrant %d; DriverInfo row 0 drives\n", boss ? "boss driver" : "AI driver candidate",
                     entrant.slotIndex);
      driver = 0;
    }
    entrant.setupValue = 0;
    giveDriver(entrant, driver);
  }
}

void UiFlowManager::launchTail() {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  const RaceSettings* settings = store != nullptr ? &store->getCurrent() : nullptr;
  const char* track = settings != nullptr ? settings->trackName : trackName;
  const char* mode = RaceModeTable::getName(settings != nullptr ? static_cast<int32_t>(settings->raceMode) : raceMode);
  std::string drivers;
  for (const RaceEntrantPtr& entrant : RaceEntrants::get().entrants) {
    const DriverInfoDatabaseEntry* driver = row<DriverInfoDatabaseEntry>(indexOf(entrant->driverRow));
    if (!drivers.empty()) drivers += "\n";
    drivers += std::string("        ") + (driver != nullptr ? driver->getName() : "?");
  }
  if (UiAutomation::isRunning()) {
    static int32_t s_launches = 0;
    UiAutomation::log("Loading into event %d:\n    Track: %s\n    Race mode: %s\n    Drivers:\n%s", ++s_launches, track, mode,
                      drivers.c_str());
  }
  if (settings != nullptr)
    KtLog::outputArgs("GAME", "UiFlowManager: launch kind %d: track \"%s\", mode \"%s\", %u laps, score limit %u, mirrored %d, career %d\n",
                      eventKind, track, mode, settings->laps, settings->scoreLimit, settings->modifiers[RaceSettings::kMirrorMode],
                      settings->career);
  for (const RaceEntrantPtr& entrant : RaceEntrants::get().entrants)
    KtLog::outputArgs("GAME", "UiFlowManager: entrant %d: %s, driver %d, liveries %d/%d, value %d\n", entrant->slotIndex,
                      entrant->player != nullptr ? (entrant->player->remote != 0 ? "remote player" : "player") : "computer",
                      indexOf(entrant->driverRow), indexOf(entrant->driverLiveryRow), indexOf(entrant->kartLiveryRow), entrant->setupValue);
  if (Player* lead = UiCommon::getLeadPlayer(); lead != nullptr && lead->profile != nullptr) {
    lead->profile->analytics.raceLaunched = 1;
    AnalyticsEvents::setCareerGateFlag(lead->profile->gameOptions.gatesActive != 0);
  }
  KovaPromoBridge::cancelAll();
  setFlowMode(kLoadRace);
}
