// The game system that owns one manager per kind of gameplay object: it registers their
// component factories, updates them each frame while a race is loaded, and resets them when a
// race is initialised or restarted.
#pragma once

#include "framework/game_subsystem.h"
#include "framework/message_system.h"
#include "race/objects/kart_overlap_triggers.h"
#include "race/objects/powerup_gravity_boxes.h"
#include "race/objects/gate_ai_objects.h"
#include "race/objects/purchase_gates.h"
#include "race/objects/shortcut_gates.h"
#include "race/objects/star_pickups.h"
#include "race/objects/teleport_exits.h"

#include <cstdint>

class KtIAllocPool;
class KtMemoryMapManager;
class NetworkMessageRouter;
class RaceManagerSystem;

class GameplayObjectSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // The maker the program installs for GameModule's "GameplayObjectSystem".
  static GameSubsystem* make(KtIAllocPool* heap);
  GameplayObjectSystem();
  ~GameplayObjectSystem() override;
  static GameplayObjectSystem* get();

  // The kinds' heaps from the memory map "UPDATE" (a missing one is logged: its kind makes
  // nothing), the race-flow subscriptions and the category's message handlers.
  [[nodiscard]] KtErrorCode initialise() override;
  // Every kind's factories with the game-object definitions.
  [[nodiscard]] KtErrorCode postInitialise() override;
  void activate() override;
  // Nothing while the race flow is idle.
  [[nodiscard]] KtErrorCode update(float dt) override;
  [[nodiscard]] KtErrorCode shutdown() override;
  // The race-initialise and race-restart work: every kind back to its start, and every entrant's
  // open spend requests forgotten.
  void reset();
  // Heaps by name from maps (tests pass their own maps, or set the managers' heaps directly).
  void findHeaps(KtMemoryMapManager& maps);
  // Registers the category's handlers on router (once).
  [[nodiscard]] KtErrorCode registerMessages(NetworkMessageRouter& router);

  StaticVsKartCollisionManager staticVsKart;
  SphereVsKartCollisionManager sphereVsKart;
  StarPickupManager starPickups;
  TeleportComponentManager teleports;
  PowerupGravityTriggerBoxManager gravityBoxes;
  PurchaseGateManager purchaseGates;
  ShortcutGateManager shortcutGates;
  MessageDelegate initialiseDelegate;
  MessageDelegate restartDelegate;
  RaceManagerSystem* raceManager = nullptr;  // its race-flow state; from the owner at initialise

private:
  void onRaceReset(MessageRecord* record);
  // The drivers see the selling gates from the race's initialise to the system's shutdown.
  void showToDrivers(bool on);
  GateAIObjects m_gateObjects{purchaseGates, shortcutGates};
  uint32_t factoryEntries(GameplayFactoryEntry* out);
  KtGameObjectDefinitions* m_definitions = nullptr;
  NetworkMessageRouter* m_router = nullptr;
};
