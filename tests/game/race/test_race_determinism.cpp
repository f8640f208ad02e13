// A minute of a scripted race under the race flow, started on the lights, gives one golden hash of
// the karts' transforms, velocities, laps (counted on the circuit's route), the flow's state and
// viewport 0's camera, the karts' power-ups and the pick-ups' states, with no physics workers and
// with three.
#include "race_test_world.h"

#include "ai/ai_driver.h"
#include "physics/kt_test_world.h"
#include "race/pickups/pickup_component.h"
#include "ui/utils/utils_text.h"

namespace {
// Bumped only with a reason given in the commit: the karts, the physics, the track or the race
// flow, the start, the cameras or the pick-ups moved.
constexpr uint64_t kRaceGoldenHash = 0x1465ce3df08f2c21ull;

uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

class RaceDeterminism : public RaceTestWorld, public ::testing::WithParamInterface<int> {
protected:
  RaceDeterminism() : workers(GetParam()) {
    if (GetParam() > 0) {
      desc.collisionWorkerSet = workers.set();
      desc.simulationWorkerSets[0] = workers.set();
      desc.simulationWorkerSets[1] = workers.set();
    }
  }
  KtTestWorkers workers;
};

TEST_P(RaceDeterminism, AMinuteOfAScriptedRaceGivesTheGoldenHash) {
  useDrivingTuning();
  buildCircuitRoute();
  Utils::seedRandom(20261213u);  // the pick-ups' rolls
  spawnRace(20261213u);
  // every kart a player's would probe all four wheels a frame; the computer drivers' parity
  // rota follows a process-wide count, so the seven start from the same frame parity each run
  flow.requestRestartAsHost();
  flow.requestState(eRaceStarting);
  ASSERT_TRUE(runUntil(eRaceRunning, 60 * 10)) << "five lights and the go delay";
  // the real drivers run for the computer karts, which still take the test drivers' inputs
  EXPECT_TRUE(ai.isUpdating());
  for (int i = 0; i < kRaceKarts; ++i) EXPECT_EQ(ai.getDriver(i)->isActive(), i != 0) << "driver " << i;
  for (int frame = 0; frame < 60 * 60; ++frame) {
    pedals(raceKarts[0], 0.9f, 0.0f, steerToLane(*raceKarts[0], 0.0f));
    step();
  }
  uint64_t hash = 1469598103934665603ull;
  for (const Kart* kart : raceKarts) {
    const KtMatrix4 body = kart->physics.getTransform();
    const KtVector4 velocities[] = {kart->physics.getLinearVelocity(), kart->physics.getAngularVelocity()};
    const int32_t laps[] = {kart->progress.lap, kart->racePosition.lap};
    hash = fnv(hash, &body, sizeof(body));
    hash = fnv(hash, velocities, sizeof(velocities));
    hash = fnv(hash, laps, sizeof(laps));
    const int32_t held[] = {kart->powerupModule.heldKind, kart->powerupModule.count};
    hash = fnv(hash, held, sizeof(held));
  }
  uint32_t collected = 0;
  for (uint32_t i = 0; i < pickups->getPickupCount(); ++i) {
    const PickupComponentBase* pickup = pickups->getPickup(i);
    const float timers[] = {pickup->respawnTimer, pickup->emission};
    hash = fnv(hash, &pickup->state, sizeof(pickup->state));
    hash = fnv(hash, timers, sizeof(timers));
    collected += pickup->collector != nullptr ? 1u : 0u;
  }
  const uint32_t state = flow.getState();
  hash = fnv(hash, &state, sizeof(state));
  const KtMatrix4 view = chaseCamera.getCameraTransform();
  hash = fnv(hash, &view, sizeof(view));
  const float fov = chaseCamera.getFieldOfView();
  hash = fnv(hash, &fov, sizeof(fov));
  float moved = 0.0f;
  for (const Kart* kart : raceKarts) {
    const KtVector4 v = kart->physics.getLinearVelocity();
    moved += v.x * v.x + v.z * v.z > 25.0f ? 1.0f : 0.0f;
  }
  EXPECT_GE(moved, 6.0f) << "the field races on at speed";
  EXPECT_GE(raceKarts[0]->progress.lap, 1) << "a lap counted";
  EXPECT_GE(collected, 3u) << "the field drove through the pick-ups";
  EXPECT_EQ(hash, kRaceGoldenHash) << std::hex << "0x" << hash << " (workers " << GetParam() << ")";
}

INSTANTIATE_TEST_SUITE_P(Workers, RaceDeterminism, ::testing::Values(0, 3));
} // namespace
