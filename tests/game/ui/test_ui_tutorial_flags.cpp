// Tutorial and feature flags over the lead player's profile: the table of ids, the tutorials-off
// mode, the first race, the pending flags, the welcome-offer extension's hour and the driver check.
#include "ui/system/ui_tutorial_flags.h"

#include "ui_test_world.h"

namespace {
// Each test starts from this world: two drivers, one pack with a timed offer and one livery inside
// that pack. SetUp enters the rows first and calls build() last, so a test that needs other rows
// needs its own fixture, as the one without a Default driver further down has.
class TutorialFlagsTest : public UiTestWorld {
protected:
  void SetUp() override {
    UiTestWorld::SetUp();
    collection("driver_info", "DriverInfo", {"Default", "Star"});
    collection("store.list", "Pack", {"WelcomePack"});
    // The welcome pack's timed offer: an hour, and a second one two days after it ends.
    const std::string welcome = instance("store.list", "Pack", 0);
    collection(welcome, "TimedSpecialOffer", {"Offer"});
    const std::string offer = welcome + ".TimedSpecialOffer_0";
    set(offer + ".offerLengthInSeconds", "3600", GameValueCode::kInt);
    set(offer + ".hasSecondOffer", "true", GameValueCode::kBool);
    set(offer + ".secondOfferDelayInDays", "2", GameValueCode::kInt);
    // a pack the player does not own yet
    storeTypes();
    collection("kart_liveries", "KartLivery", {"kartA"});
    packItems(0, {{"KartLivery", "kartA"}});
    build();
  }
  // Each id's answers, 0 to 34: shouldShow as a digit and isDone as d (done) or '-'.
  std::string table() {
    // Two characters per id, so the answers of id n start at position 2n. Adding to '0' gives one
    // readable digit only while shouldShow stays within 0 to 9; the tests here expect 0, 1 or 2.
    std::string out;
    for (int32_t id = 0; id <= 34; ++id) {
      out += static_cast<char>('0' + tutorials.shouldShow(id));
      out += tutorials.isDone(id) ? 'd' : '-';
    }
    return out;
  }
  // Takes the pair of one id out of a table() string: id 4 reads positions 8 and 9.
  static std::string at(const std::string& t, int32_t id) { return t.substr(size_t(id) * 2, 2); }
};
} // namespace

TEST_F(TutorialFlagsTest, WithTutorialsOffEverythingIsDoneAndNothingDue) {
  flow->fantasyCups = UiFlowManager::kTutorialsOff;
  const std::string t = table();
  for (int32_t id = 0; id <= 34; ++id) EXPECT_EQ(at(t, id), "0d") << id;
  // An id beyond the table is done as well, so code that asks for an unknown id is not held up by
  // it.
  EXPECT_TRUE(tutorials.isDone(99));
  // The same call makes a new player's race the first race in normal mode, as a later test shows;
  // with tutorials off it must not.
  tutorials.onRaceLoad();
  EXPECT_FALSE(tutorials.isFirstRace());
}

// The two modes share the number 2. Reading the application's mode in place of the fantasy cups'
// would give 0 for prompt 0 while a race loads.
TEST_F(TutorialFlagsTest, ARaceLoadingIsNotTheTutorialsOffMode) {
  UiFlow::instance().flowMode = UiFlow::kLoadRace;  // the application's flow mode, also 2
  EXPECT_EQ(tutorials.shouldShow(0), 1);
  flow->fantasyCups = 1;
  EXPECT_EQ(tutorials.shouldShow(0), 1) << "the fantasy cups keep the tutorials";
}

TEST_F(TutorialFlagsTest, ANewPlayersTable) {
  // The answers are sampled from one snapshot. Id 4 reads "1d", due and done at once, so
  // shouldShow can't be derived from isDone or the other way round.
  const std::string t = table();
  const struct {
    int32_t id;
    const char* answer;
  } cases[] = {{0, "1-"}, {1, "1-"}, {2, "0-"}, {4, "1d"}, {5, "0-"}, {10, "1-"}, {11, "0d"}, {12, "0-"},
               {18, "0d"}, {19, "0-"}, {23, "0d"}, {25, "0-"}, {30, "0d"}, {31, "1-"}, {32, "0-"}, {33, "1-"}, {34, "0-"}};
  for (const auto& c : cases) EXPECT_EQ(at(t, c.id), c.answer) << c.id;
  EXPECT_EQ(tutorials.shouldShow(34), 0) << "past the last prompt";
  // The end of the range lies between these two ids: 34 is never due for this player but not done,
  // while 35 already counts as done.
  EXPECT_TRUE(tutorials.isDone(35));
}

TEST_F(TutorialFlagsTest, TheFirstRaceHoldsPromptZeroUntilTheFrontEndLoads) {
  tutorials.onRaceLoad();
  EXPECT_TRUE(tutorials.isFirstRace());
  // The event count rises while the first-race state is still held. Prompt 0 therefore stays due,
  // and prompt 25 stays back, until onFrontEndLoad() releases both.
  profile.tutorials.completeNoofEvents = 1;  // the race is over
  EXPECT_FALSE(tutorials.isDone(0));
  EXPECT_EQ(tutorials.shouldShow(0), 1);
  EXPECT_EQ(tutorials.shouldShow(25), 0) << "no controls prompt during the first race";
  tutorials.onFrontEndLoad();
  EXPECT_TRUE(tutorials.isDone(0));
  EXPECT_EQ(tutorials.shouldShow(0), 0);
  EXPECT_EQ(tutorials.shouldShow(25), 1);
  // One event is now completed, so the same call that started the first race above no longer does.
  tutorials.onRaceLoad();
  EXPECT_FALSE(tutorials.isFirstRace()) << "only a player without a completed event";
}

TEST_F(TutorialFlagsTest, PerksDueAgainWhilePendingUntilCleared) {
  EXPECT_EQ(tutorials.shouldShow(5), 0) << "not before two events";
  profile.tutorials.completeNoofEvents = 2;
  EXPECT_EQ(tutorials.shouldShow(5), 1);
  // With no perk in the profile, refreshPending() itself completes the tutorial, which turns the
  // answer for id 5 from 1 to 0.
  tutorials.refreshPending();
  EXPECT_TRUE(tutorials.isDone(5)) << "no perk owned: nothing to teach";
  EXPECT_EQ(tutorials.shouldShow(5), 0);
  // a perk owned and none equipped: the tutorial runs again after it was shown
  profile.tutorials.set(ProfileTutorials::kCompletedPerks, false);
  // Owning a perk with none equipped is what lets refreshPending() leave the tutorial due. The
  // completed flag was taken back just before, so the 1 below is the answer for a tutorial not yet
  // done.
  ASSERT_TRUE(profile.unlocks.addItem(kUnlockPerks, 7, 1));
  tutorials.refreshPending();
  EXPECT_EQ(tutorials.shouldShow(5), 1);
  tutorials.markDone(5);
  EXPECT_TRUE(tutorials.isDone(5));
  // 2 tells a repeat from a first showing: id 5 is done but still pending. Only clearing the
  // pending flag brings it to 0; markDone() alone does not.
  EXPECT_EQ(tutorials.shouldShow(5), 2);
  tutorials.clearPending(5);
  EXPECT_EQ(tutorials.shouldShow(5), 0);
}

TEST_F(TutorialFlagsTest, PendingFlagsOfTheUnequipAndTwentyNine) {
  tutorials.markDone(3);
  EXPECT_TRUE(tutorials.isDone(3));
  // Pending works differently here than for id 5. There a done tutorial stays done and answers 2;
  // here pending takes back the done answer and shouldShow gives 1.
  tutorials.setPending(3);
  EXPECT_FALSE(tutorials.isDone(3)) << "done but pending again";
  EXPECT_EQ(tutorials.shouldShow(3), 1);
  tutorials.clearPending(3);
  EXPECT_EQ(tutorials.shouldShow(3), 0);
  EXPECT_EQ(tutorials.shouldShow(29), 0);
  tutorials.setPending(29);
  EXPECT_EQ(tutorials.shouldShow(29), 1);
  // The pending flag of 29 lives in the tutorials object and not in the profile, so initialise()
  // drops it.
  tutorials.initialise();
  EXPECT_EQ(tutorials.shouldShow(29), 0) << "run-time flags start afresh";
}

TEST_F(TutorialFlagsTest, MarkDoneOfIdsWithoutAFlagChangesNothing) {
  const std::string before = table();
  uint8_t saved[sizeof(profile.tutorials.flags)];
  // The raw flag bytes are kept besides the table, because a write to a flag that none of the ids
  // 0 to 34 reads would leave the table unchanged.
  std::memcpy(saved, profile.tutorials.flags, sizeof(saved));
  for (int32_t id : {-1, 0, 1, 11, 30, 34, 35}) tutorials.markDone(id);
  EXPECT_EQ(table(), before);
  EXPECT_EQ(std::memcmp(saved, profile.tutorials.flags, sizeof(saved)), 0);
  // The counterpart: an id that does have a flag reaches the profile, so the comparisons above
  // don't pass merely because markDone() never writes.
  tutorials.markDone(19);
  EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kHasSeenWelcomeOffer));
}

TEST_F(TutorialFlagsTest, TheWelcomeExtensionIsDueExactlyThreeDaysAndTheDelayAfterTheOffer) {
  profile.unlocks.hasExpiredWelcomeOffer = 1;
  profile.unlocks.welcomeOfferExtendedVersion = 1;
  // Three days are 259200 s and the offer's delay of 2 days adds 172800 s, 432000 s in all. An
  // offer created 431999 s ago is too early; at 432000 s the extension is due, so the limit is
  // inclusive.
  const int32_t due = 259200 + 2 * 86400;
  profile.unlocks.offerCreated = kNow - due + 1;
  EXPECT_EQ(tutorials.shouldShow(20), 0) << "one second early";
  profile.unlocks.offerCreated = kNow - due;
  EXPECT_EQ(tutorials.shouldShow(20), 1);
  profile.unlocks.welcomeOfferExtendedVersion = 0;
  // Without the extended version the three days give way to offerLengthInSeconds: 3600 + 172800 =
  // 176400 s after creation.
  profile.unlocks.offerCreated = kNow - 3600 - 2 * 86400;
  EXPECT_EQ(tutorials.shouldShow(20), 1) << "the offer's own length without the extended version";
  profile.unlocks.hasExpiredWelcomeOffer = 0;
  EXPECT_EQ(tutorials.shouldShow(20), 0) << "the first offer has not expired";
}

TEST_F(TutorialFlagsTest, TheDriverCheckAnswersTheFlagAsItWasThenSetsIt) {
  EXPECT_FALSE(tutorials.checkDriverUnlocked()) << "only Default so far";
  EXPECT_FALSE(profile.tutorials.get(ProfileTutorials::kCompletedDriver));
  // Row 1 is Star. The check returns the flag's old value and then sets it, so the call that
  // notices the unlock still answers false and the next one true.
  profile.unlocks.unlockItem(kUnlockDrivers, 1);
  EXPECT_FALSE(tutorials.checkDriverUnlocked()) << "the first call after the unlock";
  EXPECT_TRUE(profile.tutorials.get(ProfileTutorials::kCompletedDriver));
  EXPECT_TRUE(tutorials.checkDriverUnlocked());
  EXPECT_FALSE(tutorials.driverTutorialDone()) << "two events or fewer";
  // The flag alone is not enough for driverTutorialDone(): it was already set when the answer
  // above was false, and the third event turns it true.
  profile.tutorials.completeNoofEvents = 3;
  EXPECT_TRUE(tutorials.driverTutorialDone());
}

namespace {
// Drivers without one named Default: the profile starts with the first row.
class TutorialFlagsWithoutDefaultTest : public UiTestWorld {
protected:
  void SetUp() override {
    UiTestWorld::SetUp();
    // Zoe is row 0 and so the starting driver; Max, row 1, is the one whose unlock counts.
    collection("driver_info", "DriverInfo", {"Zoe", "Max"});
    build();
  }
};
} // namespace

TEST_F(TutorialFlagsWithoutDefaultTest, TheStartingDriverOwnedFromTheStartIsNoUnlockOfAnother) {
  // A precondition for the rest: if row 0 were not owned, the check below would answer false for
  // the wrong reason.
  ASSERT_TRUE(profile.unlocks.isItemUnlocked(kUnlockDrivers, 0)) << "owned since the profile was made";
  EXPECT_FALSE(tutorials.checkDriverUnlocked());
  EXPECT_FALSE(profile.tutorials.get(ProfileTutorials::kCompletedDriver));
  profile.unlocks.unlockItem(kUnlockDrivers, 1);
  EXPECT_FALSE(tutorials.checkDriverUnlocked());
  EXPECT_TRUE(tutorials.checkDriverUnlocked());
}

TEST_F(TutorialFlagsTest, WithoutALeadPlayerNothingIsDueOrDone) {
  players.setLeadPlayer(nullptr);
  EXPECT_EQ(tutorials.shouldShow(0), 0);
  // Id 4 is done for a new player, so false here comes from the missing lead player and not from
  // the profile's flags.
  EXPECT_FALSE(tutorials.isDone(4));
  tutorials.markDone(19);
  tutorials.refreshPending();
  // The fixture's profile is read directly, since the lead player no longer leads to it. Neither
  // markDone() nor refreshPending() may have written to it.
  EXPECT_FALSE(profile.tutorials.get(ProfileTutorials::kHasSeenWelcomeOffer));
}
