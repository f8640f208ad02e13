// The profile's progress: resources and licences, driver energy and its recharge, perks, the
// daily prize's timing and the tutorials' upsell flags, on a fixed clock.
#include "framework/player.h"

#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/profile/profile_tables.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/time/kt_random.h"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

namespace {
// Shared clock of all the tests on this fixture: tables.now points at fixedNow, so assigning g_now
// moves time for a record that is already built. SetUp puts it back to kMonday, so one test's time
// never reaches the next.
int64_t g_now = 0;
int64_t fixedNow() { return g_now; }
constexpr int64_t kDay = 86400;
// An exact multiple of kDay, so an offset such as 10 * 3600 reads directly as the hour of the day.
// The value, 1,728,000,000, still fits the uint32_t that the records' time fields are cast to.
constexpr int64_t kMonday = 20000 * kDay;  // a UTC midnight

// The records are built with a pointer to these tables and read them at call time, which lets a
// test change a cap or a count after construction and see the effect at once.
struct ProgressFixture : ::testing::Test {
  ProfileTables tables;
  MessageSystem bus{&KtMemorySystem::getDefault()};
  uint32_t provided = 0;
  MessageDelegate delegate{MessageDelegate::Callback::fromMember(this, &ProgressFixture::onProvided)};
  void onProvided(MessageRecord*) { ++provided; }
  void SetUp() override {
    tables.now = fixedNow;
    g_now = kMonday;
    // The cap of 3 is kept below the six rows of licenceRequired, so that enough experience can
    // ask for a licence that the cap must hold back.
    tables.caps[kLicense] = 3;
    tables.caps[kExperience] = tables.caps[kStars] = tables.caps[kGems] = 1000;
    tables.licenceCount = 6;
    const uint32_t required[6] = {0, 100, 200, 300, 400, 500};
    for (uint32_t i = 0; i < 6; ++i) tables.licenceRequired[i] = required[i];
    tables.initialStars = 250;
    tables.driverCount = 4;
    for (uint32_t i = 0; i < 4; ++i) tables.energyCapacity[i] = 3;
    tables.rechargePeriod = 600;
    tables.otherDriverUnlocked = 1;
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on to judge a count
    // of notices that could not arrive.
    ASSERT_EQ(bus.subscribe("NETWORK_LOCAL_PROVIDED", &delegate), 0);
  }
};
} // namespace

// With 20 held and 50 asked, the partial spend takes the 20 there are and answers 1, while the
// strict one answers 0 and must leave all 20 in place.
TEST_F(ProgressFixture, SpendingShortIsRefusedUnlessPartial) {
  struct Case {
    bool partial;
    int32_t answer;
    uint32_t left;
  } cases[] = {{true, 1, 0}, {false, 0, 20}};
  for (const Case& c : cases) {
    ProfileExperience experience(&tables);
    experience.resources[kGems] = 20;
    EXPECT_EQ(experience.spendResource(kGems, 50, c.partial), c.answer);
    EXPECT_EQ(experience.getResource(kGems), c.left);
  }
}

// One gain may cross several rows: 250 passes the thresholds 100 and 200, so the licence goes from
// 0 to 2 in a single call. The next 400 makes 650, past the last threshold of 500 at row 5, and
// the cap of 3 decides.
TEST_F(ProgressFixture, ExperiencePastSeveralThresholdsRaisesTheLicenceUpToItsCap) {
  ProfileExperience experience(&tables);
  experience.addResource(kExperience, 250);
  EXPECT_EQ(experience.getResource(kLicense), 2u);
  // Only a lower bound, because the number of notices sent for a gain of two licences is not part
  // of what is promised here.
  EXPECT_GE(provided, 1u);
  experience.addResource(kExperience, 400);  // licence 5 reached, capped at 3
  EXPECT_EQ(experience.getResource(kLicense), 3u);
}

TEST_F(ProgressFixture, AddingSaturatesAtTheCapInsteadOfWrapping) {
  ProfileExperience experience(&tables);
  experience.resources[kStars] = 900;
  // In 32 bits 900 + 0xFFFFFFF0 wraps to 884, which is below the cap of 1000. Comparing the sum
  // with the cap after adding would therefore miss the overflow and take stars away.
  experience.addResource(kStars, 0xFFFFFFF0u);
  EXPECT_EQ(experience.getResource(kStars), 1000u);
  tables.caps[kGems] = 0;  // no "unlocks.resources" instance: stays 0
  experience.addResource(kGems, 5);
  EXPECT_EQ(experience.getResource(kGems), 0u);
}

TEST_F(ProgressFixture, InitialStarsAreGrantedOnce) {
  ProfileExperience experience(&tables);
  EXPECT_EQ(experience.grantInitialStars(), 250u);
  EXPECT_EQ(experience.grantInitialStars(), 0u);
  EXPECT_EQ(experience.getResource(kStars), 250u);
}

// Recharge is counted in whole periods of 600 seconds. After 1500 seconds two are complete, so
// energy goes from 1 to 3 and the start moves on by 1200, not to now, which keeps the 300 seconds
// already waited.
TEST_F(ProgressFixture, EnergyRechargesAWholePeriodAtATimeThenStops) {
  ProfileDriver driver(&tables);
  driver.energy[2] = 1;
  driver.rechargeStart[2] = static_cast<uint32_t>(g_now - 1500);  // 2.5 periods ago
  const uint32_t started = driver.rechargeStart[2];
  driver.updateEnergyRecharge();
  EXPECT_EQ(driver.getEnergy(2), 3);
  EXPECT_EQ(driver.rechargeStart[2], started + 1200);  // two whole periods counted
  // The stop takes a second update: the first fills the driver but leaves the start set, and this
  // one finds it full and zeroes the start.
  driver.updateEnergyRecharge();  // full: the recharge stops
  EXPECT_EQ(driver.getEnergy(2), 3);
  EXPECT_EQ(driver.rechargeStart[2], 0u);
  EXPECT_EQ(driver.getRechargeTimeLeft(2), 0.0f);
}

// A refused take must not start a recharge, hence the start still at 0 for driver 1. Driver 3
// begins at its capacity of 3, and the first take from it both lowers it to 2 and stamps the start
// with the current time.
TEST_F(ProgressFixture, EnergyAtZeroIsNotTakenAndInfiniteAnswersMinusOne) {
  ProfileDriver driver(&tables);
  driver.energy[1] = 0;
  EXPECT_EQ(driver.consumeEnergy(1), 0);
  EXPECT_EQ(driver.energy[1], 0);
  EXPECT_EQ(driver.rechargeStart[1], 0u);
  EXPECT_EQ(driver.consumeEnergy(3), 1);
  EXPECT_EQ(driver.energy[3], 2);
  EXPECT_EQ(driver.rechargeStart[3], static_cast<uint32_t>(g_now));
  driver.infinite = 1;
  EXPECT_EQ(driver.getEnergy(3), -1);
  EXPECT_EQ(driver.getMaxEnergy(3), -1);
  EXPECT_EQ(driver.getFullRechargeTime(3), 0.0f);
}

// Occurrences are numbered from 0 across the drivers: (0,0), (0,2), (3,1), so number 2 belongs to
// driver 3. findPerkSlot numbers within one driver instead, where occurrence 1 is slot 2. A number
// past the last match answers kMaxDrivers, which is not a valid row.
TEST_F(ProgressFixture, PerkOccurrencesCountByRowThenSlot) {
  ProfileDriver driver(&tables);
  driver.setEquippedPerk(0, 0, 77);
  driver.setEquippedPerk(0, 2, 77);
  driver.setEquippedPerk(3, 1, 77);
  EXPECT_EQ(driver.findDriverWithPerk(77, 2), 3u);
  EXPECT_EQ(driver.findPerkSlot(0, 77, 1), 2u);
  EXPECT_EQ(driver.findDriverWithPerk(77, 3), ProfileDriver::kMaxDrivers);
  EXPECT_TRUE(driver.hasPerkOccurrence(77, 2));
  EXPECT_FALSE(driver.hasPerkOccurrence(77, 3));
}

// The wait until every driver is full counts only while a driver is out of energy.
TEST_F(ProgressFixture, TheLongestFullRechargeWaitsOnlyForAnEmptyDriver) {
  // In the second case driver 1 is the empty one, but the 1200 comes from driver 2, which lacks 3
  // - 1 = 2 periods of 600 seconds. The first case has the same driver 2 and answers 0 since
  // nobody is at zero, and infinite energy removes the wait.
  const struct {
    int8_t energy1, energy2;
    uint8_t infinite;
    float expected;  // driver 2 recharging since now: (3 - energy) periods
  } cases[] = {{2, 1, 0, 0.0f}, {0, 1, 0, 1200.0f}, {0, 1, 1, 0.0f}};
  for (const auto& c : cases) {
    ProfileDriver driver(&tables);
    driver.energy[1] = c.energy1, driver.energy[2] = c.energy2, driver.infinite = c.infinite;
    driver.rechargeStart[2] = static_cast<uint32_t>(g_now);
    EXPECT_FLOAT_EQ(driver.getLongestFullRechargeTime(), c.expected) << int(c.energy1) << " " << int(c.infinite);
  }
}

static bool g_fantasy = false;
static bool fantasyNow() { return g_fantasy; }

// The level queries and mode -1 follow the game being played: the fantasy record in the fantasy
// game, the normal one otherwise.
TEST_F(ProgressFixture, LevelRecordsFollowTheGameBeingPlayed) {
  for (uint32_t i = 0; i < 4; ++i) tables.levelXp[i] = tables.fantasyLevelXp[i] = i * 100;
  // The source is static and shared by all ProfileDriver objects, so the null set at the end of
  // the test is needed to keep later tests off this flag.
  ProfileDriver::setFantasyModeSource(&fantasyNow);
  ProfileDriver driver(&tables);
  // Mode 0 names the normal record outright. Its 150 gives level 1 on steps of 100, and the later
  // gain of 100 in mode -1 brings it to 250, equal to the fantasy record, which is why that one is
  // checked separately.
  driver.setLevelXp(150, 0);
  g_fantasy = true;
  driver.addLevelXp(250, -1);
  EXPECT_EQ(driver.getPlayerLevel(), 2u);
  EXPECT_EQ(driver.getPlayerLevelXp(), 250u);
  g_fantasy = false;
  EXPECT_EQ(driver.getPlayerLevel(), 1u);
  driver.addLevelXp(100, -1);
  EXPECT_EQ(driver.getPlayerLevelXp(), 250u);
  EXPECT_EQ(driver.fantasyLevel.experience, 250u) << "the other record untouched";
  ProfileDriver::setFantasyModeSource(nullptr);
}

// The prize goes by calendar days, not by 24 hours. An award at 10:00 allows the next one at
// midnight, only 14 hours later, and still at 20:00 that day. At the following midnight a whole
// day has been skipped and the streak has lapsed.
TEST_F(ProgressFixture, TheDailyPrizeOpensTheNextDayOnly) {
  ProfileStats stats(&tables);
  stats.lastAward = static_cast<uint32_t>(kMonday + 10 * 3600);  // Monday 10:00
  stats.currentDay = 2;
  struct Case {
    int64_t at;
    bool open;
  } cases[] = {{kMonday + 23 * 3600, false}, {kMonday + kDay, true}, {kMonday + kDay + 20 * 3600, true}, {kMonday + 2 * kDay, false}};
  for (const Case& c : cases) {
    g_now = c.at;
    EXPECT_EQ(stats.canCollectDailyPrize(), c.open) << c.at - kMonday;
  }
  // The clock still stands two days on, where day 2 was just refused, so only the change of
  // currentDay can open the prize.
  stats.currentDay = 0;  // a streak not begun never lapses
  EXPECT_TRUE(stats.canCollectDailyPrize());
}

// Day 4 is the last of five, so collecting it returns to day 0 and asks for new tracks. Each
// extension moves lastAward one day on; the paid time is kept at 23:30 but is 0 after the one at
// 12:00.
TEST_F(ProgressFixture, CollectingDayFourWrapsAndTheExtensionKeepsTheStreak) {
  ProfileStats stats(&tables);
  stats.currentDay = 4;
  stats.requiresGenerate = 0;
  stats.collectDailyPrize();
  EXPECT_EQ(stats.currentDay, 0u);
  EXPECT_EQ(stats.requiresGenerate, 1);
  EXPECT_EQ(stats.lastAward, static_cast<uint32_t>(g_now));
  g_now = kMonday + 23 * 3600 + 1800;  // 23:30
  stats.lastAward = static_cast<uint32_t>(kMonday - kDay);
  stats.extendDailyStreak();
  EXPECT_EQ(stats.dailyPaidTime, static_cast<uint32_t>(g_now));
  EXPECT_EQ(stats.lastAward, static_cast<uint32_t>(kMonday));
  g_now = kMonday + 12 * 3600;  // 12:00
  stats.extendDailyStreak();
  EXPECT_EQ(stats.dailyPaidTime, 0u);
  EXPECT_EQ(stats.lastAward, static_cast<uint32_t>(kMonday + kDay));
}

TEST_F(ProgressFixture, ANewStreakDrawsFiveDistinctCandidateTracks) {
  const uint32_t candidates[] = {2, 5, 7, 9, 11, 13, 17};
  tables.dailyCandidateCount = 7;
  std::copy(std::begin(candidates), std::end(candidates), tables.dailyCandidates);
  ProfileStats stats(&tables);
  KtRandom random(99);
  // The draw happens inside the getter when requiresGenerate is set, and -1 asks for the streak's
  // current day. The checks rest on membership and distinctness, so they don't depend on what seed
  // 99 yields.
  const uint32_t today = stats.getDailyTrack(-1, random);
  EXPECT_EQ(stats.requiresGenerate, 0) << "drawn once";
  std::set<uint32_t> drawn(std::begin(stats.dailyTracks), std::end(stats.dailyTracks));
  EXPECT_EQ(drawn.size(), 5u) << "no track twice";
  for (uint32_t track : drawn) EXPECT_NE(std::find(std::begin(candidates), std::end(candidates), track), std::end(candidates));
  EXPECT_EQ(today, stats.dailyTracks[0]);
  stats.currentDay = 3;
  EXPECT_EQ(stats.getDailyTrack(-1, random), stats.dailyTracks[3]);
  EXPECT_EQ(stats.getDailyTrack(7, random), stats.dailyTracks[0]) << "a day past the cycle reads day 0";
  const uint32_t kept[5] = {stats.dailyTracks[0], stats.dailyTracks[1], stats.dailyTracks[2], stats.dailyTracks[3], stats.dailyTracks[4]};
  (void)stats.getDailyTrack(1, random);
  EXPECT_TRUE(std::equal(std::begin(kept), std::end(kept), stats.dailyTracks)) << "no draw while the streak runs";
  stats.resetDaily(false);
  (void)stats.getDailyTrack(0, random);
  EXPECT_EQ(stats.requiresGenerate, 0) << "a reset streak draws again";
}

TEST_F(ProgressFixture, FewerThanFiveCandidatesLeaveTheLastDaysWithoutATrack) {
  const struct {
    uint32_t count;
    uint32_t withTrack;
  } cases[] = {{0, 0}, {1, 1}, {4, 4}, {5, 5}};
  for (const auto& c : cases) {
    tables.dailyCandidateCount = c.count;
    for (uint32_t i = 0; i < c.count; ++i) tables.dailyCandidates[i] = 10 + i;
    ProfileStats stats(&tables);
    KtRandom random(7);
    stats.drawDailyTracks(random);
    // Days are filled from 0 upward until the candidates run out: with four, days 0 to 3 have a
    // track and day 4 holds kNoTrack.
    for (uint32_t day = 0; day < ProfileStats::kDailyDays; ++day)
      EXPECT_EQ(stats.dailyTracks[day] != ProfileStats::kNoTrack, day < c.withTrack) << c.count << " candidates, day " << day;
  }
}

TEST_F(ProgressFixture, StreaksCountAPositionOnTheHarderBoundaryAsAWin) {
  ProfileStats stats(&tables);
  stats.updateLoadingHintStreaks(2, 2, 5);
  EXPECT_EQ(stats.winStreak, 1u);
  stats.updateLoadingHintStreaks(6, 2, 5);
  EXPECT_EQ(stats.winStreak, 0u);
  EXPECT_EQ(stats.loseStreak, 1u);
}

// Set 3 is asked for all its indices after the write at 17, which shows that the index was dropped
// and not folded onto a valid one. An unknown post name answers kPostKinds, one past the last
// kind.
TEST(ProfileTutorials, UpsellIndicesPastTheirSetChangeNothing) {
  ProfileTutorials tutorials;
  tutorials.setUpsellShown(3, 17, true);
  for (uint32_t i = 0; i < 15; ++i) EXPECT_FALSE(tutorials.isUpsellShown(3, i));
  EXPECT_FALSE(tutorials.isUpsellShown(3, 17));
  tutorials.setUpsellShown(1, 63, true);
  EXPECT_TRUE(tutorials.isUpsellShown(1, 63));
  EXPECT_EQ(ProfileTutorials::findSocialPostKind("Nope"), ProfileTutorials::kPostKinds);
}

// A social post is kept with the time it was made and its message; a kind past the table is
// neither kept nor answered.
TEST_F(ProgressFixture, SocialPostsKeepTheirTimeAndMessage) {
  ProfileTutorials tutorials(&tables);
  EXPECT_FALSE(tutorials.hasAnySocialPost());
  tutorials.markSocialPosted(4, 2);
  tutorials.markSocialPosted(ProfileTutorials::kPostKinds, 1);
  int32_t time = 0;
  uint32_t variation = 0;
  EXPECT_TRUE(tutorials.getSocialPost(4, &time, &variation));
  EXPECT_EQ(time, static_cast<int32_t>(kMonday));
  EXPECT_EQ(variation, 2u);
  EXPECT_TRUE(tutorials.getSocialPost(4, nullptr, nullptr));
  EXPECT_FALSE(tutorials.getSocialPost(3, &time, nullptr));
  EXPECT_FALSE(tutorials.getSocialPost(ProfileTutorials::kPostKinds, nullptr, nullptr));
  EXPECT_TRUE(tutorials.hasAnySocialPost());
}

// The level count is one less than the list's entries, so an empty list gives -1 and four entries
// give 3. Experience given to a driver answers 0 and is not stored.
TEST_F(ProgressFixture, DriverLevelsCountTheListButNoDriverKeepsALevel) {
  ProfileExperience experience(&tables);
  EXPECT_EQ(experience.getDriverLevelCount(), -1);  // no "required_experience" list
  tables.driverLevelEntries = 4;
  EXPECT_EQ(experience.getDriverLevelCount(), 3);
  EXPECT_EQ(experience.addDriverExperience(2, 500), 0u);
  EXPECT_EQ(experience.getDriverLevel(2), 0);
  EXPECT_EQ(experience.getDriverExperience(), 0u);
}

// The streak's price is the day's entry of the prize table's list; today is the streak's day, a day
// past the five or past the list takes the first entry, and without the list it is free.
TEST_F(ProgressFixture, TheDailyPrizeValueIsTheDaysEntryOfThePriceList) {
  ProfileStats stats(&tables);
  EXPECT_EQ(stats.getDailyPrizeValue(-1), 0) << "no database";
  // The stats are never handed this database; constructing it is enough for them to find it. The
  // check without a database therefore has to come first.
  GameValueDatabase db(&KtMemorySystem::getDefault(), nullptr);
  EXPECT_EQ(stats.getDailyPrizeValue(2), 0) << "no list";
  ASSERT_EQ(db.setValue(GameValueDatabase::hashName("unlocks.dailyprize.costToExtend"), GameValueCode::kIntList, "5,10,15,20",
                        GameValueDatabase::kDynamic),
            0);
  stats.currentDay = 2;
  const struct {
    // Day 4 is a real streak day but the list has four entries, so it falls back to 5 just as days
    // 5 and 9 do, while -1 reads currentDay 2 and gives 15.
    int32_t day, value;
  } cases[] = {{-1, 15}, {0, 5}, {3, 20}, {4, 5}, {5, 5}, {9, 5}};
  for (const auto& c : cases) EXPECT_EQ(stats.getDailyPrizeValue(c.day), c.value) << c.day;
}
