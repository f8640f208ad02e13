// One driver's result in a race: the record a driver-finished message carries, and the result the
// race's results table keeps of it (progression reads the results as the race ends).
#pragma once

#include <cstdint>

class Entrant;

// What a driver-finished message carries of one driver's result (its nested record).
struct RaceResultRecord {
  uint32_t position = 0;
  uint32_t points = 0;
  float bestLap = 0.0f;
  float finishTime = 0.0f;
  float distance = 0.0f;
  uint8_t flagA = 0;
  uint8_t estimated = 0;
  uint32_t resultWord = 0;
};

struct RaceResult {
  Entrant* entrant = nullptr;
  uint32_t position = 0;
  uint32_t points = 0;
  float bestLap = 0.0f;
  float finishTime = 0.0f;
  float distance = 0.0f;
  uint8_t flagA = 0;
  uint8_t estimated = 0;
  uint32_t awardedPoints = 0;
  uint32_t totalPoints = 0;
  uint32_t resultWord = 0;
  uint32_t extraRank = 0;
  float extraTime = 0.0f;
  uint8_t eliminated = 0;  // the entrant's kart was out of the race (an elimination) when its result came
  uint8_t left = 0;        // its peer left the race: no time, after every other result
};
