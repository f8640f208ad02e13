// The program's sample race: entrants for the grid karts, computer drivers on the AI line (the
// player's kart on the touch wheel when a recorded drive steers it), the kart log and the results.
#include "race/flow/kart_sample_race.h"

#include "ai/ai_driver.h"
#include "ai/ai_world_system.h"
#include "base/app/kt_application.h"
#include "base/config/kt_config_store.h"
#include "base/core/kt_log.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_file.h"
#include "base/time/kt_random.h"
#include "base/xml/kt_xml_reader.h"
#include "camera_audio/audio/audio_game_system.h"
#include "camera_audio/cameras/post_event_camera_system.h"
#include "camera_audio/world_animation/spline_animation_component.h"
#include "framework/environment_load_steps.h"
#include "framework/placement_load_steps.h"
#include "framework/file_groups.h"
#include "framework/database/database.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_services.h"
#include "framework/launch_service_stand_ins.h"
#include "framework/game_clock.h"
#include "framework/menu_page_history.h"
#include "framework/players_system.h"
#include "framework/profile/race_event_state.h"
#include "progression/perks/perks_system.h"
#include "progression/unlocks/unlock_system.h"
#include "framework/entrants_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "race/flow/race_start_sequences.h"
#include "framework/network/net_race_coordinator.h"
#include "framework/network/network_messaging.h"
#include "game_module.h"
#include "logic/animation/kt_anim_morpheme_module.h"
#include "kart/kart.h"
#include "kart/kart_hits.h"
#include "race/flow/kart_race_results.h"
#include "kart/kart_system.h"
#include "physics/kt_physics_world.h"
#include "platform/host/kt_touch_replay.h"
#include "storage/bundle/kt_dst_bundle_loader.h"
#include "storage/manager/kt_storage_system.h"
#include "race/flow/kart_spawn_system.h"
#include "race/flow/race_flow_system.h"
#include "race/flow/race_manager.h"
#include "framework/race_settings.h"
#include "race/race_system_powerup.h"
#include "track/environment/environment_system.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "ui/system/ui_automation.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/utils/utils.h"
#include "ui/utils/utils_random_seed.h"
#include "ui/utils/utils_text.h"
#include "world/audio/kt_audio_module.h"
#include "world/camera/kt_viewport_manager_module.h"
#include "world/kt_component_init_context.h"
#include "world/loading/kt_bundle_set.h"
#include "world/loading/kt_world_control_module.h"
#include "weapons/powerups/powerup_manager.h"
#include "world/loading/kt_world_object_control_module.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
bool g_modifiers = false;
int32_t g_laps = 0;
char g_mode[32] = "Race";
// The time trial races the player's kart alone, whatever the grid was asked for.
bool isTimeTrial() { return std::strcmp(g_mode, "Time Trial") == 0; }
bool endsOnLapsAsked() {
  for (const char* mode : {"Time Trial"})
    if (std::strcmp(g_mode, mode) == 0) return true;
  return false;
}
char g_resultsPath[512] = {};
int32_t g_difficulty = 1;  // medium: the event at the player's level
uint32_t g_seed = KtRandom::kDefaultSeed;
const char* const kDifficulties[] = {"easy", "medium", "hard"};
char g_soundLogPath[512] = {};
// The bundle of the test track's karts, which the boot script loads.
constexpr const char* kTrackBundle = "track_kart_test";

// The program's lead player (made at boot), whose level the event's is set against.
const Player* leadPlayerOf() {
  const PlayersSystem* players = PlayersSystem::get();
  return players != nullptr ? players->getLeadPlayer() : nullptr;
}

// The centre line's points (x, z pairs, in driving order) from the game values; null without.
const KtVector<float>* centreLine() {
  const GameValueEntry* entry = GameValueDatabase::findValue("tracks.kart_test.centre_line");
  const KtVector<float>* line = entry != nullptr ? GameValueFloatList::getList(entry->value) : nullptr;
  return line != nullptr && line->count() >= 6 ? line : nullptr;
}
} // namespace

void KartSampleRace::enableSoundLog(const char* path) {
  KartSampleGrid::enable();
  g_soundLogPath[0] = 0;
  if (path != nullptr) std::snprintf(g_soundLogPath, sizeof(g_soundLogPath), "%s", path);
}

void KartSampleRace::enableModifiers() {
  KartSampleGrid::enable();
  g_modifiers = true;
}

void KartSampleRace::enableRace() { KartSampleGrid::enable(); }

void KartSampleRace::setDifficulty(int32_t difficulty) {
  KartSampleGrid::enable();
  g_difficulty = difficulty < 0 ? 0 : difficulty > 2 ? 2 : difficulty;
}

void KartSampleRace::setSeed(uint32_t seed) {
  KartSampleGrid::enable();
  g_seed = seed;
}

void KartSampleRace::enableResults(const char* path) {
  KartSampleGrid::enable();
  g_resultsPath[0] = 0;
  if (path != nullptr) std::snprintf(g_resultsPath, sizeof(g_resultsPath), "%s", path);
}


void KartSampleRace::runPowerups(KartSystem& system, bool starting, float dt) {
  RaceSystemPowerup* race = RaceSystemPowerup::get();
  PowerupManager* manager = race != nullptr ? race->getPowerupManager() : nullptr;
  if (manager == nullptr) return;
  if (starting) manager->loadWeightingTable();
  if (!starting && race->enabled == 0) manager->update(dt);
  float raceTime = 0.0f;
  const bool green = raceClock(system, raceTime);
  m_scenario.update(system, *manager, green, raceTime, dt);
}

bool KartSampleRace::setMode(const char* name) {
  if (!RaceSettings::isKnownMode(name)) return false;
  std::snprintf(g_mode, sizeof(g_mode), "%s", name);
  KartSampleGrid::setTimeTrial(isTimeTrial());
  KartSampleGrid::enable();
  return true;
}

void KartSampleRace::launchEvent(int32_t karts) {
  RaceSettingsStore* store = RaceSettingsStore::get();
  if (store == nullptr) return;
  KtLog::outputArgs("GAME", "Kart sample race: difficulty %s, seed %u\n", kDifficulties[g_difficulty], g_seed);
  const int32_t mode = RaceModeTable::findIndex(g_mode);
  if (mode == RaceModeTable::kNone) KtLog::warning("GAME", "Kart sample race: the race-mode data has no \"%s\"\n", g_mode);
  // The sample data's first track (its files are data/tracks/kart_test); track data such as its
  // detail zones is found by this name.
  RaceSettings event = RaceSettings::forLaunch("Harbour Loop", mode == RaceModeTable::kNone ? 0u : static_cast<uint32_t>(mode),
                                              static_cast<uint32_t>(g_laps));
  if (g_laps <= 0) event.laps = 0;  // no lap count: the race runs without end
  if (g_modifiers)
    for (uint32_t m : {RaceSettings::kPunchDrunk, RaceSettings::kMonsoon, RaceSettings::kRushHour}) event.modifiers[m] = 1;
  event.seed = g_seed;
  store->setSingleEvent(event);
  // The sample race is the first cup's first event: its finish earns the lead player's stars there.
  RaceEventState& cupEvent = RaceEventState::current();
  cupEvent.eventSelected = 1, cupEvent.selectedCup = 0, cupEvent.selectedEvent = 0;
  if (Player* lead = PlayersSystem::get() != nullptr ? PlayersSystem::get()->getLeadPlayer() : nullptr; lead != nullptr && lead->profile != nullptr)
    lead->profile->unlocks.snapshotCupEvent();
  // The UI flow's two levels of the event: the player's, and the event's below, at or above it.
  if (UiFlowManager* ui = UiFlowManager::instance()) {
    const Player* lead = leadPlayerOf();
    ui->playerLevel = lead != nullptr ? lead->level : 0;
    ui->eventDifficulty = ui->playerLevel + g_difficulty - 1;
  }
  // As a loaded race does: the race manager runs the race mode's set-up and prepares the rules.
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && RaceManager::get() != nullptr) {
    MessageRecord record;
    bus->post(&record, "WORLD_LOAD_BEGIN", sizeof(record));
    // no loading state posts "WORLD_LOAD_END" here: the spawn pools the race asked for are built now
    bus->post(&record, "SPAWN_POOLS_BUILD", sizeof(record));
  } else {
    store->prepareRace();
  }
  KtLog::outputArgs("GAME", "Kart sample race: mode \"%s\", %u laps, score limit %u, %d karts\n", g_mode, store->rules.laps,
                    store->rules.scoreLimit, karts);
}

void KartSampleRace::setLaps(int32_t laps) {
  KartSampleGrid::enable();
  g_laps = laps > 0 ? laps : 0;
}


void KartSampleRace::buildRoute(const Kart& first) {
  TrackSpaceSystem* spaces = TrackSpaceSystem::getInstance();
  TrackSpace* space = spaces != nullptr ? spaces->getTrackSpace(0) : nullptr;
  const KtVector<float>* line = centreLine();
  if (space == nullptr || line == nullptr || space->getMainRoute() != nullptr) return;
  const uint32_t points = line->count() / 2;
  // The start line: the nearest point ahead of the first grid kart.
  const KtMatrix4 grid = first.getPhysics().getTransform();
  uint32_t start = 0;
  float best = 1e30f;
  for (uint32_t i = 0; i < points; ++i) {
    const float dx = (*line)[2 * i] - grid.col[3].x, dz = (*line)[2 * i + 1] - grid.col[3].z;
    if (dx * grid.col[2].x + dz * grid.col[2].z > 0.0f && dx * dx + dz * dz < best) best = dx * dx + dz * dz, start = i;
  }
  // Wide and tall enough for the grass, the crest's jumps and the slope's rise.
  const float width[2] = {-16.0f, 16.0f}, trackWidth[2] = {-6.0f, 6.0f}, height[2] = {-10.0f, 30.0f};
  TrackSpaceVolumeList* route = space->addRoute(TrackSpaceVolumeList::kMain, 0);
  bool made = route != nullptr;
  for (uint32_t n = 0; made && n < points; ++n) {
    const uint32_t i = (start + n) % points, j = (i + 1) % points;
    const float x = (*line)[2 * i], z = (*line)[2 * i + 1];
    float fx = (*line)[2 * j] - x, fz = (*line)[2 * j + 1] - z;
    const float length = std::sqrt(fx * fx + fz * fz);
    fx /= length, fz /= length;
    KtMatrix4 frame;  // lateral = up x forward, up, forward, position
    frame.col[0] = {fz, 0.0f, -fx, 0.0f};
    frame.col[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    frame.col[2] = {fx, 0.0f, fz, 0.0f};
    frame.col[3] = {x, 0.0f, z, 1.0f};
    made = space->addVolume(route, static_cast<uint16_t>(n), frame, width, trackWidth, height) != nullptr;
  }
  if (!made || space->finalise() != 0) {
    KtLog::warning("GAME", "Kart sample race: no route along the centre line; no lap will count\n");
    space->reset();
    space->clear();
    return;
  }
  space->loaded = 1;
  KtLog::outputArgs("GAME", "Kart sample race: a route of %u volumes, %.1f m a lap\n", points,
                    static_cast<double>(space->getMainLength()));
}

KartSampleRace::KartSampleRace() {
  if (KtTouchReplay* replay = KtTouchReplay::active()) replay->hold();
}

KartSampleRace::~KartSampleRace() { stopSound(); }

KartRaceDriver* KartSampleRace::make(KtIAllocPool* heap) { return ktPoolNew<KartSampleRace>(heap); }

// The karts sound through the game's audio system, which loads the race's banks and the
// drivers' voices on its next update; a game without one gets the race's own player and banks.
void KartSampleRace::startSound(KartSystem& system) {
  if (AudioGameSystem* game = AudioGameSystem::get()) {
    m_sound = &game->player();
    m_soundRouter = &game->router();
    game->setRaceScene("kart_test", "Race");
    m_soundSystem = game;
  } else {
    m_audioLevels.activate(GameValueDatabase::instance(), KtApplication::performanceTier());
    m_audioLevels.applyOptions(true, true);
    const uint32_t ids = AudioConfiguration::readEventTable(GameValueDatabase::instance(), m_soundIds, AudioEventPlayer::kTableSize);
    m_audio.setEventTable(m_soundIds, AudioEventPlayer::kTableSize);
    m_audio.setConfiguration(&m_audioLevels);
    m_audio.activate();
    KtLog::outputArgs("GAME", "Kart sample race: %u sound ids\n", ids);
    KtAudioModule* audioModule = system.owner != nullptr ? system.owner->getKtAudioModule() : nullptr;
    if (KtSoundSystem* sound = audioModule != nullptr ? audioModule->getSoundSystem() : nullptr) {
      m_banks = std::make_unique<AudioBanks>(sound);
      AudioBankScene race;
      race.frontEnd = false;
      race.track = "kart_test";
      race.raceMode = "Race";
      m_banks->reload(GameValueDatabase::instance(), m_audioLevels, race);
      m_audio.setBanksBusy(m_banks->busyFlag());
    }
  }
  AudioEventPlayer::setCurrent(m_sound);
  AudioViewportRouter::setCurrent(m_soundRouter);
}

void KartSampleRace::stopSound() {
  // The audio system shuts down before the karts' system and takes its player with it.
  if (AudioEventPlayer::get() == m_sound) m_sound->setLog(nullptr);
  if (m_soundLog != nullptr) std::fclose(m_soundLog);
  m_soundLog = nullptr;
  releaseBanks();
  // back to the front end's banks
  if (m_soundSystem != nullptr && AudioGameSystem::get() == m_soundSystem) m_soundSystem->setFrontEnd(true);
  m_soundSystem = nullptr;
  m_sound = &m_audio;
  m_soundRouter = &m_router;
}

void KartSampleRace::releaseBanks() {
  if (m_banks == nullptr) return;
  m_audio.setBanksBusy(nullptr);
  m_banks->unloadAll();
  // The completions must arrive while their receiver still exists.
  if (!m_banks->waitSettled(2000)) KtLog::warning("GAME", "Kart sample race: the banks did not unload in time\n");
  else m_banks.reset();
}

void KartSampleRace::restartClocks() {
  // The frame count phases the drivers' animation updates: counted from the race, not from a
  // load whose length varies with the machine and its workers.
  RaceFlowSystem::restartRaceClocks(g_seed);
  if (KtTouchReplay* replay = KtTouchReplay::active()) replay->restart();
}

// The session peers a networked sample race waits for: the developer quick start's count of
// networked players ("UI.skipFENumNetworkedPlayers"), 1 without it.
size_t KartSampleRace::sessionPeersWanted() {
  KtApplication* application = KtApplication::get();
  KtConfigStore* config = application != nullptr ? application->configStore() : nullptr;
  uint32_t peers = 1;
  if (config == nullptr || config->getUnsigned("UI.skipFENumNetworkedPlayers", peers, 1) != 0) peers = 1;
  return peers < 1 ? 1 : peers > 4 ? 4 : peers;
}

bool KartSampleRace::hostsOrEntered(const NetworkSessionView& session, const KartSystem& system) {
  if (!session.active || session.hostPeer == session.localPeer) return true;
  const RaceFlowSystem* flow = RaceFlowSystem::get();
  return flow == nullptr || flow->raceManager != system.raceManager || flow->getState() != eRaceIdle;
}

// A networked sample race has no race set-up to agree on its field: it forms the field as the
// host's set-up would, one human entrant per session peer (this device's the lead player) and
// computer drivers for the rest, so a lone host races the same field as offline.
void KartSampleRace::formSessionField(int32_t karts) {
  const NetworkSessionView session = NetworkMessaging::get().session();
  NetworkRaceField& setup = NetworkRaceField::get();
  if (!session.active || !setup.entrants.empty()) return;
  PlayersSystem* players = PlayersSystem::get();
  Player* lead = players != nullptr ? players->getLeadPlayer() : nullptr;
  if (lead != nullptr) lead->networkId = session.localPeer;
  for (int32_t slot = 0; slot < karts; ++slot) {
    NetworkRaceField::Entrant entry;
    entry.slot = slot;
    entry.driverIndex = slot;
    entry.ai = static_cast<size_t>(slot) >= session.peers.size();
    entry.peer = entry.ai ? session.hostPeer : session.peers[static_cast<size_t>(slot)];
    entry.device = session.deviceOf(entry.peer);
    entry.local = entry.peer == session.localPeer;
    setup.entrants.push_back(entry);
  }
  m_formedField = true;
}

void KartSampleRace::buildRoster(int32_t karts, bool automation) {
  formSessionField(karts);
  EntrantsSystem* entrants = EntrantsSystem::get();
  if (entrants != nullptr) {
    entrants->requestedCount = karts;
    entrants->createEntrants();
  }
  for (int32_t i = 0; i < kMaxKarts; ++i) {
    RaceEntrantSlot* slot = entrants != nullptr && i < karts ? entrants->getEntrant(static_cast<uint32_t>(i)) : nullptr;
    m_drivers[i] = slot != nullptr ? slot->player : nullptr;
    m_entrants[i] = slot != nullptr && slot->asEntrant() != nullptr ? slot->asEntrant() : nullptr;
    const NetworkRaceField::Entrant* entry = m_formedField ? NetworkRaceField::get().findEntrantBySlot(i) : nullptr;
    if (i > 0 && m_drivers[i] == nullptr && entry != nullptr && !entry->ai && !entry->local) {
      m_peerPlayers[i].remote = 1;
      m_drivers[i] = &m_peerPlayers[i];
    }
    if (m_entrants[i] != nullptr) continue;
    // a spare, numbered past the roster's ids
    m_entrants[i] = &m_spareEntrants[i];
    m_entrants[i]->slotIndex = i;
    m_entrants[i]->id = 100 + static_cast<uint32_t>(i);
  }
  // The grid is in kart order from here on: the starting grid's card reads it before the karts spawn.
  for (int32_t i = 0; i < karts && i < kMaxKarts; ++i) m_entrants[i]->score.gridPosition = i;
  // A kart with no livery of its own wears the kart liveries in turn, so karts tell apart on track.
  const Database* database = Database::instance();
  const DatabaseTypeTable* liveries = database != nullptr ? database->findTable(&KartLiveryDatabaseEntry::s_typeInfo) : nullptr;
  const uint32_t liveryCount = liveries != nullptr ? liveries->entries.count() : 0;
  for (int32_t i = 0; i < karts && i < kMaxKarts && liveryCount != 0; ++i)
    if (m_entrants[i]->kartLiveryRow == RaceEntrantSlot::kNoRow)
      m_entrants[i]->kartLiveryRow = static_cast<uint32_t>(i) % liveryCount;
  // A recorded drive was recorded on the sample's touch wheel, not on the lead's own controls.
  Player* lead = m_drivers[0];
  if (lead == nullptr || !automation || lead->remote != 0) {
    m_drivers[0] = &m_player;
    // Kart 0 racing on another device has that peer's player, not this device's own.
    const NetworkRaceField::Entrant* first =
        NetworkMessaging::get().isSessionActive() ? NetworkRaceField::get().findEntrantBySlot(0) : nullptr;
    m_player.remote = first != nullptr && !first->local && !first->ai ? 1 : 0;
    return;
  }
  // The lead races on the touch wheel, as the sample's own player did; its own choice comes back
  // when the race is shut down.
  m_lead = lead;
  m_leadController = lead->controller;
  m_leadScheme = lead->profile != nullptr ? lead->profile->gameOptions.controlType : lead->controlScheme;
  lead->controller = 1;
  if (lead->profile != nullptr) lead->profile->gameOptions.setControlType(2, false);
  else lead->controlScheme = 2;
  // Not the first event: the first pick-up is rolled as any other, not the tutorial's, and the
  // one-time prompts (first pick-up, wreck, purchase gate, mode) wait for a race a person drives: the computer drives the lead's kart here, and a prompt left queued behind the race
  // would come up over its end.
  if (lead->profile != nullptr)
    for (size_t i = 0; i < kKeptPrompts.size(); ++i) {
      m_leadPromptsSeen[i] = lead->profile->tutorials.get(kKeptPrompts[i]);
      lead->profile->tutorials.set(kKeptPrompts[i], true);
    }
  KtLog::outputArgs("GAME", "Kart sample race: %u entrants, kart 0 the lead player's\n",
                    static_cast<uint32_t>(RaceEntrants::get().entrants.size()));
}

void KartSampleRace::releaseRoster() {
  if (m_lead != nullptr) {
    m_lead->controller = m_leadController;
    if (m_lead->profile != nullptr) {
      m_lead->profile->gameOptions.setControlType(static_cast<uint32_t>(m_leadScheme), false);
      for (size_t i = 0; i < kKeptPrompts.size(); ++i) m_lead->profile->tutorials.set(kKeptPrompts[i], m_leadPromptsSeen[i]);
    } else {
      m_lead->controlScheme = m_leadScheme;
    }
    m_lead = nullptr;
  }
  if (EntrantsSystem* entrants = EntrantsSystem::get()) entrants->removeAllEntrants();
  for (Entrant*& entrant : m_entrants) entrant = nullptr;
  if (m_formedField) NetworkRaceField::get().reset();
  m_formedField = false;
}

void KartSampleRace::placeOnGrid(KartSystem& system) {
  // Out of the simulation and back in kart order: the bodies' order follows the karts', whatever
  // the world did with them while the race was set up.
  for (int32_t i = 0; i < KartSampleGrid::gridKarts(); ++i)
    if (Kart* kart = system.getKart(i)) kart->getPhysics().deactivate();
  for (int32_t i = 0; i < KartSampleGrid::gridKarts(); ++i)
    if (Kart* kart = system.getKart(i)) {
      kart->reset(kart->getResetTransform(), true);
      kart->getPhysics().forgetContacts();
    }
}

namespace {
KtDSTBundleLoader* bundleLoaderOf(GameModule* game) {
  KtApplicationModule* application = game != nullptr ? game->getKtApplicationModule() : nullptr;
  auto* storage = application != nullptr ? dynamic_cast<KtStorageSystem*>(application->getStorageSystem()) : nullptr;
  return storage != nullptr ? storage->getBundleLoader() : nullptr;
}
} // namespace

int32_t KartSampleRace::gridPlaces(GameModule* game) {
  const auto* spawner = game != nullptr ? dynamic_cast<const KartSpawnSystem*>(game->getKartSpawnSystem()) : nullptr;
  return spawner != nullptr ? static_cast<int32_t>(spawner->getSpawnPointCount()) : 0;
}

bool KartSampleRace::trackBundleLoaded(GameModule* game) {
  KtDSTBundleLoader* loader = bundleLoaderOf(game);
  return loader != nullptr && loader->isBundleLoaded(kTrackBundle) != 0;
}

bool KartSampleRace::gridCanCome(KartSystem& system, GameModule* game) {
  KtDSTBundleLoader* loader = bundleLoaderOf(game);
  KtWorldControlModule* world = game != nullptr ? game->getKtWorldControlModule() : nullptr;
  const KtBundleSet* asked = world != nullptr ? world->getGlobalBundles() : nullptr;
  char what[KtLog::kMaxMessage - 128];
  KtErrorCode code = 0;
  if (loader != nullptr && loader->isBundleLoaded(kTrackBundle) != 0) {
    if (++m_loadedFrames < kGridFrames) return true;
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
  } else if (++m_waitFrames >= kBootFrames && asked != nullptr && asked->getReferenceCount(kTrackBundle) == 0) {
    // The boot script runs as the modules activate, in the first frames: nothing later asks for it.
    code = KtErr::kNotFound;
    std::snprintf(what, sizeof(what), "the race cannot start: nothing loads the karts' bundle %s (system/boot_script.lua "
                  "did not ask for it)", kTrackBundle);
  } else {
    return true;  // still loading
  }
  KtApplication::failRun(code, what);
  return false;
}

void KartSampleRace::spawnGrid(KartSystem& system, int32_t karts) {
  // The race's entrants, listed in kart order: the spawner makes their karts in that order, so
  // kart i is entrant i's.
  for (int32_t i = 0; i < karts; ++i) {
    Entrant& e = *m_entrants[i];
    e.setPlayer(m_drivers[i], true, true);
    e.viewportMask = i == 0 ? 1u : 0u;  // kart 0 is the view
    EntrantIterator::add(&e);
  }
  // the HUD follows the entrant viewport 0 shows, as a viewport assignment tells it
  if (karts > 0) HudServices::instance().setViewportEntrant(0, m_entrants[0]);
  auto* manager = dynamic_cast<RaceManager*>(system.raceManager);
  if (manager == nullptr || manager->kartSpawner == nullptr) return;
  // The sample's grid is in kart order, kart 0 (the view) on pole, as its cases are written: the
  // race takes it as set instead of ranking the field by grid perks.
  for (int32_t i = 0; i < karts; ++i) m_entrants[i]->score.gridPosition = i;
  manager->settings.gridSet = 1;
  // Before the race initialises (below, with the track's other race objects): the karts are set up first.
  manager->spawnGrid();
  if (system.getKartCount() < karts)
    KtLog::warning("GAME", "Kart sample race: %d of %d karts spawned\n", system.getKartCount(), karts);
  else
    KtLog::outputArgs("GAME", "Kart sample race: %d karts spawned on the grid's %u spawn points\n", karts,
                      manager->kartSpawner->getSpawnPointCount());
}

void KartSampleRace::start(KartSystem& system, int32_t places) {
  const bool spaces = KartSampleGrid::loadTrackSpaces();
  m_player.controller = 1;
  m_player.controlScheme = 2;  // the touch wheel
  // Without a recorded drive the UI automation races the player's kart: the AI drives it too.
  const bool automation = KtTouchReplay::active() == nullptr;
  const int32_t karts = places < KartSampleGrid::gridKarts() ? places : KartSampleGrid::gridKarts();
  buildRoster(karts, automation);
  UiAutomation::s_running = automation;
  restartClocks();
  launchEvent(karts);
  // After the clocks, which time the states: the race flow enters the race and goes to the grid,
  // where the start sequence counts the lights down while the grid camera sweeps about kart 0,
  // and gives the green light.
  if (RaceFlowSystem* flow = RaceFlowSystem::get(); flow != nullptr && flow->raceManager == system.raceManager) {
    // A recorded drive may leave kart 0 idle for a while: no pause page takes its touch wheel away.
    flow->idlePauseEnabled = 0;
    // A race launched through the UI was entered by the race state already.
    if (flow->getState() == eRaceIdle) flow->requestRestartAsHost();
    // A race entered behind the starting grid waits for the card: the flow leaves eRaceEnter
    // itself once the card is off.
    if (flow->getState() != eRaceEnter)
      for (uint32_t state : {eRaceLoaded, eRaceStarting})
        if (flow->getState() < state) flow->requestState(state);
  } else if (system.raceManager != nullptr) {
    system.raceManager->raceFlowState = 4;
  }
  spawnGrid(system, karts);
  if (!spaces && system.getKart(0) != nullptr) buildRoute(*system.getKart(0));
  startSound(system);
  // One body a step in turn would be re-orthonormalised, at a place in the turn that depends on
  // how many steps loading took and on the world's other bodies: every body each step instead.
  if (Kart* first = system.getKart(0); first != nullptr && first->getPhysics().world != nullptr)
    first->getPhysics().world->setOrthonormaliseEveryStep(true);
  const RaceFlowSystem* flow = RaceFlowSystem::get();
  const bool onLights = flow != nullptr && flow->raceManager == system.raceManager &&
                        (flow->getState() == eRaceEnter || flow->getState() == eRaceStarting);
  // A recorded drive is the player's from the green light: its frames count from there.
  if (KtTouchReplay* replay = KtTouchReplay::active(); replay != nullptr && onLights) replay->hold();
  m_green = !onLights;
  system.setFocusKart(0);
  placeOnGrid(system);
  listViewCamera(system, system.owner, true);
  for (int32_t i = 0; i < KartSampleGrid::gridKarts(); ++i) {
    Kart* kart = system.getKart(i);
    if (kart == nullptr) continue;
    Entrant& e = *m_entrants[i];
    kart->setEntrant(&e, true, true);
    kart->setEntrantId(e.id);
    // Its sound objects again, named after the entrant it now has.
    kart->getAudio().shutdown();
    kart->getAudio().initialise(kart);
    kart->loadParameters();
    // again now the route is there: the visited marks are sized by its volumes
    kart->getProgress().initialise(kart, nullptr);
    // as a restarted race's: the lap under way counts as visited, so the grid's first crossing of
    // the line (it stands behind it) starts lap 1
    kart->getProgress().reset();
    kart->getRacePosition().initialise(kart, nullptr);
    m_laps[i] = 0;
    m_finishTimes[i] = -1.0f;
    // On the grid the karts wait for the green light, which the kart system gives them.
    if (!onLights) {
      kart->setControlsEnabled(1);
      kart->startRace();
      kart->getInput().autoAccelerate = true;
    }
    kart->getInput().reset();
  }
  m_log.beginRace(system, KartSampleGrid::gridKarts());
  // Which karts this device simulates, now that they have their entrants (the race flow's entry
  // came before): in a networked race the others follow their peers' states.
  if (NetRaceCoordinator* coordinator = NetRaceCoordinator::get()) coordinator->prepareKartsForRace();
  // The race was entered before its entrants were listed: their voices now, and the race's banks
  // with the voices' on the audio system's next update.
  if (m_soundSystem != nullptr) {
    m_soundSystem->prepareVoices();
    m_soundSystem->setFrontEnd(false);
  }
  // The race systems of the race mode, damage among them, once every kart has its entrant (the
  // race manager switches its own on as the race initialises, below).
  if (system.raceManager != nullptr && dynamic_cast<RaceManager*>(system.raceManager) == nullptr)
    system.raceManager->activateRaceSystems();
  // The race world is there: the karts hear hits, horns, power-up uses and the weather from now on
  // (after the flow's start, whose messages would lock their controls again).
  if (system.onRaceLoaded() != 0) KtLog::warning("GAME", "Kart sample race: the karts hear no race messages\n");
  // The test track is not loaded through the file groups: the environment's level load (its
  // update, materials, far clip) and post-load (the colour grading) run here, as a loaded race's do.
  UiFlow::instance().setPhase(UiFlow::kRace);
  GameSubsystem* environment = system.owner != nullptr ? system.owner->getEnvironmentSystem() : nullptr;
  prepareRaceEnvironment(environment);
  if (EnvironmentLoadSteps* steps = environmentLoadStepsOf(environment)) steps->onRenderPostLoad();
  // Its placed objects too: the placement files came with the track's bundle.
  if (PlacementLoadSteps* placement = placementLoadStepsOf(system.owner != nullptr ? system.owner->getWorldObjectPlacementSystem() : nullptr);
      placement != nullptr && placement->prepareLoad(nullptr, 0)) {
    placement->loadPlacements();
    placement->releaseFiles();
  }
  // As a loaded race does: systems that read per-race settings (the track's detail zones) read them now.
  if (MessageSystem* bus = MessageSystem::get()) {
    MessageRecord record;
    bus->post(&record, "RACE_FLOW_INITIALISE", sizeof(record));
  }
  // The lead player's kart races the sample perks when its profile equips none.
  if (m_entrants[0] != nullptr && m_entrants[0]->perkMachine.linked && m_entrants[0]->player != nullptr && m_entrants[0]->player->isLocal())
    (void)PerksSystem::addSamplePerks(*m_entrants[0]);
  // Without the lights the flow reached the green light before the karts had entrants: the
  // computer drivers start now (on the lights, at the green).
  if (!onLights && system.aiManager != nullptr) system.aiManager->startDrivers(false);
  if (m_log.open() && m_green) m_log.green(m_time);  // a race without lights is on at once
  if (g_soundLogPath[0] != 0) {
    m_soundLog = std::fopen(g_soundLogPath, "w");
    if (m_soundLog == nullptr) KtLog::warning("GAME", "Kart sample race: cannot write the sound log %s\n", g_soundLogPath);
    m_sound->setLog(m_soundLog);
  }
  KtLog::outputArgs("GAME", "Kart sample race: %d karts, kart 0 %s, the others computer drivers\n",
                    system.getKartCount() < KartSampleGrid::gridKarts() ? system.getKartCount() : KartSampleGrid::gridKarts(),
                    automation ? "driven by the AI (UI automation)" : "on the touch wheel");

  if (g_laps > 0) KtLog::outputArgs("GAME", "Kart sample race: %d lap%s\n", g_laps, g_laps == 1 ? "" : "s");
}

void KartSampleRace::update(KartSystem& system, GameModule* game, float dt) {
  if (!m_started) {
    // The boot's first file groups bring the game values on a worker: landing in a race under
    // way they would change it at a frame that depends on the load, so the race waits for them,
    // though not for ever (data that never asks for them still races, or fails, as before).
    const FileGroupSystem* groups = game != nullptr ? game->getFileGroupSystem() : nullptr;
    if (groups != nullptr && !groups->isLoaded(0) && !groups->hasFailed(0)) {
      // A track bundle that failed or that nobody asked for ends the run now, not after the wait
      // (a loaded one is judged once its karts may have come).
      if (!m_failed && gridPlaces(game) == 0 && !trackBundleLoaded(game)) m_failed = !gridCanCome(system, game);
      if (m_failed) return;
      if (++m_groupWait < kGroupFrames) return;
      if (m_groupWait == kGroupFrames)
        KtLog::warning("GAME", "Kart sample race: the boot's first file groups are not in after %d frames; the race goes on\n",
                       kGroupFrames);
    }
    const int32_t count = gridPlaces(game);
    if (count == 0) {
      if (!m_failed) m_failed = !gridCanCome(system, game);
      return;
    }
    // The grid's spawn points are made over several frames (later ones under load): the race
    // waits for one a kart, or for a grid that stopped growing for a second's worth of frames.
    if (count < KartSampleGrid::gridKarts()) {
      m_gridWait = count == m_gridSeen ? m_gridWait + 1 : 0;
      m_gridSeen = count;
      if (m_gridWait < 60) return;
    }
    // A networked race waits for its session's game host: until one is elected nobody hears the
    // messages sent to the host. A developer run of several devices waits for all of them too:
    // each first hosts alone until the sessions merge, and the field is formed once.
    const NetworkSessionView session = NetworkMessaging::get().session();
    if (session.active && (session.hostPeer == 0 || session.peers.size() < sessionPeersWanted())) return;
    // A device that does not host the game races the host's race: it waits for the host's order
    // to enter it. Started before, its karts would drive off without the lights, and the entry
    // would place them again: their reset counts would no longer match their copies' elsewhere,
    // which then stop following them.
    if (!hostsOrEntered(session, system)) {
      if (!m_hostWaitLogged) KtLog::outputArgs("GAME", "Kart sample race: waiting for the host to enter the race\n");
      m_hostWaitLogged = true;
      return;
    }
    // A boot that finished first has queued its move to the front end: it lands before the field
    // is formed, since entering the front end clears the entrants, which a race under way would
    // lose (a boot that had not finished stops once the race is on). Not for ever, as above.
    if (MenuPageHistory::instance().isPageChangePending() && ++m_pageWait < kGroupFrames) return;
    m_started = true;
    start(system, count);
    m_scenario.begin(game);
    runPowerups(system, true, dt);
  } else {
    runPowerups(system, false, dt);
  }
  m_time += dt;
  // the karts may be gone by the time the race's end is logged
  for (int32_t i = 0; i < KartSampleGrid::gridKarts() && i < kMaxKarts; ++i)
    if (const Kart* kart = system.getKart(i)) m_followed[i] = kart->isLocal() ? 0 : 1, m_snaps[i] = kart->getNetSnapCount();
  if (!m_green) {
    const RaceFlowSystem* flow = RaceFlowSystem::get();
    if (flow == nullptr || flow->getState() >= eRaceRunning) {
      m_green = true;
      m_greenTime = m_time;
      if (KtTouchReplay* replay = KtTouchReplay::active()) replay->restart();
      // The game's random sequence again from the seed: on the grid the computer drivers draw from
      // it from the frame their lines are ready, which the workers' timing decides.
      Utils::seedRandomWhole(g_seed);
      KtLog::outputArgs("GAME", "Kart sample race: green light at %.2f s\n", static_cast<double>(m_time));
      m_log.green(m_time);
    }
  }
  // The listener sits on the view's kart; the router switches the others' sounds by distance.
  if (const Kart* view = system.getFocusKart()) m_sound->setListener(view->getPhysics().getTransform().col[3]);
  if (m_soundSystem == nullptr) {  // the audio system updates its own
    m_router.update();
    if (m_banks != nullptr) m_banks->update();
    m_audio.update();
  }
  m_sound->endFrame(m_time);
  followWithCamera(system, game, dt);
  if (m_over) {
    if (m_idleWait >= 0) awaitIdle(system);
    return;
  }
  // The race time is the session's: peers stepping at uneven rates agree on it, not on m_time.
  const double raceTime = static_cast<double>(GameClock::getRaceTime());
  m_log.writeFrame(system, KartSampleGrid::gridKarts(), m_time, raceTime);
  checkFinish(system);
}

void KartSampleRace::listViewCamera(KartSystem& system, GameModule* game, bool on) {
  KartViewCamera& view = system.viewCamera();
  if (on == view.listed()) return;
  view.list(game, on ? system.getFocusKart() : nullptr, on);
  if (!on) return;
  // the kart has its viewport: on the grid, the grid camera sweeps about it first
  RaceStartGridSequence* grid = RaceStartGridSequence::get();
  if (grid != nullptr && grid->raceFlow != nullptr && grid->raceFlow->getState() == eRaceStarting && grid->lightStage < RaceStartGridSequence::kGo)
    grid->startGridCamera();
}

void KartSampleRace::followWithCamera(KartSystem& system, GameModule* game, float dt) {
  (void)game, (void)dt;
  // Kart 0 is the view until the race set-up gives viewport 0 to this device's player (on a LAN
  // peer its own kart): the camera and the listener go where the HUD goes.
  if (Kart* view = m_viewHeld ? nullptr : KartViewCamera::viewportKart(system); view != nullptr && view != system.getFocusKart()) {
    system.setFocusKart(view->getIndex());
    system.viewCamera().retarget(view);
  }
  system.viewCamera().logFollow(system.getFocusKart());
}

bool KartSampleRace::raceClock(const KartSystem& system, float& time) const {
  const RaceManager* runner = dynamic_cast<const RaceManager*>(system.raceManager);
  const RaceFlowSystem* flow = RaceFlowSystem::get();
  if (runner == nullptr || flow == nullptr || flow->raceManager != runner) {
    time = m_time - m_greenTime;
    return m_green;
  }
  time = runner->raceTime;
  return flow->getState() == eRaceRunning;
}

void KartSampleRace::checkFinish(KartSystem& system) {
  const int32_t karts = system.getKartCount() < KartSampleGrid::gridKarts() ? system.getKartCount() : KartSampleGrid::gridKarts();
  // a lap driven on after the finish is no part of the race
  float raceTime = 0.0f;
  const bool counting = raceClock(system, raceTime);
  for (int32_t i = 0; i < karts; ++i) {
    const Kart* kart = system.getKart(i);
    // The grid stands behind the line: its first crossing starts lap 1, so the laps done are one
    // fewer than the lap under way.
    const int32_t done = kart->getProgress().lap > 0 ? kart->getProgress().lap - 1 : 0;
    // a kart out of the race drives on: its laps after it went out are neither done nor finished
    if (done <= m_laps[i] || kart->getProgress().eliminated != 0) continue;
    m_laps[i] = done;
    if (!counting) continue;
    KtLog::outputArgs("GAME", "Kart sample race: kart %d lap %d done at %.2f s, position %d\n", i, done,
                      static_cast<double>(raceTime), kart->getRacePosition().position + 1);
    if (g_laps > 0 && done >= g_laps && m_finishTimes[i] < 0.0f) {
      m_finishTimes[i] = raceTime;
      m_finishOrder[m_finished++] = i;
      KtLog::outputArgs("GAME", "Kart sample race: kart %d finished in %.2f s, place %d\n", i, static_cast<double>(raceTime),
                        m_finished);
    }
  }
  RaceManager* manager = dynamic_cast<RaceManager*>(system.raceManager);
  const RaceFlowSystem* flow = RaceFlowSystem::get();
  // The time trial, whose rules end it only when its player leaves it, ends once the player's
  // kart has driven the laps asked for; every other mode ends by its own rules.
  if (endsOnLapsAsked() && g_laps > 0 && karts > 0 && m_finishTimes[0] >= 0.0f && manager != nullptr && flow != nullptr &&
      flow->raceManager == manager && flow->getState() == eRaceRunning) {
    KtLog::outputArgs("GAME", "Kart sample race: \"%s\" ends with the %d lap%s asked for\n", g_mode, g_laps, g_laps == 1 ? "" : "s");
    manager->endRace();
  }
  if (manager != nullptr && flow != nullptr && flow->raceManager == manager) {
    // The race manager ends the race (its end conditions, or the console's finish).
    if (flow->getEnterTime(eRaceFinished) < 0.0f) return;
  } else {
    if (g_laps <= 0) return;
    bool othersDone = karts > 1;
    for (int32_t i = 1; i < karts; ++i) othersDone = othersDone && m_finishTimes[i] >= 0.0f;
    if (!(karts > 0 && m_finishTimes[0] >= 0.0f) && !othersDone) return;
  }
  if (!replayPlayed()) return;
  m_over = true;
  KtLog::outputArgs("GAME", "Kart sample race: over after %.2f s\n", static_cast<double>(m_time));
  end(system);
  KartRacePosition::logStandings();
  logScores(system);
  if (g_resultsPath[0] != 0 && manager != nullptr) {
    const RaceSettingsStore* store = RaceSettingsStore::get();
    KartRaceResultsHeader header;
    header.track = store != nullptr ? store->getCurrent().trackName : "";
    header.mode = g_mode;
    header.laps = static_cast<uint32_t>(g_laps);
    header.seed = g_seed;
    header.difficulty = kDifficulties[g_difficulty];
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
    if (KartRaceResults::writeFile(g_resultsPath, header, manager->results, &KartRaceResults::quickRaceDriver) == 0)
      KtLog::outputArgs("GAME", "Kart sample race: %u results written to %s\n", manager->results.count(), g_resultsPath);
  }
  if (m_log.isOpen() && manager != nullptr) {
    m_log.writeResults(*manager, m_laps);
  } else if (FILE* log = m_log.file()) {
    // The results after the frames: finishers in order, then the others by their standing.
    std::fprintf(log, "result,place,kart,laps,time\n");
    for (int32_t n = 0; n < m_finished; ++n)
      std::fprintf(log, "result,%d,%d,%d,%.4f\n", n + 1, m_finishOrder[n], g_laps, m_finishTimes[m_finishOrder[n]]);
    for (int32_t place = 0, n = m_finished; place < system.getKartCount(); ++place)
      for (int32_t i = 0; i < karts; ++i)
        if (m_finishTimes[i] < 0.0f && system.getKart(i)->getRacePosition().position == place)
          std::fprintf(log, "result,%d,%d,%d,-\n", ++n, i, m_laps[i]);
    std::fflush(log);
  }
  // The race flow goes on from the finish through the results to idle, where the program ends.
  m_idleWait = 0;
}

bool KartSampleRace::replayPlayed() {
  GameModule* game = GameModule::getInstance();
  const auto* replay = game != nullptr ? dynamic_cast<const PostEventCameraSystem*>(game->getPostEventCameraSystem()) : nullptr;
  if (g_laps <= 0 || replay == nullptr || replay->enabled == 0) return true;
  if (m_replayStart < 0.0f) m_replayStart = m_time;
  if (replay->tracksideCuts >= kReplayCuts) {
    KtLog::outputArgs("GAME", "Kart sample race: the post-event replay has played (%u trackside cuts) at %.2f s\n",
                      replay->tracksideCuts, static_cast<double>(m_time));
    return true;
  }
  if (m_time - m_replayStart < kReplaySeconds) return false;
  KtLog::outputArgs("GAME", "Kart sample race: the post-event replay is cut short after %.0f s (%u trackside cuts)\n",
                    static_cast<double>(kReplaySeconds), replay->tracksideCuts);
  return true;
}

void KartSampleRace::awaitIdle(KartSystem& system) {
  const RaceFlowSystem* flow = RaceFlowSystem::get();
  const bool idle = flow == nullptr || flow->raceManager != system.raceManager || flow->getState() == eRaceIdle;
  if (!idle && ++m_idleWait < kIdleFrames) return;
  if (idle) KtLog::outputArgs("GAME", "Kart sample race: the race flow is idle at %.2f s\n", static_cast<double>(m_time));
  else KtLog::warning("GAME", "Kart sample race: the race flow is not idle %d frames after the finish\n", kIdleFrames);
  m_idleWait = -1;  // once: the program ends after this frame
  KtApplication::commandExit();
}

void KartSampleRace::end(KartSystem& system) {
  RaceFlowSystem* flow = RaceFlowSystem::get();
  if (flow != nullptr && flow->raceManager == system.raceManager && flow->getState() == eRaceRunning) flow->requestFinish();
  else if (flow != nullptr && flow->raceManager == system.raceManager && flow->getState() != 0 && flow->getState() < 5)
    flow->requestState(eRaceFinished);
  if (system.raceManager != nullptr) system.raceManager->deactivateRaceSystems();
  // The results stay up until the flow is idle, over the race: the view goes on following the
  // player's kart (the stopped replay let go of it, and the camera fell back to the origin).
  if (CameraSystem* cameras = CameraSystem::get())
    if (CameraChaseComponent* chase = cameras->getViewportCamera(0); chase != nullptr && chase->getTarget() == nullptr) {
      chase->setTarget(system.getFocusKart());
      m_viewHeld = true;
      MessageSystem* bus = MessageSystem::get();
      if (bus != nullptr && m_uninitialise.hash == 0 && bus->subscribe("RACE_FLOW_UNINITIALISE", &m_uninitialise) != 0)
        KtLog::warning("GAME", "Kart sample race: the view cannot hear the race's end\n");
    }
}

void KartSampleRace::onRaceUninitialise(MessageRecord*) {
  // The karts go with the race: the view the finished race held on one lets go of it first.
  if (!m_viewHeld) return;
  m_viewHeld = false;
  if (CameraSystem* cameras = CameraSystem::get())
    if (CameraChaseComponent* chase = cameras->getViewportCamera(0)) chase->setTarget(nullptr);
}

void KartSampleRace::logScores(KartSystem& system) const {
  // the entrants outlive the karts, which may be gone by the program's end
  // How often each replica had to be placed at its peer's state rather than steered there.
  for (int32_t i = 0; i < KartSampleGrid::gridKarts() && i < kMaxKarts; ++i)
    if (m_followed[i] != 0) KtLog::outputArgs("GAME", "Kart sample race: kart %d followed its peer with %u snaps\n", i, m_snaps[i]);
  KtLog::outputArgs("GAME", "Kart sample race: scores of %d karts in \"%s\":\n", KartSampleGrid::gridKarts(), g_mode);
  const RaceManager* manager = dynamic_cast<const RaceManager*>(system.raceManager);
  for (int32_t i = 0; i < KartSampleGrid::gridKarts(); ++i) {
    const Kart* kart = i < system.getKartCount() ? system.getKart(i) : nullptr;
    char best[32] = "";
    // the best lap its results show, so the log and the results never differ
    const float lap = m_entrants[i] == nullptr    ? KartRaceResults::kNoLap
                      : manager != nullptr ? KartRaceResults::bestLapOf(manager->results, *m_entrants[i])
                                           : m_entrants[i]->score.bestLap;
    if (lap < KartRaceResults::kNoLap) std::snprintf(best, sizeof(best), ", best lap %.2f s", static_cast<double>(lap));
    // and the score, capped at the mode's limit as its result is
    const int32_t points = m_entrants[i] == nullptr ? 0
                           : manager != nullptr     ? KartRaceResults::scoreOf(manager->results, *m_entrants[i])
                                                    : m_entrants[i]->score.points;
    KtLog::outputArgs("GAME", "  kart %d: %d points%s%s\n", i, points, best,
                      kart != nullptr && kart->getProgress().eliminated != 0 ? ", out" : "");
  }
}

void KartSampleRace::shutdown(KartSystem& system) {
  // a run cut short by its frame count still shows where the mode's scores stood
  if (m_started && !m_over) logScores(system);
  m_log.close();
  listViewCamera(system, nullptr, false);
  system.onRaceUnloaded();
  for (int32_t i = 0; i < KartSampleGrid::gridKarts(); ++i) {
    Kart* kart = system.getKart(i);
    Entrant* entrant = m_entrants[i];
    if (entrant == nullptr) continue;
    if (kart != nullptr && kart->getEntrant() == entrant) {
      kart->setEntrant(nullptr, false, true);
    }
    EntrantIterator::remove(entrant);
    entrant->setPlayer(nullptr, false, true);
  }
  releaseRoster();
  UiAutomation::s_running = false;
  stopSound();
  m_started = false;
  m_over = false;
  m_viewHeld = false;
  if (MessageSystem* bus = MessageSystem::get(); bus != nullptr && m_uninitialise.hash != 0) bus->unsubscribe(m_uninitialise.hash, &m_uninitialise);
  m_uninitialise.hash = 0;
  m_idleWait = -1;
  m_replayStart = -1.0f;
  m_finished = 0;
}
