// One frame of eleven computer drivers on the test track, per driver and per stage: perception
// (sensing, target choice and the avoidance offers of every other kart), the executor following
// the AI line, and the whole driver update. No library does this job, so there is no Ref row: the
// counter "frame_share" is one frame of the eleven as a share of a 1/60 s frame.
#include <benchmark/benchmark.h>

#include "ai/ai_driver.h"
#include "ai/ai_manager_system.h"
#include "ai/ai_race_view.h"
#include "ai/ai_world_system.h"
#include "ai/spline.h"
#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "kt_kart_circuit.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {
// Kart 0 is the player and karts 1 to 11 are the drivers, so kKarts has to stay kDrivers + 1 for
// the driver loops to match the poses of the view.
constexpr int32_t kKarts = 12;
constexpr int32_t kDrivers = 11;
constexpr float kStep = 1.0f / 60.0f;

// Twelve karts spread along the circuit 15 m apart, alternately 2 m either side, at 20 m/s.
class BenchView : public AIRaceView {
public:
  BenchView() {
    for (int32_t i = 0; i < kKarts; ++i) {
      // Kart i sits 15 * i metres along the centre line, so kart 11 is at 165 m. Neighbours lie on
      // opposite sides, 4 m apart across the track.
      const KtKartCircuit::Frame f = KtKartCircuit::centre(15.0f * static_cast<float>(i));
      const float side = i % 2 == 0 ? 2.0f : -2.0f;
      AIKartPose& p = poses[i];
      // The side axis is the forward direction turned a quarter in the ground plane: (fz, -fx) dot
      // (fx, fz) is 0. The slope of the circuit is left out of both axes and of the velocity.
      p.world.col[0] = {f.fz, 0.0f, -f.fx, 0.0f};
      p.world.col[2] = {f.fx, 0.0f, f.fz, 0.0f};
      p.world.col[3] = {f.x + side * f.rx, f.y, f.z + side * f.rz, 1.0f};
      p.velocity = {20.0f * f.fx, 0.0f, 20.0f * f.fz, 0.0f};
      p.speed = 20.0f;
      p.hasRoute = true;
      p.entrantCount = kKarts;
      // Position 0 is the leader. Kart 11 is furthest along and gets 0, while kart 0 gets 11, in
      // agreement with raceDistance in getKartState.
      p.racePosition = kKarts - 1 - i;
    }
  }
  // An index outside 0 to 11 returns false and leaves out untouched, the same rule as getKartPose.
  bool getKartState(int32_t i, AIKartState& out) const override {
    if (i < 0 || i >= kKarts) return false;
    // Starting from a fresh value keeps fields that are not set here from carrying over what the
    // caller had in out.
    out = AIKartState{};
    out.hasEntrant = out.hasProgress = out.hasPowerupHolder = true;
    out.aiFlag = i != 0, out.controlledByPlayer = i == 0;
    out.entrantId = 100 + static_cast<uint32_t>(i);
    // Uses the same 15 m spacing as the poses, so the two must change together or race order and
    // track position would disagree.
    out.raceDistance = 15.0f * static_cast<float>(i);
    return true;
  }
  // Accepts a valid index without writing to the slot, so the slot keeps whatever the caller put
  // there.
  bool fillKartSlot(int32_t i, AIWorldKartSlot&) const override { return i >= 0 && i < kKarts; }
  void getHints(int32_t, AIHintSet& out) const override { out.clear(); }
  int32_t findKartIndex(const void*) const override { return -1; }
  int32_t findEntrantKartIndex(const void*) const override { return -1; }
  void refreshClassParameters(int32_t) override {}
  AIRaceSettings getRaceSettings() const override { return AIRaceSettings{}; }
  bool getKartPose(int32_t i, AIKartPose& out) const override {
    if (i < 0 || i >= kKarts) return false;
    out = poses[i];
    return true;
  }
  // The kart index is ignored, so all drivers share one tuning and do comparable work. A key
  // without a case reads as 0.
  float getTuning(int32_t, AITuning key) const override {
    switch (key) {
    case AITuning::kScaleThrottle: return 5.0f;
    case AITuning::kScaleSteering: return 2.5f;
    case AITuning::kMaxSteeringInput: return 1.0f;
    case AITuning::kPredictionDistance: return 15.0f;
    case AITuning::kPredictionDistanceMax: return 30.0f;
    case AITuning::kSteeringDistanceMin: return 8.0f;
    case AITuning::kSteeringDistanceMax: return 14.0f;
    case AITuning::kSteeringDistanceSpeedMax: return 25.0f;
    case AITuning::kSteeringDistanceModifier: return 1.0f;
    case AITuning::kMinCornerAngle: return 0.4f;
    // The corner limits run in opposite directions: the smaller angle 0.4 goes with the higher
    // speed 22, the larger angle 1.2 with the lower speed 12.
    case AITuning::kMinCornerSpeed: return 22.0f;
    case AITuning::kMaxCornerAngle: return 1.2f;
    case AITuning::kMaxCornerSpeed: return 12.0f;
    case AITuning::kRaceSpeedTarget: return 30.0f;
    case AITuning::kRepellerAngleDistance: return 10.0f;
    case AITuning::kRepellerAngleModifier: return 1.0f;
    case AITuning::kRepellerAngleMax: return 0.5f;
    case AITuning::kEngageBoostFurtherDistance: return 20.0f;
    default: return 0.0f;
    }
  }
  AIKartPose poses[kKarts];
};

// The AI manager over the view, eleven drivers following the circuit's closed AI line.
struct BenchRace {
  // Setup runs in dependency order: the database is filled before the world loads its tuning, the
  // world exists before the manager receives it, and the line is finished before a driver points
  // at it.
  BenchRace() {
    KtIAllocPool* heap = &KtMemorySystem::getDefault();
    const char* const values[][2] = {{"ai_dev.avoidance.avoidance_0.range_sqr", "625.0"},
                                     {"ai_dev.avoidance.avoidance_0.max_response", "3.0"},
                                     {"ai_dev.avoidance.avoidance_0.max_radius", "2.0"},
                                     {"ai_dev.avoidance.avoidance_0.radius_extension", "0.5"},
                                     {"ai_dev.avoidance.self.radius", "1.0"},
                                     {"ai_dev.avoidance.self.time_horizon", "1.5"},
                                     {"ai_dev.avoidance.offset_angles.repel", "45.0"},
                                     {"ai_dev.avoidance.offset_angles.attract", "90.0"},
                                     {"ai_dev.avoidance.offset_angles.sensitive", "45.0"}};
    database = std::make_unique<GameValueDatabase>(heap, nullptr);
    // Keyed by name hash, so the values reach the database in ascending hash order however the
    // table above is arranged. Two names with the same hash would leave just the later one.
    std::map<uint32_t, std::pair<uint8_t, std::string>> sorted;
    sorted[GameValueDatabase::hashName("ai_dev.avoidance._avoidance_instancebitmask0_")] = {GameValueCode::kUnsigned, "1"};
    sorted[GameValueDatabase::hashName("ai_dev.avoidance.avoidance_0._metadata_")] = {GameValueCode::kString, "karts"};
    for (const auto& v : values) sorted[GameValueDatabase::hashName(v[0])] = {GameValueCode::kFloat, v[1]};
    for (const auto& [hash, value] : sorted) (void)database->setValue(hash, value.first, value.second.c_str(), GameValueDatabase::kMain);
    (void)world.create(heap, heap);
    world.loadTuning(database.get());
    (void)manager.create(heap, heap, &world);
    manager.setRaceView(&view);
    // Rounds down, so knots are at least 10 m apart: a 1234 m circuit would give 123 knots about
    // 10.03 m apart. The circuit must be at least 10 m long, since k % knots below needs a nonzero
    // divisor.
    const int knots = static_cast<int>(KtKartCircuit::length() / 10.0f);
    std::vector<KtVector3> points;
    // Runs one step past the last knot; there k % knots is 0, so the first point is repeated
    // exactly and the line closes.
    for (int k = 0; k <= knots; ++k) {
      const KtKartCircuit::Frame f = KtKartCircuit::centre(KtKartCircuit::length() * static_cast<float>(k % knots) / static_cast<float>(knots));
      points.push_back({f.x, f.y, f.z, 0.0f});
    }
    line.buildSegments(points.data(), static_cast<uint32_t>(points.size()));
    line.computeDistances();
    (void)line.computeTurning(0, line.getSegmentCount());
    // Driver indices equal kart indices, hence the start at 1, past the player's kart.
    for (int32_t i = 1; i <= kDrivers; ++i) {
      manager.setDriverActive(i, true);
      AIDriver& d = *manager.getDriver(i);
      d.selection.action = AIActionSelection::kFollowLine;
      // The driver borrows the line owned by this struct, so the line has to stay alive and in
      // place while drivers update.
      d.selection.line = &line;
      d.selection.targetSpeed = 30.0f;
      d.perception.update(kStep);
      d.executor.update(kStep);  // the first frame walks the whole line
      // Clears what the warm-up pass offered, so timing starts without leftover avoidance offers.
      d.avoidance.reset();
    }
  }
  // The destructor body runs before any member is destroyed. The line and the view are declared
  // after the manager and so die before it; shutting down here happens while both still exist.
  ~BenchRace() { (void)manager.shutdown(); }
  AIDriver& driver(int32_t i) { return *manager.getDriver(i); }

  // Declared first and therefore destroyed last, so it outlives the world that loaded its tuning
  // from it.
  std::unique_ptr<GameValueDatabase> database;
  MessageSystem bus{&KtMemorySystem::getDefault()};
  AIWorldSystem world{&KtMemorySystem::getDefault()};
  AIManagerSystem manager{&KtMemorySystem::getDefault()};
  BenchView view;
  Spline line{&KtMemorySystem::getDefault()};
};

void report(benchmark::State& state) {
  // An inverted iteration rate is time / (iterations * value), here seconds per driver: an
  // iteration of 11 us reports 1 us.
  state.counters["per_driver"] = benchmark::Counter(static_cast<double>(kDrivers), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // With 1/60 as the value the same formula gives a fraction of the frame: an iteration of 1 ms
  // reports 0.001 * 60 = 0.06.
  state.counters["frame_share"] = benchmark::Counter(1.0 / 60.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Kova_AiPerception(benchmark::State& state) {
  BenchRace race;
  for (auto _ : state) {
    for (int32_t i = 1; i <= kDrivers; ++i) {
      race.driver(i).perception.update(kStep);
      // The reset is timed too. It has to be in the loop, or the offers of one iteration would
      // still be there in the next.
      race.driver(i).avoidance.reset();
    }
  }
  report(state);
}
BENCHMARK(Kova_AiPerception)->Name("Kova/AiPerception");

void Kova_AiLineFollowing(benchmark::State& state) {
  BenchRace race;
  // One untimed perception pass gives the executors something to work from; the loop then repeats
  // the executor alone on that state.
  for (int32_t i = 1; i <= kDrivers; ++i) race.driver(i).perception.update(kStep);
  for (auto _ : state) {
    for (int32_t i = 1; i <= kDrivers; ++i) race.driver(i).executor.update(kStep);
  }
  report(state);
}
BENCHMARK(Kova_AiLineFollowing)->Name("Kova/AiLineFollowing");

void Kova_AiDriverFrame(benchmark::State& state) {
  BenchRace race;
  for (auto _ : state) {
    for (int32_t i = 1; i <= kDrivers; ++i) {
      AIDriver& d = race.driver(i);
      // The order matters: the executor runs on what perception has just produced, and the
      // avoidance reset comes last because an earlier one would discard this frame's offers before
      // the executor ran.
      d.perception.update(kStep);
      d.executor.update(kStep);
      d.perception.endFrame();
      d.avoidance.reset();
    }
  }
  report(state);
}
BENCHMARK(Kova_AiDriverFrame)->Name("Kova/AiDriverFrame");
} // namespace
