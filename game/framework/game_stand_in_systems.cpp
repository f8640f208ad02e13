// Type records of the stand-in game systems.
#include "game_stand_in_systems.h"

#include "game_module.h"
#include "game_service_stand_ins.h"
#include "player.h"

#include "base/core/kt_log.h"
#include "base/core/kt_string.h"

KT_DEFINE_TYPE(RaceGameSubsystem, "RaceGameSubsystem", &GameSubsystem::s_typeInfo);
KtObjectTypeInfo network::NetworkSystem::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_NetworkSystem = KtObjectTypeInfo::registerType(
    &network::NetworkSystem::s_typeInfo, "NetworkSystem", "network::NetworkSystem", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(SaveSystemImplementation, "SaveSystemImplementation", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(SignInGameCentreImplementation, "SignInGameCentreImplementation", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(FacebookImplementationIOS, "FacebookImplementationIOS", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(ImageDownloaderImplementationIOS, "ImageDownloaderImplementationIOS", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(PerksSystem, "PerksSystem", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceDataSystem, "RaceDataSystem", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(PostEventCameraSystem, "PostEventCamSys", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(AIManagerSystem, "AIManagerSystem", &GameSubsystem::s_typeInfo);

void AIManagerSystem::setScriptedDriver(int32_t kartIndex, Script script, void* context) {
  if (kartIndex < 0 || kartIndex >= kMaxDrivers) return;
  m_scripts[kartIndex] = script;
  m_contexts[kartIndex] = context;
}

bool AIManagerSystem::isDriverActive(int32_t kartIndex) const {
  return kartIndex >= 0 && kartIndex < kMaxDrivers && m_scripts[kartIndex] != nullptr;
}

void AIManagerSystem::getDriverOutputs(const Kart& kart, int32_t kartIndex, Outputs& out) const {
  out = Outputs{};
  if (isDriverActive(kartIndex)) m_scripts[kartIndex](m_contexts[kartIndex], kart, out);
}
KT_DEFINE_TYPE(UnlockSystem, "UnlockSystem", &GameSubsystem::s_typeInfo);
KtObjectTypeInfo game::RichPresenceSystem::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_RichPresenceSystem = KtObjectTypeInfo::registerType(
    &game::RichPresenceSystem::s_typeInfo, "RichPresenceSystem", "game::RichPresenceSystem",
    &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(CrowdSystem, "CrowdSystem", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(WorldObjectPlacementSystem, "WorldObjectPlacementSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(WorldObjectSpawnSystem, "WorldObjectSpawnSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceStartSequenceGameSubsystem, "RaceStartSequenceGameSubsystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemSlipstream, "SlipstreamSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemPickup, "PickupSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemWeapons, "WeaponSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemRaceModifier, "RaceModifierSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemVFXSpawner, "RaceSystemVFXSpawner", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(GameplayObjectSystem, "GameplayObjectSystem", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemFuel, "FuelSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemTotalRacing, "RaceSystemTotalRacing", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemPointsGate, "PointsGates", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemCatchTheTrophy, "RaceSystemCatchTheTrophy", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemPolePosition, "PolePositionSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemElimination, "EliminateSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemEliminationClassic, "EliminateClassicSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemTimetrial, "TimetrialSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(DebugCameraSystem, "DebugCameraSystem", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(PlayModifierSystem, "PlayModifierSystem", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceSystemGhost, "RaceSystemGhost", &RaceGameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(AttachmentHelperSystem, "AttachmentHelperSystem", &GameSubsystem::s_typeInfo);
KtObjectTypeInfo game::VisualScriptingSystem::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_VisualScriptingSystem = KtObjectTypeInfo::registerType(
    &game::VisualScriptingSystem::s_typeInfo, "VisualScriptingSystem", "game::VisualScriptingSystem",
    &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(AnalyticsSystem, "AnalyticsSystem", &GameSubsystem::s_typeInfo);
KtObjectTypeInfo GameVyrnetSystem::s_typeInfo;
static KtObjectTypeInfo* const kt_typeReg_GameVyrnetSystem = KtObjectTypeInfo::registerType(
    &GameVyrnetSystem::s_typeInfo, "VyrnetSystem", "VyrnetSystem", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(NetRateLimitManager, "NetRateLimitManager", &GameSubsystem::s_typeInfo);
KT_DEFINE_TYPE(RaceManagerSystem, "RaceManagerSystem", &RaceGameSubsystem::s_typeInfo);

uint8_t NetRateLimitManager::s_flushRequested = 0;

namespace {
PlayersSystem* g_players = nullptr;
} // namespace

PlayersSystem::PlayersSystem() {
  runWhenPaused = 1;
  g_players = this;
}

PlayersSystem::~PlayersSystem() {
  if (g_players == this) g_players = nullptr;
}

PlayersSystem* PlayersSystem::get() { return g_players; }

void PlayersSystem::removeAllPlayers() {
  if (m_count != 0) KtLog::outputArgs("GAME", "Players: %u removed\n", m_count);
  m_count = 0;
  m_leadPlayer = nullptr;
}

Player* PlayersSystem::createLeadPlayer() {
  removeAllPlayers();
  m_players[0] = Player();
  m_profiles[0] = PlayerProfile();
  m_players[0].profile = &m_profiles[0];
  m_list[m_count++] = m_leadPlayer = &m_players[0];
  KtLog::outputArgs("GAME", "Players: lead player\n");
  return m_leadPlayer;
}

Player* PlayersSystem::createPlayer(int32_t kind, uint32_t networkId) {
  if (m_count >= kMaxPlayers) return nullptr;
  Player& player = m_players[m_count];
  player = Player();
  m_profiles[m_count] = PlayerProfile();
  player.profile = &m_profiles[m_count];
  player.remote = kind == 1 ? 1 : 0;
  player.networkId = networkId;
  m_list[m_count++] = &player;
  KtLog::outputArgs("GAME", "Players: remote player on peer %u\n", networkId);
  return &player;
}

namespace {
EntrantsSystem* g_entrants = nullptr;
} // namespace

EntrantsSystem::EntrantsSystem() { g_entrants = this; }

EntrantsSystem::~EntrantsSystem() {
  if (g_entrants == this) g_entrants = nullptr;
}

EntrantsSystem* EntrantsSystem::get() { return g_entrants; }

void EntrantsSystem::createEntrants() {
  RaceEntrants& entrants = RaceEntrants::get();
  entrants.removeAllEntrants();
  const int32_t count = requestedCount < 1 ? 1 : requestedCount > 12 ? 12 : requestedCount;
  PlayersSystem* players = PlayersSystem::get();
  for (int32_t slot = 0; slot < count; ++slot) {
    RaceEntrantSlot entrant;
    entrant.slot = slot;
    entrant.uniqueId = 100 + static_cast<uint32_t>(slot);
    entrant.player = players != nullptr ? players->getPlayer(static_cast<uint32_t>(slot)) : nullptr;
    entrant.aiDriven = entrant.player == nullptr;
    entrant.viewports = slot == 0 && entrant.player != nullptr ? 1u : 0u;
    entrants.entrants.push_back(entrant);
  }
}

KtErrorCode RaceManagerSystem::initialise() {
  if (owner != nullptr && raceFlow == nullptr) raceFlow = dynamic_cast<RaceFlowQueries*>(owner->getRaceFlowSystem());
  GameSubsystem* damage = owner != nullptr && damageSystem == nullptr ? owner->getRaceSystemDamage() : nullptr;
  // A plain system holds the place when the race area installed none.
  if (damage != nullptr && KtObjectTypeInfo::isA(damage->getType(), &RaceGameSubsystem::s_typeInfo))
    damageSystem = static_cast<RaceGameSubsystem*>(damage);
  return 0;
}

KtErrorCode RaceManagerSystem::shutdown() {
  m_raceSystemCount = 0;
  return 0;
}

void RaceManagerSystem::activateRaceSystems() {
  if (m_raceSystemCount != 0) return;
  if (damageSystem != nullptr) m_raceSystems[m_raceSystemCount++] = damageSystem;
  for (uint32_t i = 0; i < m_raceSystemCount; ++i) {
    m_raceSystems[i]->enabled = 1;
    m_raceSystems[i]->onRaceActivate();
  }
}

void RaceManagerSystem::deactivateRaceSystems() {
  while (m_raceSystemCount != 0) {
    RaceGameSubsystem* system = m_raceSystems[--m_raceSystemCount];
    system->enabled = 0;
    system->onRaceDeactivate();
  }
}

void UnlockSystem::reportAchievements(AchievementsSystem& achievements, Player* player) {
  if (player == nullptr || player->profile == nullptr) return;
  const PlayerProfile& profile = *player->profile;
  const uint32_t count =
      profile.achievementCount < PlayerProfile::kMaxAchievements ? profile.achievementCount : PlayerProfile::kMaxAchievements;
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t index = static_cast<int32_t>(i);
    // each queuing is logged by the service object; one refused report does not stop the rest
    if (profile.achievements[i].unlocked)
      (void)achievements.unlock(index, 0);
    else
      (void)achievements.setProgress(index, profile.achievements[i].percent);
  }
  (void)achievements.flush();  // without the service object there is nothing to flush
}

namespace {
RaceSystemSlipstream* g_slipstreamRace = nullptr;
RaceSystemVFXSpawner* g_vfxSpawner = nullptr;
RaceSystemFuel* g_fuelRace = nullptr;
} // namespace

RaceSystemSlipstream::RaceSystemSlipstream() { g_slipstreamRace = this; }

RaceSystemSlipstream::~RaceSystemSlipstream() {
  if (g_slipstreamRace == this) g_slipstreamRace = nullptr;
}

RaceSystemSlipstream* RaceSystemSlipstream::get() { return g_slipstreamRace; }

RaceSystemVFXSpawner::RaceSystemVFXSpawner() { g_vfxSpawner = this; }

RaceSystemVFXSpawner::~RaceSystemVFXSpawner() {
  if (g_vfxSpawner == this) g_vfxSpawner = nullptr;
}

RaceSystemVFXSpawner* RaceSystemVFXSpawner::get() { return g_vfxSpawner; }

uint32_t RaceSystemVFXSpawner::spawn(int32_t kind, const Kart* kart, uint32_t flag, const KtMatrix4& transform) {
  (void)kart, (void)flag;
  lastKind = kind;
  lastTransform = transform;
  lastHandle = ++spawns;
  return lastHandle;
}

void RaceSystemVFXSpawner::move(uint32_t handle, const Kart* kart, const KtMatrix4& transform) {
  (void)kart;
  if (handle == 0) return;
  lastHandle = handle;
  lastTransform = transform;
  ++moves;
}

void RaceSystemVFXSpawner::stop(int32_t kind, uint32_t handle) {
  if (handle == 0) return;
  lastKind = kind;
  lastHandle = handle;
  ++stops;
}

RaceSystemFuel::RaceSystemFuel() { g_fuelRace = this; }

RaceSystemFuel::~RaceSystemFuel() {
  if (g_fuelRace == this) g_fuelRace = nullptr;
}

RaceSystemFuel* RaceSystemFuel::get() { return g_fuelRace; }
