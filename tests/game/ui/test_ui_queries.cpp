// The UI's questions about the lead player and the game data: cups by the fantasy switch, livery
// locks by name hash, perk flag icons, the daily challenge, the VIP prompt and the perk-count
// warning.
#include "ui_queries_world.h"

#include "base/text/kt_hash.h"
#include "framework/database/driver_database_entries.h"
#include "framework/database/event_database_entries.h"
#include "framework/network/network_messaging.h"
#include "ui/system/ui_automation.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The index counts within the set the switch selects, not within the whole table: index 2 is null
// while the ordinary cups are active although further rows exist, and once the switch is on index
// 0 is the first fantasy cup.
TEST_F(UiQueries, CupsFollowTheFantasySwitch) {
  EXPECT_EQ(UiCommon::getCupCount(), 2) << "the cup table lists the fantasy cups after its own";
  ASSERT_NE(UiCommon::getCup(1), nullptr);
  EXPECT_STREQ(UiCommon::getCup(1)->getName(), "Silver");
  EXPECT_EQ(UiCommon::getCup(2), nullptr);
  flow->fantasyCups = 1;
  EXPECT_EQ(UiCommon::getCupCount(), 1);
  ASSERT_NE(UiCommon::getCup(0), nullptr);
  EXPECT_STREQ(UiCommon::getCup(0)->getName(), "Dream");
  EXPECT_EQ(UiCommon::getCup(1), nullptr);
}

TEST_F(UiQueries, LiveryLocksByNameHash) {
  // A hash that names no livery tests row 0; a named livery tests its own row.
  const uint32_t unknown = KtHash::djb2("nobody"), kartB = KtHash::djb2("kartB");
  EXPECT_TRUE(UiCommon::isKartLiveryLocked(unknown));
  profile.unlocks.unlockItem(kUnlockLiveries, 0);
  EXPECT_FALSE(UiCommon::isKartLiveryLocked(unknown)) << "row 0 of category 10";
  // Row 0 is open by now, so a lock reported here proves the hash led to kartB's own row and did
  // not take the unknown-name path.
  EXPECT_TRUE(UiCommon::isKartLiveryLocked(kartB));
  profile.unlocks.unlockItem(kUnlockLiveries, 1);
  EXPECT_FALSE(UiCommon::isKartLiveryLocked(kartB));
  EXPECT_TRUE(UiCommon::isDriverLiveryLocked(KtHash::djb2("suitA"))) << "category 9 is apart";
  // A name whose row cannot be found is row -1, which no unlock holds.
  EXPECT_FALSE(profile.unlocks.isItemUnlocked(kUnlockLiveries, -1));
}

// The answer is the number of icons written, while count is the number of slots. Unused slots
// become -1, and surplus icons are dropped from the end of the display order: 0x2021 sets bits 0,
// 5 and 13, and with two slots icon 15 is lost.
TEST_F(UiQueries, FlagIconsInDisplayOrder) {
  const struct {
    uint16_t flags;
    uint32_t count;
    std::vector<int32_t> written;
    uint32_t answer;
  } cases[] = {
      {0x2021, 3, {11, 1, 15}, 3},
      {0x2021, 2, {11, 1}, 2},
      {0x0000, 3, {-1, -1, -1}, 0},
      {0x3FFF, 14, {11, 1, 0, 2, 5, 4, 12, 6, 3, 17, 13, 14, 16, 15}, 14},
  };
  for (const auto& c : cases) {
    std::array<int32_t, 16> out;
    // 99 is no icon and not the -1 filler, so an overrun shows in out[count]. That read needs
    // count below the array's 16; the largest case uses 14.
    out.fill(99);
    EXPECT_EQ(UiCommon::listFlagIcons(c.flags, out.data(), c.count), c.answer) << c.flags;
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + c.count), c.written) << c.flags;
    EXPECT_EQ(out[c.count], 99) << "nothing past count";
  }
  int32_t list[4] = {1, 4, -1, -1};
  uint32_t listed = 2;
  // New icons are appended behind the existing ones and listed grows with them. 11 goes to slot 2,
  // 1 and 4 are skipped as duplicates, and 15 takes slot 3.
  UiCommon::mergeFlagIcons(0x2031, list, listed, 4);  // 11, 1 (listed), 4 (listed), 15
  EXPECT_EQ(listed, 4u);
  EXPECT_EQ(std::vector<int32_t>(list, list + 4), (std::vector<int32_t>{1, 4, 11, 15}));
  // Bit 1 belongs to none of the four icons held, so only the capacity keeps it out, not the
  // duplicate check.
  UiCommon::mergeFlagIcons(0x0002, list, listed, 4);
  EXPECT_EQ(listed, 4u) << "full at capacity";
}

TEST_F(UiQueries, DailyTargetRunsFromLowToHighWithTheLevel) {
  // Tier 0 (no device table here) takes the low-tier factor of the day.
  profile.stats.requiresGenerate = 0;
  profile.stats.dailyTracks[0] = 0;
  EXPECT_FLOAT_EQ(UiCommon::getDailyChallengeTarget(), 100.0f * 1.5f);
  // The level weighs the two ends by level/30: at 29 that is 3.33 + 38.67 = 42, times the day's
  // 1.5 gives 63. Level 0 gave the pure low end, 150.
  profile.driver.level.level = 29;
  EXPECT_NEAR(UiCommon::getDailyChallengeTarget(), (100.0f / 30.0f + 40.0f * 29.0f / 30.0f) * 1.5f, 1e-3f);
  profile.stats.currentDay = 1;
  profile.stats.dailyTracks[1] = 0;
  // With the level back at 0 and the same track value, the move from 150 to 200 comes from the day
  // alone.
  profile.driver.level.level = 0;
  EXPECT_FLOAT_EQ(UiCommon::getDailyChallengeTarget(), 200.0f);
}

TEST_F(UiQueries, DailyChallengeNeedsTheServerTime) {
  EXPECT_EQ(common.isDailyChallengeUnavailable(), 1) << "no server time";
  UiAutomation::s_running = true;
  EXPECT_EQ(common.isDailyChallengeUnavailable(), profile.stats.canCollectDailyPrize() ? 0 : 1) << "the automation stands in";
  // The flag is static and would still answer for the next check, hiding whether the race mode
  // alone makes the challenge available.
  UiAutomation::s_running = false;
  // Mode 0 counts as a held mode, and it is enough without a server time.
  flow->raceMode = 0;
  EXPECT_EQ(common.isDailyChallengeUnavailable(), 0) << "a race mode is held";
}

TEST_F(UiQueries, VipPromptOncePerDay) {
  set("tutorials.eventsTillVipTutorial", "3", GameValueCode::kInt);
  set("tutorials.numVipTutorials", "2", GameValueCode::kInt);
  // Exactly the configured 3 events is enough; the limit is inclusive, as the last check with 2
  // shows.
  profile.stats.totalSinglePlayerEvents = 3;
  profile.tutorials.lastVipOfferDisplay = static_cast<uint32_t>(kNow - 2 * 86400);
  EXPECT_TRUE(common.isVipTutorialDue());
  profile.tutorials.lastVipOfferDisplay = static_cast<uint32_t>(kNow);
  EXPECT_FALSE(common.isVipTutorialDue()) << "shown today";
  s_now = kNow + 86400;
  EXPECT_TRUE(common.isVipTutorialDue()) << "the next day";
  // The count has reached the configured 2, which already ends the prompts. The clock stays a day
  // ahead, so the date cannot be the cause.
  profile.tutorials.shownVipOfferCount = 2;
  EXPECT_FALSE(common.isVipTutorialDue()) << "shown enough";
  // Each refusal is undone before the next is set up, so that one condition at a time decides the
  // answer.
  profile.tutorials.shownVipOfferCount = 0;
  profile.unlocks.isVip = 1;
  EXPECT_FALSE(common.isVipTutorialDue());
  profile.unlocks.isVip = 0;
  profile.stats.totalSinglePlayerEvents = 2;
  EXPECT_FALSE(common.isVipTutorialDue()) << "too early";
}

TEST_F(UiQueries, TooManyPerksRaiseTheirNotices) {
  // This stops one perk short of the limit; perk 500 below then reaches it exactly, which is
  // already too many.
  for (int32_t perk = 1; perk < UiCommon::kTooManyPerks; ++perk) profile.unlocks.addItem(kUnlockPerks, perk, 1);
  EXPECT_EQ(UiCommon::checkTooManyPerks(), 0);
  UiCommon::warnTooManyPerks(nullptr);
  EXPECT_TRUE(popups.received.empty());
  profile.unlocks.addItem(kUnlockPerks, 500, 1);
  EXPECT_EQ(UiCommon::checkTooManyPerks(), 1);
  UiCommon::warnTooManyPerks(nullptr);
  // An assert, because the lines below index both notices and must not run on a shorter list.
  ASSERT_EQ(popups.received.size(), 2u);
  EXPECT_STREQ(popups.received[0]->textKey, "lng_fe_toomanyperks_4");
  EXPECT_STREQ(popups.received[1]->textKey, "lng_fe_toomanyperks_2");
  EXPECT_EQ(popups.received[1]->contentKind, 23);
}

} // namespace

namespace {

// Default (plain), Star (named by its own key) and Lost (its livery is not in the database).
class UiDriverQueries : public UiTestWorld {
protected:
  void SetUp() override {
    UiTestWorld::SetUp();
    // The order fixes the row numbers the tests use: Default 0, Star 1, Lost 2.
    collection("driver_info", "DriverInfo", {"Default", "Star", "Lost"});
    set(instance("driver_info", "DriverInfo", 0) + ".DriverLivery", "suit");
    set(instance("driver_info", "DriverInfo", 1) + ".LocalisationName", "lng_star");
    set(instance("driver_info", "DriverInfo", 2) + ".DriverLivery", "gone");
    collection("driver_liveries", "DriverLivery", {"suit"});
    const std::string suit = instance("driver_liveries", "DriverLivery", 0);
    set(suit + ".LocalisationTitle", "lng_suit");
    set(suit + ".LocalisationNameFemale", "lng_suit_f");
    set(suit + ".LocalisationDesc", "lng_suit_desc");
    build();
    // The type is patched on the built entry, so this has to follow build(). It makes Star use its
    // own name key, as it has no livery to take one from.
    database->findDriverInfo("Star")->Type = DriverInfoDatabaseEntry::kTypeOwnName;
    // lng_suit_f is left out on purpose of the lookup, so the female name comes back as its key.
    texts.texts = {{"lng_suit", "Racer"}, {"lng_star", "Star"}};
  }
};

TEST_F(UiDriverQueries, DisplayNamesAndTheProfileDriver) {
  EXPECT_STREQ(common.getDriverDisplayNameByIndex(0, 0, 0), "Racer");
  EXPECT_STREQ(common.getDriverDisplayNameByIndex(0, 1, 1), "lng_suit_f") << "untranslated: the key";
  EXPECT_STREQ(common.getDriverDisplayNameByIndex(1, 0, 0), "Star");
  EXPECT_EQ(common.getDriverDisplayNameByIndex(2, 0, 0), nullptr) << "no livery, no name";
  // Row 9 is past the three drivers; it gives the same null as a driver whose livery is missing,
  // so callers cannot tell the two apart.
  EXPECT_EQ(common.getDriverDisplayNameByIndex(9, 0, 0), nullptr);
  EXPECT_STREQ(common.getDriverDescription(database->findDriverInfo("Default")), "lng_suit_desc");
  // A locked profile driver falls back to Default; an unlocked one stays.
  profile.driver.driver = 1;
  // This writes the correction into the profile, unlike getProfileDriver, which only computes a
  // replacement.
  UiCommon::validateProfileDriver();
  EXPECT_EQ(profile.driver.driver, 0);
  profile.unlocks.unlockItem(kUnlockDrivers, 1);
  profile.driver.driver = 1;
  UiCommon::validateProfileDriver();
  EXPECT_EQ(profile.driver.driver, 1);
  common.resetSelectedDriver();
  EXPECT_EQ(common.getSelectedDriver(), 1);
  EXPECT_TRUE(UiCommon::isDriverLocked(2));
}

TEST_F(UiDriverQueries, PostEventPromptNeedsAResultAndAnotherDriver) {
  EXPECT_FALSE(UiCommon::isPostEventPromptDue());
  profile.driver.postEventResult = 1;
  EXPECT_FALSE(UiCommon::isPostEventPromptDue()) << "only Default unlocked so far";
  // Marking tutorial 12 is the only change between the two answers, so it alone lifts the refusal;
  // the result set above is still in place.
  tutorials.markDone(12);
  EXPECT_TRUE(UiCommon::isPostEventPromptDue());
  UiAutomation::s_running = true;
  EXPECT_FALSE(UiCommon::isPostEventPromptDue());
  UiAutomation::s_running = false;
}

} // namespace

namespace {
// The driver a profile races with, by the driver table's names and the profile's choice: the
// pages, the panel and the race read it through UiCommon::getProfileDriver.
struct ProfileDriverCase {
  // Becomes the test's name suffix, so it must be unique and hold only characters gtest accepts in
  // names.
  const char* name;
  std::vector<std::string> drivers;
  // Both are row numbers in drivers; chosen may lie outside the table, with -1 for no choice.
  int32_t chosen, expected;
};

// UiTestWorld already brings gtest's Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class UiProfileDriver : public UiTestWorld, public ::testing::WithParamInterface<ProfileDriverCase> {};

TEST_P(UiProfileDriver, AChoiceInTheTableStandsElseDefaultElseTheFirstRow) {
  collection("driver_info", "DriverInfo", GetParam().drivers);
  build();
  profile.driver.driver = GetParam().chosen;
  EXPECT_EQ(UiCommon::getProfileDriver(&profile), GetParam().expected);
  EXPECT_EQ(UiCommon::getCurrentDriver(), GetParam().expected) << "the lead profile's";
  common.resetSelectedDriver();
  EXPECT_EQ(common.getSelectedDriver(), GetParam().expected) << "the front end views it";
  // Even an unusable choice such as 7 stays in the profile; the fallback exists only in the
  // returned value.
  EXPECT_EQ(profile.driver.driver, GetParam().chosen) << "reading it changes nothing";
  // Comes last because the checks above read the profile through the lead player.
  players.setLeadPlayer(nullptr);
  EXPECT_EQ(UiCommon::getCurrentDriver(), -1) << "no lead profile";
}

// Default sits in row 1, not 0, so falling back to it (1) and falling back to the first row (0)
// give different answers.
const ProfileDriverCase kProfileDriverCases[] = {
    {"ChosenDriver", {"Zoe", "Default", "Max"}, 2, 2},
    {"NoneChosenIsDefault", {"Zoe", "Default", "Max"}, -1, 1},
    {"OutsideTheTableIsDefault", {"Zoe", "Default", "Max"}, 7, 1},
    {"NoDefaultIsTheFirstRow", {"Zoe", "Max"}, -1, 0},
};
INSTANTIATE_TEST_SUITE_P(Drivers, UiProfileDriver, ::testing::ValuesIn(kProfileDriverCases),
                         [](const ::testing::TestParamInfo<ProfileDriverCase>& info) { return std::string(info.param.name); });
} // namespace
