// The stats section: counters, best positions, loading-hint streaks, the daily prize's timing
// and the "Stats" block.
#include "profile_stats.h"

#include "framework/game_services.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "profile_tables.h"
#include "save_tree.h"

#include "base/time/kt_random.h"

#include <algorithm>
#include <iterator>
#include <cstdio>

namespace {
// Keeps race counters, packed best positions and win or loss streaks, and runs the daily prize as
// a five-day streak over local calendar days. The prize's timing rests on lastAward, the local
// midnight before it and dailyPaidTime, the moment of a late paid extension; the queries derive
// their windows from these and the tables' clock. Collecting advances currentDay, and a finished
// streak sets requiresGenerate, which makes the next getDailyTrack call draw new tracks. Times are
// in seconds.
constexpr int64_t kDay = 86400;
} // namespace

ProfileStats::ProfileStats(const ProfileTables* tables) : ProfileSection(tables) { resetDefaults(); }

void ProfileStats::resetDefaults() {
  playTime = 0;
  totalEvents = totalSinglePlayerEvents = tables().tutorialsSkipped != 0 ? 99 : 0;
  saves = lastRaceTime = lastRacePosition = lastEventDifficulty = winStreak = loseStreak = 0;
  std::fill(std::begin(bestPositions), std::end(bestPositions), 0u);
  currentDay = lastAward = dailyPaidTime = dailyLastInfo = 0;
  // The zeros filled in below are valid track rows, so this flag is what marks the list as not yet
  // drawn.
  requiresGenerate = 1;
  std::fill(std::begin(dailyTracks), std::end(dailyTracks), 0u);
  todaysPrize = repeatedLossIndex = dailyCounter = 0;
}

void ProfileStats::recordEvent(bool completed, uint32_t seconds, uint32_t position, uint32_t difficulty, bool networkSession) {
  // Play time grows even for an abandoned race, while the event counts need a completed one. A
  // completed network race raises only the overall total.
  playTime += seconds;
  if (completed) {
    ++totalEvents;
    if (!networkSession) ++totalSinglePlayerEvents;
  }
  lastRaceTime = seconds, lastRacePosition = position, lastEventDifficulty = difficulty;
}

void ProfileStats::updateLoadingHintStreaks(uint32_t position, uint32_t harder, uint32_t easier) {
  // With boundaries 3 and 6, position 3 extends the win streak, 4 and 5 clear both streaks, and 6
  // already counts as a loss.
  if (position <= harder) {
    ++winStreak, loseStreak = 0;
  } else if (position < easier) {
    winStreak = loseStreak = 0;
  } else {
    winStreak = 0, ++loseStreak;
  }
}

uint32_t ProfileStats::getBestPosition(uint32_t track, uint32_t mode) const {
  // Ten modes of 3 bits use 30 of the word's 32 bits, so a higher mode has no full field. Mode 2
  // sits at bit 6: a word of 320 gives 5.
  if (track >= kMaxTracks || mode >= 10) return 0;
  return (bestPositions[track] >> (3 * mode)) & 7u;
}

void ProfileStats::resetDaily(bool clearLastAward) {
  currentDay = 0, dailyPaidTime = 0;
  // Keeping lastAward stops a reset from making a prize already taken today collectable again.
  if (clearLastAward) lastAward = 0;
  requiresGenerate = 1;
  std::fill(std::begin(dailyTracks), std::end(dailyTracks), 0u);
  dailyCounter = 0;
}

uint32_t ProfileStats::getDailyTrack(int32_t day, KtRandom& random) {
  // Must come before the look-up, since a finished streak leaves the old tracks in place until
  // this draw.
  if (requiresGenerate != 0) drawDailyTracks(random);
  const uint32_t index = day < 0 ? currentDay : static_cast<uint32_t>(day);
  return dailyTracks[index < kDailyDays ? index : 0];
}

int32_t ProfileStats::getDailyPrizeValue(int32_t day) const {
  const uint32_t index = day < 0 ? currentDay : static_cast<uint32_t>(day);
  const GameValueEntry* entry = GameValueDatabase::findValue("unlocks.dailyprize.costToExtend");
  const KtVector<int32_t>* list = entry != nullptr ? GameValueIntList::getList(entry->value) : nullptr;
  // The empty list is turned away here because the fallback below reads entry 0.
  if (list == nullptr || list->count() == 0) return 0;
  return (*list)[index < kDailyDays && index < list->count() ? index : 0];
}

void ProfileStats::drawDailyTracks(KtRandom& random) {
  const ProfileTables& t = tables();
  const uint32_t count = std::min(t.dailyCandidateCount, ProfileTables::kDailyCandidates);
  uint32_t list[ProfileTables::kDailyCandidates];
  // Slots beyond the candidates hold kNoTrack, so days left over once the candidates run out pick
  // that up.
  std::fill(std::begin(list), std::end(list), kNoTrack);
  std::copy(t.dailyCandidates, t.dailyCandidates + count, list);
  for (uint32_t k = 0; k < kDailyDays; ++k) {
    // Signed because it can go below zero: three candidates give 3, 2, 1, 0 and -1 over the five
    // days, and the last two take slot 0 without a random draw.
    const int32_t left = static_cast<int32_t>(count) - static_cast<int32_t>(k);
    const uint32_t j = left > 0 ? static_cast<uint32_t>(random.rangeInt(0, left)) : 0;
    dailyTracks[k] = list[j];
    // the rest move up so a track is drawn once
    std::copy(list + j + 1, std::end(list), list + j);
    // Moving up leaves the last slot's old value behind; without this a full list would hold its
    // final candidate twice.
    list[ProfileTables::kDailyCandidates - 1] = kNoTrack;
  }
  requiresGenerate = 0;
}

// Does not check whether the prize is due; canCollectDailyPrize answers that. The save comes last
// so that it holds the new day and award time.
void ProfileStats::collectDailyPrize() {
  lastAward = static_cast<uint32_t>(tables().currentTime());
  dailyPaidTime = 0;
  ++dailyCounter;
  if (++currentDay >= kDailyDays) currentDay = 0, requiresGenerate = 1;
  if (SaveSystem* saves = SaveSystem::get()) saves->save();
}

void ProfileStats::extendDailyStreak() {
  const int64_t now = tables().currentTime();
  // Whole hours since local midnight: 23:30 is 84600 seconds, which gives 23.
  const int64_t hour = (now - tables().localMidnight(now)) / 3600;
  dailyPaidTime = hour == 23 ? static_cast<uint32_t>(now) : 0;
  // For an award on Monday and an extension on Wednesday, the award now counts as Tuesday's, so
  // Wednesday is inside the normal window again.
  lastAward += static_cast<uint32_t>(kDay);
}

float ProfileStats::getTimeToNextDailyPrize() const {
  // Counts to the midnight after the award, not 24 hours from it: taken at 18:00 and asked at
  // 20:00, 14400 seconds are left.
  const int64_t left = tables().localMidnight(lastAward) + kDay - tables().currentTime();
  return left > 0 ? static_cast<float>(left) : 0.0f;
}

bool ProfileStats::canCollectDailyPrize() const {
  const int64_t now = tables().currentTime();
  const int64_t opens = tables().localMidnight(lastAward) + kDay;
  if (now < opens) return false;
  // After a Monday award all of Tuesday is open. Later only a streak still at day 0, which has
  // nothing to lose, or a recent paid extension lets the prize be taken.
  if (now - opens < kDay || currentDay == 0) return true;
  return dailyPaidTime > 0 && now - dailyPaidTime < kDay;
}

float ProfileStats::getDailyPrizeExpiryTime() const {
  const int64_t now = tables().currentTime();
  // A paid extension runs 24 hours from its purchase; otherwise the limit is the end of the day
  // after the award.
  const int64_t left = dailyPaidTime > 0 ? dailyPaidTime + kDay - now : tables().localMidnight(lastAward) + 2 * kDay - now;
  return left > 0 ? static_cast<float>(left) : 0.0f;
}

bool ProfileStats::isInLapsedDay() const {
  // 259199 is three days less one second, so the result is true exactly during the second day
  // after the award: all of Wednesday for a Monday award.
  const int64_t left = tables().localMidnight(lastAward) + 259199 - tables().currentTime();
  return left >= 0 && left < kDay;
}

void ProfileStats::writeBlock(SaveTreeWriter& writer) const {
  char key[16];
  writer.beginBlock("Stats");
  writer.writeUInt("Play Time", playTime);
  writer.writeUInt("Total Events", totalEvents);
  writer.writeUInt("Total SinglePlayer Events", totalSinglePlayerEvents);
  writer.writeUInt("Saves", saves);
  writer.writeUInt("RunningWinStreakForLoadingHint", winStreak);
  writer.writeUInt("RunningLoseStreakForLoadingHint", loseStreak);
  writer.writeUInt("LastEventDifficulty", lastEventDifficulty);
  // Keyed by track name rather than row, so a reordered track table still finds its results. Rows
  // with no result or no name are left out.
  writer.beginBlock("BestPositions");
  const ProfileTables& t = tables();
  for (uint32_t row = 0; row < std::min(t.trackCount, kMaxTracks); ++row)
    if (bestPositions[row] != 0 && t.trackNames[row][0] != '\0') writer.writeUInt(t.trackNames[row], bestPositions[row]);
  writer.endBlock();
  writer.beginBlock("DailyPrize");
  writer.writeTimeAsUint64("LastAward", lastAward);
  writer.writeTimeAsUint64("DailyPaidTime", dailyPaidTime);
  writer.writeTimeAsUint64("DailyLastInfo", dailyLastInfo);
  writer.writeUInt("CurrentDay", currentDay, 0, kDailyDays - 1);
  writer.writeBool("RequiresGenerate", requiresGenerate != 0);
  for (uint32_t day = 0; day < kDailyDays; ++day) {
    std::snprintf(key, sizeof(key), "Track%u", day);
    // Written without a range because kNoTrack is a legal entry.
    writer.writeUInt(key, dailyTracks[day]);
  }
  writer.endBlock();
  writer.writeUInt("RepeatedLossIndex", repeatedLossIndex);
  writer.endBlock();
}

void ProfileStats::readBlock(SaveTreeReader& reader) {
  char key[16];
  reader.beginBlock("Stats");
  reader.readUInt("Play Time", playTime, 0);
  reader.readUInt("Total Events", totalEvents, 0);
  reader.readUInt("Total SinglePlayer Events", totalSinglePlayerEvents, 0);
  reader.readUInt("Saves", saves, 0);
  reader.readUInt("RunningWinStreakForLoadingHint", winStreak, 0);
  reader.readUInt("RunningLoseStreakForLoadingHint", loseStreak, 0);
  reader.readUInt("LastEventDifficulty", lastEventDifficulty, 0);
  // A track missing from the save keeps the value already in memory, so results of an earlier
  // profile stay unless resetDefaults ran first.
  reader.beginBlock("BestPositions");
  const ProfileTables& t = tables();
  // entries of tracks this game no longer has are dropped
  for (uint32_t row = 0; row < std::min(t.trackCount, kMaxTracks); ++row)
    if (t.trackNames[row][0] != '\0' && reader.hasValue(t.trackNames[row])) reader.readUInt(t.trackNames[row], bestPositions[row], bestPositions[row]);
  reader.endBlock();
  reader.beginBlock("DailyPrize");
  reader.readTimeAsUint64("LastAward", lastAward);
  reader.readTimeAsUint64("DailyPaidTime", dailyPaidTime);
  reader.readTimeAsUint64("DailyLastInfo", dailyLastInfo);
  // The daily values fall back to what they already hold, unlike the counters above, which fall
  // back to 0.
  reader.readUInt("CurrentDay", currentDay, currentDay, 0, kDailyDays - 1);
  reader.readBool("RequiresGenerate", requiresGenerate, requiresGenerate);
  for (uint32_t day = 0; day < kDailyDays; ++day) {
    std::snprintf(key, sizeof(key), "Track%u", day);
    reader.readUInt(key, dailyTracks[day], dailyTracks[day]);
  }
  reader.endBlock();
  reader.readUInt("RepeatedLossIndex", repeatedLossIndex, repeatedLossIndex);
  reader.endBlock();
}
