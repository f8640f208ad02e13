// The computer drivers race the test track on their own: following the AI line with the action
// forced, the seven computer karts lap it three times without being put back for leaving it, and
// the faster ones, started further back, get past the slower.
#include "race_test_world.h"

#include "ai/ai_driver.h"

#include <algorithm>
#include <cmath>

namespace {
class RaceAiDriving : public RaceTestWorld {};

TEST_F(RaceAiDriving, TheComputerKartsLapThreeTimesWithoutAResetAndPassOneAnother) {
  useDrivingTuning();
  buildCircuitRoute();
  spawnRace(20261213u);
  flow.requestRestartAsHost();
  flow.requestState(eRaceStarting);
  ASSERT_TRUE(runUntil(eRaceRunning, 60 * 10));
  KtVector4 last[kRaceKarts];
  for (int i = 0; i < kRaceKarts; ++i) last[i] = raceKarts[i]->getPhysics().getTransform().col[3];
  int jumps[kRaceKarts] = {};
  // ahead[i][j]: kart i was ahead of kart j (by race distance) at the start
  bool ahead[kRaceKarts][kRaceKarts] = {};
  const auto order = [&](int i, int j) { return raceKarts[i]->getProgress().raceDistance > raceKarts[j]->getProgress().raceDistance; };
  for (int i = 1; i < kRaceKarts; ++i)
    for (int j = 1; j < kRaceKarts; ++j) ahead[i][j] = order(i, j);
  const auto allLapped = [&] {
    for (int i = 1; i < kRaceKarts; ++i)
      if (raceKarts[i]->getProgress().lap < 4) return false;
    return true;
  };
  int frame = 0;
  for (; frame < 60 * 300 && !allLapped(); ++frame) {
    pedals(raceKarts[0], 0.9f, 0.0f, steerToLane(*raceKarts[0], 0.0f));
    step();
    for (int i = 1; i < kRaceKarts; ++i) {
      const KtVector4 p = raceKarts[i]->getPhysics().getTransform().col[3];
      const float dx = p.x - last[i].x, dz = p.z - last[i].z;
      if (dx * dx + dz * dz > 4.0f * 4.0f) ++jumps[i];  // put back somewhere else
      last[i] = p;
    }
  }
  int passes = 0;  // pairs the kart behind at the start leads at the end
  for (int i = 1; i < kRaceKarts; ++i)
    for (int j = 1; j < kRaceKarts; ++j) passes += i != j && !ahead[i][j] && order(i, j) ? 1 : 0;
  for (int i = 1; i < kRaceKarts; ++i) {
    EXPECT_GE(raceKarts[i]->getProgress().lap, 4) << "kart " << i << " finished three laps";
    EXPECT_EQ(jumps[i], 0) << "kart " << i << " was never reset";
  }
  EXPECT_GE(passes, 10) << "the faster karts got past the slower";
}
} // namespace
