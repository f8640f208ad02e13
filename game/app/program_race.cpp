// The command line's race: the options become the UI flow's quick race, which the program then
// follows to its results and back to idle.
#include "program_race.h"

#include "base/app/kt_application.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/time/kt_random.h"
#include "camera_audio/audio/audio_event_player.h"
#include "entrants_system.h"
#include "framework/database/database.h"
#include "framework/database/race_mode_table.h"
#include "framework/database/driver_database_entries.h"
#include "framework/game_services.h"
#include "framework/menu_page_history.h"
#include "framework/network/network_messaging.h"
#include "framework/players_system.h"
#include "framework/player.h"
#include "framework/profile/race_event_state.h"
#include "framework/race_settings.h"
#include "game_module.h"
#include "kart/kart.h"
#include "kart/kart_system.h"
#include "platform/host/kt_touch_replay.h"
#include "progression/entrants/entrant.h"
#include "progression/perks/perks_system.h"
#include "progression/unlocks/unlock_system.h"
#include "race/flow/kart_race_results.h"
#include "race/flow/race_flow_system.h"
#include "race/flow/race_manager.h"
#include "race/race_system_powerup.h"
#include "storage/bundle/kt_dst_bundle_loader.h"
#include "storage/manager/kt_storage_system.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_tutorial_flags.h"
#include "ui/system/ui_flow_manager.h"
#include "weapons/powerups/powerup_manager.h"
#include "world/loading/kt_bundle_set.h"
#include "world/loading/kt_world_control_module.h"
#include "world/loading/kt_world_object_control_module.h"

#include <cstring>

namespace {
struct Options {
  int32_t laps = 0;
  int32_t difficulty = 1;  // medium: the event at the player's level
  uint32_t seed = KtRandom::kDefaultSeed;
  char mode[32] = "Race";
  bool modifiers = false;
  char results[512] = {};
  char soundLog[512] = {};
};
Options g_options;
const char* const kDifficulties[] = {"easy", "medium", "hard"};
// The bundle of the test track's karts, which the boot script loads.
constexpr const char* kTrackBundle = "track_kart_test";
// The controls chooser's prompt among the UI's tutorial flags (the game page shows it at the reveal).
constexpr int32_t kControlsPrompt = 25;
// The track the quick race is launched on: the sample data's first (its files are data/tracks/kart_test).
constexpr const char* kTrack = "Harbour Loop";

bool isMode(const char* name) { return std::strcmp(g_options.mode, name) == 0; }
// Modes whose rules reach no end on the test track: they end with the laps the command line asked for.
bool endsOnLapsAsked() { return isMode("Time Trial"); }

uint32_t flowState() {
  const RaceFlowSystem* flow = RaceFlowSystem::get();
  return flow != nullptr ? flow->getState() : eRaceIdle;
}

KtDSTBundleLoader* bundleLoaderOf(GameModule* game) {
  KtApplicationModule* application = game != nullptr ? game->getKtApplicationModule() : nullptr;
  auto* storage = application != nullptr ? dynamic_cast<KtStorageSystem*>(application->getStorageSystem()) : nullptr;
  return storage != nullptr ? storage->getBundleLoader() : nullptr;
}

// The driver's name of a result's entrant slot, as its launch gave it ("" for none).
const char* entrantDriver(int32_t slot) {
  const RaceEntrantSlot* entrant = slot >= 0 ? RaceEntrants::get().at(static_cast<uint32_t>(slot)) : nullptr;
  const Database* database = Database::instance();
  const DatabaseTypeTable* table = database != nullptr ? database->findTable(&DriverInfoDatabaseEntry::s_typeInfo) : nullptr;
  if (entrant == nullptr || table == nullptr || entrant->driverRow >= table->entries.count()) return "";
  return table->entries[entrant->driverRow]->getName();
}
} // namespace

void ProgramRace::setLaps(int32_t laps) {
  enableRace();
  g_options.laps = laps > 0 ? laps : 0;
}

void ProgramRace::setDifficulty(int32_t difficulty) {
  enableRace();
  g_options.difficulty = difficulty < 0 ? 0 : difficulty > 2 ? 2 : difficulty;
}

void ProgramRace::setSeed(uint32_t seed) {
  enableRace();
  g_options.seed = seed;
}

bool ProgramRace::setMode(const char* name) {
  if (!RaceSettings::isKnownMode(name)) return false;
  std::snprintf(g_options.mode, sizeof(g_options.mode), "%s", name);
  KartSampleGrid::setModeField(isMode("Time Trial") ? 1 : isMode("Boss") ? 2 : 0);
  enableRace();
  return true;
}

void ProgramRace::setKarts(int32_t karts) {
  KartSampleGrid::setKarts(karts);
  enableRace();
}

void ProgramRace::enableResults(const char* path) {
  enableRace();
  std::snprintf(g_options.results, sizeof(g_options.results), "%s", path != nullptr ? path : "");
}

void ProgramRace::enableSoundLog(const char* path) {
  enableRace();
  std::snprintf(g_options.soundLog, sizeof(g_options.soundLog), "%s", path != nullptr ? path : "");
}

void ProgramRace::enableModifiers() {
  enableRace();
  g_options.modifiers = true;
}

void ProgramRace::enableRace() { KartSampleGrid::enable(); }

KartRaceDriver* ProgramRace::make(KtIAllocPool* heap) { return ktPoolNew<ProgramRace>(heap); }

ProgramRace::ProgramRace() {
  if (KtTouchReplay* replay = KtTouchReplay::active()) replay->hold();
}

ProgramRace::~ProgramRace() { closeSoundLog(); }

// The session peers a networked race waits for: the developer quick start's count of networked
// players ("UI.skipFENumNetworkedPlayers"), 1 without it; and the session's game host.
bool ProgramRace::sessionReady() {
  const NetworkSessionView session = NetworkMessaging::get().session();
  if (!session.active) return true;
  KtApplication* application = KtApplication::get();
  KtConfigStore* config = application != nullptr ? application->configStore() : nullptr;
  uint32_t peers = 1;
  if (config == nullptr || config->getUnsigned("UI.skipFENumNetworkedPlayers", peers, 1) != 0) peers = 1;
  peers = peers < 1 ? 1 : peers > 4 ? 4 : peers;
  return session.hostPeer != 0 && session.peers.size() >= peers;
}

// A session opened from the command line has no lobby to agree on its field: it is formed as the
// host's set-up would, one human entrant a session peer and computer drivers on the host for the
// rest, so a lone host races the same field as offline.
void ProgramRace::formSessionField() {
  const NetworkSessionView session = NetworkMessaging::get().session();
  NetworkRaceField& field = NetworkRaceField::get();
  if (!session.active || !field.entrants.empty()) return;
  UiFlowManager* ui = UiFlowManager::instance();
  ui->driverCandidates.clear();
  UiFlowManager::GivenDriver given[kMaxKarts];
  for (int32_t slot = 0; slot < KartSampleGrid::gridKarts() && slot < kMaxKarts; ++slot) {
    NetworkRaceField::Entrant entry;
    entry.slot = slot;
    entry.ai = static_cast<size_t>(slot) >= session.peers.size();
    // the drivers an offline launch of the same field would give
    entry.driverIndex = ui->quickRaceDriver(slot, !entry.ai, given, static_cast<uint32_t>(slot));
    given[slot] = {entry.driverIndex, !entry.ai};
    entry.peer = entry.ai ? session.hostPeer : session.peers[static_cast<size_t>(slot)];
    entry.device = session.deviceOf(entry.peer);
    entry.local = entry.peer == session.localPeer;
    field.entrants.push_back(entry);
  }
}

void ProgramRace::applyOptions() {
  UiFlowManager* ui = UiFlowManager::instance();
  ui->lapCount = g_options.laps;
  // the mode's own points to win, as the settings of a launch fill them
  const int32_t mode = RaceModeTable::findIndex(g_options.mode);
  const uint32_t modeIndex = mode == RaceModeTable::kNone ? 0u : static_cast<uint32_t>(mode);
  ui->pointsToWin = static_cast<int32_t>(RaceSettings::forLaunch(kTrack, modeIndex, 0).scoreLimit);
  // the launch takes the framework's current track and the race settings' most entrants
  std::snprintf(CurrentRaceSettings::getCurrent().trackName, sizeof(CurrentRaceSettings::getCurrent().trackName), "%s", kTrack);
  CurrentRaceSettings::getCurrent().entrantCount = KartSampleGrid::gridKarts();
  EntrantsSystem::askCount(KartSampleGrid::gridKarts());
}

void ProgramRace::launch() {
  UiFlowManager* ui = UiFlowManager::instance();
  RaceSettingsStore* store = RaceSettingsStore::get();
  if (ui == nullptr || store == nullptr) {
    KtApplication::failRun(KtErr::kMissingObject, "the race cannot start: the game has no UI flow or race settings");
    m_stage = kDone;
    return;
  }
  if (NetworkMessaging::get().isSessionActive() && NetworkRaceField::get().entrants.empty()) {
    formSessionField();
    m_formedField = true;
  }
  applyOptions();
  KtLog::outputArgs("GAME", "Quick race: difficulty %s, seed %u\n", kDifficulties[g_options.difficulty], g_options.seed);
  UiScript::launchRace(g_options.mode);
  // What the menus leave to the player's choices, the command line gives: the seed and the modifiers.
  RaceSettings event = store->getCurrent();
  event.seed = g_options.seed;
  if (g_options.modifiers)
    for (uint32_t m : {RaceSettings::kPunchDrunk, RaceSettings::kMonsoon, RaceSettings::kRushHour}) event.modifiers[m] = 1;
  store->setSingleEvent(event);
  // The grid in kart order, kart 0 (the view) on pole, as the scripted scenarios are written: the
  // race takes it as set instead of ranking the field by grid perks.
  for (const RaceEntrantPtr& record : RaceEntrants::get().entrants)
    if (Entrant* entrant = record->asEntrant()) entrant->score.gridPosition = record->slotIndex;
  store->gridSet = 1;
  // The event's level below, at or above the player's.
  const PlayersSystem* players = PlayersSystem::get();
  Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  ui->playerLevel = lead != nullptr ? lead->level : 0;
  ui->eventDifficulty = ui->playerLevel + g_options.difficulty - 1;
  // The command line's race is the first cup's first event: its finish earns the lead player's stars there.
  RaceEventState& cupEvent = RaceEventState::current();
  cupEvent.eventSelected = 1, cupEvent.selectedCup = 0, cupEvent.selectedEvent = 0;
  if (lead != nullptr && lead->profile != nullptr) lead->profile->unlocks.snapshotCupEvent();
  takeLead();
  if (KtTouchReplay* replay = KtTouchReplay::active()) replay->hold();
  // The sound log from the launch: the race's loading makes the karts' sound objects.
  if (g_options.soundLog[0] != 0 && AudioEventPlayer::get() != nullptr) {
    m_soundLog = std::fopen(g_options.soundLog, "w");
    if (m_soundLog == nullptr) KtLog::warning("GAME", "Quick race: cannot write the sound log %s\n", g_options.soundLog);
    AudioEventPlayer::get()->setLog(m_soundLog);
  }
  m_stage = kLaunched;
}

void ProgramRace::takeLead() {
  PlayersSystem* players = PlayersSystem::get();
  Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  const bool replayed = KtTouchReplay::active() != nullptr;
  // Without a recorded drive the race and its pages play themselves, whoever is at the console.
  if (!replayed && !UiAutomation::s_running) UiAutomation::s_running = m_automation = true;
  if (lead == nullptr || lead->remote != 0) return;
  m_lead = lead;
  m_leadController = lead->controller;
  m_leadScheme = lead->profile != nullptr ? lead->profile->gameOptions.controlType : lead->controlScheme;
  lead->controller = 1;
  if (lead->profile != nullptr) lead->profile->gameOptions.setControlType(2, false);
  else lead->controlScheme = 2;
  // The command line chose the controls (those a recorded drive steers with, or the computer's):
  // no chooser over its race, on the first run or any later one.
  if (UiTutorialFlags* flags = UiTutorialFlags::instance(); flags != nullptr && flags->shouldShow(kControlsPrompt) != 0)
    flags->markDone(kControlsPrompt);
  // Not the first event's prompts either: a prompt holds the race until it is tapped, and neither
  // the computer nor a recorded drive (recorded without them) taps it.
  if (lead->profile == nullptr) return;
  for (size_t i = 0; i < kKeptPrompts.size(); ++i) {
    m_leadPromptsSeen[i] = lead->profile->tutorials.get(kKeptPrompts[i]);
    lead->profile->tutorials.set(kKeptPrompts[i], true);
  }
  m_promptsKept = true;
}

void ProgramRace::releaseLead() {
  if (m_automation) UiAutomation::s_running = false;
  m_automation = false;
  if (m_lead == nullptr) return;
  m_lead->controller = m_leadController;
  if (m_lead->profile != nullptr) {
    m_lead->profile->gameOptions.setControlType(static_cast<uint32_t>(m_leadScheme), false);
    for (size_t i = 0; i < kKeptPrompts.size() && m_promptsKept; ++i) m_lead->profile->tutorials.set(kKeptPrompts[i], m_leadPromptsSeen[i]);
  } else {
    m_lead->controlScheme = m_leadScheme;
  }
  m_lead = nullptr;
  m_promptsKept = false;
}

void ProgramRace::enterRace(KartSystem& system, GameModule* game) {
  m_stage = kRacing;
  m_time = 0.0f;
  m_karts = system.getKartCount() < kMaxKarts ? system.getKartCount() : kMaxKarts;
  const bool replayed = KtTouchReplay::active() != nullptr;
  KtLog::outputArgs("GAME", "Quick race: %d karts, kart 0 %s, the others computer drivers\n", m_karts,
                    replayed ? "on the touch wheel" : "driven by the AI (UI automation)");
  const RaceSettingsStore* store = RaceSettingsStore::get();
  KtLog::outputArgs("GAME", "Quick race: mode \"%s\", %u laps, score limit %u, %d karts\n", g_options.mode,
                    store != nullptr ? store->rules.laps : 0u, store != nullptr ? store->rules.scoreLimit : 0u, m_karts);
  m_scenario.begin(game);
  // The lead player's kart races the sample perks when its profile equips none.
  if (Kart* first = system.getKart(0); first != nullptr && first->getEntrant() != nullptr && first->getEntrant()->player != nullptr &&
      first->getEntrant()->player->isLocal())
    (void)PerksSystem::addSamplePerks(*first->getEntrant());
  // A recorded drive may leave kart 0 idle for a while: no pause page takes its touch wheel away.
  if (RaceFlowSystem* flow = RaceFlowSystem::get(); flow != nullptr && replayed) flow->idlePauseEnabled = 0;
}

void ProgramRace::followRace(KartSystem& system, float dt) {
  m_time += dt;
  const uint32_t state = flowState();
  if (!m_green && state >= eRaceRunning) {
    m_green = true;
    // A recorded drive is the player's from the green light: its frames count from there.
    if (KtTouchReplay* replay = KtTouchReplay::active()) {
      if (replay->isHeld()) replay->restart();
      m_replayFrames = 0;
    }
    KtLog::outputArgs("GAME", "Quick race: green light at %.2f s\n", static_cast<double>(m_time));
  }
  for (int32_t i = 0; i < m_karts; ++i)
    if (const Kart* kart = system.getKart(i)) {
      m_followed[i] = kart->isLocal() ? 0 : 1, m_snaps[i] = kart->getNetSnapCount();
      // the scores as they stand: a run cut short logs them after the entrants are gone
      m_points[i] = kart->getEntrant() != nullptr ? kart->getEntrant()->score.points : m_points[i];
      m_out[i] = kart->getProgress().eliminated != 0 ? 1 : 0;
    }
  auto* manager = dynamic_cast<RaceManager*>(system.raceManager);
  RaceSystemPowerup* race = RaceSystemPowerup::get();
  PowerupManager* powerups = race != nullptr ? race->getPowerupManager() : nullptr;
  if (powerups != nullptr && manager != nullptr) m_scenario.update(system, *powerups, state == eRaceRunning, manager->raceTime, dt);
  // The time trial, whose rules end it only when its player leaves it, ends once the player's
  // kart has driven the laps asked for; every other mode ends by its own rules.
  const Kart* first = system.getKart(0);
  if (endsOnLapsAsked() && g_options.laps > 0 && state == eRaceRunning && manager != nullptr && first != nullptr &&
      first->getProgress().lap > g_options.laps) {
    KtLog::outputArgs("GAME", "Quick race: \"%s\" ends with the %d lap%s asked for\n", g_options.mode, g_options.laps,
                      g_options.laps == 1 ? "" : "s");
    manager->endRace();
  }
}

void ProgramRace::finishRace(KartSystem& system) {
  m_stage = kFinished;
  m_frames = 0;
  KtLog::outputArgs("GAME", "Quick race: over after %.2f s\n", static_cast<double>(m_time));
  KartRacePosition::logStandings();
  logScores(system);
  const auto* manager = dynamic_cast<const RaceManager*>(system.raceManager);
  if (g_options.results[0] != 0 && manager != nullptr) writeResults(*manager);
}

void ProgramRace::writeResults(const RaceManager& manager) const {
  const RaceSettingsStore* store = RaceSettingsStore::get();
  KartRaceResultsHeader header;
  header.track = store != nullptr ? store->getCurrent().trackName : "";
  header.mode = g_options.mode;
  header.laps = static_cast<uint32_t>(g_options.laps);
  header.seed = g_options.seed;
  header.difficulty = kDifficulties[g_options.difficulty];
  KartRaceAward award;
  RaceAwardSummary summary;
  const UnlockSystem* unlocks = UnlockSystem::instance();
  const PlayersSystem* players = PlayersSystem::get();
  if (unlocks != nullptr && players != nullptr && players->getLeadPlayer() != nullptr) {
    summary = unlocks->experienceAwards.getRaceAwardSummary(players->getLeadPlayer());
    const ExperienceAwardTable::LastAward& last = unlocks->experienceAwards.last;
    award = {&summary, last.levelBefore, last.levelAfter, last.gems, last.goalsThisRace, last.goalsTotal};
    header.award = &award;
  }
  if (KartRaceResults::writeFile(g_options.results, header, manager.results, &entrantDriver) == 0)
    KtLog::outputArgs("GAME", "Quick race: %u results written to %s\n", manager.results.count(), g_options.results);
}

void ProgramRace::logScores(const KartSystem& system) const {
  // How often each replica had to be placed at its peer's state rather than steered there.
  for (int32_t i = 0; i < m_karts; ++i)
    if (m_followed[i] != 0) KtLog::outputArgs("GAME", "Quick race: kart %d followed its peer with %u snaps\n", i, m_snaps[i]);
  KtLog::outputArgs("GAME", "Quick race: scores of %d karts in \"%s\":\n", m_karts, g_options.mode);
  const auto* manager = dynamic_cast<const RaceManager*>(system.raceManager);
  for (int32_t i = 0; i < m_karts; ++i) {
    const Kart* kart = i < system.getKartCount() ? system.getKart(i) : nullptr;
    const Entrant* entrant = kart != nullptr ? kart->getEntrant() : nullptr;
    char best[32] = "";
    // the best lap its results show, so the log and the results never differ
    const float lap = entrant == nullptr ? KartRaceResults::kNoLap
                      : manager != nullptr ? KartRaceResults::bestLapOf(manager->results, *entrant)
                                           : entrant->score.bestLap;
    if (lap < KartRaceResults::kNoLap) std::snprintf(best, sizeof(best), ", best lap %.2f s", static_cast<double>(lap));
    const bool out = m_out[i] != 0;
    // and the score, capped at the mode's limit as its result is
    const int32_t points = entrant != nullptr && manager != nullptr ? KartRaceResults::scoreOf(manager->results, *entrant) : m_points[i];
    KtLog::outputArgs("GAME", "  kart %d: %d points%s%s\n", i, points, best, out ? ", out" : "");
  }
}

void ProgramRace::closeSoundLog() {
  if (m_soundLog == nullptr) return;
  if (AudioEventPlayer* player = AudioEventPlayer::get()) player->setLog(nullptr);
  std::fclose(m_soundLog);
  m_soundLog = nullptr;
}

bool ProgramRace::raceCanCome(KartSystem& system, GameModule* game) {
  KtDSTBundleLoader* loader = bundleLoaderOf(game);
  KtWorldControlModule* world = game != nullptr ? game->getKtWorldControlModule() : nullptr;
  const KtBundleSet* asked = world != nullptr ? world->getGlobalBundles() : nullptr;
  char what[KtLog::kMaxMessage - 128];
  KtErrorCode code = 0;
  if (loader != nullptr && loader->isBundleLoaded(kTrackBundle) != 0) {
    // loaded: the race entered with no kart spawned can never race
    if (m_stage != kLaunched || flowState() < eRaceLoaded || system.getKartCount() != 0 || ++m_emptyFrames < kGridFrames) return true;
    const KtWorldObjectControlModule* control = system.worldObjectControl;
    code = control != nullptr ? control->getLastCreateFailure().code : 0;
    if (code != 0) {
      std::snprintf(what, sizeof(what), "the race cannot start: no kart spawn point was made from bundles/%s/ (the object %s was refused)",
                    kTrackBundle, control->getLastCreateFailure().name.c_str());
    } else {
      code = KtErr::kNotFound;
      std::snprintf(what, sizeof(what), "the race cannot start: bundles/%s/ placed no kart spawn point", kTrackBundle);
    }
  } else if ((code = loader != nullptr ? loader->loadFailure(kTrackBundle) : 0) != 0) {
    std::snprintf(what, sizeof(what), "the race cannot start: the karts' bundle bundles/%s/ does not load", kTrackBundle);
  } else if (m_frames >= kBootFrames && asked != nullptr && asked->getReferenceCount(kTrackBundle) == 0) {
    // The boot script runs as the modules activate, in the first frames: nothing later asks for it.
    code = KtErr::kNotFound;
    std::snprintf(what, sizeof(what), "the race cannot start: nothing loads the karts' bundle %s (system/boot_script.lua "
                  "did not ask for it)", kTrackBundle);
  } else {
    return true;  // still loading
  }
  KtApplication::failRun(code, what);
  m_stage = kDone;
  return false;
}

void ProgramRace::update(KartSystem& system, GameModule* game, float dt) {
  ++m_frames;
  // the sound log's line of each frame from the launch
  if (AudioEventPlayer* player = AudioEventPlayer::get(); player != nullptr && m_soundLog != nullptr) player->endFrame(m_time);
  KtTouchReplay* replay = KtTouchReplay::active();
  // The front end's main menu starts a held replay: the command line's is the race's.
  if (replay != nullptr && m_stage <= kLaunched && !replay->isHeld()) replay->hold();
  if ((m_stage == kBooting || m_stage == kLaunched) && !raceCanCome(system, game)) return;
  const uint32_t state = flowState();
  switch (m_stage) {
    case kBooting:
      // At the front end with its page moves landed, as a player taps the race in: the session's
      // host and peers first in a LAN session.
      if (UiFlow::instance().phase == UiFlow::kFrontEnd && !MenuPageHistory::instance().isPageChangePending() && sessionReady())
        launch();
      else if (m_frames == kFrontEndFrames)
        KtLog::warning("GAME", "Quick race: the front end has not come after %d frames\n", kFrontEndFrames);
      return;
    case kLaunched:
      if (state < eRaceEnter || state > eRaceRunning || system.getKartCount() == 0) return;
      enterRace(system, game);
      [[fallthrough]];
    case kRacing:
      if (m_replayFrames >= 0) ++m_replayFrames;
      followRace(system, dt);
      if (state >= eRaceFinished || (state == eRaceIdle && m_green)) finishRace(system);
      return;
    case kFinished: {
      // Through the results pages and back to the front end, where the program ends. A recorded
      // drive that has no touch left leaves the results to play themselves.
      if (replay != nullptr && m_replayFrames >= 0 && ++m_replayFrames > static_cast<int32_t>(replay->lastFrame()) + kReplayMargin &&
          !UiAutomation::s_running) {
        UiAutomation::s_running = m_automation = true;
        KtLog::outputArgs("GAME", "Quick race: the recorded drive is over, the results play themselves\n");
      }
      const bool idle = state == eRaceIdle && UiFlow::instance().phase == UiFlow::kFrontEnd;
      m_time += dt;
      if (!idle && ++m_frames < kIdleFrames) return;
      if (idle) KtLog::outputArgs("GAME", "Quick race: the race flow is idle at %.2f s\n", static_cast<double>(m_time));
      else KtLog::warning("GAME", "Quick race: the race flow is not idle %d frames after the finish\n", kIdleFrames);
      closeSoundLog();
      releaseLead();
      m_stage = kDone;
      KtApplication::commandExit();
      return;
    }
    case kDone: return;
  }
}

void ProgramRace::shutdown(KartSystem& system) {
  // a run cut short by its frame count still shows where the mode's scores stood
  if (m_stage == kRacing) logScores(system);
  closeSoundLog();
  releaseLead();
  if (m_formedField) NetworkRaceField::get().reset();
  m_formedField = false;
  m_stage = kDone;
}
