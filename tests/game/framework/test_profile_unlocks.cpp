// The unlock record: items and their history, the "UnlockSave" block with its faults, the cup
// record's stars and queries, and the race result written into the profile.
#include "framework/player.h"

#include "framework/profile/profile_tables.h"
#include "framework/profile/race_event_state.h"
#include "framework/profile/save_tree.h"
#include "framework/save/save_tree_parser.h"

#include "base/core/memory/kt_memory_system.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
int64_t g_unlockNow = 0;
int64_t unlockNow() { return g_unlockNow; }

// The row number is the item's id and the name is what a save holds, so the position of a row
// matters to the tests. Row 1 has no name, which leaves a gap between two named tracks.
const char* const kTrackRows[] = {"Harbour Loop", nullptr, "Canyon Run"};
const char* const kModeRows[] = {"Race", "Elimination"};
const char* const kDriverRows[] = {"Default", "Vantor", "Rox"};
const char* const kOutfitRows[] = {"VantorSuit"};

// Gives each test its own tables and a default RaceEventState. That state is global and decides
// which cup record the queries use, so it is reset both before and after a test; otherwise a
// cupMode of 1 would carry over.
struct UnlocksFixture : ::testing::Test {
  ProfileTables tables;
  void SetUp() override {
    g_unlockNow = 1700000000;
    tables.now = unlockNow;
    tables.unlockNames[kUnlockTracks] = {3, kTrackRows};
    tables.unlockNames[kUnlockRaceModes] = {2, kModeRows};
    tables.unlockNames[kUnlockDrivers] = {3, kDriverRows};
    tables.unlockNames[kUnlockOutfits] = {1, kOutfitRows};
    tables.driverCount = 3;
    // eight classic cups of four events, the last the boss asking 12 stars
    tables.cupTables[0].count = 8;
    // Four events, with bit 3 of the mask marking event 3 as the boss, and 12 stars asked for it.
    // Events 0 to 2 give at most 9, so the boss always needs stars from another cup too.
    for (uint32_t c = 0; c < 8; ++c) tables.cupTables[0].cups[c] = {4, 1u << 3, 12};
    tables.cupTables[1].count = 5;
    // Five cups against the eight classic ones, so that a wrong choice of table shows in the
    // clamped cup number: 4 here, 7 there.
    for (uint32_t c = 0; c < 5; ++c) tables.cupTables[1].cups[c] = {4, 1u << 3, 12};
    RaceEventState::current() = RaceEventState();
  }
  void TearDown() override { RaceEventState::current() = RaceEventState(); }
  // The buffer is filled to its full size first because the writer works on raw memory, then cut
  // to the written length. The overflow check matters, as a block cut short would make later text
  // comparisons meaningless.
  std::string written(const ProfileUnlocks& unlocks) const {
    std::string buffer(200000, '\0');
    SaveTreeWriter writer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    unlocks.writeBlock(writer);
    EXPECT_FALSE(writer.hasOverflowed());
    return buffer.substr(0, writer.length());
  }
  // Reads text into unlocks; true when the reader met an error.
  bool read(ProfileUnlocks& unlocks, const std::string& text) const {
    SaveTreeParser parser(&KtMemorySystem::getDefault());
    // EXPECT and not ASSERT, since gtest's fatal checks can only be used in functions returning
    // void.
    EXPECT_EQ(parser.parse(text.data(), static_cast<uint32_t>(text.size())), 0) << text.substr(0, 400);
    SaveTreeReader reader(&parser);
    unlocks.readBlock(reader);
    EXPECT_TRUE(reader.isBalanced());
    // The error is handed back, not judged here: the round trips demand false, while the tests
    // that alter the text ignore it and look only at the values loaded.
    return reader.hasError();
  }
};

// The history runs newest first. Adding track 2 and unlocking track 0 gives 0, 2; unlocking the
// held track 2 changes neither count nor order, but adding one more brings it to the front and its
// count to 4. The total is then 4 + 1 = 5 over two distinct tracks.
TEST_F(UnlocksFixture, UnlockingAHeldItemKeepsItsCountAndHistoryWhileAddingAlwaysPushes) {
  ProfileUnlocks u(&tables);
  ASSERT_TRUE(u.addItem(kUnlockTracks, 2, 3));
  EXPECT_EQ(u.getItemCount(kUnlockTracks, 2), 3u);
  EXPECT_TRUE(u.isItemNew(kUnlockTracks, 2));
  EXPECT_EQ(u.getUnlockHistory(kUnlockTracks, 0), 2);
  ASSERT_TRUE(u.unlockItem(kUnlockTracks, 0));
  ASSERT_TRUE(u.unlockItem(kUnlockTracks, 2));
  EXPECT_EQ(u.getItemCount(kUnlockTracks, 2), 3u);
  EXPECT_EQ(u.getUnlockHistory(kUnlockTracks, 0), 0);
  EXPECT_EQ(u.getUnlockHistory(kUnlockTracks, 1), 2);
  EXPECT_EQ(u.getUnlockHistory(kUnlockTracks, 2), -1);
  // Cleared so that the next add can show that more of a held item doesn't mark it new again.
  u.setItemNew(kUnlockTracks, 2, false);
  ASSERT_TRUE(u.addItem(kUnlockTracks, 2, 1));
  EXPECT_EQ(u.getItemCount(kUnlockTracks, 2), 4u);
  EXPECT_FALSE(u.isItemNew(kUnlockTracks, 2));
  EXPECT_EQ(u.getUnlockHistory(kUnlockTracks, 0), 2);
  EXPECT_EQ(u.getTotalCount(kUnlockTracks), 5u);
  EXPECT_EQ(u.countUnlocked(kUnlockTracks), 2u);
  // a category outside the eleven takes nothing
  EXPECT_FALSE(u.addItem(11, 1, 1));
  EXPECT_EQ(u.getItemCount(-1, 1), 0u);
}

// The starting driver is granted by the constructor and again by resetDefaults, and only when its
// row lies within driverCount. With three drivers a starting row of 5 grants nothing.
TEST_F(UnlocksFixture, ANewProfileOwnsItsStartingDriverQuietlyAndAResetOwnsItAgain) {
  struct Case {
    const char* what;
    uint32_t drivers;
    int32_t starting;
    int32_t owned;  // -1: none
  } const cases[] = {
      {"the first row", 3, 0, 0},
      {"a later row named Default", 3, 2, 2},
      {"no driver table yet", 0, 0, -1},
      {"a row past the table", 3, 5, -1},
  };
  for (const Case& c : cases) {
    tables.driverCount = c.drivers, tables.defaultDriverRow = c.starting;
    ProfileUnlocks u(&tables);
    EXPECT_EQ(u.countUnlocked(kUnlockDrivers), c.owned < 0 ? 0u : 1u) << c.what;
    // Without a starting driver there is no row to ask about, and -1 must not reach the calls
    // below as an item id.
    if (c.owned < 0) continue;
    EXPECT_TRUE(u.isItemUnlocked(kUnlockDrivers, c.owned)) << c.what;
    // nothing to announce: not new, not in the history, nothing to save yet
    EXPECT_FALSE(u.isItemNew(kUnlockDrivers, c.owned)) << c.what;
    EXPECT_EQ(u.getUnlockHistory(kUnlockDrivers, 0), -1) << c.what;
    EXPECT_EQ(u.dirty, 0) << c.what;
    // The record is turned round before the reset: the starting driver is taken away and row 1,
    // which is never the starting row in these cases, is added. A count of exactly 1 afterwards
    // shows both that the first came back and that the second went.
    u.removeItem(kUnlockDrivers, c.owned);
    u.unlockItem(kUnlockDrivers, 1);
    u.resetDefaults();
    EXPECT_TRUE(u.isItemUnlocked(kUnlockDrivers, c.owned)) << c.what;
    EXPECT_EQ(u.countUnlocked(kUnlockDrivers), 1u) << c.what << ": a bought driver goes with the reset";
  }
}

// With driverCount at 0 the constructor grants nothing, so the text names only row 1. The loading
// record is built with three drivers and owns row 0 beforehand; a load that merely replaced its
// drivers would lose it.
TEST_F(UnlocksFixture, TheStartingDriverSurvivesALoadOfASaveWithoutIt) {
  tables.driverCount = 0;  // a save written before the driver table was known
  ProfileUnlocks before(&tables);
  before.unlockItem(kUnlockDrivers, 1);
  const std::string text = written(before);
  tables.driverCount = 3;
  ProfileUnlocks back(&tables);
  EXPECT_FALSE(read(back, text));
  EXPECT_TRUE(back.isItemUnlocked(kUnlockDrivers, 0));
  EXPECT_TRUE(back.isItemUnlocked(kUnlockDrivers, 1));
}

// At least 256 perk blocks are written however few perks there are, so three perks still end at
// perk_255. Above that the number follows the perks.
TEST_F(UnlocksFixture, PerksRoundTripThroughTheirBlocksAndNoneIsLostPastTwoHundredAndFiftySix) {
  ProfileUnlocks u(&tables);
  u.addItem(kUnlockPerks, 501, 2), u.addItem(kUnlockPerks, 7, 1), u.addItem(kUnlockPerks, 99, 1);
  std::string text = written(u);
  EXPECT_NE(text.find("perk_255"), std::string::npos);
  EXPECT_EQ(text.find("perk_256"), std::string::npos);
  ProfileUnlocks back(&tables);
  EXPECT_FALSE(read(back, text));
  EXPECT_EQ(back.categories[kUnlockPerks], u.categories[kUnlockPerks]);
  // 300 perks: every one gets a block and comes back
  for (int32_t id = 1000; id < 1297; ++id) u.addItem(kUnlockPerks, id, 1);
  ASSERT_EQ(u.categories[kUnlockPerks].size(), 300u);
  text = written(u);
  EXPECT_NE(text.find("perk_299"), std::string::npos);
  ProfileUnlocks many(&tables);
  EXPECT_FALSE(read(many, text));
  EXPECT_EQ(many.categories[kUnlockPerks].size(), 300u);
  // Writing the loaded record again must give the same text, which also covers whatever the block
  // holds besides perks.
  EXPECT_EQ(written(many), text);
}

TEST_F(UnlocksFixture, SavedValuesComeBackAsCountsAndFlags) {
  ProfileUnlocks u(&tables);
  u.unlockItem(kUnlockTracks, 0);
  u.unlockItem(kUnlockTracks, 2);
  std::string text = written(u);
  // Harbour Loop saved as 6 (count 1, new), Canyon Run as 0 (present, not unlocked)
  const size_t canyon = text.find("Canyon");
  ASSERT_NE(canyon, std::string::npos);
  // The search starts at the track's name so that the value replaced is that of Canyon Run and not
  // the first one in the text. The replacement stops at the line end, which keeps the layout
  // intact.
  const size_t value = text.find("Value", canyon);
  text.replace(value, text.find('\n', value) - value, "Value = uint 0");
  ProfileUnlocks back(&tables);
  read(back, text);
  EXPECT_EQ(back.getItemCount(kUnlockTracks, 0), 1u);
  EXPECT_TRUE(back.isItemNew(kUnlockTracks, 0));
  // The entry must exist in the category's map although its count is 0: being present and being
  // unlocked are two different things, and only a count above 0 unlocks.
  ASSERT_NE(back.getCategory(kUnlockTracks)->count(2), 0u);
  EXPECT_FALSE(back.isItemUnlocked(kUnlockTracks, 2));
}

// A goal is found by its four words together: 1, 2, 3, 4 agrees with the slot in the middle two
// and still finds nothing. The total belongs to the slot, not to the goal in it, so two
// achievements survive two clears and a change of goal, a skip adds none, and resetDefaults
// returns it to 0.
TEST_F(UnlocksFixture, GoalSlotsCountWhatWasAchievedAcrossClearsUntilAReset) {
  ProfileUnlocks u(&tables);
  u.setGoal(1, 0x301, 2, 3, 0x50000);
  EXPECT_EQ(u.findGoalSlot(0x301, 2, 3, 0x50000), 1u);
  EXPECT_EQ(u.findGoalSlot(1, 2, 3, 4), ProfileUnlocks::kNoGoalSlot);
  EXPECT_EQ(u.getGoalId(1), 3u);
  EXPECT_EQ(u.getGoalDisplayStep(1), 5u);
  u.setGoalAchieved(1, true);
  u.setGoalAchieved(1, true);
  u.clearGoalSlot(1);
  u.setGoal(1, 0x401, 0, 0, 0);
  u.setGoalSkipped(1);
  EXPECT_EQ(u.getGoalTotalAchieved(1), 2u);
  u.clearGoalSlot(1);
  EXPECT_EQ(u.getGoalTotalAchieved(1), 2u);
  EXPECT_EQ(u.goalSlots[1].bits[0], 0u);
  u.resetDefaults();
  EXPECT_EQ(u.getGoalTotalAchieved(1), 0u);
  u.setGoalAchieved(7, true);  // no such slot: nothing
}

// A slot's counters and flags through their accessors: the shown counter is the pages' own and
// leaves the record unchanged; the saved ones mark it changed and come back from a save.
TEST_F(UnlocksFixture, GoalCountersAndFlagsMarkTheRecordChangedExceptTheShownCounter) {
  ProfileUnlocks u(&tables);
  u.setGoal(2, 0x501, 0, 0, 0);
  // Zeroed after the goal is set, so that a 1 seen later can only come from the counter calls that
  // follow.
  u.dirty = 0;
  u.setGoalTemporaryCounter(2, 9);
  EXPECT_EQ(u.getGoalTemporaryCounter(2), 9u);
  EXPECT_EQ(u.dirty, 0);
  u.setGoalPreviousCounter(2, 4);
  EXPECT_EQ(u.dirty, 1);
  u.setGoalCounter(2, 6);
  u.setGoalNew(2, false);
  u.setGoalSkipped(2);
  u.setAdvancedMultiplayer();
  ProfileUnlocks back(&tables);
  // Carries the counters and flags through real save text, so a setter whose value is never
  // written or read would fail here even if its getter works in memory.
  read(back, written(u));
  EXPECT_EQ(back.getGoalCounter(2), 6u);
  EXPECT_EQ(back.getGoalPreviousCounter(2), 4u);
  EXPECT_TRUE(back.isGoalSkipped(2));
  EXPECT_FALSE(back.isGoalAchieved(2));
  EXPECT_EQ(back.goalSlots[2].isNew, 0);
  EXPECT_TRUE(back.getAdvancedMultiplayer());
  EXPECT_EQ(back.getGoalCounter(3), 0u) << "no such slot";
  u.addOldShopPack(77);
  u.clearOldShopPacks();
  EXPECT_FALSE(u.hasOldShopPack(77));
}

// New events go in at the front, so after ten inserts track 9 is at index 0 and track 0 at index
// 9. Taking out track 5 moves the ones behind it up by one: track 0 lands at 8 and index 9 becomes
// -1. The removal also stamps the timer, and a track not in the list changes nothing.
TEST_F(UnlocksFixture, RemovingAGeneratedEventClosesTheGap) {
  ProfileUnlocks u(&tables);
  for (int32_t i = 0; i < 10; ++i) u.insertGeneratedEvent(i, 0);
  u.removeGeneratedEvent(5, 0, 12);
  EXPECT_EQ(u.countGeneratedEvents(), 9u);
  EXPECT_EQ(u.generatedEvents[8].track, 0);  // the former tenth
  EXPECT_EQ(u.generatedEvents[9].track, -1);
  EXPECT_EQ(u.generateEventTimer, static_cast<int32_t>(g_unlockNow));
  u.removeGeneratedEvent(42, 0, 12);
  EXPECT_EQ(u.countGeneratedEvents(), 9u);
  EXPECT_FALSE(u.isTrackGenerated(5));
  EXPECT_TRUE(u.isTrackGenerated(9));
}

// Values of the block that name something the profile keeps an index to: each is replaced or
// answered safely at load.
TEST_F(UnlocksFixture, DamagedValuesLoadAsSafeValues) {
  ProfileUnlocks u(&tables);
  u.insertGeneratedEvent(2, 1);
  u.addItem(kUnlockPerks, 12, 1);
  // Given the present time so that the text holds a known SaveCreated for the first case to
  // replace with one 100,000,000 seconds ahead.
  u.saveCreated = static_cast<int32_t>(g_unlockNow);
  const std::string good = written(u);
  struct Case {
    const char* what;
    const char* from;
    const char* to;
  } const cases[] = {
      {"a future SaveCreated", "SaveCreated = uint64 1700000000", "SaveCreated = uint64 1800000000"},
      {"a track past the table", "Track0 = uint 2", "Track0 = uint 77"},
      {"a race mode past the table", "Racemode0 = uint 1", "Racemode0 = uint 9"},
      {"a perk reveal slot past 15", "SlotId = uint 0", "SlotId = uint 4000"},
      {"a missing history entry", "UnlockId0 = uint 12", "Other = uint 12"},
      {"a cup word of any bits", "H31 = uint 0", "H31 = uint 4294967295"},
  };
  for (const Case& c : cases) {
    std::string text = good;
    const size_t at = text.find(c.from);
    // Each case depends on its exact text being in the block. Without this check a renamed field
    // would leave the text undamaged and the case would pass for nothing.
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, std::strlen(c.from), c.to);
    ProfileUnlocks back(&tables);
    // Time moves on by 10 seconds for the load alone, as it would between saving and loading. A
    // creation time replaced at load may thus be up to 10 seconds later than the saved one, which
    // the bound below allows.
    g_unlockNow += 10;
    read(back, text);
    g_unlockNow -= 10;
    EXPECT_LE(back.saveCreated, static_cast<int32_t>(g_unlockNow + 10)) << c.what;
    EXPECT_TRUE(back.generatedEvents[0].track == 2 || back.generatedEvents[0].track == -1) << c.what;
    // An event is kept whole or dropped whole: if the track survives, its race mode must be the
    // saved 1. Mode 9 may therefore not come back beside a valid track 2.
    EXPECT_TRUE(back.generatedEvents[0].track == -1 || back.generatedEvents[0].raceMode == 1) << c.what;
    EXPECT_LE(back.perkSlotId, ProfileUnlocks::kPerkReveal) << c.what;
    // Only the case that renames the history entry expects -1; the others must still find perk 12,
    // so damage in one value doesn't spill over to its neighbours.
    EXPECT_EQ(back.getUnlockHistory(kUnlockPerks, 0), std::strcmp(c.from, "UnlockId0 = uint 12") == 0 ? -1 : 12) << c.what;
    EXPECT_EQ(back.getUnlockHistory(kUnlockPerks, 1), -1) << c.what;
  }
}

TEST_F(UnlocksFixture, AnOlderSaveIsLegacyDropsUnknownPerksAndUnlocksDriversFromOutfits) {
  tables.knownPerkCount = 1, tables.knownPerks[0] = 7;
  tables.driverType[1] = 1, tables.driverType[2] = 4;
  uint32_t hash = 5381;
  for (const char* p = "VantorSuit"; *p != '\0'; ++p) hash = hash * 33u + static_cast<uint8_t>(*p);
  // Both drivers get the hash of the same outfit name, so owning VantorSuit points at either of
  // them and only driverType can make the difference.
  tables.driverLiveryHash[1] = tables.driverLiveryHash[2] = hash;
  ProfileUnlocks u(&tables);
  u.addItem(kUnlockPerks, 7, 1), u.addItem(kUnlockPerks, 8, 1), u.unlockItem(kUnlockOutfits, 0);
  std::string text = written(u);
  // the older layout: no "Version2" around the blocks
  const size_t open = text.find("   Version2 {\n");
  ASSERT_NE(open, std::string::npos);
  text.erase(open, std::strlen("   Version2 {\n"));
  ASSERT_EQ(text.substr(text.size() - 7), "   }\n}\n");
  // The text ends in the inner closing brace's line, five characters, and then the outer one's
  // two. Erasing five from seven before the end removes the inner brace and keeps the outer, so
  // the braces still match after the opening line is gone.
  text.erase(text.size() - 7, 5);
  ProfileUnlocks back(&tables);
  read(back, text);
  EXPECT_EQ(back.welcomeOfferLegacy, 1);
  EXPECT_EQ(back.getItemCount(kUnlockPerks, 7), 1u);
  EXPECT_EQ(back.getItemCount(kUnlockPerks, 8), 0u);
  EXPECT_TRUE(back.isItemUnlocked(kUnlockDrivers, 1));
  EXPECT_FALSE(back.isItemUnlocked(kUnlockDrivers, 2));  // driver type 4 is never unlocked so
  // the boot reads the save before the perk data is in: with no ids known, no perk is lost
  tables.knownPerkCount = 0;
  ProfileUnlocks early(&tables);
  read(early, text);
  EXPECT_EQ(early.getItemCount(kUnlockPerks, 7), 1u);
  EXPECT_EQ(early.getItemCount(kUnlockPerks, 8), 1u);
}

// Each event has three bits and its stars are the ones set without a gap from the lowest. 0x3F is
// 111 111, three stars each for events 0 and 1, and the next event is 2. 0x5 is 101, where the run
// ends at the empty middle bit, so it counts 1 and not 2.
TEST_F(UnlocksFixture, StarsAreTheLowRunOfEachEventsThreeBits) {
  ProfileUnlocks u(&tables);
  u.cups.h[1] = 0x3F;
  EXPECT_EQ(u.getRecordedEventStars(1, 0), 3u);
  EXPECT_EQ(u.getCupStars(1), 6u);
  EXPECT_EQ(u.getNextEventInCup(1), 2);
  u.cups.h[1] = 0x5;
  EXPECT_EQ(u.getRecordedEventStars(1, 0), 1u);
  EXPECT_EQ(u.getCupStars(1), 1u);
  // the words outside the record answer 0 rather than reading past it
  EXPECT_EQ(u.getRecordedEventStars(32, 0), 0u);
  EXPECT_EQ(u.getRecordedEventStars(-1, 0), 0u);
  EXPECT_FALSE(u.isCupBossBeaten(-1));
  EXPECT_FALSE(u.isCupBossBeaten(40));
  u.setEventStars(32, 0, 3, true);
  u.setCupBossBeaten(-1, true);
  // Still the single star from 0x5, so neither write outside the record landed in one of its
  // words.
  EXPECT_EQ(u.getTotalCupStars(), 1u);
}

TEST_F(UnlocksFixture, TheBossIsNextOnceAllCupsStarsReachItsRequirement) {
  ProfileUnlocks u(&tables);
  // 2, 1 and 3 stars before the boss: 6 of the 12 asked
  u.setEventStars(0, 0, 2, true), u.setEventStars(0, 1, 1, true), u.setEventStars(0, 2, 3, true);
  EXPECT_EQ(u.getCupStars(0), 6u);
  // Every event before the boss has stars, but 6 are short of 12, so the answer stays on the last
  // of them, event 2, and does not go on to event 3.
  EXPECT_EQ(u.getNextEventInCup(0), 2);
  u.cups.h[1] = 0x3F;  // six more in another cup
  // Stars of all cups count together: 6 + 6 reaches the 12 exactly, which is enough. Once the boss
  // is beaten the answer goes back to event 2.
  EXPECT_EQ(u.getNextEventInCup(0), 3);
  u.setCupBossBeaten(0, true);
  EXPECT_EQ(u.getNextEventInCup(0), 2);
  EXPECT_EQ(u.getNextEventGlobalIndex(), 2);
  u.cups.progress = 1;
  // The four events of cup 0 come first, then event 2 of cup 1, whose word 0x3F covers its events
  // 0 and 1.
  EXPECT_EQ(u.getNextEventGlobalIndex(), 4 + 2);
}

// The last argument chooses between overwriting and improving. A result of 1 after 3 is ignored
// with false, so a poor repeat costs nothing, while true writes the lower value.
TEST_F(UnlocksFixture, SettingStarsKeepsTheHigherValueUnlessExact) {
  ProfileUnlocks u(&tables);
  u.setEventStars(3, 2, 3, true);
  u.setEventStars(3, 2, 1, false);
  EXPECT_EQ(u.getRecordedEventStars(3, 2), 3u);
  u.setEventStars(3, 2, 1, true);
  EXPECT_EQ(u.getRecordedEventStars(3, 2), 1u);
}

// Progress 21 is past both tables, so each answer shows the limit in force: 7 for eight classic
// cups, and 2 when a fantasy block of 3 leaves cups 0 to 2. A block of -1 means no limit but the
// table, giving 4, and cupsOpen sets the block aside.
TEST_F(UnlocksFixture, TheCurrentCupIsBoundedByTheTableOrTheFantasyBlock) {
  ProfileUnlocks u(&tables);
  u.cups.progress = 21;
  EXPECT_EQ(u.getCurrentCup(), 7);
  RaceEventState::current().cupMode = 1;
  u.fantasyCups.progress = 21;
  EXPECT_EQ(u.getCurrentCup(), -1);  // no "cupBlock" value
  EXPECT_EQ(u.getNextEventGlobalIndex(), 0);
  tables.hasFantasyCupBlock = 1, tables.fantasyCupBlock = 3;
  EXPECT_EQ(u.getCurrentCup(), 2);
  tables.fantasyCupBlock = -1;
  EXPECT_EQ(u.getCurrentCup(), 4);
  RaceEventState::current().cupsOpen = 1, tables.fantasyCupBlock = 3;
  EXPECT_EQ(u.getCurrentCup(), 4);
}

// The cup flags belong to the record of the cups being played.
TEST_F(UnlocksFixture, TheCupFlagsAreThoseOfTheCupsBeingPlayed) {
  ProfileUnlocks u(&tables);
  RaceEventState::current().cupMode = 1;
  u.setBossUnlocked(true);
  u.setCupUnlockedFinal(true);
  EXPECT_TRUE(u.isBossUnlocked());
  EXPECT_EQ(u.fantasyCups.bossUnlocked, 1);
  EXPECT_EQ(u.cups.bossUnlocked, 0);
  RaceEventState::current().cupMode = 0;
  EXPECT_FALSE(u.isBossUnlocked());
  EXPECT_FALSE(u.isCupUnlockedFinal());
  u.setCupUnlocked(true), u.setBossUnlockedInstant(true);
  EXPECT_TRUE(u.isCupUnlocked() && u.isBossUnlockedInstant());
  EXPECT_EQ(u.fantasyCups.cupUnlocked, 0);
}

TEST_F(UnlocksFixture, TheEventBeingPlayedShowsItsStarsFromBeforeTheRaceUntilCleared) {
  ProfileUnlocks u(&tables);
  u.setEventStars(2, 1, 1, true);
  RaceEventState& flow = RaceEventState::current();
  flow.eventSelected = 1, flow.selectedCup = 2, flow.selectedEvent = 1;
  // The order matters: the snapshot takes the selected event's stars as they are now, so it has to
  // be made after the selection and before the result is written. Until it is cleared
  // getEventStars answers the old 1, while the record already holds 3.
  u.snapshotCupEvent();
  u.setEventStars(2, 1, 3, false);
  EXPECT_EQ(u.getEventStars(2, 1), 1u);
  EXPECT_EQ(u.getRecordedEventStars(2, 1), 3u);
  u.clearCupSnapshots();
  EXPECT_EQ(u.getEventStars(2, 1), 3u);
  // the daily challenge takes no snapshot
  flow.challengeMode = 1;
  u.snapshotCupEvent();
  EXPECT_EQ(u.cups.pending, 0);
}

// One race and what it must leave behind. Positions count from 0, so 0 is the win and 3 is fourth
// place.
struct ResultCase {
  const char* what;
  RaceResultContext context;
  bool completed;
  int32_t position;
  uint32_t starsBefore;  // on cup 0 event 2 (and 3 stars on events 0 and 1)
  // expected
  uint32_t starsAfter;
  uint8_t withoutProgress;
  uint8_t bossUnlocked, bossUnlockedInstant;
  int32_t improvementRun, nonImprovementRun;
  uint32_t totalEvents;
};

RaceResultContext cupEvent(int32_t event) {
  RaceResultContext c;
  c.inCup = 1, c.cup = 0, c.event = event;
  return c;
}

// The context is taken by value, so the flag is set on a copy, and the comma expression then
// returns that copy.
RaceResultContext withPrompt(RaceResultContext c) { return c.firstPromptDue = 1, c; }
RaceResultContext inSession(RaceResultContext c) { return c.networkSession = 1, c; }

TEST_F(UnlocksFixture, RaceResultsAreRecordedByTheirKind) {
  // Event 2 is the last before the boss, so improving it unlocks the boss, but never instantly
  // here: 3 + 3 + 3 = 9 is below 12. A repeated win is no improvement yet doesn't count as a race
  // without progress; a repeated second place is both. A quit adds its play time but no event, and
  // a session adds both.
  const ResultCase cases[] = {
      {"a repeat win with 3 stars is no improvement", cupEvent(1), true, 0, 0, 0, 0, 0, 0, 0, 1, 1},
      {"a first win improves", cupEvent(2), true, 0, 0, 3, 0, 1, 0, 1, 0, 1},
      {"a second place repeated is no progress", cupEvent(2), true, 1, 2, 2, 1, 0, 0, 0, 1, 1},
      {"fourth with prompt 0 due earns a star", withPrompt(cupEvent(2)), true, 3, 0, 1, 0, 1, 0, 1, 0, 1},
      {"fourth earns nothing", cupEvent(2), true, 3, 0, 0, 1, 0, 0, 0, 1, 1},
      {"a quit records statistics only", cupEvent(2), false, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"a session records statistics only", inSession(cupEvent(2)), true, 0, 0, 0, 0, 0, 0, 0, 0, 1},
  };
  for (const ResultCase& c : cases) {
    PlayerProfile profile(&tables);
    Player player;
    player.profile = &profile;
    ProfileUnlocks& u = profile.unlocks;
    // Written with the exact flag so that each case starts from precisely these stars, whatever
    // the rule for improving does.
    u.setEventStars(0, 0, 3, true), u.setEventStars(0, 1, 3, true), u.setEventStars(0, 2, c.starsBefore, true);
    player.recordRaceResult(c.completed, 60, c.position, c.context);
    EXPECT_EQ(u.getRecordedEventStars(0, 2), c.starsAfter) << c.what;
    EXPECT_EQ(player.lastRaceWithoutProgress, c.withoutProgress) << c.what;
    EXPECT_EQ(profile.driver.postEventResult, c.withoutProgress) << c.what << ": the results' retry offer";
    EXPECT_EQ(u.cups.bossUnlocked, c.bossUnlocked) << c.what;
    EXPECT_EQ(u.cups.bossUnlockedInstant, c.bossUnlockedInstant) << c.what;
    EXPECT_EQ(player.sessionCounters[Player::kImprovementRun], c.improvementRun) << c.what;
    EXPECT_EQ(player.sessionCounters[Player::kNonImprovementRun], c.nonImprovementRun) << c.what;
    EXPECT_EQ(profile.stats.totalEvents, c.totalEvents) << c.what;
    EXPECT_EQ(profile.stats.playTime, 60u) << c.what;
  }
}

// Second place earns 2 stars, which makes 3 + 2 + 2 = 7 and leaves the boss unlocked but not
// instantly. Six stars in cup 1 raise the sum to 13, past the 12 asked, and the instant flag
// follows.
TEST_F(UnlocksFixture, SecondPlaceBeforeTheBossUnlocksItInstantlyOnlyAtTheRequiredStars) {
  for (const uint32_t otherStars : {0u, 6u}) {
    PlayerProfile profile(&tables);
    Player player;
    player.profile = &profile;
    ProfileUnlocks& u = profile.unlocks;
    u.setEventStars(0, 0, 3, true), u.setEventStars(0, 1, 2, true);
    u.cups.h[1] = otherStars == 6 ? 0x3F : 0;
    player.recordRaceResult(true, 60, 1, cupEvent(2));  // 3 + 2 + 2 (+ 6) against 12
    EXPECT_EQ(u.cups.bossUnlocked, 1) << otherStars;
    EXPECT_EQ(u.cups.bossUnlockedInstant, otherStars == 6 ? 1 : 0) << otherStars;
    EXPECT_EQ(RaceEventState::current().lastEvent.stars, 2);
  }
}

// The target is an upper limit that may be met exactly: 90 succeeds and 91 fails. Finishing
// position 4 has no say in it, and only the success moves the streak's day on.
TEST_F(UnlocksFixture, TheDailyChallengeSucceedsAtItsTargetAndCollectsThePrize) {
  for (const uint32_t result : {90u, 91u}) {
    // The last event is kept in the global state and SetUp runs once per test, so the second pass
    // needs its own reset to keep from reading the first one's result.
    RaceEventState::current() = RaceEventState();
    PlayerProfile profile(&tables);
    Player player;
    player.profile = &profile;
    RaceResultContext c;
    c.raceMode = RaceResultContext::kChallengeMode, c.dailyTarget = 90, c.dailyResult = result;
    const uint32_t day = profile.stats.currentDay;
    player.recordRaceResult(true, 60, 4, c);
    const LastEventRecord& last = RaceEventState::current().lastEvent;
    EXPECT_EQ(last.daily, 1);
    EXPECT_EQ(last.success, result == 90 ? 1 : 0);
    EXPECT_EQ(profile.stats.currentDay, result == 90 ? day + 1 : day);
    EXPECT_EQ(player.lastRaceWithoutProgress, result == 90 ? 0 : 1);
  }
}

TEST_F(UnlocksFixture, BeatingTheBossOpensTheNextCupAndTheLastOneCompletesTheCups) {
  // Cup 2 is an ordinary one; cup 7 is the last of eight, where progress goes to 8, one past the
  // table, and the final flag is raised as well.
  for (const int32_t cup : {2, 7}) {
    PlayerProfile profile(&tables);
    Player player;
    player.profile = &profile;
    ProfileUnlocks& u = profile.unlocks;
    // Progress is set to the cup being raced, so that beating its boss is what moves the player on
    // by one.
    u.cups.progress = static_cast<uint32_t>(cup);
    RaceResultContext c = cupEvent(3);
    c.cup = cup, c.raceMode = RaceResultContext::kBossMode, c.bossDriver = 1;
    player.recordRaceResult(true, 60, 0, c);
    EXPECT_TRUE(u.isCupBossBeaten(cup));
    EXPECT_EQ(u.cups.progress, static_cast<uint32_t>(cup + 1));
    EXPECT_EQ(u.cups.cupUnlocked, 1);
    EXPECT_EQ(u.cups.cupUnlockedFinal, cup == 7 ? 1 : 0);
    EXPECT_EQ(RaceEventState::current().lastEvent.bossDriver, 1);
  }
}
} // namespace
