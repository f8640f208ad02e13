// The race result written into a local player's profile: statistics, the daily challenge, the
// cup stars and the boss and cup progress, with the last-event record for the results screens.
#include "player.h"

#include "analytics_events.h"
#include "players_system.h"
#include "profile/profile_tables.h"
#include "profile/race_event_state.h"

#include "base/core/kt_log.h"

#include <cstdio>

namespace {
// The last cup of the current table, -1 for none (fantasy cups with no "cupBlock" value).
int32_t lastCup(const ProfileTables& tables) {
  // Table 1 holds the fantasy cups and table 0 the classic ones. An empty classic table gives 0 -
  // 1 = -1, which also means none.
  const int32_t count = static_cast<int32_t>(tables.cupTables[RaceEventState::current().fantasy() ? 1 : 0].count);
  if (!RaceEventState::current().fantasy()) return count - 1;
  if (tables.hasFantasyCupBlock == 0) return -1;
  // The block is counted from 1 and cups from 0: a block of 4 makes cup 3 the last one, while -1
  // means no block, so the table's own last cup is taken.
  return tables.fantasyCupBlock != -1 ? tables.fantasyCupBlock - 1 : count - 1;
}

const ProfileTables::CupInfo* cupOf(const ProfileTables& tables, int32_t cup) {
  const ProfileTables::CupTable& table = tables.cupTables[RaceEventState::current().fantasy() ? 1 : 0];
  // Both limits are needed, because fillCupTable stores the full row count even when it is above
  // kMaxCups, the number of cups the array can hold.
  return cup >= 0 && static_cast<uint32_t>(cup) < table.count && cup < static_cast<int32_t>(ProfileTables::kMaxCups) ? &table.cups[cup] : nullptr;
}

void countRun(Player& player, bool improved) {
  // The two counters are opposing streaks: each run adds one to its own and sets the other back to
  // 0. Two improving runs and then a flat one leave 0 and 1.
  int32_t* counters = player.sessionCounters;
  ++counters[improved ? Player::kImprovementRun : Player::kNonImprovementRun];
  counters[improved ? Player::kNonImprovementRun : Player::kImprovementRun] = 0;
}

// The lead player's new stars on a cup event (any player when no players system lists a lead).
void reportNewStars(const Player& player, int32_t cup, int32_t event, uint32_t stars, uint32_t total) {
  const PlayersSystem* players = PlayersSystem::get();
  if (players != nullptr && players->getLeadPlayer() != &player) return;
  // Sixteen bytes hold any 32-bit number as text; the longest, -2147483648, takes 11 characters
  // and the terminator.
  char cupText[16], eventText[16], starsText[16], totalText[16];
  std::snprintf(cupText, sizeof(cupText), "%d", cup);
  std::snprintf(eventText, sizeof(eventText), "%d", event);
  std::snprintf(starsText, sizeof(starsText), "%u", stars);
  std::snprintf(totalText, sizeof(totalText), "%u", total);
  const AnalyticsParameter parameters[4] = {{"Cup", cupText}, {"Event", eventText}, {"Stars", starsText}, {"TotalStars", totalText}};
  AnalyticsEvents::send("GAME_CupStarsEarned", parameters, 4);
}

void recordCupEvent(Player& player, int32_t position, const RaceResultContext& context) {
  ProfileUnlocks& unlocks = player.profile->unlocks;
  CupProgress& record = unlocks.currentRecord();
  const ProfileTables& tables = unlocks.tables();
  LastEventRecord& last = RaceEventState::current().lastEvent;
  const int32_t c = context.cup, e = context.event;
  // Read before setEventStars writes the new result, since the improvement tests below compare the
  // old stars with the new ones.
  const uint32_t previous = unlocks.getRecordedEventStars(c, e);
  uint32_t earned = position == 0 ? 3 : position == 1 ? 2 : position == 2 ? 1 : 0;
  // A finish outside the first three, say position 4, earns 0 stars, but is raised to 1 while
  // firstPromptDue is set.
  if (earned == 0 && context.firstPromptDue != 0) earned = 1;
  last.stars = static_cast<int32_t>(earned);
  unlocks.setEventStars(c, e, earned, false);
  const ProfileTables::CupInfo* cup = cupOf(tables, c);
  if (earned > 0 && previous < earned) {
    countRun(player, true);
    AnalyticsEvents::logStarAwarded(&player, static_cast<int32_t>(earned));
    reportNewStars(player, c, e, earned, unlocks.getTotalCupStars());
  } else if (earned > 0) {
    // Matching or falling below an earlier result counts as no progress only while stars were
    // still to be won. With 3 already held the flag stays 0, so no retry is offered.
    if (previous < 3) player.lastRaceWithoutProgress = 1;
    countRun(player, false);
  } else {
    player.lastRaceWithoutProgress = 1;
    countRun(player, false);
  }
  // Events count from 0, so this is the one before the cup's last: with 5 events it is event 3,
  // and event 4 is the last. Only the first stars won there count, so a repeat does not set the
  // flags again.
  if (earned > 0 && previous == 0 && cup != nullptr && cup->eventCount == static_cast<uint32_t>(e) + 2) {
    record.bossUnlocked = 1;
    record.bossUnlockedInstant = unlocks.getTotalCupStars() >= cup->requiredStars ? 1 : 0;
  }
  if (record.bossUnlocked != 0) return;
  const int32_t current = unlocks.getCurrentCup();
  const ProfileTables::CupInfo* currentCup = cupOf(tables, current);
  // The check for no events keeps the last index below from becoming -1.
  if (currentCup == nullptr || currentCup->eventCount == 0) return;
  const uint32_t total = unlocks.getTotalCupStars();
  const bool nextIsLast = unlocks.getNextEventInCup(current) == static_cast<int32_t>(currentCup->eventCount) - 1;
  if (nextIsLast && currentCup->requiredStars != total - previous && currentCup->requiredStars == total) {
    record.bossUnlocked = 1;
    record.bossUnlockedInstant = 0;
  }
}

void recordBossEvent(Player& player, int32_t position, const RaceResultContext& context) {
  ProfileUnlocks& unlocks = player.profile->unlocks;
  CupProgress& record = unlocks.currentRecord();
  LastEventRecord& last = RaceEventState::current().lastEvent;
  last.boss = 1;
  last.bossDriver = context.bossDriver;
  // Only first place beats the boss. Any other place leaves the cup's progress as it was and marks
  // the race as one without progress.
  if (position != 0) {
    player.lastRaceWithoutProgress = 1;
    return;
  }
  last.success = 1;
  unlocks.setCupBossBeaten(context.cup, true);
  const int32_t current = unlocks.getCurrentCup();
  record.progress = static_cast<uint32_t>(current + 1);
  record.cupUnlocked = 1;
  const int32_t final = lastCup(unlocks.tables());
  // The test on final matters because lastCup gives -1 for no last cup, which must not match a
  // context.cup of -1.
  if (final >= 0 && context.cup == final) record.cupUnlockedFinal = 1;
}
// A completed event's records: its place, and for a cup, boss or daily event what it won.
void recordCompletedEvent(Player& player, int32_t position, const RaceResultContext& context) {
  PlayerProfile& p = *player.profile;
  const uint32_t place = position < 0 ? 0u : static_cast<uint32_t>(position);
  LastEventRecord& last = RaceEventState::current().lastEvent;
  // A network race leaves only its position in the last-event record. It returns before the hint
  // streaks, the daily challenge and the cup progress can change.
  if (context.networkSession != 0) {
    last.standalone = 0;
    last.position = position;
    return;
  }
  p.stats.updateLoadingHintStreaks(place, context.harderBoundary, context.easierBoundary);
  if (context.raceMode == RaceResultContext::kChallengeMode) {
    last.daily = 1;
    last.dailyTarget = context.dailyTarget;
    last.dailyResult = context.dailyResult;
    // Lower is better and a tie wins: a target of 90 is met by a result of 90, but not by 91.
    if (context.dailyResult <= context.dailyTarget) {
      last.success = 1;
      last.dailyDay = p.stats.currentDay;
      p.stats.collectDailyPrize();
    } else {
      last.success = 0;
      player.lastRaceWithoutProgress = 1;
    }
    return;
  }
  last.position = position;
  if (context.inCup == 0) {
    last.standalone = 1;
    return;
  }
  if (context.raceMode == RaceResultContext::kBossMode) recordBossEvent(player, position, context);
  else recordCupEvent(player, position, context);
  KtLog::outputArgs("GAME", "Race result: cup %d event %d, stars %d, cup stars %u\n", context.cup, context.event,
                    last.stars, p.unlocks.getCupStars(context.cup));
}
} // namespace

void Player::recordRaceResult(bool completed, uint32_t raceSeconds, int32_t position, const RaceResultContext& context) {
  // Remote players' results are not kept here, and a player without a profile has nowhere to keep
  // them.
  if (profile == nullptr || remote != 0) return;
  PlayerProfile& p = *profile;
  const bool session = context.networkSession != 0;
  const uint32_t place = position < 0 ? 0u : static_cast<uint32_t>(position);
  p.stats.recordEvent(completed, raceSeconds, place, p.difficulty.globalDifficulty, session);
  p.tutorials.countCompletedEvent(completed, session);
  // Both flags are cleared before the early return, so an abandoned race cannot leave the retry
  // offer of an earlier one standing. recordCompletedEvent then sets the first again where nothing
  // was gained.
  lastRaceWithoutProgress = 0;
  p.driver.postEventResult = 0;
  if (!completed) return;
  recordCompletedEvent(*this, position, context);
  // A single-player event that moved nothing on is what the results offer a retry for.
  if (!session && lastRaceWithoutProgress != 0) p.driver.postEventResult = 1;
}
