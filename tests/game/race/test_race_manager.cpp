// The race manager over the race tests' world: each race mode's set-up (systems in order, start,
// end conditions, comparators), the race systems switched on in order and off in reverse by the
// race-flow events, and a scripted three-lap race of eight karts from the grid to the points.
#include "race_test_world.h"

#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value.h"
#include "framework/multiplayer_manager_system.h"
#include "framework/viewport_camera_binder.h"
#include "framework/player.h"
#include "framework/players_system.h"
#include "framework/skid_mark_steps.h"
#include "framework/network/network_messaging.h"
#include "physics/kt_test_world.h"
#include "race/pickups/pickup_component.h"
#include "race/pickups/race_system_pickup.h"
#include "race/race_system_powerup.h"
#include "support/kt_test_step.h"
#include "weapons/powerups/powerup_manager.h"
#include "support/kt_capture_log.h"
#include "world/kt_component_init_context.h"

#include <string>
#include <vector>

namespace {
using Log = std::vector<std::string>;

// A race system that writes its switching into a log.
class Recorder : public RaceGameSubsystem {
public:
  void onRaceActivate() override { log->push_back("+" + name); }
  void onRaceDeactivate() override { log->push_back("-" + name); }
  std::string name;
  Log* log = nullptr;
};

class RaceManagerTest : public RaceTestWorld {
protected:
  static constexpr const char* kNames[RaceManager::kSystemCount] = {
      "Slipstream", "Damage", "Pickup", "Powerup", "Weapons", "RaceModifier", "Elimination", "Fuel", "PolePosition",
      "PointsGate", "Timetrial", "Grid", "Rolling", "PlayModifier", "VFXSpawner", "AudioObjects", "WorldObjectSpawn",
      "PostEventCamera", "CatchTheTrophy", "EliminationClassic", "TotalRacing"};
  void SetUp() override {
    RaceTestWorld::SetUp();
    if (HasFatalFailure()) return;
    for (uint32_t i = 0; i < RaceManager::kSystemCount; ++i) {
      recorders[i].name = kNames[i];
      recorders[i].log = &switched;
      manager.systems[i] = &recorders[i];
    }
  }
  void launch(const char* mode) {
    RaceSettings event = RaceSettings::forLaunch("Harbour Loop", static_cast<uint32_t>(RaceModeTable::findIndex(mode)), 3);
    settings.setSingleEvent(event);
    MessageRecord record;
    bus->post(&record, "WORLD_LOAD_BEGIN", sizeof(record));
  }
  void post(const char* name) {
    MessageRecord record;
    bus->post(&record, name, sizeof(record));
  }
  Log listed() const {
    Log names;
    for (uint32_t i = 0; i < manager.raceSystemCount(); ++i) names.push_back(static_cast<Recorder*>(manager.raceSystemAt(i))->name);
    return names;
  }
  Log ends() const {
    Log types;
    for (uint32_t i = 0; i < manager.raceEndCount(); ++i) types.push_back(manager.raceEndAt(i)->getType());
    for (uint32_t i = 0; i < manager.playerEndCount(); ++i) types.push_back(std::string("player ") + manager.playerEndAt(i)->getType());
    return types;
  }
  Recorder recorders[RaceManager::kSystemCount];
  Log switched;
};

TEST_F(RaceManagerTest, EachRaceModeRunsItsSetUp) {
  useRaceModes();
  const Log common = {"Grid", "Slipstream", "Damage", "Pickup", "Powerup", "Weapons", "RaceModifier"};
  const auto with = [&](Log head, Log tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const struct Case {
    const char* mode;
    Log systems;
    Log ends;
    uint32_t comparators[4];
    uint8_t rankByScore;
  } kCases[] = {
      {"Race", common, {"playersfinished", "player lapscomplete"}, {0, 7, 2, 2}, 0},
      {"Elimination", with(common, {"Elimination"}), {"playersfinished", "lastmanstanding"}, {6, 7, 4, 2}, 0},
      {"Refuel", {"Grid", "Slipstream", "Damage", "Pickup", "Powerup", "Weapons", "Fuel", "RaceModifier"},
       {"playersfinished", "player lapscomplete"}, {0, 7, 2, 2}, 0},
      {"Pole Position", with(common, {"PolePosition"}), {"playersfinished", "player scorelimit"}, {1, 7, 0, 1}, 1},
      {"Gates", {"Grid", "Slipstream", "Damage", "Pickup", "Powerup", "Weapons", "PointsGate", "RaceModifier"},
       {"playersfinished", "player scorelimit"}, {1, 7, 4, 1}, 0},
      {"Time Trial", {"Rolling", "Pickup", "Powerup", "Weapons", "Timetrial"}, {"forcefinish"}, {3, 4, 4, 2}, 0},
      {"Challenge", common, {"playersfinished", "player lapscomplete"}, {0, 7, 2, 2}, 0},
      {"Boss", common, {"playersfinished", "player lapscomplete"}, {0, 7, 2, 2}, 0},
      {"Catch The Trophy", with(common, {"CatchTheTrophy"}), {"playersfinished", "player scorelimit"}, {1, 7, 0, 1}, 1},
      // equal points by the order of going out
      {"Classic Elimination", with(common, {"EliminationClassic"}), {"playersfinished"}, {1, 7, 6, 1}, 0},
      // its score, or its laps when no badge gives the score
      {"Total Racing", with(common, {"TotalRacing"}), {"playersfinished", "player scorelimit", "player lapscomplete"}, {1, 7, 0, 1}, 1},
      {"Points Race", common, {"playersfinished", "player lapscomplete"}, {1, 7, 0, 1}, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    launch(c.mode);
    EXPECT_EQ(listed(), c.systems);
    EXPECT_EQ(ends(), c.ends);
    EXPECT_EQ(manager.results.primary(), c.comparators[0]);
    EXPECT_EQ(manager.results.secondary(), c.comparators[1]);
    EXPECT_EQ(manager.results.tertiary(), c.comparators[2]);
    EXPECT_EQ(manager.results.live(), c.comparators[3]);
    EXPECT_EQ(manager.rankByScore, c.rankByScore);
    EXPECT_EQ(manager.startType, std::string(c.mode) == "Time Trial" ? 1u : 0u);
    post("RACE_FLOW_UNINITIALISE");
    EXPECT_EQ(manager.raceSystemCount(), 0u);
    EXPECT_EQ(manager.raceEndCount(), 0u);
  }
  // the time trial's own mark on the settings
  launch("Time Trial");
  EXPECT_EQ(settings.getCurrent().modeValue, 1u);
  post("RACE_FLOW_UNINITIALISE");
}

// A mode without a set-up would wait on its grid for ever: it races "Race"'s, with a log line.
// The index of no mode installs nothing.
TEST_F(RaceManagerTest, AModeWithoutASetUpRacesTheRaceSetUp) {
  useRaceModes();
  KtCaptureLog captured;
  launch("Double Time");
  EXPECT_TRUE(captured.contains("race mode \"Double Time\" has no set-up")) << captured.text();
  EXPECT_EQ(listed(), (Log{"Grid", "Slipstream", "Damage", "Pickup", "Powerup", "Weapons", "RaceModifier"}));
  post("RACE_FLOW_UNINITIALISE");
  settings.getCurrent().raceMode = RaceModeTable::kNone;
  manager.runSetup();
  EXPECT_EQ(manager.raceSystemCount(), 0u);
  EXPECT_EQ(manager.raceEndCount(), 0u);
}

// Networked, the set-ups add the out-of-time condition (60 s when the value is absent) after
// their first; offline a "Challenge" gets the daily challenge's time limit instead.
TEST_F(RaceManagerTest, ASessionAddsOutOfTimeAndAnOfflineChallengeItsTimeLimit) {
  useRaceModes();
  manager.challengeTarget = 95.0f;
  launch("Challenge");
  EXPECT_EQ(ends(), (Log{"playersfinished", "timeLimit", "player lapscomplete"}));
  EXPECT_FLOAT_EQ(manager.timeLimit.timeLimit, 95.0f);
  post("RACE_FLOW_UNINITIALISE");
  LoopbackNetworkHub hub(1);
  NetworkMessaging host(&hub, 1);
  NetworkMessaging* offline = manager.network;
  manager.network = &host;
  for (const char* mode : {"Challenge", "Elimination"}) {
    SCOPED_TRACE(mode);
    launch(mode);
    EXPECT_EQ(manager.raceEndAt(1)->getType(), std::string("outoftime"));
    EXPECT_FLOAT_EQ(manager.outOfTime.autoFinishTime, 60.0f);
    post("RACE_FLOW_UNINITIALISE");
  }
  manager.network = offline;
}

// The race initialises: the listed systems, the four every race appends and the post-event
// camera switch on in order; the race ends: off in reverse. Without a post-event camera the
// removal reports 2 and the deactivation still runs. A full list takes nothing more (12).
TEST_F(RaceManagerTest, SystemsSwitchOnInOrderAndOffInReverse) {
  useRaceModes();
  launch("Gates");
  post("RACE_FLOW_INITIALISE");
  const Log on = {"+Grid", "+Slipstream", "+Damage", "+Pickup", "+Powerup", "+Weapons", "+PointsGate", "+RaceModifier",
                  "+PlayModifier", "+VFXSpawner", "+AudioObjects", "+WorldObjectSpawn", "+PostEventCamera"};
  EXPECT_EQ(switched, on);
  EXPECT_EQ(recorders[RaceManager::kDamage].enabled, 1);
  EXPECT_EQ(manager.enabled, 1);
  switched.clear();
  post("RACE_FLOW_UNINITIALISE");
  Log off;
  for (auto it = on.rbegin(); it != on.rend(); ++it) off.push_back("-" + it->substr(1));
  EXPECT_EQ(switched, off);
  EXPECT_EQ(recorders[RaceManager::kDamage].enabled, 0);
  EXPECT_EQ(manager.enabled, 0);

  manager.systems[RaceManager::kPostEventCamera] = nullptr;
  launch("Race");
  post("RACE_FLOW_INITIALISE");
  switched.clear();
  {
    KtErrorScope scope;
    manager.deactivateRaceSystems();
    EXPECT_EQ(scope.code, KtErr::kNotFound);
  }
  EXPECT_EQ(switched.size(), 11u) << "every system still switched off";
  post("RACE_FLOW_UNINITIALISE");

  for (uint32_t i = 0; i < RaceManager::kMaxRaceSystems; ++i) ASSERT_EQ(manager.addRaceSystem(&recorders[0]), 0);
  KtErrorScope scope;
  EXPECT_EQ(manager.addRaceSystem(&recorders[1]), KtErr::kNoMemory);
  EXPECT_EQ(manager.raceSystemCount(), RaceManager::kMaxRaceSystems);
  for (uint32_t i = 0; i < RaceManager::kMaxRaceEnds; ++i) ASSERT_EQ(manager.addRaceEndCondition(i), 0);
  EXPECT_EQ(manager.addRaceEndCondition(0), KtErr::kNoMemory);
  post("RACE_FLOW_UNINITIALISE");
}
// The race's skid marks are cleared as it initialises and restarts; the grid and the intro show
// one view, the race from the lights on the local players' split screen.
TEST_F(RaceManagerTest, SkidMarksClearAndTheViewsFollowTheRace) {
  struct Skids : SkidMarkSteps {
    void reloadMaterials() override {}
    void clearAll() override { ++cleared; }
    int cleared = 0;
  } skids;
  MultiplayerManagerSystem views;
  const uint32_t playersBefore = RaceEntrants::get().localPlayers;
  RaceEntrants::get().localPlayers = 2;
  manager.skidMarks = &skids;
  manager.multiplayer = &views;
  useRaceModes();
  launch("Race");
  const struct Step {
    const char* event;
    int cleared;
    int32_t layout;
  } kSteps[] = {
      {"RACE_FLOW_INITIALISE", 1, MultiplayerManagerSystem::kSingleView},
      {"RACE_FLOW_ENTER", 1, MultiplayerManagerSystem::kSingleView},
      {"RACE_FLOW_BEGIN", 1, MultiplayerManagerSystem::kTwoViews},
      {"RACE_FLOW_RESTART", 2, MultiplayerManagerSystem::kSingleView},
  };
  for (const Step& step : kSteps) {
    post(step.event);
    EXPECT_EQ(skids.cleared, step.cleared) << step.event;
    EXPECT_EQ(views.getLayout(), step.layout) << step.event;
  }
  post("RACE_FLOW_UNINITIALISE");
  manager.skidMarks = nullptr;
  manager.multiplayer = nullptr;
  RaceEntrants::get().localPlayers = playersBefore;
}

// The race set-up's two multiplayer steps: once the karts stand, the local player's entrant
// shows viewport 0; after the skid marks are cleared, the camera layer object's camera goes on
// its viewport.
TEST_F(RaceManagerTest, TheRaceSetUpGivesTheViewportsTheirPlayersAndCameras) {
  struct Skids : SkidMarkSteps {
    void reloadMaterials() override {}
    void clearAll() override { ++cleared; }
    int cleared = 0;
  } skids;
  struct Cameras : ViewportCameraBinder {
    const KtWorldObjectId* findObject(const char* name) const override {
      return std::string(name) == "MainLayer_GameCamera" ? &layer : nullptr;
    }
    KtErrorCode bindViewportCamera(uint32_t viewport, const KtWorldObjectId&) override {
      bound.push_back({viewport, skids->cleared, RaceEntrants::get().findEntrantInViewport(0)});
      return 0;
    }
    struct Bound {
      uint32_t viewport;
      int skidsCleared;
      RaceEntrantSlot* shown;
    };
    const Skids* skids = nullptr;
    KtWorldObjectId layer;
    std::vector<Bound> bound;
  } cameras;
  cameras.skids = &skids;
  PlayersSystem players;
  RaceEntrants::get().reset();
  RaceEntrantSlot* computer = RaceEntrants::get().add(std::make_unique<RaceEntrantSlot>(0, 0, true));
  RaceEntrantSlot* local = RaceEntrants::get().add(std::make_unique<RaceEntrantSlot>(1, 0, false));
  local->player = players.createPlayer(Player::kLocal, 0);
  MultiplayerManagerSystem views;
  views.setCameraBinder(&cameras);
  manager.skidMarks = &skids;
  manager.multiplayer = &views;
  useRaceModes();
  launch("Race");
  post("RACE_FLOW_INITIALISE");
  ASSERT_EQ(cameras.bound.size(), 1u);
  EXPECT_EQ(cameras.bound[0].viewport, 0u);
  EXPECT_EQ(cameras.bound[0].skidsCleared, 1) << "the cameras are bound after the skid marks are cleared";
  EXPECT_EQ(cameras.bound[0].shown, local) << "and after the player's entrant took its viewport";
  EXPECT_EQ(computer->viewportMask, 0u);
  post("RACE_FLOW_UNINITIALISE");
  manager.skidMarks = nullptr;
  manager.multiplayer = nullptr;
  RaceEntrants::get().reset();
  players.removeAllPlayers();
}

// Entering the race and restarting it put the power-ups' race state (the safety car on the road)
// and the pick-ups (the finish line's marker) back as a race starts.
TEST_F(RaceManagerTest, PowerUpsAndPickUpsStartOverOnEnterAndRestart) {
  RaceSystemPowerup powerups;
  ASSERT_EQ(powerups.initialise(), 0);
  ASSERT_NE(powerups.getPowerupManager(), nullptr);
  RaceSystemPickup pickups;
  FinishLineComponent line(&pickups);
  pickups.setFinishLine(&line);
  manager.systems[RaceManager::kPowerup] = &powerups;
  manager.systems[RaceManager::kPickup] = &pickups;
  useRaceModes();
  launch("Race");
  post("RACE_FLOW_INITIALISE");
  for (const char* event : {"RACE_FLOW_ENTER", "RACE_FLOW_RESTART"}) {
    WeaponPowerupComponent* safetyCar = reinterpret_cast<WeaponPowerupComponent*>(&line);  // only compared, never used
    powerups.getPowerupManager()->activeSafetyCar = safetyCar;
    (void)line.setViewportMask(0);  // not bound: kept
    post(event);
    EXPECT_EQ(powerups.getPowerupManager()->activeSafetyCar, nullptr) << event;
    EXPECT_EQ(line.getViewportMask(), FinishLineComponent::kAllPlayers) << event;
  }
  post("RACE_FLOW_UNINITIALISE");
  pickups.clearFinishLine(&line);
  manager.systems[RaceManager::kPowerup] = &recorders[RaceManager::kPowerup];
  manager.systems[RaceManager::kPickup] = &recorders[RaceManager::kPickup];
  EXPECT_EQ(powerups.shutdown(), 0);
}
} // namespace

namespace {
// Bumped only with a reason given in the commit: the karts, the physics, the track, the race
// flow or the race manager moved.
constexpr uint64_t kScriptedRaceHash = 0xaf1ee0b4efe52916ull;

class ScriptedRace : public RaceTestWorld, public ::testing::WithParamInterface<int> {
protected:
  ScriptedRace() : workers(GetParam()) {
    if (GetParam() > 0) {
      desc.collisionWorkerSet = workers.set();
      desc.simulationWorkerSets[0] = workers.set();
      desc.simulationWorkerSets[1] = workers.set();
    }
  }
  KtTestWorkers workers;
};

// Three laps of eight karts, spawned by the race manager on the grid the settings assign: the
// player's finish ends the race, every driver gets one driver-finished message (those still
// racing an estimated one), the finishers rank by time, places past the points list win nothing,
// and the race's end takes the karts down and leaves nothing behind.
TEST_P(ScriptedRace, ThreeLapsFromTheGridToThePoints) {
  setTyped("championships.PointsForWin", GameValueCode::kIntList, "10,8,6,4,2");
  useRaceModes();
  useDrivingTuning();  // publishes again: the karts' tuning keeps this database
  RaceModeTable::reset();
  RaceModeTable::load(values.get());
  buildCircuitRoute();
  useKartSpawner();
  KartEventCount finishes(*bus, "RACE_EVENT_DRIVER_FINISHED");
  // the player's score record: the manager runs its lap clock every frame
  EntrantScore lapScore(&raceEntrants[0]);
  raceEntrants[0].raceScore = &lapScore;
  settings.setSingleEvent(RaceSettings::forLaunch("Harbour Loop", 0, 3));
  for (const char* event : {"WORLD_LOAD_BEGIN", "RACE_FLOW_INITIALISE"}) {
    MessageRecord record;
    bus->post(&record, event, sizeof(record));
  }
  // Grid order 0: the computer drivers by slot, the player without a grid perk behind them.
  for (int i = 0; i < kRaceKarts; ++i) EXPECT_EQ(raceEntrants[i].score.gridPosition, i == 0 ? kRaceKarts - 1 : i - 1) << i;
  ASSERT_EQ(kartSpawner.getSpawnedCount(), static_cast<uint32_t>(kRaceKarts)) << "every entrant's kart spawned as the race initialises";
  EXPECT_EQ(gridMaker.made[0], "driverhelmet_7") << "the player's driver first, on the last slot";
  driveRace(20261213u);
  flow.requestRestartAsHost();
  restartRaceKarts();
  flow.requestState(eRaceStarting);
  steps(1);
  const KtConsoleArgs none(&KtMemorySystem::getDefault());
  ASSERT_EQ(flow.onStartRace(none, ""), 0) << "started from the console until the start sequences land";
  ASSERT_EQ(flow.getState(), static_cast<uint32_t>(eRaceRunning));
  (void)takeLog();
  int frames = 0;
  for (; frames < 60 * 240 && flow.getState() == eRaceRunning; ++frames) {
    pedals(raceKarts[0], 1.0f, 0.0f, steerToLane(*raceKarts[0], 3.5f));  // past the computer karts on the line
    step();
  }
  ASSERT_GT(flow.getEnterTime(eRaceFinished), 0.0f) << "no finish after " << frames << " frames";
  EXPECT_EQ(finishes.count, kRaceKarts) << "one message a driver";
  const RaceResultsTable& results = manager.results;
  ASSERT_EQ(results.count(), static_cast<uint32_t>(kRaceKarts));
  const uint32_t kPoints[kRaceKarts] = {10, 8, 6, 4, 2, 0, 0, 0};
  uint64_t hash = 1469598103934665603ull;
  bool estimatedSeen = false, playerFinished = false;
  float lastFinish = 0.0f;
  for (uint32_t i = 0; i < results.count(); ++i) {
    const RaceResult& r = *results.finalAt(i);
    SCOPED_TRACE("place " + std::to_string(i));
    EXPECT_EQ(r.awardedPoints, kPoints[i]);
    if (i > 0 && r.estimated == results.finalAt(i - 1)->estimated) {
      EXPECT_GE(r.finishTime, results.finalAt(i - 1)->finishTime) << "by finish time";
    }
    if (estimatedSeen) {
      EXPECT_EQ(r.estimated, 1) << "estimated results come last";
    }
    if (r.estimated != 0) {
      EXPECT_GT(r.finishTime, lastFinish) << "an estimate adds the laps left at a pace, never the race's end time";
    } else {
      lastFinish = r.finishTime;
    }
    estimatedSeen = estimatedSeen || r.estimated != 0;
    playerFinished = playerFinished || (r.entrant == &raceEntrants[0] && r.estimated == 0);
    const int32_t slot = r.entrant->slotIndex;
    hash = kt_test::fnv(hash, &slot, sizeof(slot));
    hash = kt_test::fnv(hash, &r.finishTime, sizeof(r.finishTime));
    hash = kt_test::fnv(hash, &r.estimated, sizeof(r.estimated));
  }
  EXPECT_TRUE(playerFinished);
  // its fastest finished lap is the one the player's result carries
  ASSERT_GE(lapScore.bestLap, 1);
  ASSERT_LE(lapScore.bestLap, 3);
  EXPECT_GT(lapScore.getBestLapTime(), 10.0f);
  for (uint32_t i = 0; i < results.count(); ++i)
    if (results.finalAt(i)->entrant == &raceEntrants[0]) {
      EXPECT_FLOAT_EQ(results.finalAt(i)->bestLap, lapScore.getBestLapTime());
    }
  raceEntrants[0].raceScore = nullptr;
  for (const Kart* kart : raceKarts) {
    const KtMatrix4 body = kart->getPhysics().getTransform();
    hash = kt_test::fnv(hash, &body, sizeof(body));
  }
  EXPECT_EQ(hash, kScriptedRaceHash) << std::hex << "0x" << hash << " (workers " << GetParam() << ", frames " << std::dec << frames << ")";
  // the results, their end and back to idle, the karts still standing until the race is left
  ASSERT_TRUE(runUntil(eRaceIdle, 60 * 10));
  const Log after = takeLog();
  const Log states = {"state 5", "state 6", "state 7", "state 0"};
  Log seen;
  for (const std::string& line : after)
    if (line.rfind("state ", 0) == 0) seen.push_back(line);
  EXPECT_EQ(seen, states);
  EXPECT_EQ(kartSpawner.getSpawnedCount(), static_cast<uint32_t>(kRaceKarts));
  MessageRecord leave;
  bus->post(&leave, "RACE_FLOW_UNINITIALISE", sizeof(leave));
  EXPECT_EQ(manager.raceSystemCount(), 0u);
  EXPECT_EQ(flow.getState(), static_cast<uint32_t>(eRaceIdle));
  EXPECT_EQ(kartSpawner.getSpawnedCount(), 0u);
  for (const Kart* kart : raceKarts) EXPECT_EQ(kart, nullptr) << "the race's end takes its karts down";
  ASSERT_EQ(gridMaker.destroyed.size(), 3u * kRaceKarts);
  EXPECT_EQ(gridMaker.destroyed[0], "triggerkart_7") << "each kart before its driver";
  EXPECT_EQ(gridMaker.destroyed[1], "driver_7");
  EXPECT_EQ(gridMaker.destroyed[2], "driverhelmet_7");
}

INSTANTIATE_TEST_SUITE_P(Workers, ScriptedRace, ::testing::Values(0, 3));
} // namespace
