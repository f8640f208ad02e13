// The local player's play statistics: play time and race counts, the best finishing positions
// per track and race mode, the loading-hint streaks and the daily prize's streak and timing.
// Block "Stats".
#pragma once

#include "profile_section.h"

class KtRandom;

class ProfileStats : public ProfileSection {
public:
  static constexpr uint32_t kMaxTracks = 64;
  static constexpr uint32_t kDailyDays = 5;
  static constexpr uint32_t kNoTrack = 0xFFFFFFFFu;
  explicit ProfileStats(const ProfileTables* tables = nullptr);
  void resetDefaults() override;
  void writeBlock(SaveTreeWriter& writer) const;
  void readBlock(SaveTreeReader& reader);

  void recordEvent(bool completed, uint32_t seconds, uint32_t position, uint32_t difficulty, bool networkSession);
  // A position at or inside the harder boundary is a win; past the easier one a loss.
  void updateLoadingHintStreaks(uint32_t position, uint32_t harderBoundary, uint32_t easierBoundary);
  void countSave() { ++saves; }
  // The 3-bit result of a race mode on a track row (0 none).
  uint32_t getBestPosition(uint32_t track, uint32_t mode) const;
  void resetDaily(bool clearLastAward);
  // The track row of a daily day (-1 today; 5 or more reads day 0), kNoTrack when none; the five
  // tracks are drawn first when a new streak asks for them.
  uint32_t getDailyTrack(int32_t day, KtRandom& random);
  // The day's entry (-1 today) of the daily prize table's price list "unlocks.dailyprize.costToExtend":
  // the first entry for a day of 5 or more or past the list, 0 without the list.
  int32_t getDailyPrizeValue(int32_t day) const;
  // Five distinct candidates in a random order; fewer candidates leave the last days kNoTrack.
  void drawDailyTracks(KtRandom& random);
  // Takes today's prize: the day advances (day 4 wraps to 0 and asks for new tracks).
  void collectDailyPrize();
  // The paid extension: the day's award moves a day on; bought in the last hour it also keeps
  // the streak for 24 hours from then.
  void extendDailyStreak();
  float getTimeToNextDailyPrize() const;
  bool canCollectDailyPrize() const;
  float getDailyPrizeExpiryTime() const;
  bool isInLapsedDay() const;

  uint32_t playTime = 0;
  uint32_t totalEvents = 0;
  uint32_t totalSinglePlayerEvents = 0;
  uint32_t saves = 0;
  uint32_t lastRaceTime = 0, lastRacePosition = 0, lastEventDifficulty = 0;
  uint32_t winStreak = 0, loseStreak = 0;
  uint32_t bestPositions[kMaxTracks] = {};  // by track row; 0 no entry
  uint32_t currentDay = 0;  // 0 to 4
  uint32_t lastAward = 0;
  uint32_t dailyPaidTime = 0;
  uint32_t dailyLastInfo = 0;
  uint8_t requiresGenerate = 1;
  uint32_t dailyTracks[kDailyDays] = {};
  uint32_t todaysPrize = 0;
  uint32_t dailyCounter = 0;  // the analytics session's daily counter
  uint32_t repeatedLossIndex = 0;
};
