// The kart log of every race the race flow runs (the command line's, one launched from the menus,
// the first career event): the kart system runs it after the karts' step, and it only reads the race.
#pragma once

#include "kart/kart_race_driver.h"
#include "race/flow/kart_race_log.h"

#include <cstdint>

class KtIAllocPool;

class KartRaceWatch final : public KartRaceDriver {
public:
  // What the program installs with KartSampleGrid::installRaceLog: the watch on heap, null without memory.
  static KartRaceDriver* make(KtIAllocPool* heap);

  // While the race flow is in a race with karts: their frame lines and the green light until the
  // flow has finished the race, then its results. The log's clock runs only during races, so one file holds
  // every race of the run in order.
  void update(KartSystem& system, GameModule* game, float dt) override;
  void shutdown(KartSystem& system) override;

private:
  // A kart's laps done: one fewer than the lap under way (the grid stands behind the line).
  static int32_t lapsDone(int32_t lap) { return lap > 0 ? lap - 1 : 0; }

  KartRaceLog m_log;
  bool m_inRace = false;
  bool m_green = false;
  bool m_resultsWritten = false;  // the race under way is over in the log
  int32_t m_karts = 0;
  float m_time = 0.0f;
  int32_t m_laps[KartRaceLog::kMaxKarts] = {};
};
