// What the application states ask of the race flow and the race manager, kept apart from the
// other stand-ins so the karts can read whether a race runs.
#pragma once

#include <cstdint>

// What the states ask of the race flow and the race manager.
class RaceFlowRequests {
public:
  static RaceFlowRequests& get();
  void reset();

  uint32_t enterRequests = 0;
  bool raceRunning = false;     // the race flow is in eRaceRunning
  bool cupRaceLeft = false;     // the race belongs to a cup with races after it
  bool localInputEnabled = true;
  bool paused = false;          // the frame time is paused ("pause" to the application object)
  uint32_t inputRearms = 0;     // counts the resumes; each one re-arms the local karts' input
  int32_t raceModeIndex = 0;    // the race manager's current race mode
};
