// The race manager: its race-flow hooks, the race systems' activation, the standings and the
// driver-finished message.
#include "race/flow/race_manager.h"
#include "ui/scripting/visual_scripting_system.h"

#include "base/app/kt_application_module.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_module.h"
#include "framework/multiplayer_manager_system.h"
#include "framework/skid_mark_steps.h"
#include "framework/network/network_messaging.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "kart/kart.h"
#include "progression/entrants/entrant.h"
#include "progression/modifiers/play_modifier_system.h"
#include "race/flow/kart_spawn_system.h"
#include "race/flow/race_driver_finished_message.h"
#include "progression/unlocks/unlock_system.h"
#include "race/flow/race_result_recording.h"
#include "race/flow/race_flow_system.h"
#include "race/flow/race_score_system.h"
#include "race/pickups/race_system_pickup.h"
#include "race/race_system_powerup.h"
#include "weapons/powerups/powerup_manager.h"

#include <cstdio>

namespace {
// Names the manager built last: the constructor overwrites it without looking, and the destructor
// clears it only if it still names that object.
RaceManager* g_manager = nullptr;
// Slot for slot the order of m_events in the header, as initialise subscribes kEvents[i] with
// m_events[i]: "RACE_FLOW_RESTART" is 2 and reaches onRaceRestart. A name moved or inserted here
// alone sends events to the wrong handler.
const char* const kEvents[8] = {"WORLD_LOAD_BEGIN",   "RACE_FLOW_INITIALISE", "RACE_FLOW_RESTART",
                                "RACE_FLOW_FINISHED", "RACE_FLOW_QUIT",       "RACE_FLOW_UNINITIALISE",
                                "RACE_FLOW_ENTER",    "RACE_FLOW_BEGIN"};

// With no message system the event is dropped and the caller isn't told.
void postEvent(const char* name) {
  MessageRecord record;
  if (MessageSystem* bus = MessageSystem::get()) bus->post(&record, name, sizeof(record));
}

// Checks the type information before the static cast, so a null system or one that isn't a race
// system comes back as null and leaves its slot in systems empty.
RaceGameSubsystem* asRace(GameSubsystem* system) {
  return system != nullptr && KtObjectTypeInfo::isA(system->getType(), &RaceGameSubsystem::s_typeInfo)
             ? static_cast<RaceGameSubsystem*>(system)
             : nullptr;
}
} // namespace

RaceManager::RaceManager() {
  g_manager = this;
  m_events[2].priority = 1;  // the restart and the finish before the other listeners
  m_events[3].priority = 1;
  // A pointer to this manager's own raceTime, so the condition reads the current time and needs no
  // copy each frame. It ties the condition to this object's address, as does race in the tutorial
  // below.
  outOfTime.raceTime = &raceTime;
  firstEventTutorial.race = this;
}

RaceManager::~RaceManager() {
  (void)shutdown();
  // A manager built after this one has already taken the pointer and must keep it.
  if (g_manager == this) g_manager = nullptr;
}

GameSubsystem* RaceManager::make(KtIAllocPool* heap) { return ktPoolNew<RaceManager>(heap); }

RaceManager* RaceManager::get() { return g_manager; }

void RaceManager::recordLocalPlayers(bool completed) const { RaceResultRecording::recordLocalPlayers(*this, completed); }

// Fills only what is still null, so whatever a test set beforehand stays. The base class goes
// first and its failure ends the call before anything is subscribed or registered.
KtErrorCode RaceManager::initialise() {
  if (KtErrorCode code = RaceManagerSystem::initialise()) return code;
  if (owner != nullptr) {
    // The order must be that of SystemId in the header, since the loop below copies by index:
    // found[11] is the start grid sequence and lands in systems[kGridStart]. A new system goes in
    // the same place in both lists.
    GameSubsystem* const found[kSystemCount] = {
        owner->getRaceSystemSlipstream(), owner->getRaceSystemDamage(),      owner->getRaceSystemPickup(),
        owner->getRaceSystemPowerup(),    owner->getRaceSystemWeapons(),     owner->getRaceSystemRaceModifier(),
        owner->getRaceSystemElimination(), owner->getRaceSystemFuel(),       owner->getRaceSystemPolePosition(),
        owner->getRaceSystemPointsGate(), owner->getRaceSystemTimetrial(),   owner->getRaceStartGridSequence(),
        owner->getRaceStartRollingSequence(), owner->getPlayModifierSystem(), owner->getRaceSystemVFXSpawner(),
        owner->getAudioObjectManager(),   owner->getWorldObjectSpawnSystem(), owner->getPostEventCameraSystem(),
        owner->getRaceSystemCatchTheTrophy(), owner->getRaceSystemEliminationClassic(), owner->getRaceSystemTotalRacing()};
    for (uint32_t i = 0; i < kSystemCount; ++i)
      if (systems[i] == nullptr) systems[i] = asRace(found[i]);
    if (scores == nullptr) scores = dynamic_cast<RaceScoreSystem*>(owner->getRaceScoreSystem());
    if (kartSpawner == nullptr) kartSpawner = dynamic_cast<KartSpawnSystem*>(owner->getKartSpawnSystem());
    if (skidMarks == nullptr) skidMarks = skidMarkStepsOf(owner->getKartSkidMarksSystem());
    if (scripts == nullptr) scripts = dynamic_cast<game::VisualScriptingSystem*>(owner->getVisualScriptingSystem());
    if (multiplayer == nullptr) multiplayer = owner->getMultiplayerManagerSystem();
    KtApplicationModule* application = owner->getKtApplicationModule();
    bool restart = false;
    // The local starts false and is stored whatever happens, so without an application or a config
    // store the automatic restart is off, even if it was set earlier.
    if (application != nullptr && application->getConfigStore() != nullptr)
      (void)application->getConfigStore()->getBool("Demo.AutoRestartRace", restart, false);  // absent: off
    autoRestart = restart ? 1 : 0;
  }
  if (scores == nullptr) scores = RaceScoreSystem::get();
  if (network == nullptr) network = &NetworkMessaging::get();
  MessageSystem* bus = MessageSystem::get();
  // A delegate with a nonzero hash counts as subscribed and is passed over. A failed subscription
  // only warns and the manager runs on without that event, whereas a failure to register the
  // result message below fails initialise.
  for (uint32_t i = 0; i < 8 && bus != nullptr; ++i)
    if (m_events[i].hash == 0 && bus->subscribe(kEvents[i], &m_events[i]) != 0)
      KtLog::warning("GAME", "RaceManagerSystem: cannot hear \"%s\"\n", kEvents[i]);
  if (!m_handlerRegistered) {
    if (KtErrorCode code = network->router().registerHandler(
            RaceDriverFinishedMessage::kId, NetworkMessageRouter::Handler::fromMember(this, &RaceManager::onDriverFinished)))
      return KT_FAIL(code, "RaceManagerSystem: cannot register message 86");
    m_handlerRegistered = true;
  }
  firstEventTutorial.initialise();
  return 0;
}

void RaceManager::activate() {
  settings.loadTeamValues();
  firstEventTutorial.loadValues();
}

// The race systems after this one in the game's order are gone already: each ended its own race
// as it shut down, so the list is only forgotten.
KtErrorCode RaceManager::shutdown() {
  m_active = false;
  m_raceSystemCount = 0;
  MessageSystem* bus = MessageSystem::get();
  // The hash is zeroed even when the message system is gone, so a later initialise subscribes
  // afresh instead of taking the delegate for a live one.
  for (MessageDelegate& delegate : m_events) {
    if (delegate.hash != 0 && bus != nullptr) bus->unsubscribe(delegate.hash, &delegate);
    delegate.hash = 0;
  }
  // The flag also guards the pointer: network may still be null if initialise never got as far as
  // registering.
  if (m_handlerRegistered) network->router().unregisterHandler(RaceDriverFinishedMessage::kId);
  m_handlerRegistered = false;
  firstEventTutorial.shutdown();
  outOfTime.onRaceUninitialise();
  return RaceManagerSystem::shutdown();
}

bool RaceManager::isNetworked() const { return network != nullptr && network->isSessionActive(); }

// True offline, and also before initialise has set network, because no session then counts as
// active. Contrast gameHost in endContext, which is false offline.
bool RaceManager::isAuthority() const { return !isNetworked() || network->isGameHost(); }

RaceEndContext RaceManager::endContext() const {
  RaceEndContext context;
  context.raceTime = raceTime;
  context.tutorialRunning = firstEventTutorial.isActive() != 0;
  context.gameHost = isNetworked() && network->isGameHost();
  context.teamKind = settings.teamKind;
  return context;
}

// Appends in call order, which is the order the systems are switched on, the reverse being the
// order off. The list borrows the pointers, and a system added twice is held and activated twice.
KtErrorCode RaceManager::addRaceSystem(RaceGameSubsystem* system) {
  // The null check comes first, so a missing system answers kNotFound even when the list is also
  // full.
  KT_FAIL_IF(system == nullptr, KtErr::kNotFound, "RaceManagerSystem: a race system of the set-up is missing");
  KT_FAIL_IF(m_raceSystemCount >= kMaxRaceSystems, KtErr::kNoMemory, "RaceManagerSystem: the race-system list is full");
  raceSystems[m_raceSystemCount++] = system;
  return 0;
}

// Sequence and type are stored before the add can fail, so after an error startSequence may name a
// sequence that isn't in the list, or be null.
KtErrorCode RaceManager::setStartSequence(RaceGameSubsystem* sequence, uint32_t type) {
  startSequence = sequence;
  startType = type;
  return addRaceSystem(sequence);
}

KtErrorCode RaceManager::addRaceEndCondition(uint32_t number) {
  // The order is that of the RaceEnd enum, as number indexes straight into it: 3 (kOutOfTime)
  // picks outOfTime. The conditions are members of this manager, and the list only points at them.
  IRaceEndCondition* const all[kMaxRaceEnds] = {&forceFinish, &allPlayersFinished, &onePlayerFinished,
                                                &outOfTime,   &lastManStanding,    &timeLimit};
  KT_FAIL_IF(number >= kMaxRaceEnds, KtErr::kNotFound, "RaceManagerSystem: no race end condition %u", number);
  KT_FAIL_IF(m_raceEndCount >= kMaxRaceEnds, KtErr::kNoMemory, "RaceManagerSystem: the race end conditions are full");
  raceEndConditions[m_raceEndCount++] = all[number];
  return 0;
}

KtErrorCode RaceManager::addPlayerEndCondition(uint32_t number) {
  // Ordered as the PlayerEnd enum: 1 (kLapsComplete) picks lapsComplete.
  IPlayerEndCondition* const all[kMaxPlayerEnds] = {&deactivated, &lapsComplete, &scoreLimit};
  KT_FAIL_IF(number >= kMaxPlayerEnds, KtErr::kNotFound, "RaceManagerSystem: no player end condition %u", number);
  KT_FAIL_IF(m_playerEndCount >= kMaxPlayerEnds, KtErr::kNoMemory, "RaceManagerSystem: the player end conditions are full");
  playerEndConditions[m_playerEndCount++] = all[number];
  return 0;
}

// The set-up has to come first: it fills the race-system list that the last step walks to ask for
// spawnables. The systems onRaceInitialise adds later aren't in the list yet and aren't asked
// here.
void RaceManager::onWorldLoadBegin(MessageRecord*) {
  runSetup();
  settings.prepareRace();
  for (uint32_t i = 0; i < m_raceSystemCount; ++i) raceSystems[i]->requestSpawnables();
}

void RaceManager::onRaceInitialise(MessageRecord*) {
  // These four join behind the set-up's systems, and the post-event camera joins last in
  // activateRaceSystems. With 16 places in all, a set-up can list 11 systems before one of the
  // five is turned away, and that refusal is ignored here.
  for (SystemId id : {kPlayModifier, kVfxSpawner, kAudioObjects, kWorldObjectSpawn})
    if (systems[id] != nullptr) (void)addRaceSystem(systems[id]);
  // the entrants' play modifiers change their karts before any race system starts
  if (RaceGameSubsystem* modifiers = systems[kPlayModifier]; modifiers != nullptr && modifiers->getType() == &PlayModifierSystem::s_typeInfo)
    static_cast<PlayModifierSystem*>(modifiers)->applyToAllEntrants();
  // The karts are spawned before activateRaceSystems, so each system's onRaceActivate runs with
  // the grid already in place.
  spawnGrid();
  if (multiplayer != nullptr) multiplayer->assignLocalPlayerViewports();
  if (skidMarks != nullptr) skidMarks->clearAll();
  if (multiplayer != nullptr) multiplayer->bindViewportCameras();
  if (scripts != nullptr) scripts->onRaceInitialise();
  activateRaceSystems();
  for (uint32_t i = 0; i < m_raceEndCount; ++i) raceEndConditions[i]->onRaceInitialise();
  // Cleared after the systems were activated, so a result or a finish count left by activation
  // doesn't carry into the race.
  results.clear();
  departures.reset();
  finishedCount = 0;
  enabled = 1;
  raceEnded = 0;
}

void RaceManager::spawnGrid() {
  // An assigned grid is kept, so a restart, which leaves gridSet alone, races from the same grid.
  // Quitting sets it to 0 and the next race assigns a new one.
  if (settings.gridSet == 0) settings.assignGrid(settings.rules.gridOrder, false);
  settings.applyPoleModifier();
  spawnKarts();
}

void RaceManager::spawnKarts() {
  // A track without spawn points brings its karts placed; a grid spawned already stays.
  if (kartSpawner == nullptr || !kartSpawner->hasObjectMaker() || kartSpawner->getSpawnPointCount() == 0 ||
      kartSpawner->getSpawnedCount() != 0) {
    // Nothing binds the placed karts to the entrants: say so, or a race nobody drives looks like a hang.
    if (kartSpawner != nullptr && kartSpawner->getSpawnPointCount() == 0 && EntrantIterator::begin().get() != nullptr)
      KtLog::outputArgs("GAME", "RaceManagerSystem: no kart spawn points; the entrants get no karts\n");
    return;
  }
  KartSpawnSystem::Racer racers[KartSpawnSystem::kGridSlots];
  uint32_t count = 0;
  // Entrants hold wider row numbers than the 16 bits kept here. Anything from kNone up becomes
  // kNone first, as a bare cast would wrap: 65537 would turn into row 1, a real row.
  const auto row = [](uint32_t entrantRow) {
    return entrantRow >= KartSpawnSystem::kNone ? KartSpawnSystem::kNone : static_cast<uint16_t>(entrantRow);
  };
  // Stops at kGridSlots, the size of racers; entrants beyond that get no racer and so no kart.
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr && count < KartSpawnSystem::kGridSlots; it.next()) {
    Entrant* entrant = it.get();
    KartSpawnSystem::Racer& racer = racers[count++];
    racer.entrant = entrant;
    racer.driver = row(entrant->driverRow);
    racer.driverLivery = row(entrant->driverLiveryRow);
    racer.kartLivery = row(entrant->kartLiveryRow);
    racer.femaleDriver = entrant->femaleVariant != 0;
  }
  // A racer without a spawn point is reported there and races no kart; the others race.
  (void)kartSpawner->spawnKarts(racers, count, settings.rules.modifiers[RaceSettings::kMirrorMode] != 0);
  // The driver handed out and the livery rows the racer wore are the entrant's from now on.
  for (uint32_t i = 0; i < count; ++i) {
    racers[i].entrant->setDriver(racers[i].driver);
    racers[i].entrant->driverLiveryRow = racers[i].driverLivery;
    racers[i].entrant->kartLiveryRow = racers[i].kartLivery;
  }
}

void RaceManager::activateRaceSystems() {
  // The flag is set before the systems are called, so a second call, even from within one of them,
  // neither adds the camera twice nor activates anything again.
  if (m_active) return;
  m_active = true;
  if (systems[kPostEventCamera] != nullptr) (void)addRaceSystem(systems[kPostEventCamera]);
  for (uint32_t i = 0; i < m_raceSystemCount; ++i) {
    raceSystems[i]->enabled = 1;
    raceSystems[i]->onRaceActivate();
  }
  postEvent("RACE_SYSTEM_POST_SPAWNER_INITIALISE");
}

// Undoes activateRaceSystems in reverse: the event and the scripts first, while the systems are
// still on, then the systems from last to first. Does nothing unless they are active.
void RaceManager::deactivateRaceSystems() {
  if (!m_active) return;
  m_active = false;
  postEvent("RACE_SYSTEM_PRE_SPAWNER_UNINITIALISE");
  if (scripts != nullptr) scripts->onRaceUninitialise();
  for (uint32_t i = m_raceSystemCount; i-- > 0;) {
    raceSystems[i]->enabled = 0;
    raceSystems[i]->onRaceDeactivate();
  }
  // The count itself stands for "not found", being one past the last valid index.
  uint32_t camera = m_raceSystemCount;
  for (uint32_t i = 0; i < m_raceSystemCount; ++i)
    if (systems[kPostEventCamera] != nullptr && raceSystems[i] == systems[kPostEventCamera]) camera = i;
  if (camera == m_raceSystemCount) {
    (void)KT_FAIL(KtErr::kNotFound, "RaceManagerSystem: the post-event camera is not among the race systems");
    return;
  }
  // Closes the gap and keeps the order: with 10 systems and the camera at 3, entries 4 to 9 move
  // down one and 9 remain. The camera has to leave because the next activation adds it again; the
  // others stay listed for that.
  for (uint32_t i = camera + 1; i < m_raceSystemCount; ++i) raceSystems[i - 1] = raceSystems[i];
  --m_raceSystemCount;
}

void RaceManager::resetEntrants() {
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) {
    EntrantScoreRecord& s = it.get()->score;
    // 1e38 stands for no time yet: it lies far above any real lap, so a first lap is always the
    // shorter one.
    s.lap = 0, s.points = 0, s.bestLap = 1e38f, s.distance = 0.0f, s.resultWord = 0;
    s.extraRank = 12, s.extraTime = 1e38f, s.finished = 0, s.finalLap = 0, s.left = 0, s.lapsDoneAt = -1.0f;
    s.timedLap = -1, s.lapTime = 0.0f, s.bestLapNumber = EntrantScore::kNoBestLap;
  }
}

void RaceManager::onRaceRestart(MessageRecord*) {
  // Must precede the resets, since the abandoned race is recorded from the state they wipe. False
  // marks it as not completed.
  RaceResultRecording::recordLocalPlayers(*this, false);
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) it.get()->resetForRace();
  resetEntrants();
  eliminationCount = 0;
  raceTime = 0.0f;
  // The conditions are reset but stay listed, because a restart doesn't run the set-up again.
  // onRaceUninitialise is what empties both lists.
  for (uint32_t i = 0; i < m_raceEndCount; ++i) raceEndConditions[i]->reset();
  for (uint32_t i = 0; i < m_playerEndCount; ++i) playerEndConditions[i]->reset();
  results.clear();
  finishedCount = 0;
  if (skidMarks != nullptr) skidMarks->clearAll();
  resetPowerupsAndPickups();
  if (multiplayer != nullptr) multiplayer->applyViewportLayout(true);
}

void RaceManager::onRaceEnter(MessageRecord*) {
  resetPowerupsAndPickups();
  if (multiplayer != nullptr) multiplayer->applyViewportLayout(true);
}

void RaceManager::resetPowerupsAndPickups() {
  // The cast gives null both for an empty slot and for a system of another type, such as a test's,
  // and the reset is then skipped.
  auto* powerups = dynamic_cast<RaceSystemPowerup*>(systems[kPowerup]);
  if (powerups != nullptr && powerups->getPowerupManager() != nullptr) powerups->getPowerupManager()->reset();
  if (auto* pickups = dynamic_cast<RaceSystemPickup*>(systems[kPickup])) pickups->resetAll();
}

void RaceManager::onRaceBegin(MessageRecord*) {
  if (multiplayer != nullptr) multiplayer->applyViewportLayout(false);
  // the race mode's one-time intro, outside the first event's own lessons
  const PlayersSystem* players = PlayersSystem::get();
  // The outcome is ignored: the race begins whether or not an intro is shown, and without a
  // players system none is looked for.
  if (firstEventTutorial.isActive() == 0 && players != nullptr) (void)firstEventTutorial.checkRaceModeIntro(players->getLeadPlayer(), isNetworked());
}

void RaceManager::onRaceFinished(MessageRecord*) {
  const bool timeTrial = settings.isMode(6);
  // Only the authority fills in the missing results, and it must do so before points are awarded
  // and the results logged, as both work from the results table.
  if (timeTrial && isAuthority()) finaliseStandings();
  results.awardChampionshipPoints(timeTrial, settings.isMode(RaceModeTable::kPointsRaceSlot), scores);
  settings.resultsFinal = 1;
  logResults();
  settings.finishResults(finishingOrder, static_cast<uint32_t>(finishedCount));
  // the unlock system records the result as it counts the race (after this, at its own priority)
  if (UnlockSystem::instance() == nullptr) RaceResultRecording::recordLocalPlayers(*this, true);
}

void RaceManager::logResults() const {
  // One line, as the results file and the results screens show them: place, slot, the mode's score,
  // the finish time and how it was reached.
  char line[KtLog::kMaxMessage - 64];
  int used = std::snprintf(line, sizeof(line), "RaceManagerSystem: %u results in \"%s\":", results.count(),
                           RaceModeTable::getName(static_cast<int32_t>(settings.getCurrent().raceMode)));
  // snprintf returns the length it wanted, not what fitted, so after a cut used can pass the
  // buffer's size: at 190 of 200, an entry of 40 gives 230. The test then ends the loop before the
  // remaining size, an unsigned value, could wrap. A negative used, from a formatting error, ends
  // it too.
  for (uint32_t i = 0; i < results.count() && used > 0 && used < static_cast<int>(sizeof(line)); ++i) {
    const RaceResult& r = *results.finalAt(i);
    used += std::snprintf(line + used, sizeof(line) - static_cast<size_t>(used), "%s %u. slot %d %u points %.2f s%s%s%s", i == 0 ? "" : ",",
                          i + 1, r.entrant != nullptr ? r.entrant->slotIndex : -1, r.points, static_cast<double>(r.finishTime),
                          r.estimated != 0 ? " estimated" : "", r.eliminated != 0 ? " out" : "", r.left != 0 ? " left" : "");
  }
  KtLog::outputArgs("GAME", "%s\n", line);
}

void RaceManager::onRaceQuit(MessageRecord*) {
  // As on a restart, recorded before the scores are wiped.
  RaceResultRecording::recordLocalPlayers(*this, false);
  for (EntrantIterator it = EntrantIterator::begin(); it.get() != nullptr; it.next()) it.get()->resetForRace();
  raceTime = 0.0f;
  resetEntrants();
  settings.gridSet = 0;
  firstEventTutorial.onRaceQuit();
  // Stays 1 until onRaceUninitialise or the next onRaceInitialise sets it back to 0.
  raceEnded = 1;
}

// Each loop runs up to its count, so the count may only be zeroed after it. Conditions that
// weren't listed aren't touched.
void RaceManager::clearEndConditions() {
  for (uint32_t i = 0; i < m_playerEndCount; ++i) playerEndConditions[i]->clear();
  m_playerEndCount = 0;
  for (uint32_t i = 0; i < m_raceEndCount; ++i) raceEndConditions[i]->clear();
  m_raceEndCount = 0;
}

void RaceManager::onRaceUninitialise(MessageRecord*) {
  departures.reset();
  // The conditions hear of the end while they are still listed; clearEndConditions further down
  // empties the lists.
  for (uint32_t i = 0; i < m_raceEndCount; ++i) raceEndConditions[i]->onRaceUninitialise();
  resetEntrants();
  eliminationCount = 0;
  eliminationCountdown = -1.0f;
  raceTime = 0.0f;
  enabled = 0;
  // Needs the list intact, so the count is zeroed only afterwards. Without that zeroing the next
  // race's set-up would append behind this race's systems.
  deactivateRaceSystems();
  m_raceSystemCount = 0;
  startSequence = nullptr;
  clearEndConditions();
  results.selectPrimary(RaceResultsTable::kNull);
  results.selectSecondary(RaceResultsTable::kNull);
  // After the systems are switched off, so their onRaceDeactivate still finds the karts. It also
  // lets the next race spawn, since spawnKarts returns early while any spawned kart remains.
  if (kartSpawner != nullptr) kartSpawner->despawnKarts();
  rankByScore = 0;
  raceEnded = 0;
}
