// Stand-ins for the game systems of later subsystems: each carries its name and type record
// and does nothing, until its subsystem replaces it. A few keep the little state that the
// framework itself reads (the race-exit flag, the batch-unload requests, the race time).
#pragma once

#include "achievements_system.h"
#include "developer_systems.h"
#include "game_subsystem.h"
#include "input/device_game_system.h"
#include "input/force_feedback_system.h"
#include "multiplayer_manager_system.h"
#include "network/net_race_coordinator.h"
#include "file_groups.h"
#include "message_system.h"
#include "race_flow_queries.h"
#include "state_suspend_controller.h"

#include "base/math/kt_matrix4.h"
#include "player.h"

#include <cstdint>

// The base of the race systems. The race manager calls the race hooks of the systems the race
// mode runs: activate as the race begins (after setting the enabled flag), deactivate as it
// ends (after clearing it).
class RaceGameSubsystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // Built disabled: only the race manager switches a race system on, for the races that list it.
  RaceGameSubsystem() { enabled = 0; }
  // As the world loads, for the listed systems: ask the spawn pools for what the race will spawn.
  virtual void requestSpawnables() {}
  virtual void onRaceActivate() {}
  virtual void onRaceDeactivate() {}
};

// A stand-in with its own type record; paused marks systems that run while the clock is paused.
#define GAME_STAND_IN_SYSTEM(Class, Base, paused)                                                  \
  class Class : public Base {                                                                     \
    GAME_DECLARE_SYSTEM_TYPE()                                                                    \
                                                                                                  \
  public:                                                                                         \
    Class() { runWhenPaused = (paused); }                                                         \
  }
// A stand-in that answers with its base's type record.
#define GAME_STAND_IN_SYSTEM_UNTYPED(Class, Base, paused)                                          \
  class Class : public Base {                                                                     \
  public:                                                                                         \
    Class() { runWhenPaused = (paused); }                                                         \
  }

namespace network {
GAME_STAND_IN_SYSTEM(NetworkSystem, GameSubsystem, 1);
} // namespace network
GAME_STAND_IN_SYSTEM(SaveSystemImplementation, GameSubsystem, 0);
// Keeps the lead player that the framework reads and the players a launch makes, until the
// players system lands.
class PlayersSystem : public GameSubsystem {
public:
  static constexpr uint32_t kMaxPlayers = 12;
  PlayersSystem();
  ~PlayersSystem() override;
  // The process's players system, null when none exists.
  static PlayersSystem* get();
  // Null when there is none (a player set here stays the caller's).
  Player* getLeadPlayer() const { return m_leadPlayer; }
  void setLeadPlayer(Player* player) { m_leadPlayer = player; }
  // Every player goes, the lead player too.
  void removeAllPlayers();
  // The local lead player, with a fresh profile.
  Player* createLeadPlayer();
  // A player of kind 1 (remote) on a session peer; null when all kMaxPlayers are in use.
  Player* createPlayer(int32_t kind, uint32_t networkId);
  uint32_t getPlayerCount() const { return m_count; }
  Player* getPlayer(uint32_t index) const { return index < m_count ? m_list[index] : nullptr; }

private:
  Player* m_leadPlayer = nullptr;
  Player* m_list[kMaxPlayers] = {};
  uint32_t m_count = 0;
  Player m_players[kMaxPlayers];
  PlayerProfile m_profiles[kMaxPlayers];
};
// The entrants a launch asks for, until the entrants system lands: the count and the slots it
// makes (RaceEntrants, which the framework reads).
class EntrantsSystem : public GameSubsystem {
public:
  EntrantsSystem();
  ~EntrantsSystem() override;
  // The process's entrants system, null when none exists.
  static EntrantsSystem* get();
  // The entrant count of the device's performance level.
  int32_t getEntrantCountSetting() const { return countSetting; }
  // requestedCount slots (1-12): the players first, in their order, then computer drivers.
  void createEntrants();
  int32_t countSetting = 8;
  int32_t requestedCount = 0;
};
GAME_STAND_IN_SYSTEM(SignInGameCentreImplementation, GameSubsystem, 0);
GAME_STAND_IN_SYSTEM(FacebookImplementationIOS, GameSubsystem, 0);
GAME_STAND_IN_SYSTEM(ImageDownloaderImplementationIOS, GameSubsystem, 0);
GAME_STAND_IN_SYSTEM(PerksSystem, GameSubsystem, 0);
GAME_STAND_IN_SYSTEM(RaceDataSystem, GameSubsystem, 0);
GAME_STAND_IN_SYSTEM(PostEventCameraSystem, RaceGameSubsystem, 0);
class Entrant;
class Kart;
// The computer drivers until the AI subsystem lands: each kart index may carry a scripted
// driver, a function that writes the kart's controls for the frame. A kart with one is driven
// by it (isDriverActive) until it is taken away.
class AIManagerSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr int32_t kMaxDrivers = 12;
  struct Outputs {
    float steer = 0.0f;
    float throttle = 0.0f;
    float brake = 0.0f;
    bool forwardFire = false;
    bool backwardFire = false;
    bool use = false;
    bool drop = false;
  };
  using Script = void (*)(void* context, const Kart& kart, Outputs& out);

  // script null takes the driver away; indices outside 0..11 are ignored.
  void setScriptedDriver(int32_t kartIndex, Script script, void* context);
  bool isDriverActive(int32_t kartIndex) const;
  // The scripted driver's controls for the kart (all zero without one).
  void getDriverOutputs(const Kart& kart, int32_t kartIndex, Outputs& out) const;
  // A kart collected a power-up / its held power-up changed: counted until the drivers read them.
  void onKartCollectedPowerup(int32_t kartIndex) { (void)kartIndex, ++powerupsCollected; }
  void onKartPowerupChanged(int32_t kartIndex) { (void)kartIndex, ++powerupChanges; }
  // A kart was hit by a weapon of a kind: counted until the drivers read it.
  void onKartHit(int32_t kartIndex, int32_t kind) { (void)kartIndex, lastHitKind = kind, ++hits; }
  // The rolling start hands the player's kart to its AI driver (true) and back (false); kept
  // until the AI drivers land.
  void setDriverActive(int32_t kartIndex, bool active) {
    if (kartIndex >= 0 && kartIndex < kMaxDrivers) m_handedOver[kartIndex] = active ? 1 : 0;
  }
  bool isHandedOver(int32_t kartIndex) const { return kartIndex >= 0 && kartIndex < kMaxDrivers && m_handedOver[kartIndex] != 0; }
  // The kart's driver starts afresh (counted).
  void resetDriverForKart(int32_t kartIndex) { (void)kartIndex, ++driverResets; }
  uint32_t hits = 0;
  int32_t lastHitKind = -1;
  uint32_t powerupsCollected = 0;
  uint32_t powerupChanges = 0;
  uint32_t driverResets = 0;

private:
  uint8_t m_handedOver[kMaxDrivers] = {};
  Script m_scripts[kMaxDrivers] = {};
  void* m_contexts[kMaxDrivers] = {};
};
class AchievementsSystem;
// Reports the profile's achievement state until the progression subsystem lands.
class UnlockSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // For every achievement of the player's profile: unlock when unlocked, else its progress;
  // then a flush. Nothing for a null player (or one without a profile).
  void reportAchievements(AchievementsSystem& achievements, Player* player);
};
namespace game {
GAME_STAND_IN_SYSTEM(RichPresenceSystem, GameSubsystem, 0);
} // namespace game
class CrowdComponent;
// Hands crowd messages to crowd components and learns when they are free again; until the
// crowd data lands it keeps what it was told.
class CrowdSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  void triggerMessage(CrowdComponent* component, int32_t message) {
    lastMessage = message;
    lastTriggered = component;
  }
  void onComponentFree(CrowdComponent* component) {
    lastFreed = component;
    ++freeCount;
  }
  int32_t lastMessage = -1;
  CrowdComponent* lastTriggered = nullptr;
  CrowdComponent* lastFreed = nullptr;
  uint32_t freeCount = 0;
};
GAME_STAND_IN_SYSTEM_UNTYPED(GamerPicTextureInterface, GameSubsystem, 0);
GAME_STAND_IN_SYSTEM(WorldObjectPlacementSystem, RaceGameSubsystem, 0);
GAME_STAND_IN_SYSTEM(WorldObjectSpawnSystem, RaceGameSubsystem, 0);
// The base of the two start sequences, which decide when the race leaves the grid.
class RaceStartSequenceGameSubsystem : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kStanding = 0;
  static constexpr uint32_t kRolling = 1;
  uint32_t startType = kStanding;  // set by the sequence's constructor
};
// Slipstreams, until the race modes land: while active, a kart close behind another at speed
// rides in its slipstream; the kart hears only the changes (setSlipstreaming).
class RaceSystemSlipstream : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  RaceSystemSlipstream();
  ~RaceSystemSlipstream() override;
  // The process's slipstream race system, null when none exists.
  static RaceSystemSlipstream* get();
  // Tells the kart when its slipstream state differs from on; nothing for a null kart.
  static void setInSlipstream(Kart* kart, bool on);
  // Measures every kart of the kart system and tells the changes (only while active).
  void updateKarts();
  uint8_t active = 0;
};
GAME_STAND_IN_SYSTEM(RaceSystemPickup, RaceGameSubsystem, 0);
GAME_STAND_IN_SYSTEM(RaceSystemWeapons, RaceGameSubsystem, 0);
GAME_STAND_IN_SYSTEM(RaceSystemRaceModifier, RaceGameSubsystem, 0);
// The race's effect spawner, until the race effects land: hands out handles (never 0) and keeps
// what it was last asked for.
class RaceSystemVFXSpawner : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  RaceSystemVFXSpawner();
  ~RaceSystemVFXSpawner() override;
  // The process's effect spawner, null when none exists.
  static RaceSystemVFXSpawner* get();
  uint32_t spawn(int32_t kind, const Kart* kart, uint32_t flag, const KtMatrix4& transform);
  void move(uint32_t handle, const Kart* kart, const KtMatrix4& transform);
  void stop(int32_t kind, uint32_t handle);
  uint32_t spawns = 0, moves = 0, stops = 0;
  int32_t lastKind = -1;
  uint32_t lastHandle = 0;
  KtMatrix4 lastTransform;
};
GAME_STAND_IN_SYSTEM(GameplayObjectSystem, GameSubsystem, 0);
// Fuel races, until the race modes land: switches on every kart's tank and hands fuel pick-ups
// and drops to the karts.
class RaceSystemFuel : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  RaceSystemFuel();
  ~RaceSystemFuel() override;
  // The process's fuel race system, null when none exists.
  static RaceSystemFuel* get();
  // Every kart of the kart system gets its tank, full at the starting fuel; active is set.
  void enableKarts();
  // A fuel pick-up refills the kart; a fuel drop takes from it. Nothing for a null kart.
  static void pickUp(Kart* kart, float amount);
  static void drop(Kart* kart);
  uint8_t active = 0;
};
GAME_STAND_IN_SYSTEM(RaceSystemTotalRacing, RaceGameSubsystem, 0);
GAME_STAND_IN_SYSTEM(RaceSystemPointsGate, RaceGameSubsystem, 0);
GAME_STAND_IN_SYSTEM(RaceSystemCatchTheTrophy, RaceGameSubsystem, 0);
GAME_STAND_IN_SYSTEM(RaceSystemPolePosition, RaceGameSubsystem, 0);
GAME_STAND_IN_SYSTEM(RaceSystemElimination, RaceGameSubsystem, 0);
GAME_STAND_IN_SYSTEM(RaceSystemEliminationClassic, RaceGameSubsystem, 0);
GAME_STAND_IN_SYSTEM(RaceSystemTimetrial, RaceGameSubsystem, 0);
GAME_STAND_IN_SYSTEM(DebugCameraSystem, GameSubsystem, 0);
GAME_STAND_IN_SYSTEM(PlayModifierSystem, RaceGameSubsystem, 0);
// The ghost kart's race system: a registered type of which no instance is made.
GAME_STAND_IN_SYSTEM(RaceSystemGhost, RaceGameSubsystem, 0);
GAME_STAND_IN_SYSTEM(AttachmentHelperSystem, GameSubsystem, 0);
namespace game {
GAME_STAND_IN_SYSTEM(VisualScriptingSystem, GameSubsystem, 0);
} // namespace game
GAME_STAND_IN_SYSTEM_UNTYPED(TrioAssetSystem, GameSubsystem, 0);
GAME_STAND_IN_SYSTEM(AnalyticsSystem, GameSubsystem, 1);

// Registered under the full name "VyrnetSystem".
class GameVyrnetSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  GameVyrnetSystem() { runWhenPaused = 1; }
};

// GameModule ticks it itself; its own update is the base's.
class NetRateLimitManager : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  void tick(float dt) { (void)dt; }
  // Raised when channel 0 becomes due; the stand-in never sends, so never raises it.
  static uint8_t s_flushRequested;
};

class RaceManagerSystem : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // 1 only while an exit or quit posts "RACE_FLOW_UNINITIALISE".
  uint8_t raceExit = 0;
  // The race flow's current state; a manager without a race flow (fixtures of the karts) answers
  // raceFlowState, which the test sets.
  int32_t getRaceFlowState() const { return raceFlow != nullptr ? raceFlow->getRaceFlowState() : raceFlowState; }
  RaceFlowQueries* raceFlow = nullptr;  // from the owner at initialise
  int32_t raceFlowState = 0;
  float raceTime = 0.0f;  // seconds in the running race, written each frame by the race flow
  uint8_t boostHold = 0;  // the race option that freezes a boost while the throttle is held
  uint8_t damageRule = 0;  // 1 no damage, 2 double damage
  const char* raceMode = nullptr;  // the current race's mode name ("Challenge", "Gates", ...); null: none
  int32_t raceRules = 0;  // the race settings' rules word: 3 asks for world-impact hits and no hard-hit animation
  uint8_t instantPowerups = 0;  // power-ups are ready without a roulette
  // The race's team order (team numbers, first the leading team) and finishing order (entrant
  // slots, first the winner), as the race flow keeps them.
  static constexpr int32_t kMaxOrder = 12;
  int32_t teamOrder[kMaxOrder] = {};
  int32_t teamCount = 0;
  int32_t finishingOrder[kMaxOrder] = {};
  int32_t finishedCount = 0;

  // The race begins: each race system the current race mode runs is enabled and activated, in
  // order (here, for the karts' fixtures, only the damage one; the race area's manager runs the
  // race mode's set-up). Twice is once.
  virtual void activateRaceSystems();
  // The race ends: the active systems are disabled and deactivated, last first.
  virtual void deactivateRaceSystems();
  // The damage race system (the race area's "RaceSystemDamage"), from the owner; a test may set it.
  RaceGameSubsystem* damageSystem = nullptr;

private:
  static constexpr uint32_t kMaxRaceSystems = 16;
  RaceGameSubsystem* m_raceSystems[kMaxRaceSystems] = {};
  uint32_t m_raceSystemCount = 0;

public:
  [[nodiscard]] KtErrorCode initialise() override;
  // Forgets the race systems (each ends its own race as it shuts down).
  [[nodiscard]] KtErrorCode shutdown() override;
};

