// The player levels and the race experience award over the unlock system's tables: level and pip
// boundaries, the gems a level-XP gain pays, the experience of one race by its parts, and the
// handles read again on every query.
#include "unlock_race_records.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/database/database.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value.h"
#include "framework/network/network_messaging.h"
#include "support/kt_capture_log.h"
#include "ui/system/ui_flow_manager.h"

#include <string>

namespace {

// Checks how experience turns into levels, pips, licences and gems. A test writes the level and
// action rows, calls ready and startUnlocks, fills in the entrant's tally and the finishing order,
// and then awards a race directly or by posting the end of the race. The award splits into six
// parts, one per reason, whose sum goes to the player level, and each pip or level start passed on
// the way pays gems. Tables keep handles to their values, so a test may change data even after the
// start.
class ProgressionLevelsTest : public UnlockRaceRecords {
protected:
  // Level i starts at 10 + 100 i; level 0 is cut into three pips, level 1 into one.
  void levelRows(const std::string& pips = "0,2,0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1") {
    std::string xp;
    for (int i = 0; i < 30; ++i) xp += (i != 0 ? "," : "") + std::to_string(10 + 100 * i);
    intList("player.requiredXp", xp);
    // Entry i + 1 belongs to level i and counts the cuts, one fewer than the pips: the 2 in entry
    // 1 cuts level 0 into three pips. Entry 0 is not used for a level's cuts.
    intList("player.numPips", pips);
    value("player.pipRewardValue", "3");
    value("player.gemRewardValue", "20");
    for (uint32_t& cap : players->tables().caps) cap = 1000000;
  }
  // Six reasons R0-R5 and one positive action per reason, of the experience lists given.
  void actionRows(const char* const lists[6]) {
    rows("unlocks.eventxpaward.reasons", "ExperienceReason", 6);
    rows("unlocks.eventxpaward", "PositiveAction", 6);
    for (int r = 0; r < 6; ++r) {
      value("unlocks.eventxpaward.reasons.ExperienceReason_" + std::to_string(r) + "._metadata_", "R" + std::to_string(r));
      const std::string row = "unlocks.eventxpaward.PositiveAction_" + std::to_string(r);
      value(row + ".reason", "r" + std::to_string(r));  // names match ignoring case
      intList(row + ".experience", lists[r]);
    }
    intList("unlocks.eventxpaward.finish_position_experience", "40,30,20,10");
    value("unlocks.eventxpaward.vipEventExperience", "25");
  }
  PlayerLevelTable& levels() { return unlocks->playerLevels; }
  // The lead player's entrant came second of four.
  void finishOrder(std::initializer_list<int32_t> order) {
    race->finishedCount = 0;
    // The count doubles as the write index, so it has to be 0 before the loop; an empty list
    // leaves an order with nobody in it.
    for (int32_t slot : order) race->finishingOrder[race->finishedCount++] = slot;
  }
  RaceAwardSummary award() {
    // The summary describes the last award, so the award has to run before it is read.
    unlocks->experienceAwards.awardRaceExperience(lead);
    return unlocks->experienceAwards.getRaceAwardSummary(lead);
  }
};

TEST_F(ProgressionLevelsTest, LevelsAndPipsFollowTheRequiredXp) {
  levelRows();
  ready();
  startUnlocks();
  ASSERT_EQ(PlayerLevelTable::get(), &levels());
  // Level 0 runs from 10 to 110, so its pips start at 10, 43 and 76, and the last one is 34 long
  // where the others are 33. The last level has no next pip, and its start counts as a level start
  // but not as a pip start.
  struct Case {
    uint32_t xp, level, pip, nextPip;
    bool levelStart, pipStart;
  } const cases[] = {
      {0, 0, 0, 43, false, false},     // below level 0's start: level 0
      {10, 0, 0, 43, true, true},      // exactly requiredXp[0]
      {42, 0, 0, 43, false, false},
      {43, 0, 1, 76, false, true},     // step (110 - 10) / 3 = 33
      {76, 0, 2, 110, false, true},
      {109, 0, 2, 110, false, false},  // the remainder falls into the last pip
      {110, 1, 0, 210, true, true},    // numPips 0: the level is one pip
      {150, 1, 0, 210, false, false},
      {2910, 29, 0, PlayerLevelTable::kNoPip, true, false},
      {9999, 29, 0, PlayerLevelTable::kNoPip, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "xp " << c.xp);
    const uint32_t level = levels().getLevelForXp(c.xp, 0);
    EXPECT_EQ(level, c.level);
    EXPECT_EQ(levels().getPipForXp(level, c.xp, 0), c.pip);
    EXPECT_EQ(levels().getNextPipXp(c.xp, 0), c.nextPip);
    EXPECT_EQ(levels().isLevelStart(c.xp, 0), c.levelStart);
    EXPECT_EQ(levels().isPipStart(c.xp, 0), c.pipStart);
  }
  // Progress is the share of the level already covered, (60 - 10) / 100, and it stays at 1 past
  // the last level.
  EXPECT_FLOAT_EQ(levels().getLevelProgress(60, 0), 0.5f);
  EXPECT_FLOAT_EQ(levels().getLevelProgress(5000, 0), 1.0f);
  const std::pair<float, uint32_t> pip = levels().getPipProgress(92, 0);
  EXPECT_EQ(pip.second, 76u);
  EXPECT_FLOAT_EQ(pip.first, 16.0f / 34.0f) << "the last pip runs to the level's end";
  EXPECT_FLOAT_EQ(PlayerLevelTable::getLevelBlend(29), 0.5f);
  EXPECT_EQ(levels().getRequiredXp(40, 0), 2910u) << "a level above 29 reads as 29";
}

TEST_F(ProgressionLevelsTest, QueriesReadTheValueBehindTheKeptHandle) {
  levelRows();
  ready();
  startUnlocks();
  EXPECT_EQ(levels().getPipRewardValue(), 3);
  // an override written into the entry the table holds
  static_cast<GameValueInt*>(levels().pipRewardValue->value)->value = 8;
  EXPECT_EQ(levels().getPipRewardValue(), 8);
  auto* xp = static_cast<GameValueIntList*>(levels().requiredXp->value);
  // Lowering the start of level 1 from 110 to 60 puts 70 into level 1 at once, which shows that no
  // level boundaries are kept from the start.
  xp->list[1] = 60;
  EXPECT_EQ(levels().getLevelForXp(70, 0), 1u);
}

TEST_F(ProgressionLevelsTest, BadLevelDataGivesPipZeroWithALogLine) {
  // Three kinds of bad level in a row: level 0 reads the pip count -1, level 1 runs from 110 to
  // 110, and level 2 from 110 down to 50. None gives a usable pip length, so each query answers 0
  // and does not try to divide.
  std::string xp = "10,110,110,50";
  for (int i = 4; i < 30; ++i) xp += ",5000";
  intList("player.requiredXp", xp);
  intList("player.numPips", "0,-1,3,3");
  ready();
  startUnlocks();
  KtCaptureLog log;
  EXPECT_EQ(levels().getPipForXp(0, 50, 0), 0u) << "a negative pip count";
  EXPECT_EQ(levels().getPipForXp(1, 110, 0), 0u) << "equal starts";
  EXPECT_EQ(levels().getPipForXp(2, 80, 0), 0u) << "an end below the start";
  EXPECT_TRUE(log.contains("no pips counted"));
  EXPECT_LT(levels().getNextPipXp(50, 0), PlayerLevelTable::kNoPip);
}

TEST_F(ProgressionLevelsTest, LicencePipsCutTheWayToTheNextLicence) {
  rows("unlocks.experience.licenses", "License", 3);
  const char* const required[3] = {"0", "400", "400"};
  for (int k = 0; k < 3; ++k)
    value("unlocks.experience.licenses.License_" + std::to_string(k) + ".required_experience", required[k]);
  // Three award rows cut the 400 experience up to licence 1 into four pips of 100. At 150 one pip
  // is complete and the fraction, 50 of 100, belongs to the pip that is running.
  rows("unlocks.experience.licenses.License_1", "LicensePipAward", 3);
  ready();
  startUnlocks();
  const ExperienceAwardTable& award = unlocks->experienceAwards;
  EXPECT_EQ(award.licencePipCount[1], 3u);
  struct Case {
    uint32_t licence, xp, pips;
    float fraction;
  } const cases[] = {
      {0, 0, 0, 0.0f}, {0, 150, 1, 0.5f}, {0, 399, 3, 0.99f},  // four pips of 100 on the way to licence 1
      {1, 400, 0, 0.0f},  // equal thresholds: no pips
      {6, 9000, 0, 0.0f},  // past licence 5 none are counted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "licence " << c.licence << " xp " << c.xp);
    lead->profile->experience.resources[kLicense] = c.licence;
    lead->profile->experience.resources[kExperience] = c.xp;
    uint32_t xp = 0, licence = 0, pips = 0;
    float fraction = 0.0f;
    award.licenceSnapshot(*lead, xp, licence, fraction, pips);
    EXPECT_EQ(xp, c.xp);
    EXPECT_EQ(licence, c.licence);
    EXPECT_EQ(pips, c.pips);
    EXPECT_NEAR(fraction, c.fraction, 1e-4f);
  }
}

TEST_F(ProgressionLevelsTest, LevelXpGainsPayPipAndLevelGems) {
  levelRows();
  ready();
  startUnlocks();
  // From 40, a gain of 75 ends at 115 and passes 43 and 76 for 3 gems each and 110 for 20. A level
  // start pays the level reward alone, without a pip reward on top.
  struct Case {
    uint32_t before, gain, gems;
  } const cases[] = {
      {40, 75, 2 * 3 + 20},  // 43 and 76 are pips, 110 a level start
      {40, 36, 2 * 3},       // ends exactly on 76: it counts
      {40, 2, 0},
      {150, 70, 20},         // a one-pip level: its end is the next level's start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " + " << c.gain);
    lead->profile->driver.level.experience = c.before;
    lead->profile->experience.resources[kGems] = 0;
    const uint32_t xp[6] = {c.gain, 0, 0, 0, 0, 0};
    unlocks->experienceAwards.awardPlayerLevelExperience(lead, xp);
    EXPECT_EQ(lead->profile->driver.level.experience, c.before + c.gain);
    EXPECT_EQ(lead->profile->experience.getResource(kGems), c.gems);
  }
}

TEST_F(ProgressionLevelsTest, AGainOverPipsCutTooFineStopsCountingWithALogLine) {
  // Level 0 gets 1000001 pips over 100 experience, which is a step of 0 in whole numbers. The gain
  // of 99 ends at 109, one short of level 1, so no boundary is passed.
  levelRows("0,1000000,0");
  ready();
  startUnlocks();
  lead->profile->driver.level.experience = 10;
  const uint32_t xp[6] = {99, 0, 0, 0, 0, 0};
  KtCaptureLog log;
  unlocks->experienceAwards.awardPlayerLevelExperience(lead, xp);
  EXPECT_EQ(lead->profile->driver.level.experience, 109u);
  EXPECT_EQ(lead->profile->experience.getResource(kGems), 0u) << "a step of 0: the level is one pip";
  static_cast<GameValueIntList*>(levels().numPips->value)->list[1] = 5000;  // step 0 again, 5001 pips
  auto* required = static_cast<GameValueIntList*>(levels().requiredXp->value);
  // Level 0 now runs from 10 to 100010, so 5001 pips are 19 apart in whole numbers. A gain of
  // 99999 ends one short of level 1, so only pip rewards can be paid, and their count stops at
  // kMaxBoundaries.
  for (uint32_t i = 1; i < 30; ++i) required->list[i] = static_cast<int32_t>(10 + 100000 * i);
  lead->profile->driver.level.experience = 10;
  const uint32_t gain[6] = {99999, 0, 0, 0, 0, 0};
  unlocks->experienceAwards.awardPlayerLevelExperience(lead, gain);
  EXPECT_EQ(lead->profile->experience.getResource(kGems), 3u * ExperienceAwardTable::kMaxBoundaries);
  EXPECT_TRUE(log.contains("no more counted"));
}

TEST_F(ProgressionLevelsTest, ARaceAwardsExperienceByItsParts) {
  levelRows();
  // The values for reasons 1, 3 and 5 are replaced by computed parts. They are large and distinct,
  // so one that slipped through would show in the summary.
  const char* const lists[6] = {"5,7,9", "100", "50", "1000", "11", "3000"};
  actionRows(lists);
  ready();
  startUnlocks();
  EntrantUnlockCounters& tally = *entrants[0].unlockCounters;
  for (uint32_t r = 0; r < 6; ++r) tally.addAward(kUnlockPositiveAction, r, r == 0 ? 5 : 1);
  // This currency is what the entrant collected during the race, and it comes back as the 6 in the
  // bonus part.
  entrants[0].currencies.setValue(1, 6);
  finishOrder({2, 0, 1, 3});
  lead->profile->experience.resources[kExperience] = 0;
  RaceAwardSummary summary = award();
  // reason 0 done five times pays the list's last entry; 1 becomes the finishing XP (second of
  // four: entry 1 * 4 / 4), 2 and 4 keep theirs, 3 is the VIP part (none), 5 the bonus (collected)
  const uint32_t expected[6] = {9, 30, 50, 0, 11, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(summary.xp[i], expected[i]) << "component " << i;
  // The six parts add up: 9 + 30 + 50 + 0 + 11 + 6 = 106.
  EXPECT_EQ(lead->profile->driver.level.experience, 106u) << "no cup: unscaled";
  lead->profile->unlocks.isVip = 1;
  finishOrder({});
  KtCaptureLog log;
  summary = award();
  EXPECT_EQ(summary.xp[1], 0u) << "an empty finishing order pays no finishing XP";
  EXPECT_TRUE(log.contains("not in a finishing order"));
  EXPECT_EQ(summary.xp[3], 25u);
  finishOrder({2, 1, 3});
  EXPECT_EQ(award().xp[1], 0u) << "the entrant missing from the order";
}

TEST_F(ProgressionLevelsTest, ChallengeRacesAwardNothingAndNetworkRacesOnlyTallyGoals) {
  levelRows();
  const char* const lists[6] = {"5", "", "", "", "", ""};
  actionRows(lists);
  ready();
  startUnlocks();
  finishOrder({0, 1, 2, 3});
  // The race end is posted with a full finishing order, so the mode is the reason that nothing is
  // paid.
  setMode(kChallenge);
  post("RACE_FLOW_FINISHED");
  EXPECT_EQ(lead->profile->driver.level.experience, 0u) << "\"Challenge\" pays no experience";
  setMode(kRace);
  entrants[0].unlockCounters->addAward(kUnlockGoals, 4, 1);
  lead->profile->unlocks.goalSlots[0].totalAchieved = 3;
  LoopbackNetworkHub hub(1);
  NetworkMessaging local(&hub, 1), other(&hub, 2);
  // With messaging installed the race counts as a network race, which records the goals but pays
  // no experience.
  NetworkMessaging::install(&local);
  unlocks->experienceAwards.awardRaceExperience(lead);
  // The installed pointer refers to a local object and is shared state, so it is removed before
  // the offline race below and before the object goes out of scope.
  NetworkMessaging::install(nullptr);
  EXPECT_EQ(lead->profile->driver.level.experience, 0u);
  EXPECT_EQ(unlocks->experienceAwards.last.goalsThisRace, 1u);
  EXPECT_EQ(unlocks->experienceAwards.last.goalsTotal, 3u);
  entrants[0].unlockCounters->addAward(kUnlockPositiveAction, 0, 1);
  post("RACE_FLOW_FINISHED");
  EXPECT_EQ(lead->profile->driver.level.experience, 45u) << "a race offline: 5 + 40 for the win";
}

TEST_F(ProgressionLevelsTest, TheCupScalesAllButTheVipPartAndTheGlobalBonusScalesAll) {
  levelRows();
  const char* const lists[6] = {"", "", "", "", "", ""};
  actionRows(lists);
  rows("events.Cups", "Cup", 1);
  value("events.Cups.Cup_0._metadata_", "Bronze");
  value("events.Cups.Cup_0.xp_multiplier", "2.0");
  rows("globalbonuses", "GlobalBonus", 1);
  const std::string bonus = "globalbonuses.GlobalBonus_0.";
  for (const char* end : {"starting_date", "ending_date"}) {
    value(bonus + end + ".day", std::string(end) == "ending_date" ? "3" : "1");
    value(bonus + end + ".month", "6");
    value(bonus + end + ".year", "2030");
  }
  value(bonus + "experience_multiplier", "1.5");
  ready();
  // The database is loaded and the cup chosen before the unlock system starts. Cup index 0 selects
  // the row with the multiplier of 2.
  Database database(&KtMemorySystem::getDefault());
  database.load(values.get());
  UiFlowManager flow(&KtMemorySystem::getDefault());
  flow.cupIndex = 0;
  startUnlocks();
  lead->profile->unlocks.isVip = 1;
  finishOrder({0, 1, 2, 3});
  RaceAwardSummary summary = award();
  // The win is worth 40 and the cup doubles it to 80; the 25 for VIP are added afterwards, which
  // makes 105.
  EXPECT_EQ(lead->profile->driver.level.experience, 2 * 40u + 25u) << "the VIP part is not scaled";
  EXPECT_EQ(flow.raceResult.experienceGained, 80);
  EXPECT_EQ(flow.raceResult.experienceVip, 25);
  tm day{};
  // Months count from 0 and years from 1900, so 5 and 130 mean June 2030. The result is midnight
  // local time on the second, inside the bonus dates.
  day.tm_mday = 2, day.tm_mon = 5, day.tm_year = 130;
  const int32_t june2 = static_cast<int32_t>(mktime(&day));
  unlocks->globalBonus.refreshAt(true, june2);
  summary = award();
  // The summary includes the global bonus but not the cup: 40 times 1.5 is 60, not 120. The VIP
  // part, 25 times 1.5 = 37.5, loses its fraction.
  EXPECT_EQ(summary.xp[1], 60u);
  EXPECT_EQ(summary.xp[3], 37u) << "the global bonus scales the VIP part too";
  unlocks->globalBonus.refreshAt(true, june2 + 86400);
  EXPECT_TRUE(unlocks->globalBonus.isActive()) << "00:00:00 of the ending date still counts";
  // One second past midnight on the ending date is already too late, so the bonus does not last
  // through that day. Once inactive, its multiplier falls back to 1, and awards can go on using
  // it.
  unlocks->globalBonus.refreshAt(true, june2 + 86401);
  EXPECT_FALSE(unlocks->globalBonus.isActive());
  EXPECT_FLOAT_EQ(unlocks->globalBonus.getExperienceMultiplier(), 1.0f);
  unlocks->globalBonus.refreshAt(false, june2);
  EXPECT_FALSE(unlocks->globalBonus.isActive()) << "no server time, no bonus";
}

} // namespace
