// One kart driven round the test track for a minute of 1/60 s steps by a table of pedals, its
// steering held on the centre line: the same golden hash of its final state with no physics
// workers and with three, and a position log (CSV) beside the test's temporary files. Then the
// four karts of the grid race three laps of a track space laid along the circuit: one golden
// hash of their laps, distances and positions with no physics workers and with three. Last, the
// four grid karts for a minute through the kart system's update: the human's from a recorded
// touch drive through the action maps, the others from scripted driver outputs.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "kart_action_maps.h"
#include "kt_kart_circuit.h"
#include "physics/kt_test_world.h"
#include "support/kt_test_step.h"
#include "track/track_space.h"
#include "track/track_space_system.h"
#include "track/track_space_volume.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>
#include <string>

namespace {
using kt_test::kDt;
constexpr int kSteps = 3600;
// The circuit's centre line lies 80 m from the spine from (0, -125) to (0, 125).
constexpr float kRadius = 80.0f;
constexpr float kHalfSpine = 125.0f;
// Bumped only with a reason given in the commit: the handling, the physics or the track moved.
constexpr uint64_t kGoldenHash = 0xe6b070302d4c0e35ull;
constexpr uint64_t kGridGoldenHash = 0x9a7781af4596c629ull;

struct PedalPhase {
  float from;  // seconds
  float throttle, brake;
};
const PedalPhase kPedals[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {20.0f, 0.0f, 1.0f}, {21.0f, 1.0f, 0.0f},
                              {40.0f, 0.0f, 0.0f}, {42.0f, 1.0f, 0.0f}, {55.0f, 0.5f, 0.0f}};

// Steering toward a lane (metres outside the centre line), anticlockwise: the tangent there plus
// a pull back onto it.
float steerForLane(const KtMatrix4& body, float lane) {
  const KtVector4 p = body.col[3];
  const float spineZ = std::fmax(-kHalfSpine, std::fmin(kHalfSpine, p.z));
  float rx = p.x, rz = p.z - spineZ;
  const float distance = std::sqrt(rx * rx + rz * rz);
  if (distance > 0.0f) rx /= distance, rz /= distance;
  const float off = distance - kRadius - lane;
  const float dx = -rz - 0.15f * off * rx;
  const float dz = rx - 0.15f * off * rz;
  const KtVector4 f = body.col[2];
  const float angle = -std::atan2(f.z * dx - f.x * dz, f.x * dx + f.z * dz);
  return std::fmax(-1.0f, std::fmin(1.0f, 2.0f * angle));
}

float steerFor(const KtMatrix4& body) { return steerForLane(body, 0.0f); }

uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

class KartDeterminism : public KartTestWorld, public ::testing::WithParamInterface<int> {
protected:
  KartDeterminism() : workers(GetParam()) {
    if (GetParam() > 0) {
      desc.collisionWorkerSet = workers.set();
      desc.simulationWorkerSets[0] = workers.set();
      desc.simulationWorkerSets[1] = workers.set();
    }
  }
  KtTestWorkers workers;
};

TEST_P(KartDeterminism, AMinuteRoundTheTrackGivesTheGoldenHash) {
  useDrivingTuning();
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  const std::string path = ::testing::TempDir() + "kart_drive_" + std::to_string(GetParam()) + ".csv";
  FILE* log = std::fopen(path.c_str(), "w");
  ASSERT_NE(log, nullptr);
  std::fprintf(log, "step,x,y,z,speed,in_air\n");
  float distance = 0.0f;
  int airborneSteps = 0;
  for (int step = 0; step < kSteps; ++step) {
    const float t = static_cast<float>(step) * kDt;
    const PedalPhase* phase = &kPedals[0];
    for (const PedalPhase& p : kPedals)
      if (t >= p.from) phase = &p;
    pedals(kart, phase->throttle, phase->brake, steerFor(kart->getPhysics().getTransform()));
    const KtVector4 before = kart->getPhysics().getTransform().col[3];
    drive(kDt);
    const KtMatrix4 body = kart->getPhysics().getTransform();
    const float dx = body.col[3].x - before.x, dz = body.col[3].z - before.z;
    distance += std::sqrt(dx * dx + dz * dz);
    if (step >= 60) airborneSteps += kart->getPhysics().inAir;  // past the drop onto the grid
    if (step % 10 == 0)
      std::fprintf(log, "%d,%.4f,%.4f,%.4f,%.4f,%d\n", step, body.col[3].x, body.col[3].y, body.col[3].z,
                   std::sqrt(kart->getHandling().velocity.x * kart->getHandling().velocity.x + kart->getHandling().velocity.z * kart->getHandling().velocity.z),
                   kart->getPhysics().inAir);
  }
  std::fclose(log);
  const KtMatrix4 body = kart->getPhysics().getTransform();
  EXPECT_GT(distance, 1000.0f) << "more than a lap";
  EXPECT_GT(airborneSteps, 0) << "the crest gives a short jump";
  EXPECT_LT(std::fabs(std::hypot(body.col[3].x, body.col[3].z - std::fmax(-kHalfSpine, std::fmin(kHalfSpine, body.col[3].z))) - kRadius), 16.0f)
      << "still on the circuit";
  uint64_t hash = 1469598103934665603ull;
  hash = fnv(hash, &body, sizeof(body));
  const KtVector4 velocities[] = {kart->getPhysics().getLinearVelocity(), kart->getPhysics().getAngularVelocity(), kart->getHandling().velocity};
  hash = fnv(hash, velocities, sizeof(velocities));
  const KartHandling& h = kart->getHandling();
  const float state[] = {h.yawRate, h.slipTween, h.driveState.rpm, h.suspensionState.springSpeed, h.groundProbe.airTime,
                         h.groundProbe.lastAirTime};
  hash = fnv(hash, state, sizeof(state));
  hash = fnv(hash, &h.driveState.driveDirection, sizeof(h.driveState.driveDirection));
  EXPECT_EQ(hash, kGoldenHash) << std::hex << "0x" << hash << " (workers " << GetParam() << ")";
}

// Steering toward the kart's lane (lane metres right of the centre line) 15 m ahead of its lap
// distance.
float steerAlongCircuit(const Kart& kart, float lane) {
  const KtKartCircuit::Frame ahead = KtKartCircuit::centre(kart.getProgress().lapDistance + 15.0f);
  const KtMatrix4 body = kart.getPhysics().getTransform();
  const float dx = ahead.x + lane * ahead.rx - body.col[3].x, dz = ahead.z + lane * ahead.rz - body.col[3].z;
  const KtVector4 f = body.col[2];
  const float angle = -std::atan2(f.z * dx - f.x * dz, f.x * dx + f.z * dz);
  return std::fmax(-1.0f, std::fmin(1.0f, 2.0f * angle));
}

// Bumped only with a reason given in the commit: the handling, the physics, the track or the
// lap rules moved.
constexpr uint64_t kRaceGoldenHash = 0x47582d1030dbe325ull;

TEST_P(KartDeterminism, FourKartsRaceThreeLapsToTheGoldenHash) {
  useDrivingTuning();
  // the track space: 64 volumes along the circuit's centre line, wide enough for road and grass
  trackSpaces = std::make_unique<TrackSpaceSystem>();
  ASSERT_EQ(trackSpaces->create(&pool, &pool), 0);
  TrackSpace& space = *trackSpaces->getTrackSpace(0);
  const float width[2] = {-20.0f, 20.0f}, trackWidth[2] = {-16.0f, 16.0f}, height[2] = {-6.0f, 10.0f};
  TrackSpaceVolumeList* route = space.addRoute(TrackSpaceVolumeList::kMain, 0);
  constexpr uint32_t kVolumes = 64;
  for (uint32_t i = 0; i < kVolumes; ++i) {
    const KtKartCircuit::Frame c = KtKartCircuit::centre(KtKartCircuit::length() * static_cast<float>(i) / kVolumes);
    KtMatrix4 m;
    m.col[2] = {c.fx, 0.0f, c.fz, 0.0f};
    m.col[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    m.col[0] = {c.fz, 0.0f, -c.fx, 0.0f};  // cross(up, forward)
    m.col[3] = {c.x, c.y, c.z, 1.0f};
    space.addVolume(route, static_cast<uint16_t>(i), m, width, trackWidth, height);
  }
  ASSERT_EQ(space.finalise(), 0);
  space.loaded = 1;
  // every kart a player's, so each probes all four wheels every frame: a computer driver's kart
  // probes half of them by the parity of a process-wide frame count that earlier tests move
  for (int i = 0; i < kGridKarts; ++i) entrants[i].player = &players[i];
  spawnGrid();
  for (Kart* kart : karts) ASSERT_NE(kart, nullptr);
  constexpr int kLaps = 3;
  const float kLanes[kGridKarts] = {-4.5f, -1.5f, 1.5f, 4.5f};
  constexpr int kMaxSteps = 60 * 240;
  int step = 0;
  bool finished = false;
  for (; step < kMaxSteps && !finished; ++step) {
    // each kart keeps a lane of its own, so no two touch
    for (int i = 0; i < kGridKarts; ++i)
      pedals(karts[i], step < 60 ? 0.0f : 1.0f, 0.0f, steerAlongCircuit(*karts[i], kLanes[i]));
    drive(kDt);
    finished = true;
    for (Kart* kart : karts) finished = finished && kart->getProgress().lap >= kLaps;
  }
  EXPECT_TRUE(finished) << "every kart finishes three laps within four minutes";
  uint64_t hash = 1469598103934665603ull;
  hash = fnv(hash, &step, sizeof(step));
  for (const Kart* kart : karts) {
    const int32_t figures[] = {kart->getProgress().lap, kart->getRacePosition().lap, kart->getRacePosition().position,
                               kart->getRacePosition().estimatedPosition};
    const float distances[] = {kart->getProgress().lapDistance, kart->getProgress().raceDistance, kart->getRacePosition().raceDistance};
    hash = fnv(hash, figures, sizeof(figures));
    hash = fnv(hash, distances, sizeof(distances));
  }
  int32_t positions = 0;  // every place taken once
  for (const Kart* kart : karts) positions |= 1 << kart->getRacePosition().position;
  EXPECT_EQ(positions, 0xF);
  EXPECT_EQ(hash, kRaceGoldenHash) << std::hex << "0x" << hash << " after " << std::dec << step << " steps (workers "
                                   << GetParam() << ")";
}

// The computer drivers hold the centre line at their own throttle.
void followCentreLine(void* context, const Kart& kart, AIManagerSystem::Outputs& out) {
  out.throttle = *static_cast<const float*>(context);
  out.steer = steerFor(kart.getPhysics().getTransform());
}

uint64_t hashKart(uint64_t hash, const Kart& kart) {
  const KtMatrix4 body = kart.getPhysics().getTransform();
  hash = fnv(hash, &body, sizeof(body));
  const KtVector4 velocities[] = {kart.getPhysics().getLinearVelocity(), kart.getPhysics().getAngularVelocity(), kart.getHandling().velocity};
  hash = fnv(hash, velocities, sizeof(velocities));
  const KartHandling& h = kart.getHandling();
  const float state[] = {h.yawRate,     h.slipTween,    h.driveState.rpm, h.suspensionState.springSpeed, h.groundProbe.airTime,
                         kart.getAirTime(), KartTestAccess::groundTime(kart), kart.getVisualLean(), kart.getInput().idleTime,          KartTestAccess::lastDistance(kart)};
  return fnv(hash, state, sizeof(state));
}

// The touch stick's position in each frame of a recorded drive (grid_drive.txt beside this file:
// FRAME X Y PHASE IDENTITY TAPS), as the stick's steering: a dead zone of 0.1 of its 0.08 half
// travel, then the sample's input curve (0, 0), (0.5, 0.4), (1, 1).
std::vector<float> recordedSteering(int frames) {
  std::ifstream file(std::string(KOVA_SOURCE_DIR) + "/tests/game/kart/grid_drive.txt");
  std::vector<float> steer(static_cast<size_t>(frames), 0.0f);
  std::string line;
  int first = -1;
  float current = 0.0f;
  int at = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int frame = 0;
    float x = 0.0f;
    fields >> frame >> x;
    if (first < 0) first = frame;
    for (; at < frames && at < frame - first; ++at) steer[static_cast<size_t>(at)] = current;
    const float v = (x - 0.15f) / 0.08f;
    const float t = std::fabs(v) < 0.1f ? 0.0f : std::fmin(1.0f, (std::fabs(v) - 0.1f) / 0.9f);
    const float s = t <= 0.5f ? 0.8f * t : 0.4f + 1.2f * (t - 0.5f);
    current = v < 0.0f ? -s : s;
  }
  for (; at < frames; ++at) steer[static_cast<size_t>(at)] = current;
  return steer;
}

// The four karts race on the program's track, where the drive was recorded.
class KartGridDeterminism : public KartDeterminism {
protected:
  KartGridDeterminism() { programTrack = true; }
};

TEST_P(KartGridDeterminism, FourKartsThroughTheKartSystemGiveTheGoldenHash) {
  useDrivingTuning();
  race.raceFlowState = 4;
  KartActionMaps maps;
  spawnGrid();
  const float throttles[kGridKarts] = {0.0f, 0.8f, 0.9f, 1.0f};
  for (int i = 1; i < kGridKarts; ++i) ai.setScriptedDriver(i, &followCentreLine, const_cast<float*>(&throttles[i]));
  karts[0]->getInput().actionMap = maps.component;
  for (Kart* kart : karts) kart->setControlsEnabled(1);
  const std::vector<float> steering = recordedSteering(kSteps);
  float distances[kGridKarts] = {};
  for (int step = 0; step < kSteps; ++step) {
    // The human's recorded drive on the pad's controls: throttle held, the stick's steering.
    // The bindings' dead zone of 0.2 is undone so the actions read the stick's steering.
    const float steer = steering[static_cast<size_t>(step)];
    const auto control = [](float s) { return s > 0.0f ? 0.2f + 0.8f * s : 0.0f; };
    maps.press("x_a", 1.0f);
    maps.press("x_right", control(steer));
    maps.press("x_left", control(-steer));
    maps.update();
    drive(kDt);
    for (int i = 0; i < kGridKarts; ++i) distances[i] += KartTestAccess::lastDistance(*karts[i]);
  }
  uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < kGridKarts; ++i) {
    // The drive was recorded in the program's race, whose other karts bump kart 0 elsewhere:
    // replayed here without feedback it strays from the line after the first bends.
    EXPECT_GT(distances[i], i == 0 ? 400.0f : 500.0f) << "kart " << i;
    EXPECT_EQ(KartTestAccess::aiActive(*karts[i]), i != 0) << "kart " << i;
    hash = hashKart(hash, *karts[i]);
  }
  karts[0]->getInput().actionMap = nullptr;
  for (int i = 1; i < kGridKarts; ++i) ai.setScriptedDriver(i, nullptr, nullptr);
  EXPECT_EQ(hash, kGridGoldenHash) << std::hex << "0x" << hash << " (workers " << GetParam() << ")";
}

INSTANTIATE_TEST_SUITE_P(Workers, KartDeterminism, ::testing::Values(0, 3));
INSTANTIATE_TEST_SUITE_P(Workers, KartGridDeterminism, ::testing::Values(0, 3));

} // namespace

namespace {
// Bumped only with a reason given in the commit: the collision response, the handling, the
// physics, the track or the spline-jump path moved.
constexpr uint64_t kBumpGoldenHash = 0x9639f9ac0abd5c96ull;

// Four karts two abreast, 2.6 m apart, on the last straight before the spline jump, each
// steering into the other's lane, the rear pair faster: they bump over the ramp, ride the path
// and bump on down the first straight and round the bend. The pushes of touching karts add up
// in kart order, so the hash is the same whatever order the physics found the contacts in.
TEST_P(KartGridDeterminism, FourKartsBumpingOverTheSplineJumpGiveTheGoldenHash) {
  useCollisionTuning();
  useDrivingTuning();
  ASSERT_NE(spawnSplineJump(), nullptr);
  for (int i = 0; i < kGridKarts; ++i) entrants[i].player = &players[i];
  spawnGrid();
  for (Kart* kart : karts) ASSERT_NE(kart, nullptr);
  race.raceFlowState = 4;
  for (int i = 0; i < kGridKarts; ++i) {
    KtMatrix4 m;
    m.col[3] = {kRadius + (i % 2 == 0 ? -1.3f : 1.3f), 0.5f, -121.0f - 6.0f * static_cast<float>(i / 2), 1.0f};
    karts[i]->reset(m, true);
  }
  const float throttles[kGridKarts] = {0.9f, 0.95f, 1.0f, 1.0f};
  int touches = 0, jumped = 0;
  for (int step = 0; step < 1200; ++step) {
    for (int i = 0; i < kGridKarts; ++i)
      pedals(karts[i], throttles[i], 0.0f, steerForLane(karts[i]->getPhysics().getTransform(), i % 2 == 0 ? 0.8f : -0.8f));
    drive(kDt);
    for (Kart* kart : karts) {
      touches += static_cast<int>(kart->getPhysics().touchingCount);
      jumped += kart->isOnJumpSpline() ? 1 : 0;
    }
  }
  EXPECT_GT(touches, 8) << "the karts bump";
  EXPECT_GT(jumped, 60) << "frames of karts on the path";
  uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < kGridKarts; ++i) hash = hashKart(hash, *karts[i]);
  EXPECT_EQ(hash, kBumpGoldenHash) << std::hex << "0x" << hash << " (workers " << GetParam() << ")";
}
} // namespace
