// What the profile's cup record and race result read of the UI flow state (the event being played,
// the cup mode) and the last-event record they leave for the results screens. The UI flow manager
// writes the state as it launches an event; tests set it directly.
#pragma once

#include <cstdint>

// The flow manager's record of the last race, as the results screens read it.
struct LastEventRecord {
  uint8_t standalone = 0;  // the race was not part of a cup
  uint8_t boss = 0;
  int32_t bossDriver = -1;  // driver-info row of the cup's boss, -1 none
  int32_t position = 0;
  uint8_t success = 0;
  int32_t stars = 0;
  uint8_t daily = 0;
  uint32_t dailyDay = 0;
  uint32_t dailyTarget = 0;
  uint32_t dailyResult = 0;
};

struct RaceEventState {
  int32_t cupMode = 0;      // 1: the fantasy cups
  uint8_t cupsOpen = 0;     // the UI's "Cups Open" debug switch
  uint8_t eventSelected = 0;
  int32_t selectedCup = -1, selectedEvent = -1;
  uint8_t challengeMode = 0;  // the selected race mode is the daily challenge ("Challenge")
  LastEventRecord lastEvent;

  // The process's state (reset by tests).
  static RaceEventState& current();
  bool fantasy() const { return cupMode == 1; }
};
