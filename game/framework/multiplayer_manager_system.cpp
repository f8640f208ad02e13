// MultiplayerManagerSystem: player counts, layouts, camera layers, viewports and its commands.
#include "multiplayer_manager_system.h"

#include "base/core/kt_log.h"
#include "base/debug/kt_console_signature.h"
#include "base/debug/kt_debug_console.h"
#include "base/debug/kt_input_actions.h"
#include "database/race_mode_table.h"
#include "game_module.h"
#include "game_services.h"
#include "logic/input/kt_input_system.h"
#include "logic/input/kt_input_system_module.h"
#include "player.h"
#include "players_system.h"
#include "viewport_camera_binder.h"
#include "race_entrant_slot.h"

KT_DEFINE_TYPE(MultiplayerManagerSystem, "MultiplayerMngr", &GameSubsystem::s_typeInfo);

namespace {
// The race mode played in a single view; none is (the index stays "none").
constexpr int32_t kSingleViewRaceMode = RaceModeTable::kNone;

MultiplayerManagerSystem* g_manager = nullptr;

int playerCommand(uint32_t count) {
  if (g_manager != nullptr) g_manager->setPlayerCount(count, false);
  return 0;
}
int onePlayer(const KtConsoleArgs&, const char*) { return playerCommand(1); }
int twoPlayer(const KtConsoleArgs&, const char*) { return playerCommand(2); }
int threePlayer(const KtConsoleArgs&, const char*) { return playerCommand(3); }
int fourPlayer(const KtConsoleArgs&, const char*) { return playerCommand(4); }
int setViewport(const KtConsoleArgs& args, const char*) {
  int32_t values[2] = {};
  for (uint32_t i = 0; i < args.count() && i < 2; ++i) values[i] = KtConsoleSignature::intArg(args[i]);
  return g_manager != nullptr ? g_manager->setViewportCommand(args.count(), values) : 0;
}
} // namespace

KtErrorCode MultiplayerManagerSystem::initialise() {
  g_manager = this;
  KtDebugConsole& console = KtDebugConsole::instance();
  if (console.isInitialised()) {
    // Debugging aids: the system works without them.
    (void)console.registerFunctionCommand("oneplayer", "Set the player mode to single player.", "", &onePlayer);
    (void)console.registerFunctionCommand("twoplayer", "Set the player mode to two player.", "", &twoPlayer);
    (void)console.registerFunctionCommand("threeplayer", "Set the player mode to three player.", "", &threePlayer);
    (void)console.registerFunctionCommand("fourplayer", "Set the player mode to four player.", "", &fourPlayer);
    (void)console.registerFunctionCommand("setviewport", "Set the entrant for viewport.",
                                          "%d<viewport id(0 - 3)> %d<entrant UID>", &setViewport);
  }
  if (m_input == nullptr && owner != nullptr)
    if (KtInputSystemModule* input = owner->getKtInputSystemModule()) setInput(input->getInputSystem());
  enabled = 1;
  return 0;
}

void MultiplayerManagerSystem::setInput(KtInputActionSource* input) {
  m_input = input;
  static const char* const kNames[kActionPairs][2] = {{"DebugCamera Fov Decrease", "Arrow Down"},
                                                      {"DebugCamera Increase Kart Id", "Arrow Right"},
                                                      {"DebugCamera Decrease Kart Id", "Arrow Left"}};
  for (uint32_t a = 0; a < kActionPairs; ++a)
    for (uint32_t k = 0; k < 2; ++k) m_actions[a][k] = KtInternedName::intern(kNames[a][k]);
}

bool MultiplayerManagerSystem::pressed(uint32_t player, DebugAction action) const {
  for (const KtInternedName& name : m_actions[action]) {
    KtInputActionReading reading;
    if (m_input->readAction(player, name, reading) && reading.pressed) return true;
  }
  return false;
}

void MultiplayerManagerSystem::stepViewportEntrant(uint32_t viewport, int32_t step) {
  RaceEntrants& roster = RaceEntrants::get();
  const int32_t count = static_cast<int32_t>(roster.entrants.size());
  if (count == 0) return;
  int32_t index = 0;
  const RaceEntrantSlot* shown = roster.findEntrantInViewport(viewport);
  for (int32_t i = 0; i < count; ++i)
    if (roster.entrants[static_cast<size_t>(i)].get() == shown) index = i;
  // wraps both ways: back from the first entrant shows the last
  index = ((index + step) % count + count) % count;
  assignViewport(roster.at(static_cast<uint32_t>(index)), viewport);
}

KtErrorCode MultiplayerManagerSystem::update(float) {
  if (m_input == nullptr) return 0;
  for (uint32_t player = 0; player < kMaxViewports; ++player)
    if (pressed(player, kToggle)) m_debugViewports = m_debugViewports != 0 ? 0 : 1;
  if (m_debugViewports == 0) return 0;
  for (uint32_t player = 0; player < kMaxViewports; ++player) {
    if (pressed(player, kNext)) stepViewportEntrant(player, 1);
    else if (pressed(player, kPrevious)) stepViewportEntrant(player, -1);
  }
  return 0;
}

void MultiplayerManagerSystem::setLayout(int32_t layout) {
  if (layout != m_layout) KtLog::outputArgs("GAME", "Multiplayer: viewport layout %d\n", layout);
  m_layout = layout;
}

void MultiplayerManagerSystem::setPlayerCount(uint32_t count, bool forceSingleView) {
  m_playerCount = count;
  if (forceSingleView) setLayout(kSingleView);
  else if (count <= 1) setLayout(kSingleView);
  else if (count == 2) setLayout(kTwoViews);
  else setLayout(kFourViews);
  if (count > 4) m_playerCount = 0;
}

std::string MultiplayerManagerSystem::cameraLayerName(uint32_t viewport) {
  return viewport == 0 ? "MainLayer_GameCamera" : "MainLayer_GameCamera_" + std::to_string(viewport);
}

void MultiplayerManagerSystem::enableCameraLayers(uint32_t count) {
  m_enabledCameraLayers.clear();
  for (uint32_t viewport = 0; viewport < count && viewport < kMaxViewports; ++viewport)
    m_enabledCameraLayers.push_back(cameraLayerName(viewport));
}

void MultiplayerManagerSystem::applyViewportLayout(bool single) {
  if (single) {
    m_playerCount = 1;
    setLayout(kSingleView);
    enableCameraLayers(1);
    return;
  }
  const bool forceSingle = RaceFlowRequests::get().raceModeIndex == kSingleViewRaceMode;
  setPlayerCount(RaceEntrants::get().localPlayers, forceSingle);
  enableCameraLayers(m_playerCount == 3 ? 4 : m_playerCount);
}

int32_t MultiplayerManagerSystem::resetToSingleView() {
  setLayout(kSingleView);
  m_playerCount = 1;
  return 1;
}

void MultiplayerManagerSystem::assignViewport(RaceEntrantSlot* entrant, uint32_t viewport) {
  if (entrant == nullptr || viewport >= kMaxViewports) return;
  RaceEntrantSlot* previous = RaceEntrants::get().findEntrantInViewport(viewport);
  if (previous != nullptr) previous->viewportMask &= ~(1u << viewport);
  entrant->viewportMask |= 1u << viewport;
  if (MessageSystem* bus = owner != nullptr ? owner->getMessageSystem() : nullptr) {
    ViewportChangedRecord record;
    record.entrant = entrant;
    record.previous = previous;
    record.viewport = viewport;
    bus->post(&record, "VIEWPORTCHANGED", sizeof(record));
  }
  KtLog::outputArgs("GAME", "Multiplayer: viewport %u shows entrant %u\n", viewport, entrant->id);
}

void MultiplayerManagerSystem::assignLocalPlayerViewports() {
  const PlayersSystem* players = PlayersSystem::get();
  RaceEntrants& roster = RaceEntrants::get();
  uint32_t viewport = 0;
  for (uint32_t n = 0; players != nullptr && n < players->getLocalPlayerCount() && viewport < kMaxViewports; ++n) {
    const Player* player = players->getLocalPlayer(n);
    for (const RaceEntrantPtr& entrant : roster.entrants)
      if (player != nullptr && entrant->player == player) {
        assignViewport(entrant.get(), viewport++);
        break;
      }
  }
}

void MultiplayerManagerSystem::bindViewportCameras() {
  if (m_cameraBinder == nullptr) return;
  for (uint32_t viewport = 0; viewport < kMaxViewports; ++viewport) {
    const std::string name = cameraLayerName(viewport);
    const KtWorldObjectId* id = m_cameraBinder->findObject(name.c_str());
    if (id == nullptr) continue;
    // A layer object without a camera leaves the viewport's camera as it was.
    if (m_cameraBinder->bindViewportCamera(viewport, *id) != 0)
      KtLog::warning("GAME", "Multiplayer: \"%s\" has no camera for viewport %u\n", name.c_str(), viewport);
    else
      KtLog::outputArgs("GAME", "Multiplayer: viewport %u shows the camera of \"%s\"\n", viewport, name.c_str());
  }
}

int32_t MultiplayerManagerSystem::setViewportCommand(uint32_t count, const int32_t* arguments) {
  if (count != 2) {
    KtDebugConsole::instance().print("Error: Incorrect number of arguments!\n");
    return KtErr::kFailed;
  }
  assignViewport(RaceEntrants::get().findByUniqueId(static_cast<uint32_t>(arguments[1])),
                 static_cast<uint32_t>(arguments[0]));
  return 0;
}
