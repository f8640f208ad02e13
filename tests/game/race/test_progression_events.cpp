// The daily prize and the daily spinner, and special event generation, over the unlock system's
// tables with the clock injected.
#include "unlock_race_records.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/profile/race_event_state.h"
#include "support/kt_capture_log.h"
#include "ui/system/ui_flow_manager.h"

#include <set>
#include <string>

namespace {

// Drives the daily prize, the daily spinner and the special event generator through rows written
// as text before the unlock system starts. A test first fills tables with prizeRows or trackRows,
// then calls begin, then edits the lead player's profile and checks what the tables draw, pay or
// refuse. Time comes from the static s_now, which the injected clock reads, so a test moves time
// by assigning to it. The profile carries state from step to step, so the order of the calls
// inside a test matters.
class ProgressionEventsTest : public UnlockRaceRecords {
protected:
  void SetUp() override {
    UnlockRaceRecords::SetUp();
    // Raised caps keep the totals asserted below from being cut; a test that needs a real cap sets
    // it again after begin.
    for (uint32_t& cap : players->tables().caps) cap = 1000000;
    // The clock is static and tests advance it, so each test has to start from the same value. It
    // is also large enough that a stamp such as s_now - 250 stays above 0, which stands for a
    // stopped clock.
    s_now = 1000000;
  }
  // Five prize rows: coins on day 0, a rare perk on day 1, a Vantor driver on day 2, an unknown
  // kind on day 3, nothing on day 4; drivers of Type 2, 4 and 4.
  void prizeRows() {
    rows("unlocks.dailyprize", "DailyPrize", 4);
    const char* const types[4] = {"Coins", "Perk", "Driver", "Bananas"};
    for (int r = 0; r < 4; ++r) {
      const std::string row = "unlocks.dailyprize.DailyPrize_" + std::to_string(r);
      value(row + ".Type", types[r]);
      std::string weights;
      // Row r weighs 1.0 on day r and 0.0 on the others, so row 1 reads "0.0,1.0,0.0,0.0,0.0".
      // With one weighted row a day the draw has a known result despite being random, and day 4
      // has none at all.
      for (int d = 0; d < 5; ++d) weights += std::string(d != 0 ? "," : "") + (d == r ? "1.0" : "0.0");
      floatList(row + ".Weighting", weights);
    }
    value("unlocks.dailyprize.DailyPrize_0.Value", "50");
    value("unlocks.dailyprize.DailyPrize_1.Value_Rarity", "Rare");
    value("unlocks.dailyprize.DailyPrize_2.Value_Driver", "Vantor");
    // One entry per day, used when no row can win. The numbers differ so that a result tells which
    // day was read: 6 can only be day 1. Day 4 has 0 coins, which sends it to the gems list and
    // its 9.
    intList("unlocks.dailyprize.errorCoinsPrize", "5,6,7,8,0");
    intList("unlocks.dailyprize.errorGemsPrize", "1,2,3,4,9");
    rows("driver_info", "DriverInfo", 3);
    const char* const driverTypes[3] = {"2", "4", "4"};
    for (int d = 0; d < 3; ++d) value("driver_info.DriverInfo_" + std::to_string(d) + ".Type", driverTypes[d]);
  }
  // Tracks of the given licence classes (-1: a bought track without an unlock condition).
  void trackRows(std::initializer_list<int> classes) {
    rows("tracks.Tracks", "Track", static_cast<uint32_t>(classes.size()));
    int t = 0;
    for (int c : classes) {
      const std::string track = "tracks.Tracks.Track_" + std::to_string(t++);
      value(track + ".valid", "true");
      // The track stays valid but gets no UnlockCondition row, and that absence is what marks it
      // as bought.
      if (c < 0) continue;
      rows(track, "UnlockCondition", 1);
      value(track + ".UnlockCondition_0.license", std::to_string(c));
    }
    // Mode 0 is the one valid mode unless a test adds another, which fixes both the generated mode
    // and the stars possible on a track.
    value("racemodes.RaceMode_0.isValid", "true");
    value("unlocks.eventgeneration.special_event_timer", "100");
    value("unlocks.eventgeneration.special_event_timer_vip", "50");
  }
  // Tables must be written before this call, since starting the unlock system reads them. The
  // clock is set last because it belongs to the started system; the lambda reads s_now at each
  // call, so later changes take effect at once.
  void begin() {
    ready();
    startUnlocks();
    unlocks->eventGeneration.clock = [] { return s_now; };
  }
  // A negative track marks an empty slot and is skipped. Being a set, the result shows which
  // tracks are held but not how often.
  std::set<int32_t> generatedTracks() const {
    std::set<int32_t> held;
    for (const GeneratedEvent& e : lead->profile->unlocks.generatedEvents)
      if (e.track >= 0) held.insert(e.track);
    return held;
  }
  // Returns how many events were generated. The three null arguments show that a caller need not
  // ask for details of what was chosen.
  uint32_t refresh() { return unlocks->eventGeneration.refreshSpecialEvents(*lead, nullptr, nullptr, nullptr, false); }
  ProfileExperience& experience() { return lead->profile->experience; }
  // Hands out a reference so that tests can both set and check it: 0 is a stopped clock, another
  // value is the time at which the running period began.
  int32_t& stamp() { return lead->profile->unlocks.generateEventTimer; }
  static inline int32_t s_now = 0;
};

TEST_F(ProgressionEventsTest, DailyPrizesAreDrawnFromTheEligibleRows) {
  prizeRows();
  begin();
  DailyPrizeTable& prizes = unlocks->dailyPrizes;
  ASSERT_EQ(prizes.rows.size(), 5u) << "four rows and the fallback";
  EXPECT_EQ(prizes.rows[3]->kind, kDailyInvalid) << "an unknown Type";
  // Perks 0 to 197 make 198 held, one short of the count at which the perk row stops being
  // eligible. One more perk is added below to cross that limit.
  for (int32_t perk = 0; perk < 198; ++perk) (void)lead->profile->unlocks.addItem(kUnlockPerks, perk, 1);
  // Day 3 still draws the row of unknown kind, since eligibility does not reject it. Day 4 has no
  // weighted row, so the fallback row answers with that day's error prize: 0 coins, hence 9 gems.
  struct Case {
    uint32_t day;
    int32_t kind, value;
  } const cases[] = {{0, kDailyCoins, 50}, {1, kDailyPerk, 0}, {2, kDailyDriver, 0}, {3, kDailyInvalid, 0}, {4, kDailyGems, 9}};
  for (const Case& c : cases) {
    const DailyPrize* prize = prizes.pickPrize(*lead, c.day);
    EXPECT_EQ(prize->kind, c.kind) << "day " << c.day;
    EXPECT_EQ(prize->value, c.value) << "day " << c.day;
  }
  (void)lead->profile->unlocks.addItem(kUnlockPerks, 198, 1);
  EXPECT_EQ(prizes.pickPrize(*lead, 1)->value, 6) << "199 perks: the day's error coins instead";
  DailyPrize* driver = prizes.pickPrize(*lead, 2);
  ASSERT_EQ(driver->kind, kDailyDriver);
  // The same call with 4 gives another answer further down, once both Vantor drivers are unlocked.
  // It depends on state left by the steps before it, so these lines cannot be reordered freely.
  EXPECT_STREQ(DailyPrizeTable::getDayColourName(4), "DailyChallenge.Driver");
  prizes.awardPrize(*lead, *driver);
  // The second prize has to be drawn after the first is awarded, as each award unlocks one driver.
  // Two awards use up drivers 1 and 2, the two of Type 4, whichever comes first.
  prizes.awardPrize(*lead, *prizes.pickPrize(*lead, 2));
  EXPECT_TRUE(lead->profile->unlocks.isItemUnlocked(kUnlockDrivers, 1));
  EXPECT_TRUE(lead->profile->unlocks.isItemUnlocked(kUnlockDrivers, 2));
  EXPECT_EQ(prizes.pickPrize(*lead, 2)->value, 7) << "every Vantor driver unlocked: that row never wins";
  EXPECT_STREQ(DailyPrizeTable::getDayColourName(4), "DailyChallenge.GemLarge");
  EXPECT_STREQ(DailyPrizeTable::getDayColourName(0), "DailyChallenge.CoinSmall");
  // The error prizes of 6 and 7 coins were picked but not awarded, so the 50 coins of day 0 are
  // all that reaches the stars total and the reason counter.
  prizes.awardPrize(*lead, *prizes.pickPrize(*lead, 0));
  prizes.awardPrize(*lead, *prizes.rows[3]);
  EXPECT_EQ(experience().getResource(kStars), 50u) << "the unknown kind pays nothing";
  EXPECT_EQ(lead->coinReasonCounters[DailyPrizeTable::kDailyPrizeReason], 50);
  prizes.awardPrize(*lead, *prizes.pickPrize(*lead, 4));
  EXPECT_EQ(experience().getResource(kGems), 9u);
}

TEST_F(ProgressionEventsTest, TheSpinnerSpinsOnceAndPaysOneClaim) {
  rows("unlocks.dailyspinner", "DailySpinner", 3);
  // Only a positive weight can win, and it need not add up to 1. Row 2 therefore comes out of each
  // spin, with 30 stars and 2 gems; the other rows pay different sums, so a wrong row would show.
  const char* const weights[3] = {"0.0", "0.0", "5.0"};
  for (int r = 0; r < 3; ++r) {
    const std::string row = "unlocks.dailyspinner.DailySpinner_" + std::to_string(r);
    value(row + ".weight", weights[r]);
    value(row + ".stars", std::to_string(10 * (r + 1)));
    value(row + ".gems", std::to_string(r));
  }
  value("unlocks.parameters.spinnerduration", "2");
  begin();
  DailySpinnerTable& spinner = unlocks->dailySpinner;
  ProfileDriver& driver = lead->profile->driver;
  int32_t spun = 0;
  // Asking for the result spins by itself when there is no spin yet, and reports that through the
  // second argument. The spin also starts the lifetime at the configured duration of 2.
  EXPECT_EQ(spinner.getResult(*lead, &spun), 2u) << "only the last row weighs";
  EXPECT_EQ(spun, 1);
  EXPECT_EQ(driver.spinnerLifetime, 2);
  EXPECT_EQ(spinner.spin(*lead, false), 0) << "Lifetime 2: refused";
  // Forcing passes over the lifetime check that refused the line before. It draws row 2 again, so
  // the claim below still matches.
  EXPECT_EQ(spinner.spin(*lead, true), 1) << "forced";
  // Rows run from 0 to 2. A refused claim must not use up the spin, because the valid claim that
  // follows has to succeed.
  EXPECT_EQ(spinner.claim(*lead, 3), 0) << "no such row";
  EXPECT_EQ(spinner.claim(*lead, 2), 1);
  EXPECT_EQ(spinner.claim(*lead, 2), 0) << "a second claim";
  // One claim's worth, 30 and 2, proves that neither the bad row nor the repeated claim paid
  // anything.
  EXPECT_EQ(experience().getResource(kStars), 30u);
  EXPECT_EQ(experience().getResource(kGems), 2u);
  // Race ends are what bring the next spin closer: after the first an unforced spin is still
  // refused, after the second it is allowed.
  post("RACE_FLOW_FINISHED");
  EXPECT_EQ(spinner.spin(*lead, false), 0) << "Lifetime 0";
  post("RACE_FLOW_FINISHED");
  EXPECT_EQ(spinner.spin(*lead, false), 1);
}

TEST_F(ProgressionEventsTest, AnEmptySpinnerTableGivesNoSpin) {
  begin();
  KtCaptureLog log;
  // Forcing lifts the lifetime rule but cannot make up a row, so an empty table gives 0 and a log
  // line.
  EXPECT_EQ(unlocks->dailySpinner.spin(*lead, true), 0);
  EXPECT_TRUE(log.contains("no spin"));
}

TEST_F(ProgressionEventsTest, RefreshesFollowTheClock) {
  trackRows({1, 0, 3, 2, 3});
  begin();
  experience().resources[kLicense] = 3;
  // This resource sets how many event slots the player has. Licence 3 opens all five tracks, so
  // the slots and the clock are what limit the counts below.
  experience().resources[kSpecialEvents] = 2;
  EXPECT_EQ(refresh(), 2u) << "a stopped clock fills every free slot";
  EXPECT_EQ(stamp(), 0) << "and stays stopped";
  // Empties the slots filled by the first refresh; with four slots allowed, all four are then free
  // and the clock becomes the limit.
  lead->profile->unlocks.resetDefaults();
  experience().resources[kSpecialEvents] = 4;
  // With a period of 100, 250 elapsed hold two whole periods and 50 left over. Two events are
  // generated and the stamp moves on by 200 to s_now - 50, so the started period is not lost.
  stamp() = s_now - 250;
  EXPECT_EQ(refresh(), 2u) << "two whole periods";
  EXPECT_EQ(stamp(), s_now - 50) << "the start of the running period";
  EXPECT_EQ(refresh(), 0u) << "within the period nothing is due";
  // The stamp is now 300 old, three periods, but only two slots are free. Both are filled and the
  // clock stops, since there is nothing left to wait for.
  s_now += 250;
  EXPECT_EQ(refresh(), 2u);
  EXPECT_EQ(stamp(), 0) << "the free slots fewer than the periods: the clock stops";
  // A stamp in the future would give a negative elapsed time. Reading the time left moves the
  // stamp to now and answers with one full period.
  stamp() = s_now + 500;
  EXPECT_EQ(unlocks->eventGeneration.getTimeLeft(*lead), 100) << "a clock that went back";
  EXPECT_EQ(stamp(), s_now);
  lead->profile->unlocks.isVip = 1;
  EXPECT_EQ(unlocks->eventGeneration.getTimer(*lead), 50);
  unlocks->eventGeneration.expireTimer(*lead);
  EXPECT_EQ(unlocks->eventGeneration.getTimeLeft(*lead), 0);
}

TEST_F(ProgressionEventsTest, ATimerOfZeroGeneratesNothing) {
  trackRows({1});
  // Replaces the 100 that trackRows wrote, so it has to come after that call and before begin.
  value("unlocks.eventgeneration.special_event_timer", "0");
  begin();
  experience().resources[kSpecialEvents] = 2;
  // Two slots are free and the clock is running, which leaves the zero period as the reason that
  // nothing is generated.
  stamp() = s_now - 10;
  KtCaptureLog log;
  EXPECT_EQ(refresh(), 0u);
  EXPECT_TRUE(log.contains("nothing generated"));
}

TEST_F(ProgressionEventsTest, LicenceZeroChoosesAsLicenceOneButCountsAsZero) {
  trackRows({1, 0});
  begin();
  experience().resources[kLicense] = 0;
  experience().resources[kSpecialEvents] = 5;
  // Five slots are free and the clock is stopped, yet one event is made: the count of open tracks
  // uses licence 0, and track 1 alone has that class. The direct call below chooses as licence 1
  // and can still add another, so both tracks end up held.
  EXPECT_EQ(refresh(), 1u) << "only the class-0 track is open";
  EXPECT_EQ(unlocks->eventGeneration.generateEvent(*lead, nullptr, nullptr, nullptr), 1) << "class 1 takes class 0";
  EXPECT_EQ(generatedTracks(), (std::set<int32_t>{0, 1}));
}

TEST_F(ProgressionEventsTest, BoughtTracksOnlyFillClassSeven) {
  trackRows({1, -1, 1, -1});
  begin();
  experience().resources[kLicense] = 1;
  experience().resources[kSpecialEvents] = 10;
  (void)lead->profile->unlocks.unlockItem(kUnlockTracks, 1);
  // Three rounds match the three eligible tracks, and a held track is not chosen again. The
  // outputs start at -1 so that one left unwritten would fail the checks.
  for (int i = 0; i < 3; ++i) {
    int32_t licenceClass = -1, track = -1, mode = -1;
    ASSERT_EQ(unlocks->eventGeneration.generateEvent(*lead, &licenceClass, &track, &mode), 1);
    // Holds in both directions: the unlocked bought track 1 comes with the bought class, and
    // tracks 0 and 2 never do.
    EXPECT_EQ(track == 1, licenceClass == EventGenerationTable::kBoughtClass) << "track " << track;
    EXPECT_EQ(mode, static_cast<int32_t>(kRace));
  }
  EXPECT_EQ(generatedTracks(), (std::set<int32_t>{0, 1, 2})) << "track 3 is bought but not held";
}

TEST_F(ProgressionEventsTest, NeverRacedTracksComeFirstThenTheIncompleteOnes) {
  trackRows({1, 1, 1});
  begin();
  experience().resources[kLicense] = 1;
  experience().resources[kSpecialEvents] = 10;
  ProfileStats& stats = lead->profile->stats;
  // Track 2 has no entry and counts as never raced. All three share one licence class, so the
  // order 2, 1, 0 comes from race progress alone, each chosen track being held and out of the next
  // draw.
  stats.bestPositions[0] = 1;  // first in "Race": complete
  stats.bestPositions[1] = 2;  // second: placed, not complete
  const int32_t expected[3] = {2, 1, 0};
  for (int32_t track : expected) {
    int32_t chosen = -1;
    ASSERT_EQ(unlocks->eventGeneration.generateEvent(*lead, nullptr, &chosen, nullptr), 1);
    EXPECT_EQ(chosen, track);
  }
}

// A group's stars: three per valid race mode on each of its valid tracks to win, the track's score
// won; the bought tracks make up the group past the licence cap.
TEST_F(ProgressionEventsTest, AGroupsStarTotalsCountThreeAModeOnEachOfItsTracks) {
  trackRows({0, 1, 2, -1});
  // A second valid mode doubles what a track can give: 2 modes of 3 stars make 6.
  value("racemodes.RaceMode_1.isValid", "true");
  begin();
  // Undoes the raised cap for licences after begin. The group one past it, 4, then stands for the
  // bought tracks.
  players->tables().caps[kLicense] = 3;
  ProfileStats& stats = lead->profile->stats;
  // Each mode takes three bits of the position word, mode 0 lowest, so 1 | 3 << 3 is 25. First,
  // second and third place give 3, 2 and 1 stars, and 0 means not raced.
  stats.bestPositions[0] = 1 | 3 << 3;  // first in mode 0, third in mode 1: 3 + 1
  stats.bestPositions[1] = 2;           // second in mode 0
  stats.bestPositions[3] = 1 << 3;      // bought, first in mode 1
  const EventGenerationTable& table = unlocks->eventGeneration;
  // Group 1 joins the tracks of licence 0 and 1: 3 + 1 + 2 = 6 earned of 12. Group 4 counts track
  // 3 although the player has not unlocked it. Groups 3 and 5 have no tracks.
  const struct {
    int32_t group;
    uint32_t earned, possible;
  } cases[] = {{1, 6, 12}, {2, 0, 6}, {3, 0, 0}, {4, 3, 6}, {5, 0, 0}};
  for (const auto& c : cases) {
    // Starting at 99 shows that a group without tracks writes zeros and does not leave the outputs
    // alone.
    uint32_t earned = 99, possible = 99;
    table.getStarTotals(*lead, c.group, earned, possible);
    EXPECT_EQ(earned, c.earned) << "group " << c.group;
    EXPECT_EQ(possible, c.possible) << "group " << c.group;
  }
}

// A group's average completion is the mean over its valid licensed tracks (group 1 takes licence
// 0 too); a bought track counts in none, and a group without tracks averages 0.
TEST_F(ProgressionEventsTest, AGroupsAverageCompletionIsTheMeanOfItsLicensedTracks) {
  trackRows({0, 1, 2, -1});
  begin();
  ProfileStats& stats = lead->profile->stats;
  stats.bestPositions[0] = 1;  // first: complete
  stats.bestPositions[1] = 3;  // third: a third of the way
  stats.bestPositions[3] = 1;  // bought: counted nowhere
  const EventGenerationTable& table = unlocks->eventGeneration;
  // Group 1 averages track 0 at 1 and track 1 at 1/3, which is 2/3. Had the bought track counted
  // as well, the mean would be higher.
  EXPECT_FLOAT_EQ(table.getAverageCompletion(*lead, 1), (1.0f + 1.0f / 3.0f) / 2.0f);
  EXPECT_FLOAT_EQ(table.getAverageCompletion(*lead, 2), 0.0f) << "licence 2 never raced";
  EXPECT_FLOAT_EQ(table.getAverageCompletion(*lead, 5), 0.0f) << "no track of that licence";
}

} // namespace

TEST_F(ProgressionEventsTest, AWonDailyChallengePaysTheDaysPrizeAndTellsTheResults) {
  prizeRows();
  begin();
  // The results are read back from this object, so it has to exist before the prize is awarded.
  UiFlowManager flow(&KtMemorySystem::getDefault());
  struct Case {
    const char* name;
    uint8_t daily, success;
    int32_t kind, value;
    uint32_t coinsPaid;
  } const cases[] = {{"won on day 1", 1, 1, kDailyCoins, 50, 50},
                     {"lost", 1, 0, kDailyInvalid, 0, 0},
                     {"not a daily challenge", 0, 1, kDailyInvalid, 0, 0}};
  for (const Case& c : cases) {
    flow.clearRaceResult();
    LastEventRecord& last = RaceEventState::current().lastEvent;
    // The record is cleared before its fields are set, so nothing from the previous case leaks in.
    // Days count from 0: dailyDay 0 is the day the first case calls day 1.
    last = LastEventRecord{};
    last.daily = c.daily, last.success = c.success, last.dailyDay = 0;
    // Stars add up over the cases, so each one is judged by the difference.
    const uint32_t before = experience().getResource(kStars);
    unlocks->awardDailyPrize(*lead);
    EXPECT_EQ(flow.raceResult.dailyPrizeKind, c.kind) << c.name;
    EXPECT_EQ(flow.raceResult.dailyPrizeValue, c.value) << c.name;
    EXPECT_EQ(flow.raceResult.dailyDay, 0) << c.name;
    EXPECT_EQ(experience().getResource(kStars) - before, c.coinsPaid) << c.name;
  }
  // This record is reached through a global accessor and outlives the test, so it is put back to
  // its defaults for the tests that follow.
  RaceEventState::current().lastEvent = LastEventRecord{};
}
