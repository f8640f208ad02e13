// The race flow's states, as RaceFlowQueries answers them and the race-flow messages carry them.
#pragma once

#include <cstdint>

// The race-flow states; kRaceFlowNoState stands for none in requests and ranges.
enum RaceFlowState : uint32_t {
  eRaceIdle = 0,
  eRaceEnter = 1,
  eRaceLoaded = 2,
  eRaceStarting = 3,
  eRaceRunning = 4,
  eRaceFinished = 5,
  eRaceToNext = 6,
  eRacePostRace = 7,
};
constexpr uint32_t kRaceFlowStateCount = 8;
constexpr uint32_t kRaceFlowNoState = 8;
