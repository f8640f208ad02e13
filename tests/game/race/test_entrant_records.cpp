// The entrant's own records, and what a race leaves in the local players' profiles: the race-mode score (perk-scaled points, the award list, the laps),
// the play-modifier data by kind, the active play-modifier set, the group link and the list of
// persistent sounds.
#include "base/core/memory/kt_memory_system.h"
#include "framework/database/database.h"
#include "framework/database/race_mode_table.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "framework/message_system.h"
#include "framework/players_system.h"
#include "framework/profile/race_event_state.h"
#include "framework/race_mode_state.h"
#include "kart/kart.h"
#include "player.h"
#include "progression/entrants/entrant.h"
#include "race/flow/race_manager.h"
#include "race/flow/race_result_recording.h"
#include "support/kt_capture_log.h"
#include "ui/system/ui_flow_manager.h"
#include "ui/system/ui_tutorial_flags.h"

#include "game/ui/ui_test_values.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
// A process's values holding what a test sets, and the race-mode table over them.
class EntrantRecordsTest : public ::testing::Test {
protected:
  // The current mode index and the race-mode table outlive the fixture, so both are cleared here
  // for the next test. This runs before the fixture's members are destroyed, so the table is reset
  // while the database it was loaded from still exists.
  void TearDown() override {
    setCurrentRaceModeIndex(0);
    RaceModeTable::reset();
  }
  // The database is made on the first call, so a test that sets nothing has none of its own, and a
  // call after values.reset() starts a fresh, empty one. A failed ASSERT leaves only this helper;
  // the calling test goes on.
  void set(const char* name, uint8_t code, const char* text) {
    if (values == nullptr) values = std::make_unique<GameValueDatabase>(&KtMemorySystem::getDefault(), nullptr);
    ASSERT_EQ(values->setValue(GameValueDatabase::hashName(name), code, text, GameValueDatabase::kMain), 0);
  }
  // Modes "Race" (0) and "Elimination" (1).
  void twoRaceModes() {
    set("racemodes._RaceMode_instancebitmask0_", GameValueCode::kUnsigned, "0x3");
    set("racemodes.RaceMode_0._metadata_", GameValueCode::kString, "Race");
    set("racemodes.RaceMode_1._metadata_", GameValueCode::kString, "Elimination");
    // Loading comes last because the table is built from the values set above: mask 0x3 has bits 0
    // and 1 set, one for each of the two named instances.
    RaceModeTable::load(values.get());
  }

  std::unique_ptr<GameValueDatabase> values;
};

TEST_F(EntrantRecordsTest, PointsAreScaledByTheGeneralAndTheModesMultipliersButLossesAreNot) {
  twoRaceModes();
  Entrant entrant;
  ASSERT_TRUE(entrant.setPerkValue("mode_points.multiplier", 1.5f));
  ASSERT_TRUE(entrant.setPerkValue("mode_points.multiplier_race", 2.0f));
  ASSERT_TRUE(entrant.setPerkValue("mode_points.multiplier_elimination", 0.5f));
  EntrantScore score(&entrant);
  EntrantGroup group;
  // The score has to be attached before the entrant joins the group, since joining is what points
  // the score's groupSum at the group's total.
  entrant.raceScore = &score;
  entrant.setGroup(&group, true, true);
  ASSERT_EQ(score.groupSum, &group.total);

  setCurrentRaceModeIndex(RaceModeTable::findIndex("Race"));
  // 10 x 1.5 (general) x 2.0 (race) = 30. The elimination multiplier is also set on this entrant
  // but stays out while "Race" is current. The same 30 reaches the group through groupSum.
  score.addPoints(10);
  EXPECT_EQ(score.total, 30);
  EXPECT_EQ(score.displayedTotal, 30);
  EXPECT_EQ(group.total, 30);
  // The loss is taken as it stands, 30 - 10 = 20; scaled like a gain it would take off 30 and
  // leave 0. It still takes an entry in the award list, which is why the count below is 2.
  score.addPoints(-10);
  EXPECT_EQ(score.total, 20) << "losses are not scaled";
  score.addPoints(0);
  EXPECT_EQ(score.awardCount, 2u) << "nothing happens for 0";
  EXPECT_EQ(score.hasScored, 1);

  setCurrentRaceModeIndex(RaceModeTable::findIndex("Elimination"));
  EXPECT_EQ(EntrantScore::scalePoints(&entrant, 7), 5) << "7 x 1.5 x 0.5 truncated";
  setCurrentRaceModeIndex(RaceModeTable::kNone);
  // 7 x 1.5 = 10.5, truncated to 10.
  EXPECT_EQ(EntrantScore::scalePoints(&entrant, 7), 10) << "no mode: the general multiplier only";
  // Without an entrant there are no perk values to scale by, so the points come back unchanged.
  EXPECT_EQ(EntrantScore::scalePoints(nullptr, 7), 7);

  // Leaving the group must also clear the score's groupSum. A pointer kept to the old group's
  // total would go on adding points to a group the entrant no longer belongs to.
  entrant.setGroup(nullptr, true, true);
  EXPECT_EQ(group.count, 0u);
  EXPECT_EQ(score.groupSum, nullptr);
}

// A per-step reader resolves its perk value's name once; the key must read what the name reads:
// the slot once a change reached it, else the game value, else the neutral value.
TEST_F(EntrantRecordsTest, APerkKeyResolvedBeforehandReadsWhatItsNameReads) {
  set("perks_property_base.drift.multiplier_charge", GameValueCode::kFloat, "1.25");
  set("perks_property_base.drift.multiplier_discharge", GameValueCode::kInt, "3");
  Entrant entrant;
  ASSERT_TRUE(entrant.setPerkValue("mode_points.multiplier", 1.5f));
  const struct Case {
    const char* name;
    float value;
  } kCases[] = {
      {"drift.multiplier_charge", 1.25f},                         // no slot: its game value
      {"drift.multiplier_discharge", 3.0f},                       // an int game value as its float
      {"perks_property_base.mode_points.multiplier", 1.5f},       // the slot a change reached
      {"boost.orion_chance_all", 0.0f},                           // neither: a chance is 0
      {"fuel.multiplier_burn_rate", 1.0f},                        // neither: a multiplier is 1
  };
  // The keys are kept beyond the loop so that the same ones can be read again after the database
  // has been replaced.
  std::vector<PerkValueKey> keys;
  for (const Case& c : kCases) {
    keys.push_back(Entrant::resolvePerkValue(c.name));
    // Exact comparison is fine here, as 1.25, 3, 1.5, 0 and 1 are all held exactly by a float.
    // Reading by key and by name is checked side by side so the two paths cannot drift apart.
    EXPECT_EQ(entrant.getPerkValue(keys.back()), c.value) << c.name;
    EXPECT_EQ(entrant.getPerkValue(c.name), c.value) << c.name;
  }
  EXPECT_EQ(entrant.getPerkValue(Entrant::resolvePerkValue(nullptr)), 1.0f) << "no name reads neutral";

  // Keys made under a database that is gone look their values up in the new one.
  values.reset();
  set("perks_property_base.drift.multiplier_charge", GameValueCode::kFloat, "0.5");
  // The three keys take three different ways after the swap: the first finds the new value 0.5,
  // the second no longer has a game value and falls from 3 to the neutral 1, and the third reads
  // the entrant's own slot, which does not depend on the database.
  EXPECT_EQ(entrant.getPerkValue(keys[0]), 0.5f);
  EXPECT_EQ(entrant.getPerkValue(keys[1]), 1.0f);
  EXPECT_EQ(entrant.getPerkValue(keys[2]), 1.5f);
}

TEST_F(EntrantRecordsTest, TheNinthAwardDropsTheFirstAndEachShowsASecondLater) {
  EntrantScore score;
  // Award i is worth i points and is given at time i, so an entry's points also tell when it was
  // made. The ninth pushes out the first and leaves points 2 to 9 in the list.
  for (int32_t i = 1; i <= 9; ++i) score.addScaledPoints(i, static_cast<float>(i));
  ASSERT_EQ(score.awardCount, EntrantScore::kMaxAwards);
  EXPECT_EQ(score.awards[0].points, 2);
  // The entry now in front was given at time 2 and is shown for one second, hence 3.
  EXPECT_FLOAT_EQ(score.awards[0].showUntil, 3.0f);
  EXPECT_EQ(score.awards[7].points, 9);
  EXPECT_FLOAT_EQ(score.firstScoreTime, 1.0f) << "the first award's time stays";
  // 1 + 2 + ... + 9 = 45: an award dropped from the list still counts in the total, so the total
  // cannot be recomputed from the list.
  EXPECT_EQ(score.total, 45);
  score.resetAwards();
  EXPECT_EQ(score.total, 0);
  EXPECT_EQ(score.awardCount, 0u);
  EXPECT_EQ(score.hasScored, 0);
}

TEST_F(EntrantRecordsTest, TheFastestFinishedLapIsTheBestAndAResetKeepsTheSecondProgress) {
  EntrantScore score;
  score.update(1, 3, 7, 0.25f, 0.5f, 0.0f);
  EXPECT_EQ(score.lap, 1);
  EXPECT_EQ(score.position, 3);
  const float laps[] = {30.0f, 28.0f, 29.0f};
  for (int32_t lap = 1; lap <= 3; ++lap) {
    // The last argument is the time step, and ten tenths make up one lap: 10 x 2.8 = 28 seconds
    // for the second lap. The lap time is therefore summed by the score from its updates and not
    // handed to it.
    for (int32_t s = 0; s < 10; ++s) score.update(lap, 3, 7, 0.25f, 0.5f, laps[lap - 1] / 10.0f);
    // A step of zero time with the next lap number closes the lap without adding to any lap's
    // time. It also leaves the score on lap 4 after the third pass.
    score.update(lap + 1, 3, 7, 0.25f, 0.5f, 0.0f);
  }
  EXPECT_EQ(score.bestLap, 2);
  // The tolerance is needed because ten float additions of 2.8 need not give exactly 28.
  EXPECT_NEAR(score.getBestLapTime(), 28.0f, 1e-3f);
  EXPECT_EQ(score.lap, 4);
  score.reset();
  EXPECT_EQ(score.bestLap, EntrantScore::kNoBestLap);
  EXPECT_EQ(score.lap, -1);
  EXPECT_FLOAT_EQ(score.progressValue2, 0.5f) << "kept";
  EXPECT_FLOAT_EQ(score.progressValue1, 0.0f);
}

TEST_F(EntrantRecordsTest, PlayModifierKindsReadWriteAndResetTheirOwnStorage) {
  set("play_modifiers.default_data.kart_speed_multiplier", GameValueCode::kFloat, "0");
  set("play_modifiers.max_data.kart_speed_multiplier", GameValueCode::kFloat, "30");
  PlayModifierData data;
  // The field holds a percentage on top of normal speed while getValue answers a factor: 20
  // becomes 1 + 20/100 = 1.2.
  data.kartSpeedPercent = 20.0f;
  EXPECT_FLOAT_EQ(data.getValue(PlayModifierData::kKartSpeedMultiplier), 1.2f);
  // The maximum of 30 is compared with the value before the addition and the sum is not clamped:
  // 20 is below 30, so 20 + 15 = 35 is stored. The next call finds 35, already past 30, and adds
  // nothing.
  data.modify(0, 15.0f);
  EXPECT_FLOAT_EQ(data.kartSpeedPercent, 35.0f) << "below the maximum before adding: one step past it";
  data.modify(0, 15.0f);
  EXPECT_FLOAT_EQ(data.kartSpeedPercent, 35.0f) << "at the maximum nothing changes";
  // The reset goes back to the default of 0 percent, which reads as the factor 1.
  data.resetKind(0);
  EXPECT_FLOAT_EQ(data.getValue(0), 1.0f);

  struct NumberCase {
    int32_t kind;
    float start, amount, after;
  };
  for (const NumberCase& c : std::vector<NumberCase>{{2, 1.0f, 1.5f, 1.5f}, {5, 0.0f, 4.0f, 4.0f}, {8, 1.0f, 2.0f, 2.0f},
                                                     {12, 1.0f, 0.5f, 0.5f}, {13, 1.0f, 3.0f, 3.0f}}) {
    SCOPED_TRACE(c.kind);
    EXPECT_FLOAT_EQ(data.getValue(c.kind), c.start);
    // Starting from its neutral value, each of these kinds then reads the amount it was given:
    // kind 2 goes from 1 to 1.5, kind 5 from 0 to 4.
    data.modify(c.kind, c.amount);
    EXPECT_FLOAT_EQ(data.getValue(c.kind), c.after);
    EXPECT_FALSE(data.getFlag(c.kind));
    data.setFlag(c.kind, true);
    EXPECT_FLOAT_EQ(data.getValue(c.kind), c.after) << "a number kind holds no flag";
    // The cases share one data object, so the reset is also what keeps a changed value from
    // reaching later checks.
    data.resetKind(c.kind);
    EXPECT_FLOAT_EQ(data.getValue(c.kind), c.start);
  }
  // Together with kind 0 and the five number kinds above, these fifteen cover the whole range 0 to
  // 20. A flag kind reads 0 as a number even while its flag is set.
  for (int32_t kind : {1, 3, 4, 6, 7, 9, 10, 11, 14, 15, 16, 17, 18, 19, 20}) {
    SCOPED_TRACE(kind);
    data.setFlag(kind, true);
    EXPECT_TRUE(data.getFlag(kind));
    EXPECT_FLOAT_EQ(data.getValue(kind), 0.0f);
    data.modify(kind, 2.0f);
    data.resetKind(kind);
    EXPECT_FALSE(data.getFlag(kind));
  }
  // One below the range, one above it and one far out: writes are ignored, and reads answer false
  // and 0 instead of reaching outside the storage.
  for (int32_t kind : {-1, 21, 1000}) {
    data.setFlag(kind, true);
    data.modify(kind, 2.0f);
    EXPECT_FALSE(data.getFlag(kind));
    EXPECT_FLOAT_EQ(data.getValue(kind), 0.0f);
  }
}

// A modifier that sets one flag and counts its updates.
class FlagModifier : public PlayModifier {
public:
  // The log is borrowed, so the vector has to outlive the modifier. All modifiers of a test share
  // one vector, which is how their relative order becomes visible.
  explicit FlagModifier(int32_t k, std::vector<int32_t>* order) : kind(k), log(order) {}
  void apply(PlayModifierData& data) override {
    data.setFlag(kind, true);
    log->push_back(kind);
  }
  // Removal writes nothing to the log; the test sees it through the flag being cleared in the
  // entrant's data.
  void remove(PlayModifierData& data) override { data.resetKind(kind); }
  // The negated kind tells an update from an apply in the shared log. This works because the kinds
  // used are not 0.
  void updateEntrant(Entrant&, float) override { log->push_back(-kind); }
  int32_t kind;
  std::vector<int32_t>* log;
};

TEST_F(EntrantRecordsTest, TheModifierSetAppliesUpdatesAndRemovesByKeyInItsListOrder) {
  std::vector<int32_t> order;
  FlagModifier first(1, &order), second(3, &order), third(4, &order), keyed(6, &order);
  Entrant entrant;
  PlayModifierSet& set = entrant.playModifiers;
  // The arguments are the list, the modifier and the key it is later removed by. Lists 0, 1 and 2
  // get one entry each under key 0, and list 0 gets a second one under key 1.
  ASSERT_EQ(set.add(0, &first, 0), 0);
  ASSERT_EQ(set.add(1, &second, 0), 0);
  ASSERT_EQ(set.add(2, &third, 0), 0);
  ASSERT_EQ(set.add(0, &keyed, 1), 0);
  set.applyAll();
  // Applying visits list 1, then list 0, then list 2; within list 0 the entries keep the order
  // they were added in.
  EXPECT_EQ(order, (std::vector<int32_t>{3, 1, 6, 4}));
  order.clear();
  set.update(0.1f);
  // Updating walks the lists in another order than applying: 1, 2, 0. A change that merges the two
  // walks would alter one of these sequences.
  EXPECT_EQ(order, (std::vector<int32_t>{-3, -4, -1, -6}));
  // This takes out the entries under key 0 from the lists and undoes their effect on the data. The
  // entry under key 1 stays, with its flag still set, and moves from index 1 to index 0.
  set.clearDefault();
  EXPECT_EQ(set.count(0), 1u);
  EXPECT_EQ(set.count(1), 0u);
  EXPECT_EQ(set.lists[0].entries[0].modifier, &keyed) << "later entries move up";
  EXPECT_FALSE(entrant.playModifierData.getFlag(1));
  EXPECT_TRUE(entrant.playModifierData.getFlag(6));

  KtCaptureLog log;
  // One entry is left in list 0, so the loop starts at 1 and adds kCapacity - 1 more. The same
  // modifier is accepted again and again: the set does not filter duplicates.
  for (uint32_t i = 1; i < PlayModifierSet::kCapacity; ++i) ASSERT_EQ(set.add(0, &first, 2), 0);
  EXPECT_EQ(set.add(0, &first, 2), PlayModifierSet::kOverflow);
  // A list number past the last list is refused with the same code as a full list, so the code
  // alone does not tell a caller which of the two happened.
  EXPECT_EQ(set.add(3, &first, 2), PlayModifierSet::kOverflow);
  EXPECT_EQ(set.count(0), PlayModifierSet::kCapacity);
  EXPECT_NE(log.text().find("PlayModifierSet: list 0 is full"), std::string::npos);

  Entrant copy;
  // The set holds pointers to its entrant and to that entrant's modifier data. Assignment has to
  // leave them aimed at the copy while taking over the entries; otherwise the copy's modifiers
  // would change the source's data.
  copy = entrant;
  EXPECT_EQ(copy.playModifiers.entrant, &copy) << "a copied entrant keeps its own set";
  EXPECT_EQ(copy.playModifiers.data, &copy.playModifierData);
  EXPECT_EQ(copy.playModifiers.count(0), PlayModifierSet::kCapacity);
}

TEST_F(EntrantRecordsTest, AFullSoundListRefusesTheThirteenthWithALogLine) {
  Entrant entrant;
  SoundEventRecord record;
  for (uint32_t i = 0; i < SoundEventList::kMax; ++i) {
    record.playId = record.stopId = 100 + i;
    ASSERT_EQ(entrant.soundEvents.add(record), 0);
  }
  // The record still holds the ids of the last one added. The list is full by now, yet the answer
  // is 0, so the search for a duplicate comes before the check for room.
  EXPECT_EQ(entrant.soundEvents.add(record), 0) << "an entry already held is not added again";
  KtCaptureLog log;
  // Changing the stop id alone, with the play id left as it was, is enough to make this a new
  // entry and so run into the limit.
  record.stopId = 1;
  EXPECT_EQ(entrant.soundEvents.add(record), KtErr::kNoRoom);
  EXPECT_EQ(entrant.soundEvents.count(), SoundEventList::kMax);
  EXPECT_NE(log.text().find("SoundEventList: 12 persistent sounds held"), std::string::npos);
}

TEST_F(EntrantRecordsTest, ViewportsGroupsAndTheRaceResetOfAnEntrant) {
  Entrant entrant;
  EXPECT_EQ(entrant.driverRow, Entrant::kNoRow);
  EXPECT_EQ(entrant.connected, 1u);
  EXPECT_EQ(entrant.raceState, 4);
  entrant.addViewport(1);
  // The mask has one bit per viewport, so 40 does not fit and is ignored. Only bit 1 is set, which
  // gives the mask value 2.
  entrant.addViewport(40);
  EXPECT_EQ(entrant.viewportMask, 2u);
  // Showing viewport 1 alone gives no primary viewport; the answer becomes 0 once viewport 0 is
  // added.
  EXPECT_EQ(entrant.getPrimaryViewport(), -1);
  entrant.addViewport(0);
  EXPECT_EQ(entrant.getPrimaryViewport(), 0);
  entrant.removeViewport(0);
  EXPECT_EQ(entrant.viewportMask, 2u);

  EntrantGroup full;
  std::vector<std::unique_ptr<Entrant>> members;
  // The members are held by pointer because the group and its entrants refer to each other, and
  // growing a vector of plain entrants would move them.
  for (uint32_t i = 0; i < EntrantGroup::kMax; ++i) {
    members.push_back(std::make_unique<Entrant>());
    members.back()->setGroup(&full, true, true);
  }
  KtCaptureLog log;
  entrant.setGroup(&full, true, true);
  EXPECT_EQ(entrant.group, nullptr) << "a group holds 12";
  EXPECT_NE(log.text().find("its group holds 12 entrants"), std::string::npos);

  EntrantScore score(&entrant);
  // resetForRace reaches the score through this link, which is why the points added below are gone
  // after it.
  entrant.raceScore = &score;
  score.addScaledPoints(5, 1.0f);
  entrant.powerupDisplay.kind = 3;
  entrant.resetForRace();
  EXPECT_EQ(score.total, 0);
  EXPECT_EQ(entrant.powerupDisplay.kind, 19);
}

TEST_F(EntrantRecordsTest, KartAndPlayerLinksGoBothWaysAndTheNameFallsBackToEntrant) {
  Entrant first, second;
  Kart kart(nullptr);
  first.setKart(&kart, true, true);
  EXPECT_EQ(first.kart, &kart);
  EXPECT_EQ(kart.getEntrant(), &first);
  // A kart has one entrant at a time. Taking it over must also clear the first entrant's link, or
  // two entrants would claim the same kart.
  second.setKart(&kart, true, true);  // the kart's old entrant is let go
  EXPECT_EQ(kart.getEntrant(), &second);
  EXPECT_EQ(first.kart, nullptr);
  second.setKart(nullptr, true, true);
  EXPECT_EQ(kart.getEntrant(), nullptr);

  Player one, two;
  first.setPlayer(&one, true, true);
  EXPECT_EQ(one.entrant, &first);
  // The last argument decides whether the player being left forgets the entrant. With false, both
  // players point at this entrant while the entrant itself points at the second one only.
  first.setPlayer(&two, true, false);  // the old side kept
  EXPECT_EQ(one.entrant, &first);
  EXPECT_EQ(two.entrant, &first);
  first.setPlayer(nullptr, false, true);
  EXPECT_EQ(two.entrant, nullptr);
  EXPECT_EQ(first.player, nullptr);

  char name[32];
  first.getName(name, sizeof(name), true);
  EXPECT_STREQ(name, "Entrant") << "no player and no driver row";
  first.setPlayer(&one, false, false);
  first.getName(name, sizeof(name), true);
  EXPECT_STREQ(name, "Player");
  first.getName(name, sizeof(name), false);
  EXPECT_STREQ(name, "Entrant") << "the player's name only when preferred";
  first.setDriver(7);  // past the driver table: no driver entry
  first.getName(name, sizeof(name), false);
  EXPECT_STREQ(name, "Entrant");
}

TEST_F(EntrantRecordsTest, TheViewportLookupAnswersTheFirstEntrantShowingIt) {
  Entrant a, b;
  b.addViewport(1);
  a.addViewport(1);
  // The second entrant is listed first on purpose: the lookup follows the order of listing, not
  // the order in which the entrants were made.
  EntrantIterator::add(&b);
  EntrantIterator::add(&a);
  EXPECT_EQ(EntrantIterator::findInViewport(1), &b) << "the first listed, though another shows it too";
  EXPECT_EQ(EntrantIterator::findInViewport(0), nullptr);
  // 32 is the first number without a bit in the mask, and the next value is what -1 becomes as an
  // unsigned number. Both answer nothing.
  EXPECT_EQ(EntrantIterator::findInViewport(32), nullptr);
  EXPECT_EQ(EntrantIterator::findInViewport(0xFFFFFFFFu), nullptr);
  // The list is shared by the process and holds pointers to these locals, so they have to be taken
  // out before the test returns.
  EntrantIterator::remove(&a);
  EntrantIterator::remove(&b);
}

// A race manager without a track and the lead player's entrant beside a computer driver's.
class RaceRecordingTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The event state is shared by the process, so it is put back to its defaults both before and
    // after each test.
    RaceEventState::current() = RaceEventState{};
    ASSERT_EQ(players.initialise(), 0);
    lead = players.createLeadPlayer();
    ASSERT_NE(lead, nullptr);
    ASSERT_NE(lead->profile, nullptr);
    mine.player = lead;
    mine.score.position = 2;
    // The entrant without a player is listed first, so code that simply took the first listed
    // entrant as the lead's would be caught.
    EntrantIterator::add(&other);
    EntrantIterator::add(&mine);
    race.raceTime = 61.7f;
  }
  void TearDown() override {
    EntrantIterator::remove(&mine);
    EntrantIterator::remove(&other);
    EXPECT_EQ(players.shutdown(), 0);
    RaceEventState::current() = RaceEventState{};
  }
  // The cup event 0 of cup 1 is being played.
  static void inCup() {
    RaceEventState& state = RaceEventState::current();
    state.eventSelected = 1;
    state.selectedCup = 1;
    state.selectedEvent = 0;
  }

  MessageSystem bus{&KtMemorySystem::getDefault()};
  PlayersSystem players;
  RaceManager race;
  Player* lead = nullptr;
  Entrant other, mine;
};

TEST_F(RaceRecordingTest, AFinishedCupRaceRecordsThePlaceOfTheResultsOrElseOfTheScore) {
  inCup();
  // Set beforehand so that the check at the end shows the recording clearing it once the race
  // brings progress.
  lead->lastRaceWithoutProgress = 1;
  KtCaptureLog log;
  RaceResultRecording::recordLocalPlayers(race, true);
  const PlayerProfile& profile = *lead->profile;
  EXPECT_EQ(profile.stats.totalEvents, 1u);
  EXPECT_EQ(profile.stats.lastRaceTime, 61u) << "whole seconds";
  EXPECT_EQ(profile.stats.lastRacePosition, 2u) << "no results: the score's place";
  // Places count from 0, so the score's place 2 is third and earns one star.
  EXPECT_EQ(RaceEventState::current().lastEvent.stars, 1);
  EXPECT_EQ(profile.unlocks.getRecordedEventStars(1, 0), 1u);
  EXPECT_NE(log.text().find("Race result: cup 1 event 0, stars 1"), std::string::npos);

  RaceResultRecord record;
  // As the sole result, the entrant stands at place 0 there while its score still says 2. The
  // results win, and the stars go from 1 to 3.
  ASSERT_NE(race.results.addResult(&mine, record), nullptr);
  EXPECT_EQ(RaceResultRecording::position(race, *lead), 0) << "its place in the results";
  RaceResultRecording::recordLocalPlayers(race, true);
  EXPECT_EQ(RaceEventState::current().lastEvent.stars, 3);
  EXPECT_EQ(profile.unlocks.getRecordedEventStars(1, 0), 3u);
  EXPECT_EQ(lead->lastRaceWithoutProgress, 0);

  // This player has no result and no listed entrant, and -1 keeps that apart from place 0, the
  // winner's.
  Player stranger;
  EXPECT_EQ(RaceResultRecording::position(race, stranger), -1);
}

TEST_F(RaceRecordingTest, ARestartOrQuitCountsTheTimeButNoRaceAndNoStars) {
  inCup();
  // A value the race itself would not give, as third place earns one star, so any write to the
  // record would show.
  RaceEventState::current().lastEvent.stars = 2;
  // False means the race did not run to its end. The race time is still stored, but the event
  // count, the last event's record and the unlocks are left alone.
  RaceResultRecording::recordLocalPlayers(race, false);
  EXPECT_EQ(lead->profile->stats.totalEvents, 0u);
  EXPECT_EQ(lead->profile->stats.lastRaceTime, 61u);
  EXPECT_EQ(RaceEventState::current().lastEvent.stars, 2) << "the last event's record stays";
  EXPECT_EQ(lead->profile->unlocks.getRecordedEventStars(1, 0), 0u);
}

TEST_F(RaceRecordingTest, AStandaloneRaceIsMarkedAsSuch) {
  // No cup is selected here, since the set-up resets the event state, and that makes the race
  // standalone.
  RaceResultRecording::recordLocalPlayers(race, true);
  EXPECT_EQ(RaceEventState::current().lastEvent.standalone, 1);
  EXPECT_EQ(RaceEventState::current().lastEvent.position, 2);
  EXPECT_EQ(RaceResultRecording::context(race).inCup, 0);
}

// What a result is measured against comes from the game's data: the loading hints' streak places,
// the boss raced as its driver-info row, and the first race, where any place earns a star.
struct RecordingValues : UiTestValues {
  RecordingValues() {
    values = std::make_unique<GameValueDatabase>(&KtMemorySystem::getDefault(), nullptr);
    // The order of the names sets their rows, and the tests rely on it: "Race" is mode 0, and
    // "Hog" in the next list is driver 2.
    collection("racemodes", "RaceMode", {"Race", "Elimination", "Refuel", "Pole Position", "Gates", "Double Time", "Time Trial", "Challenge", "Boss"});
    collection("driver_info", "DriverInfo", {"Ace", "Bolt", "Hog"});
    collection("events.Cups", "Cup", {"Bronze", "Silver"});
    set(instance("events.Cups", "Cup", 0) + ".boss", "Nobody");
    set(instance("events.Cups", "Cup", 1) + ".boss", "Hog");
    RaceModeTable::load(values.get());
    database.load(values.get());
  }
  // The recording fixture does not reset the mode table itself, so it is done here, before the
  // database the table was loaded from is destroyed.
  ~RecordingValues() { RaceModeTable::reset(); }
  using UiTestValues::set;
  Database database{&KtMemorySystem::getDefault()};
};

TEST_F(RaceRecordingTest, TheHintPlacesTheBossRowAndTheFirstRacesStarComeFromTheGame) {
  RecordingValues game;
  game.set("ui.mp_loading.hintForHarderDifficultyBoundaryPosition", "1", GameValueCode::kInt);
  game.set("ui.mp_loading.hintForEasierDifficultyBoundaryPosition", "4.0", GameValueCode::kFloat);
  RaceResultContext c = RaceResultRecording::context(race);
  EXPECT_EQ(c.harderBoundary, 1u);
  EXPECT_EQ(c.easierBoundary, 4u);
  EXPECT_EQ(c.bossDriver, -1) << "not a boss race";
  EXPECT_EQ(c.firstPromptDue, 0) << "no tutorial flags to ask";

  // Second of a field whose harder-hint place is 1 (0-based): a win streak, not a losing one.
  mine.score.position = 1;
  // Place 1 equals the harder-hint boundary of 1, so the boundary itself still counts towards the
  // win streak.
  RaceResultRecording::recordLocalPlayers(race, true);
  EXPECT_EQ(lead->profile->stats.winStreak, 1u);
  EXPECT_EQ(lead->profile->stats.loseStreak, 0u);

  inCup();
  // The boss row depends on both the race mode and the selected cup, so the mode is set first and
  // the cup is then switched underneath it.
  race.settings.getCurrent().raceMode = static_cast<uint32_t>(RaceModeTable::findIndex("Boss"));
  EXPECT_EQ(RaceResultRecording::context(race).bossDriver, 2) << "Hog, the boss of cup 1";
  RaceEventState::current().selectedCup = 0;
  EXPECT_EQ(RaceResultRecording::context(race).bossDriver, -1) << "a boss the drivers lack";
  RaceEventState::current().selectedCup = 1;

  // The first race of a new player: a fifth place still earns a star, a later one none.
  race.settings.getCurrent().raceMode = 0;
  RaceEventState::current().selectedEvent = 1;
  mine.score.position = 4;
  lead->profile->tutorials.completeNoofEvents = 0;
  UiTutorialFlags flags;
  // The flags object has to exist and be told of the race load before the prompt counts as due;
  // the profile with 0 completed events is the other half of the set-up.
  flags.onRaceLoad();
  EXPECT_EQ(RaceResultRecording::context(race).firstPromptDue, 1);
  RaceResultRecording::recordLocalPlayers(race, true);
  EXPECT_EQ(RaceEventState::current().lastEvent.stars, 1);
  // Back in the front end the first-race allowance is over: the same fifth place now earns its
  // normal 0 stars.
  flags.onFrontEndLoad();
  RaceEventState::current().selectedEvent = 2;
  RaceResultRecording::recordLocalPlayers(race, true);
  EXPECT_EQ(RaceEventState::current().lastEvent.stars, 0);
}

// What the results screens read of the lead's finished race, for each kind of race.
TEST_F(RaceRecordingTest, TheLeadsFinishedRaceFillsTheResultsScreensRaceResult) {
  struct Case {
    const char* name;
    uint8_t session, inCup;
    int32_t mode;
    LastEventRecord last;
    uint8_t eventProgress, practice, boss, daily, passed;
  };
  LastEventRecord twoStars, bossBeaten, dailyPassed;
  twoStars.stars = 2;
  bossBeaten.boss = 1, bossBeaten.bossDriver = 4, bossBeaten.success = 1;
  dailyPassed.daily = 1, dailyPassed.success = 1;
  const Case cases[] = {
      {"cup event", 0, 1, RaceResultContext::kOtherMode, twoStars, 1, 0, 0, 0, 0},
      {"practice", 0, 0, RaceResultContext::kOtherMode, twoStars, 0, 1, 0, 0, 0},
      {"boss beaten", 0, 1, RaceResultContext::kBossMode, bossBeaten, 1, 0, 1, 0, 0},
      {"daily passed", 0, 0, RaceResultContext::kChallengeMode, dailyPassed, 0, 0, 0, 1, 1},
      {"network race", 1, 0, RaceResultContext::kOtherMode, twoStars, 0, 0, 0, 0, 0},
  };
  // The flow manager is not passed to the recording, which finds the living instance by itself, so
  // it has to exist before anything is published.
  UiFlowManager flow(&KtMemorySystem::getDefault());
  race.challengeTarget = 80.0f;
  RaceResultRecord record;
  record.finishTime = 75.5f;
  ASSERT_NE(race.results.addResult(&mine, record), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RaceResultContext context;
    context.networkSession = c.session, context.inCup = c.inCup, context.raceMode = c.mode;
    RaceEventState::current().lastEvent = c.last;
    // Clearing between cases keeps a field that one kind of race fills, such as the boss driver,
    // from being read as the next case's answer.
    flow.clearRaceResult();
    // The place is handed in and published as given: 3 comes out although the lead is at place 0
    // in the results.
    RaceResultRecording::publishLeadResult(race, context, 3);
    const UiRaceResult& result = flow.raceResult;
    EXPECT_EQ(result.position, 3);
    EXPECT_EQ(result.stars, c.last.stars);
    EXPECT_EQ(result.eventProgress, c.eventProgress);
    EXPECT_EQ(result.practice, c.practice);
    EXPECT_EQ(result.bossRace, c.boss);
    EXPECT_EQ(result.bossDriver, c.boss != 0 ? 4 : -1);
    EXPECT_EQ(result.challengeRace, c.daily);
    EXPECT_EQ(result.challengePassed, c.passed);
    EXPECT_FLOAT_EQ(result.dailyTargetTime, c.daily != 0 ? 80.0f : 0.0f);
    EXPECT_FLOAT_EQ(result.dailyPlayerTime, c.daily != 0 ? 75.5f : 0.0f) << "the lead's finish time";
  }
  // the race's end publishes it for the lead: its place in the results and the stars it won
  inCup();
  flow.clearRaceResult();
  RaceResultRecording::recordLocalPlayers(race, true);
  EXPECT_EQ(flow.raceResult.position, 0);
  EXPECT_EQ(flow.raceResult.stars, 3);
  EXPECT_EQ(flow.raceResult.eventProgress, 1);
}

// A daily challenge is beaten only by a lead who finished within the target.
TEST_F(RaceRecordingTest, ADailyChallengeIsBeatenOnlyWithinItsTarget) {
  struct Case {
    const char* name;
    bool finished;
    float time;
    uint8_t estimated;
    uint8_t beaten;
  };
  const Case cases[] = {{"under the target", true, 79.99f, 0, 1}, {"on the target", true, 80.0f, 0, 1},
                        {"over the target", true, 80.01f, 0, 0}, {"an estimated time", true, 70.0f, 1, 0},
                        {"never finished", false, 0.0f, 0, 0}};
  race.challengeTarget = 80.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the earlier cases' results would stay in the list and give the "never finished"
    // case a time.
    race.results.clear();
    RaceResultRecord record;
    record.finishTime = c.time, record.estimated = c.estimated;
    if (c.finished) {
      ASSERT_NE(race.results.addResult(&mine, record), nullptr);
    }
    RaceResultContext context;
    context.raceMode = RaceResultContext::kChallengeMode;
    // The times are held as whole hundredths: 80.0 seconds become 8000. A time equal to the target
    // still passes, while 80.01 fails, as does an estimated 70.0.
    RaceResultRecording::fillDailyTimes(race, context);
    EXPECT_EQ(context.dailyTarget, 8000u);
    // A success left over from the previous case must not be taken for this one's.
    RaceEventState::current().lastEvent = LastEventRecord{};
    // The arguments other than the context are the same for each case, so the outcome can differ
    // only through the daily times filled in above.
    lead->recordRaceResult(true, 80, 0, context);
    EXPECT_EQ(RaceEventState::current().lastEvent.success, c.beaten);
  }
}
} // namespace
