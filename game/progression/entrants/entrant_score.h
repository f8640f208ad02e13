// What an entrant has earned in the race mode's scoring (points, with the last awards and the
// race times at which the HUD shows them), its lap times and its position.
#pragma once

#include <cstdint>

class Entrant;

// One award of a race-mode score: its points and the race time at which the HUD shows it.
struct EntrantScoreAward {
  int32_t points = 0;
  float showUntil = 0.0f;
};

class EntrantScore {
public:
  static constexpr uint32_t kMaxAwards = 8;
  static constexpr int32_t kNoBestLap = 10;

  explicit EntrantScore(Entrant* owner = nullptr) : entrant(owner) {}

  // points scaled by the owner's perk multipliers: the general one, then the current race
  // mode's; truncated toward zero. Points of 0 or less, and no owner, leave them as they are.
  static int32_t scalePoints(const Entrant* owner, int32_t points);
  // Scales and adds points (nothing for 0). A network client sends them to the host instead:
  // the host's broadcast brings the score.
  void addPoints(int32_t points);
  // What addPoints does on the host or a lone device: scaled and added here (nothing for 0).
  void applyPoints(int32_t points);
  // Adds points already scaled, at race time now: the total, the award list (the oldest dropped
  // when full), the first score's time, the group's total and the host's pending broadcast.
  void addScaledPoints(int32_t points, float now);
  // The host's figures: total replaces ours (the difference goes to the group's total, if any);
  // each award joins the list in time order, a full list dropping its oldest entry first.
  void applyNetworkScore(int32_t newTotal, const int32_t* points, const float* times, uint32_t count);
  // One frame of the entrant's progress; a finished lap counts toward the best lap.
  void update(int32_t newLap, int32_t newPosition, uint32_t newProgressWord, float newProgress1, float newProgress2, float dt);
  float getBestLapTime() const { return bestLapTime; }
  // The one lap rule every lap clock of a race follows, on the caller's fields: the time runs while
  // lap 1 or a later one is under way; the first crossing of the line (from lap 0 or less: the grid
  // stands behind it) only starts lap 1; a later one ends the lap under way, the best when it is the
  // first or no slower than the best.
  static void timeLap(int32_t& lap, float& lapTime, int32_t& bestLap, float& bestLapTime, int32_t newLap, float dt);
  // Back to the values of construction; progressValue2 and two of the race code's words stay.
  void reset();
  void resetAwards();

  Entrant* entrant = nullptr;
  uint8_t raceFlag = 0;
  uint8_t away = 0;  // set while the player is away
  int32_t position = 0;
  uint32_t progressWord = 0;
  int32_t unsetWord = 0;
  int32_t zeroWord = 0;
  int32_t oneWord = 1;
  int32_t total = 0;
  uint8_t hasScored = 0;
  float firstScoreTime = 0.0f;
  int32_t displayedTotal = 0;
  uint32_t awardCount = 0;
  EntrantScoreAward awards[kMaxAwards];
  float progressValue2 = 0.0f;
  int32_t spareWord = 0;
  int32_t lap = -1;
  float lapTime = 0.0f;
  float progressValue1 = 0.0f;
  int32_t bestLap = kNoBestLap;
  float bestLapTime = 0.0f;
  // the race code's words
  int32_t raceWordA = -1;
  int32_t raceWordB = 12;
  int32_t raceWordC = 12;
  float raceWordD = 1.0e38f;
  int32_t raceWordE = -1;
  int32_t raceWordF = 0;
  // On the host: a change waits for the broadcast (and since when).
  uint8_t sendPending = 0;
  float pendingSince = 0.0f;
  int32_t* groupSum = nullptr;  // the entrant group's total
};
