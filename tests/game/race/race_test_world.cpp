// The race tests' fixture: the race flow over the karts' test track with eight karts.
#include "race_test_world.h"

#include "ai/ai_driver.h"
#include "ai/ai_spline_set.h"
#include "race_ai_tuning.h"
#include "base/core/memory/kt_pool_new.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/value/kt_ivalue_container.h"
#include "base/value/kt_short_name.h"
#include "base/value/kt_value.h"
#include "base/xml/kt_xml_reader.h"
#include "framework/database/race_mode_table.h"
#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "game/framework/game_test_world.h"
#include "kt_kart_circuit.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"
#include "world/kt_component_init_context.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
// Runs a race of eight karts with the real flow, manager, start lights, drivers, cameras and
// pick-ups, on the frames of a booted game module. SetUp() connects the systems; the build and
// spawn methods then add what a test needs, the route before the racing line, and driveRace()
// last, once all the karts exist. step() runs a module frame, which comes back through FrameSystem
// into frameSystems(). Flow messages and state changes gather in one log that takeLog() empties.
// TearDown() removes objects before the systems they belong to.
const char* const kFlowEvents[7] = {"RACE_FLOW_ENTER",    "RACE_FLOW_BEGIN",        "RACE_FLOW_START",       "RACE_FLOW_FINISHED",
                                    "RACE_FLOW_RESTART",  "RACE_FLOW_INITIALISE",   "RACE_FLOW_UNINITIALISE"};
} // namespace

// Finds the nearest centre-line point by sampling the lap in 2 m steps, height ignored, then aims
// 8 m further on, shifted sideways by lane. The target is expressed in the kart's own axes, so the
// result depends on its heading as well as its place.
float RaceTestWorld::steerToLane(const Kart& kart, float lane) {
  const KtMatrix4 m = kart.getPhysics().getTransform();
  const KtVector4 p = m.col[3];
  float best = 1e30f, at = 0.0f;
  for (float s = 0.0f; s < KtKartCircuit::length(); s += 2.0f) {
    const KtKartCircuit::Frame f = KtKartCircuit::centre(s);
    const float d = (f.x - p.x) * (f.x - p.x) + (f.z - p.z) * (f.z - p.z);
    if (d < best) best = d, at = s;
  }
  const KtKartCircuit::Frame ahead = KtKartCircuit::centre(at + 8.0f);
  const float tx = ahead.x + lane * ahead.rx - p.x, tz = ahead.z + lane * ahead.rz - p.z;
  const float side = tx * m.col[0].x + tz * m.col[0].z, fwd = tx * m.col[2].x + tz * m.col[2].z;
  // The absolute value keeps the angle within a quarter turn even when the target lies behind, and
  // the small term keeps the second argument above zero. A target 1 m along the kart's x axis and
  // 8 m ahead gives about -0.12.
  const float steer = -std::atan2(side, std::fabs(fwd) + 1e-3f);
  return steer > 1.0f ? 1.0f : (steer < -1.0f ? -1.0f : steer);
}

namespace {
// Keys and values alternate and a null ends the table; SetUp() walks it two entries at a time, so
// a key without its value would shift all that follow.
const char* const kGridCamera[] = {"start_modes.grid.camera.distance", "6.0", "start_modes.grid.camera.height", "1.5",
                                   "start_modes.grid.camera.maxTime", "3.0", "start_modes.grid.camera.blendTime", "1.0",
                                   "start_modes.grid.camera.startRotation", "-30.0", "start_modes.grid.camera.endRotation",
                                   "150.0", "start_modes.grid.camera.finalHeight", "2.5", "start_modes.grid.camera.finalDistance",
                                   "7.0", "start_modes.grid.camera.distanceChangeStartTime", "1.0", nullptr};
// Set 0 is labelled default_slow and set 1 default_fast in SetUp(); the fast one sits further back
// with a wider view.
const char* const kChaseSets[] = {"camera.chase3.chaseparams2_0.cam_pos_offset_y", "2.2",
                                  "camera.chase3.chaseparams2_0.cam_pos_offset_z", "-5.5",
                                  "camera.chase3.chaseparams2_0.look_at_offset_y", "1.0",
                                  "camera.chase3.chaseparams2_0.look_at_offset_z", "2.0",
                                  "camera.chase3.chaseparams2_0.fov", "60.0",
                                  "camera.chase3.chaseparams2_0.rotationDamping", "0.15",
                                  "camera.chase3.chaseparams2_0.minTiltAngle", "-20.0",
                                  "camera.chase3.chaseparams2_0.maxTiltAngle", "20.0",
                                  "camera.chase3.chaseparams2_1.cam_pos_offset_y", "2.0",
                                  "camera.chase3.chaseparams2_1.cam_pos_offset_z", "-6.5",
                                  "camera.chase3.chaseparams2_1.look_at_offset_z", "3.0",
                                  "camera.chase3.chaseparams2_1.fov", "68.0",
                                  "camera.chase3.chaseparams2_1.rotationDamping", "0.25",
                                  "camera.chase3.chaseparams2_1.minTiltAngle", "-20.0",
                                  "camera.chase3.chaseparams2_1.maxTiltAngle", "20.0",
                                  nullptr};
} // namespace

// The race's systems as one system of the game module: each frame after the game's own.
class RaceTestWorld::FrameSystem : public GameSubsystem {
public:
  explicit FrameSystem(RaceTestWorld& world) : m_world(world) { enabled = 1; }
  // Failures inside the frame are reported by the test assertions there, so the module is told of
  // success in any case.
  [[nodiscard]] KtErrorCode update(float dt) override {
    m_world.frameSystems(dt);
    return 0;
  }

private:
  // A plain reference to the fixture, which is why TearDown() resets the game before it touches
  // anything the frame uses.
  RaceTestWorld& m_world;
};

// The game boots before a test's own members are made, so that what they register (a players
// system, a trigger dispatcher) is the process's rather than the game's; the bus and the game
// values the karts' fixture makes in SetUp become the process's too. The game's systems, never
// activated, stay out of the race.
RaceTestWorld::RaceTestWorld() : game(std::make_unique<GameTestWorld>()) {
  game->valuesReadyAtBoot = false;
  // A fatal assertion can't be used in a constructor, so the code is kept for SetUp() to check.
  m_bootCode = game->boot();
}

RaceTestWorld::~RaceTestWorld() = default;

void RaceTestWorld::SetUp() {
  ASSERT_EQ(m_bootCode, 0) << "the game module boots";
  RaceKartTestWorld::SetUp();
  // A fatal assertion in the base SetUp() returns from that function alone; without this check the
  // setup would go on over a half-made fixture.
  if (HasFatalFailure()) return;
  // as the game's kart system does: the game's message groups hold the karts' message ids
  system->bindMessages();
  {
    // Joins the game's own systems, so game->frame() in step() is what drives the race.
    FrameSystem* frame = ktPoolNew<FrameSystem>(game->game->getHeap(), *this);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(game->game->addSystem(frame, "RaceTestWorld"), 0);
  }
  const std::string text = trackFile("race.xml");
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  ASSERT_EQ(reader.begin(), 0);
  ASSERT_EQ(raceObjects.readXml(reader), 0) << "race.xml";
  (void)reader.end();
  kartSpawner.setDefinitions(&defs);
  ASSERT_EQ(kartSpawner.initialise(), 0);
  ASSERT_EQ(kartSpawner.postInitialise(), 0);
  NetworkSynchronizedClock::get().setSeconds(0.0);
  // Both race managers share this flow: the karts' race, and manager, which frameSystems()
  // updates. The flow points back at manager alone.
  race.raceFlow = &flow;
  manager.raceFlow = &flow;
  flow.raceManager = &manager;
  ASSERT_EQ(manager.initialise(), 0);
  // Subscribed before flow.initialise(), so that messages sent from there on reach the log. One
  // callback serves all seven and tells them apart by hash.
  for (int i = 0; i < 7; ++i) {
    m_listeners[i].callback = MessageDelegate::Callback::fromMember(this, &RaceTestWorld::onEvent);
    ASSERT_EQ(bus->subscribe(kFlowEvents[i], &m_listeners[i]), 0);
  }
  ASSERT_EQ(flow.initialise(), 0);
  // The real drivers follow the race flow and drive the computer karts along the AI world's line.
  ASSERT_EQ(aiWorld.create(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault()), 0);
  // The drivers are handed the AI world, so it has to be created first.
  ASSERT_EQ(ai.create(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), &aiWorld), 0);
  for (const RaceAiTuning::Value& v : RaceAiTuning::kKartValues) {
    // A two-class value such as ai.speed.AI_raceSpeedTarget goes under both _kart.Interpolated_0
    // and _kart.Interpolated_1, with the same text; a single one goes under _kart.Common_0.
    setValue((std::string(v.twoClasses ? "_kart.Interpolated_0." : "_kart.Common_0.") + v.key).c_str(), v.text);
    if (v.twoClasses) setValue((std::string("_kart.Interpolated_1.") + v.key).c_str(), v.text);
  }
  // Bit n of an instance mask stands for instance n: 1 gives avoidance_0 here, and 3 below gives
  // the two chase camera sets.
  setMask("ai_dev.avoidance._avoidance_instancebitmask0_", 1);
  setTyped("ai_dev.avoidance.avoidance_0._metadata_", GameValueCode::kString, "karts");
  for (const RaceAiTuning::Value& v : RaceAiTuning::kAvoidance) setValue(v.key, v.text);
  startLights.raceFlow = &flow;
  startLights.skipLightsSetting = 0;
  // An empty callback lets the lights run through their sequence without sound.
  startLights.playSound = [](int32_t, int32_t) {};
  ASSERT_EQ(cameras.initialiseWith(&pool, &pool, nullptr), 0);
  ASSERT_EQ(cameras.addChaseComponent(&chaseCamera), 0);
  ASSERT_EQ(cameras.setViewportCamera(&viewCamera, 0), 0);
  ASSERT_EQ(cameras.setCameraActive(&viewCamera, true), 0);
  // a second per light, a grid sweep of three seconds and a chase camera set for slow and fast
  setValue("start_modes.grid.perLightTimer", "1.0");
  for (const char* const* v : {kGridCamera, kChaseSets}) {
    // v is the loop's own copy of the table pointer, so moving it on leaves the tables as they
    // were.
    for (; v[0] != nullptr; v += 2) setValue(v[0], v[1]);
  }
  setMask("camera.chase3._chaseparams2_instancebitmask0_", 3);
  // pick-ups back after three seconds; a refill of a quarter tank
  for (const char* name : {"pickups.respawn_time.powerup", "pickups.floating_pickup.respawn_time", "fuel.respawn_time"}) setValue(name, "3.0");
  setValue("pickups.floating_pickup.spawn_time", "0.5");
  setValue("fuel.refuel_amount", "25.0");
  setValue("fuel.fuel_tank_capacity", "100.0");
  setTyped("camera.chase3.chaseparams2_0._metadata_", GameValueCode::kString, "default_slow");
  setTyped("camera.chase3.chaseparams2_1._metadata_", GameValueCode::kString, "default_fast");
  player.controlScheme = 1;
  for (int i = 0; i < kRaceKarts; ++i) {
    Entrant& e = raceEntrants[i];
    e.slotIndex = i;
    // Ids run from 200 up, apart from the slot indices that start at 0. Entrant 0 alone gets a
    // player; the rest are computer karts, and step() and driveRace() treat index 0 the same way.
    e.id = 200 + static_cast<uint32_t>(i);
    e.player = i == 0 ? &player : nullptr;
    std::snprintf(e.kartName, sizeof(e.kartName), "Classic Kart");
    // The iterator is given the address of a fixture member, so TearDown() has to remove all of
    // them again.
    EntrantIterator::add(&e);
  }
}

// Runs even when SetUp() stopped at a fatal failure, and the pit and pick-up systems exist just in
// tests that asked for them, hence the null checks.
void RaceTestWorld::TearDown() {
  // the game goes first, so no frame reaches the fixture's systems as they go
  if (system != nullptr) system->unbindMessages();
  game.reset();
  // the pit and the pick-ups go before their systems, which go before the pool is checked
  const auto destroyRoots = [this](std::vector<KtGameComponentHierarchy*>& roots) {
    // A root is also taken out of objects, the list shared with the karts' fixture, so that
    // nothing later reaches the destroyed instance through it.
    for (KtGameComponentHierarchy* root : roots) {
      (void)root->deactivate();
      EXPECT_EQ(defs.destroyInstance(root), 0);
      objects.erase(std::find(objects.begin(), objects.end(), root));
    }
    roots.clear();
  };
  destroyRoots(pitRoots);
  destroyRoots(moverRoots);
  if (damageRace != nullptr) {
    damageRace->onRaceDeactivate();
    EXPECT_EQ(damageRace->shutdown(), 0);
  }
  damageRace.reset();
  // The pick-up objects go while their system still lives, so they can leave it; the count checked
  // below must then be zero.
  destroyRoots(pickupRoots);
  if (pickups != nullptr) {
    pickups->onRaceDeactivate();
    EXPECT_EQ(pickups->shutdown(), 0);
    EXPECT_EQ(pickups->getPickupCount(), 0u);
  }
  pickups.reset();
  powerups.reset();
  // Karts go through the grid maker's destroy() before the spawn points they stood on are removed.
  kartSpawner.despawnKarts();
  destroyRoots(spawnRoots);
  EXPECT_EQ(kartSpawner.getSpawnPointCount(), 0u) << "every spawn point leaves with its object";
  EXPECT_EQ(kartSpawner.shutdown(), 0);
  for (int i = 0; i < kRaceKarts; ++i) EntrantIterator::remove(&raceEntrants[i]);
  startLights.onRaceDeactivate();
  (void)cameras.shutdown();
  (void)flow.shutdown();
  (void)ai.shutdown();
  // The route source is a track space owned by trackSpaces, so the AI world lets go of it before
  // shutting down.
  aiWorld.setRouteSource(nullptr);
  (void)aiWorld.shutdown();
  (void)manager.shutdown();
  // A hash of zero marks a listener that was not subscribed, as after a setup that stopped early.
  for (MessageDelegate& listener : m_listeners)
    if (listener.hash != 0) bus->unsubscribe(listener.hash, &listener);
  race.raceFlow = nullptr;
  // The mode table and the clock below outlive the fixture, so they are put back for the next
  // test.
  RaceModeTable::reset();
  NetworkSynchronizedClock::get().setSeconds(0.0);
  RaceKartTestWorld::TearDown();
  (void)movers.shutdown();
}

// Lays box volumes along the lap, about 5 m apart. The count is rounded down and the spacing
// stretched to fit: a 503 m lap gives 100 volumes 5.03 m apart, so the last gap equals the others.
// buildCircuitLine() and the AI line both need this route.
void RaceTestWorld::buildCircuitRoute() {
  trackSpaces = std::make_unique<TrackSpaceSystem>();
  ASSERT_EQ(trackSpaces->create(&pool, &pool), 0);
  TrackSpace& space = *trackSpaces->getTrackSpace(0);
  // wide and tall enough for the grass, the kicker's jumps and the slope's rise
  const float width[2] = {-16.0f, 16.0f}, trackWidth[2] = {-6.0f, 6.0f}, height[2] = {-10.0f, 30.0f};
  TrackSpaceVolumeList* route = space.addRoute(TrackSpaceVolumeList::kMain, 0);
  const uint32_t n = static_cast<uint32_t>(KtKartCircuit::length() / 5.0f);
  for (uint32_t i = 0; i < n; ++i) {
    const KtKartCircuit::Frame f = KtKartCircuit::centre(KtKartCircuit::length() * static_cast<float>(i) / static_cast<float>(n));
    KtMatrix4 frame;  // lateral = up x forward, up, forward, position
    // Up is held vertical and forward has no y part, so the volumes stay level on the slope.
    // Facing +z, the lateral axis comes out as +x.
    frame.col[0] = {f.fz, 0.0f, -f.fx, 0.0f};
    frame.col[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    frame.col[2] = {f.fx, 0.0f, f.fz, 0.0f};
    frame.col[3] = {f.x, f.y, f.z, 1.0f};
    ASSERT_NE(space.addVolume(route, static_cast<uint16_t>(i), frame, width, trackWidth, height), nullptr);
  }
  ASSERT_EQ(space.finalise(), 0);
  // The space was built by hand rather than read from a file, so it is marked as loaded here.
  space.loaded = 1;
}

void RaceTestWorld::buildCircuitLine() {
  TrackSpace& space = *trackSpaces->getTrackSpace(0);
  const uint32_t n = static_cast<uint32_t>(KtKartCircuit::length() / 5.0f);
  std::vector<KtVector3> knots;
  // Runs one step past the last volume, and i % n brings it back to the start: with n at 100 there
  // are 101 knots, the last equal to the first, which closes the line.
  for (uint32_t i = 0; i <= n; ++i) {
    const KtKartCircuit::Frame f = KtKartCircuit::centre(KtKartCircuit::length() * static_cast<float>(i % n) / static_cast<float>(n));
    knots.push_back(KtVector3{f.x, f.y + 1.0f, f.z, 0.0f});  // a metre above the road, as a racing line rides
  }
  circuitLine = std::make_unique<Spline>(&KtMemorySystem::getDefault());
  circuitLine->buildSegments(knots.data(), static_cast<uint32_t>(knots.size()));
  // The line is fitted to the route's volumes, so buildCircuitRoute() must have run before.
  ASSERT_TRUE(circuitLine->setVolumeRange(&space, nullptr, nullptr));
  // The list gets just the address; circuitLine keeps ownership and must stay alive while the
  // route is used.
  space.findVolumeList(TrackSpaceVolumeList::kMain, 0)->powerupLine = circuitLine.get();
}

void RaceTestWorld::useRaceModes() {
  static const char* const kModes[] = {"Race", "Elimination", "Refuel", "Pole Position", "Gates",
                                       "Double Time", "Time Trial", "Challenge", "Boss",
                                       "Catch The Trophy", "Classic Elimination", "Total Racing", "Points Race"};
  // Thirteen bits set, one for each name in kModes; adding a mode means changing the mask, the
  // list and the loop's bound together.
  setMask("racemodes._RaceMode_instancebitmask0_", 0x1FFF);
  char key[64];
  for (int i = 0; i < 13; ++i) {
    // The position in kModes picks the instance, so "Elimination", at 1, becomes the label of
    // RaceMode_1.
    std::snprintf(key, sizeof(key), "racemodes.RaceMode_%d._metadata_", i);
    setTyped(key, GameValueCode::kString, kModes[i]);
  }
  // The values are published before the table loads from them.
  publishValues();
  RaceModeTable::load(values.get());
}

void RaceTestWorld::spawnRace(uint32_t seed) {
  // One spawn point for each kart, plus the finish line.
  ASSERT_EQ(raceObjects.getCount(), static_cast<uint32_t>(kRaceKarts + 1));
  for (int i = 0; i < kRaceKarts; ++i) {
    raceKarts[i] = spawn(i, &raceEntrants[i]);
    ASSERT_NE(raceKarts[i], nullptr) << "kart " << i;
  }
  driveRace(seed);
}

// The other way to fill the grid, in place of spawnRace(): the spawn points are made here, and the
// race manager's spawner asks gridMaker for the karts later. driveRace() has to wait until they
// are there.
void RaceTestWorld::useKartSpawner() {
  kartSpawner.setObjectMaker(&gridMaker);
  // Only the spawn points: the finish line's model is not the test track's.
  for (uint32_t i = 0; i < raceObjects.getCount(); ++i) {
    KtComponentInitContext& def = *raceObjects.getDefinition(i);
    if (std::strcmp(def.templateName, "KartSpawn") != 0) continue;
    KtGameComponentHierarchy* root = nullptr;
    ASSERT_EQ(defs.createInstance(def, root), 0) << def.name;
    ASSERT_NE(root, nullptr);
    objects.push_back(root);
    // Kept in both lists: objects for the fixture as a whole, spawnRoots so that TearDown() can
    // remove these after the karts.
    spawnRoots.push_back(root);
    ASSERT_EQ(root->activate(), 0) << def.name;
  }
  ASSERT_EQ(kartSpawner.getSpawnPointCount(), static_cast<uint32_t>(kRaceKarts)) << "one spawn point a racer";
  manager.kartSpawner = &kartSpawner;
}

void RaceTestWorld::driveRace(uint32_t seed) {
  // The same seed gives the same speeds, so a race can be repeated.
  uint32_t r = seed;
  const auto draw = [&r] {
    r = r * 1664525u + 1013904223u;
    // Unsigned arithmetic wraps by design. The upper 24 bits fit a float exactly, so the draw lies
    // from 0 up to but not including 1.
    return static_cast<float>(r >> 8) * (1.0f / 16777216.0f);
  };
  for (int i = 0; i < kRaceKarts; ++i) {
    ASSERT_NE(raceKarts[i], nullptr) << "kart " << i;
    raceKarts[i]->setControlsEnabled(1);
    if (i == 0) continue;
    // Kart 1 gets 14.75 to 15.25 and kart 7 gets 19.25 to 19.75. The step of 0.75 exceeds the
    // random part, so a higher index is always faster. step() uses these speeds just while an
    // action is forced.
    drivers[i].speed = 14.0f + 0.75f * static_cast<float>(i) + 0.5f * draw();
  }
  if (trackSpaces != nullptr) buildAiLine();  // the line is prepared along the route's volumes
  aiWorld.loadTuning(values.get());
  // From here on step() passes overrides to the drivers and frameSystems() moves the karts.
  spawned = true;
  // A test may have placed the pick-ups already; a second call would replace their system under
  // live objects.
  if (pickups == nullptr) spawnPickups();
  chaseCamera.setUp(values.get(), 2);
  chaseCamera.setTarget(raceKarts[0]);
  if (values != nullptr) startLights.activate();
  startLights.onRaceActivate();
}

void RaceTestWorld::restartRaceKarts() {
  // Slots can be null, since the grid maker clears them when a kart is destroyed.
  for (Kart* kart : raceKarts)
    if (kart != nullptr) kart->restartForRace();
}

// Writes the centre line as spline XML and feeds it to the AI world's own reader, so the drivers
// get their line through the loader. The line is marked closed, so the first knot isn't repeated
// at the end as it is in buildCircuitLine().
void RaceTestWorld::buildAiLine() {
  std::string text = "<rootnode><AI_Splines><AI_Spline name=\"ai_line_0\" closed=\"1\" count=\"100\">";
  const int knots = static_cast<int>(KtKartCircuit::length() / 10.0f);
  char knot[96];
  for (int k = 0; k < knots; ++k) {
    const KtKartCircuit::Frame f = KtKartCircuit::centre(KtKartCircuit::length() * static_cast<float>(k) / static_cast<float>(knots));
    std::snprintf(knot, sizeof(knot), "<Knot x=\"%.4f\" y=\"%.4f\" z=\"%.4f\"/>", f.x, f.y, f.z);
    text += knot;
  }
  text += "</AI_Spline></AI_Splines></rootnode>";
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  aiWorld.setRouteSource(trackSpaces->getTrackSpace(0));
  ASSERT_TRUE(aiWorld.loadSplineData(reader));
  AISplineSet* lines = aiWorld.getSplineSet();
  lines->buildRouteLines();
  bool ready = false;
  // Preparation is spread over many update() calls; the cap turns a line that doesn't become ready
  // into a failed assertion instead of an endless loop.
  for (int i = 0; i < 1000 && !ready; ++i) ready = lines->update();
  ASSERT_TRUE(ready) << "the AI line is prepared";
  ASSERT_NE(lines->getMainLine(), nullptr);
}

void RaceTestWorld::spawnPickups() {
  powerups = std::make_unique<PowerupManager>(&pool);
  // All power-ups are allowed by the rules, and the loops below give kOverdrive a weight of 1 in
  // every set, phase and place.
  for (uint8_t& on : settings.rules.enabledPowerups) on = 1;
  for (uint32_t set = 0; set < PowerupWeightingTable::kSets; ++set)
    for (uint32_t phase = 0; phase < PowerupWeightingTable::kPhases; ++phase)
      for (uint32_t place = 0; place < PowerupWeightingTable::kPositions; ++place)
        PowerupWeightingTable::setEntryWeight(powerups->getWeightingTable().getEntry(set, kOverdrive), phase, place, 1.0f);
  pickups = std::make_unique<RaceSystemPickup>(&pool);
  pickups->setDefinitions(&defs);
  ASSERT_EQ(pickups->initialise(), 0);
  ASSERT_EQ(pickups->postInitialise(), 0);
  pickups->activate();
  pickups->onRaceActivate();
  // The objects come last, when their system is already initialised and active.
  spawnFile("pickups.xml", pickupObjects, pickupRoots);
}

// Order matters: the damage system first, then the templates, then the pit objects made from them,
// and the race activation once these stand.
void RaceTestWorld::spawnPit() {
  damageRace = std::make_unique<RaceSystemDamage>(&pool);
  damageRace->setDefinitions(&defs);
  ASSERT_EQ(damageRace->initialise(), 0);
  ASSERT_EQ(damageRace->postInitialise(), 0);
  const std::string text = trackFile("pit_templates.xml");
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, &KtMemorySystem::getDefault(), 4096);
  ASSERT_EQ(reader.begin(), 0);
  ASSERT_EQ(defs.readTemplatesXml(reader, added), 0) << "pit_templates.xml";
  (void)reader.end();
  spawnFile("pit.xml", pitObjects, pitRoots);
  damageRace->activate();
  damageRace->enabled = 1;
  damageRace->onRaceActivate();
}

void RaceTestWorld::spawnTrackMovers() {
  movers.raceManager = &race;
  moverRoots = spawnMovers(movers);
  ASSERT_FALSE(moverRoots.empty());
}

void RaceTestWorld::step() {
  // Kart 0 is the player's and gets no override.
  for (int i = 1; i < kRaceKarts && spawned; ++i) {
    AIDriver* driver = ai.getDriver(i);
    if (driver == nullptr) continue;
    driver->actionOverride = forcedAction;
    // With no forced action the target is -1 and the driver keeps its own speed; otherwise the
    // speed drawn in driveRace() applies.
    driver->targetSpeedOverride = forcedAction >= 0 ? drivers[i].speed : -1.0f;
  }
  // the module moves the synchronised clock by the frame's real time, then runs its systems
  game->frame(static_cast<double>(kStep));
}

// The flow is updated before the drivers and the drivers before the karts move, so a change of
// state counts within the same frame. A failed assertion leaves the rest of the frame out.
void RaceTestWorld::frameSystems(float dt) {
  ASSERT_EQ(manager.update(dt), 0);
  ASSERT_EQ(flow.update(dt), 0);
  ASSERT_EQ(startLights.update(dt), 0);
  ASSERT_EQ(ai.update(dt), 0);
  logState();
  // Movers go ahead of the karts, which then meet them at this frame's place.
  if (!moverRoots.empty()) {
    ASSERT_EQ(movers.update(dt), 0);
    animateMovers(dt);
  }
  if (spawned) drive(dt);
  if (pickups != nullptr) {
    ASSERT_EQ(pickups->update(dt), 0);
  }
  if (damageRace != nullptr) {
    ASSERT_EQ(damageRace->update(dt), 0);
  }
  // Last, so the chase camera follows the karts from where this frame left them.
  ASSERT_EQ(cameras.update(dt), 0);
}

// Runs no frame if the state is already reached. The final comparison also catches a change made
// by the last step allowed.
bool RaceTestWorld::runUntil(uint32_t state, int maxFrames) {
  for (int i = 0; i < maxFrames && flow.getState() != state; ++i) step();
  return flow.getState() == state;
}

void RaceTestWorld::onEvent(MessageRecord* record) {
  logState();  // a state entered before its events
  // The record is matched by hash, so the names are hashed again to find the text to log.
  for (const char* name : kFlowEvents)
    if (MessageSystem::hashName(name) == record->hash) log.emplace_back(name);
}

void RaceTestWorld::logState() {
  // Logs changes alone; a state entered and left between two calls isn't seen.
  if (flow.getState() == m_loggedState) return;
  m_loggedState = flow.getState();
  log.push_back("state " + std::to_string(m_loggedState));
}

std::vector<std::string> RaceTestWorld::takeLog() {
  logState();
  std::vector<std::string> lines;
  // Swapping empties the log, while the last logged state is kept, so the next call doesn't repeat
  // it.
  lines.swap(log);
  return lines;
}

uint32_t RaceTestWorld::GridMaker::make(const KartSpawnSystem::ObjectSpec& request) {
  made.emplace_back(request.instanceName);
  // Taken after the append, so ids start at 1 and 0 is left to mean failure.
  const uint32_t id = static_cast<uint32_t>(made.size());
  // Other templates get an id and a record but no object.
  if (std::strcmp(request.templateName, "SpawnableKart") != 0) return id;
  for (uint32_t i = 0; i < m_world.kartSpawner.getSpawnPointCount(); ++i) {
    const KartSpawnSystem::SpawnPoint& point = *m_world.kartSpawner.getSpawnPoint(i);
    // The point with the same transform supplies the grid index.
    if (request.transform != point.transform) continue;
    Kart* kart = m_world.spawn(static_cast<int>(point.gridIndex), request.racer);
    EXPECT_NE(kart, nullptr) << request.instanceName;
    if (kart == nullptr) return 0;
    const KtVector4 at = kart->getPhysics().getTransform().col[3];
    EXPECT_NEAR(at.x, point.transform[12], 0.05f) << request.instanceName << ": the grid place is the spawn point's";
    EXPECT_NEAR(at.z, point.transform[14], 0.05f) << request.instanceName;
    // Filed by the racer's slot, which needn't equal the grid place.
    if (request.racer != nullptr) m_world.raceKarts[request.racer->slotIndex] = kart;
    m_karts.emplace_back(id, kart);
    return id;
  }
  // A function that returns a value can't use a fatal assertion, so the failure is added and 0
  // returned.
  ADD_FAILURE() << request.instanceName << " stands on no spawn point of the track";
  return 0;
}

void RaceTestWorld::GridMaker::destroy(uint32_t id) {
  if (id == 0 || id > made.size()) return;
  destroyed.push_back(made[id - 1]);
  for (auto& [kartId, kart] : m_karts) {
    if (kartId != id || kart == nullptr) continue;
    // The race's pointer is cleared before the kart is removed, so restartRaceKarts() can't reach
    // a removed kart.
    for (Kart*& raced : m_world.raceKarts)
      if (raced == kart) raced = nullptr;
    m_world.remove(kart);
    // The entry stays but holds null, so a second destroy of the id doesn't remove the kart again.
    kart = nullptr;
  }
}
