// Stand-ins for the game systems of later subsystems: each carries its name and type record
// and does nothing, until its subsystem replaces it. A few keep the little state that the
// framework itself reads (the race-exit flag, the batch-unload requests, the race time).
#pragma once

#include "achievements_system.h"
#include "analytics/analytics_system.h"
#include "developer_systems.h"
#include "game_subsystem.h"
#include "input/device_game_system.h"
#include "input/force_feedback_system.h"
#include "multiplayer_manager_system.h"
#include "network/net_race_coordinator.h"
#include "network/net_rate_limit_manager.h"
#include "file_groups.h"
#include "entrants_system.h"
#include "message_system.h"
#include "race_data_system.h"
#include "race_flow_queries.h"
#include "state_suspend_controller.h"

#include "base/containers/kt_vector.h"
#include "base/math/kt_matrix4.h"
#include "player.h"
#include "online/rich_presence_system.h"
#include "online/sign_in_game_centre.h"
#include "online/vyrnet_system.h"
#include "save/save_system_implementation.h"
#include "social/facebook_implementation_ios.h"
#include "social/image_downloader_implementation_ios.h"
#include "players_system.h"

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
// The network system's place in the game module: the network area's system derives from it and
// the pages below that area start and stop networking through it. The stand-in has no network.
class NetworkSystem : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  NetworkSystem() { runWhenPaused = 1; }
  // mode 0 LAN over UDP, 1 GameKit; false when networking could not start (never here).
  virtual bool startNetworking(uint8_t mode) {
    (void)mode;
    return false;
  }
  virtual void stopNetworking(bool graceful) { (void)graceful; }
};
} // namespace network
class Entrant;
class Kart;
class AchievementsSystem;
// The unlock system's place in the game module: the progression area's UnlockSystem derives
// from it. Without that area it reports the profile's achievement state as it stands.
class UnlockSystemBase : public GameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  // Reports every achievement of the player to the achievement service again, then submits.
  // Here: each of the profile's listed achievements, unlocked or its percent. Nothing for a null
  // player (or one without a profile).
  virtual void resyncAchievements(Player* player);
};
// The base of the two start sequences, which decide when the race leaves the grid.
class RaceStartSequenceGameSubsystem : public RaceGameSubsystem {
  GAME_DECLARE_SYSTEM_TYPE()

public:
  static constexpr uint32_t kStanding = 0;
  static constexpr uint32_t kRolling = 1;
  uint32_t startType = kStanding;  // set by the sequence's constructor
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
  // The current race's laps; false for a manager without race settings (the karts' fixtures).
  virtual bool getRaceLaps(uint32_t& laps) const {
    (void)laps;
    return false;
  }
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

