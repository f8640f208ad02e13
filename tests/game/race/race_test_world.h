// The race tests' fixture over the karts' one: the test track's race objects (eight kart spawn
// points and the finish line, race.xml), the race manager with its settings and the race flow,
// a main route along the circuit's centre line (so laps count), and eight karts (one player,
// seven computer drivers) spawned as KartTestWorld::spawn does. The computer drivers follow an
// AI line along the centre line, with the action forced (following the line) at seeded speeds
// unless a test lets them decide. Frames are 1/60 s steps of a booted game module: its clock and
// the synchronised clock, its own systems, then the race's (one system of the module): the race
// manager, the race flow, the start lights, the AI manager (its drivers follow the flow and
// drive the computer karts), then the karts, the physics and the cameras. Viewport 0's chase
// camera follows kart 0, and the race starts on the lights as the game's does. The track's
// pick-ups are spawned with the karts and updated after the physics step. Every bus event of
// the race flow and every state entered is logged; every pool is back at its start after each
// test.
#pragma once

#include "race_kart_test_world.h"

#include "ai/ai_world_system.h"
#include "ai/spline.h"
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_audio/cameras/camera_system.h"
#include "camera_audio/world_animation/mover_manager_system.h"
#include "framework/network_synchronized_clock.h"
#include "race/flow/kart_spawn_system.h"
#include "race/flow/race_flow_system.h"
#include "race/flow/race_manager.h"
#include "framework/race_settings.h"
#include "race/flow/race_start_sequences.h"
#include "race/pickups/race_system_pickup.h"
#include "race/race_system_damage.h"
#include "weapons/powerups/powerup_manager.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class GameTestWorld;

class RaceTestWorld : public RaceKartTestWorld {
public:
  static constexpr int kRaceKarts = 8;
  static constexpr float kStep = 1.0f / 60.0f;

  RaceTestWorld();
  ~RaceTestWorld() override;

  // The race's karts, their entrants and the race flow are registered; the race objects read.
  void SetUp() override;
  // The flow shut down, the karts and entrants gone; the pools back to zero.
  void TearDown() override;

  // The eight karts from the first eight spawn points with their entrants (kart 0 the player's);
  // computer drivers 1-7 follow the AI line at target speeds drawn from seed, the karts further
  // back the faster.
  // Viewport 0's chase camera takes kart 0 and the game values published by then.
  void spawnRace(uint32_t seed);
  // The race's karts come instead from the race manager's kart spawner as the race initialises,
  // each entrant's at the spawn point of the grid slot the settings assign it; driveRace takes them.
  void useKartSpawner();
  // The computer drivers' target speeds (drawn from seed), the view's chase camera and the start lights,
  // once raceKarts holds the race's karts.
  void driveRace(uint32_t seed);
  // What the game's kart system (left out of this fixture's race) does on the flow's restart:
  // the karts start their race over, so the grid, behind the line, starts lap 1 at its first
  // crossing. Tests that count laps call it with the restart.
  void restartRaceKarts();
  // The pick-up race system over the fixture's definitions with the track's pick-ups
  // (pickups.xml) spawned and a power-up manager whose roll always gives Overdrive (spawnRace
  // calls it; a test may call it before).
  void spawnPickups();
  // The damage race system over the fixture's definitions with the track's pit (pit_templates.xml,
  // pit.xml) spawned and the system switched on as a race activates it; step drives it.
  void spawnPit();
  // The track's moving objects (mover_templates.xml, movers.xml: the slabs the karts drive over,
  // the turntable, the lily pad, the walkway and the shockwave spawner) under the mover manager,
  // which step then advances by the race flow's time before the karts drive.
  void spawnTrackMovers();
  // A main route of volumes every 5 m along the circuit's centre line, starting at its start
  // line, in track space 0: karts spawned afterwards count their laps on it.
  void buildCircuitRoute();
  // After buildCircuitRoute: the route's racing line a metre above the same centre line (a knot
  // every 5 m, closed on the first), filed in the route's volumes, as projectiles steer by it.
  void buildCircuitLine();
  // The steering (-1 to 1) that brings kart towards the centre line's lane (metres right of it).
  static float steerToLane(const Kart& kart, float lane);
  // One 1/60 s frame of the game module: the clocks, the game's systems, then the race manager,
  // the race flow, the karts (when spawned) and the physics.
  void step();
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  // Steps until the flow enters state; false after maxFrames without it.
  bool runUntil(uint32_t state, int maxFrames);
  // The race-mode table of the thirteen names the code knows, "Race" first (index 0), published with
  // whatever values wait; forgotten at TearDown.
  void useRaceModes();
  // The log's lines since the last call, then cleared.
  std::vector<std::string> takeLog();
  // Synchronised seconds now.
  static float now() { return static_cast<float>(NetworkSynchronizedClock::get().getSynchronizedSeconds()); }

  RaceFlowSystem flow;
  RaceManager manager;
  RaceStartGridSequence startLights;
  CameraSystem cameras;
  CameraChaseComponent chaseCamera;
  ChaseCameraRig viewCamera{chaseCamera};
  RaceSettingsStore& settings = manager.settings;
  Player player;
  Entrant raceEntrants[kRaceKarts];
  Kart* raceKarts[kRaceKarts] = {};
  KtGameObjectInstances raceObjects{&KtMemorySystem::getDefault()};
  AIWorldSystem aiWorld{&KtMemorySystem::getDefault()};
  struct Driver {
    float speed = 0.0f;  // the driver's target speed
  } drivers[kRaceKarts];
  // The action the computer drivers take every frame, at their seeded speeds (-1: none forced,
  // the drivers choose their actions, speeds and power-ups themselves).
  int32_t forcedAction = 2;
  std::vector<std::string> log;
  bool spawned = false;
  std::unique_ptr<PowerupManager> powerups;
  std::unique_ptr<RaceSystemPickup> pickups;
  KtGameObjectInstances pickupObjects{&KtMemorySystem::getDefault()};
  std::vector<KtGameComponentHierarchy*> pickupRoots;
  std::unique_ptr<Spline> circuitLine;
  std::unique_ptr<RaceSystemDamage> damageRace;
  KtGameObjectInstances pitObjects{&KtMemorySystem::getDefault()};
  std::vector<KtGameComponentHierarchy*> pitRoots;
  MoverManagerSystem movers;
  std::vector<KtGameComponentHierarchy*> moverRoots;
  // The game module the frames step, booted as the fixture is made, before the karts' fixture
  // makes the bus and the game values the race uses; its own systems stay inactive.
  std::unique_ptr<GameTestWorld> game;

  // Builds the spawner's karts from the track's grid definition standing on the requested spawn
  // point (the test karts wear their drivers, so body, helmet and add-on are only numbered), and
  // takes them down again. Instance names made and destroyed, in order.
  class GridMaker : public KartSpawnSystem::ObjectMaker {
  public:
    explicit GridMaker(RaceTestWorld& world) : m_world(world) {}
    uint32_t make(const KartSpawnSystem::ObjectSpec& request) override;
    void destroy(uint32_t id) override;
    std::vector<std::string> made, destroyed;

  private:
    RaceTestWorld& m_world;
    std::vector<std::pair<uint32_t, Kart*>> m_karts;
  };
  // The track's "KartSpawn" objects (race.xml), made by useKartSpawner: their components list
  // themselves with the spawner.
  std::vector<KtGameComponentHierarchy*> spawnRoots;
  GridMaker gridMaker{*this};
  KartSpawnSystem kartSpawner{&pool};

private:
  class FrameSystem;
  // The race's part of a frame, run by the game module as its last system.
  void frameSystems(float dt);
  // The circuit's centre line as the main AI line ("ai_line_0", a closed loop, a knot every 10 m),
  // prepared for queries and filed under the route's volumes (a race without the route has none).
  void buildAiLine();
  void onEvent(MessageRecord* record);
  void logState();
  KtErrorCode m_bootCode = 0;
  MessageDelegate m_listeners[7];
  uint32_t m_loggedState = eRaceIdle;
};
