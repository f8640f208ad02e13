// The goal table over the unlock system: descriptor packing, goal generation by tier and slot,
// the entries built from descriptors, the unlock system's goals through the table, and the paid
// skip.
#include "unlock_race_records.h"

#include "base/core/kt_object_type_info.h"
#include "progression/tables/nemesis_system.h"
#include "progression/unlocks/unlock_requirement.h"
#include "support/kt_capture_log.h"

#include <set>
#include <string>

namespace {

// Builds a small goal table from text rows and checks how it picks, packs and replaces goals. A
// test writes rows with goalRows, may override single values, then calls ready and either start,
// for empty goal slots, or startUnlocks, which leaves the system's own choices in place. A goal
// travels as a descriptor packed into four words: generate asks the table for one and unpacks it,
// while entries are built from the packed words. The completed count of a goal slot decides the
// tier, so tests set it to reach a tier.
class ProgressionGoalsTest : public UnlockRaceRecords {
protected:
  // Four tiers: tier 0 gives slot 0 one goal, tier 1 keeps slot 0 (goalcount -1), tier 2 five,
  // tier 3 keeps every slot. Each tier holds goals "T<t>G<k>" for every slot, counted by
  // "Test Hit"; tier 3's goal 0 has a random goal without conditions.
  void goalRows(uint32_t goalsPerTier = 2) {
    // Each row gives, per slot, how many goals must be completed before the next tier. Slot 1
    // reads 1, 2, 5, -1: it is in tier 0 at 0 done, tier 1 from 1, tier 2 from 3 and tier 3 from
    // 8.
    const char* const counts[4] = {"1,1,1", "-1,2,2", "5,5,5", "-1,-1,-1"};
    rows("unlocks.goals.Tiers", "TierDescription", 4);
    rows("unlocks.goals", "Tier", 4);
    for (int t = 0; t < 4; ++t) {
      intList("unlocks.goals.Tiers.TierDescription_" + std::to_string(t) + ".goalcount", counts[t]);
      const std::string tier = "unlocks.goals.Tier_" + std::to_string(t);
      rows(tier, "Goal", goalsPerTier);
      for (uint32_t k = 0; k < goalsPerTier; ++k) {
        const std::string goal = tier + ".Goal_" + std::to_string(k);
        value(goal + "._metadata_", "T" + std::to_string(t) + "G" + std::to_string(k));
        value(goal + ".types", "7");
        // One number per slot, so a goal's target is the slot plus 3; the display step in the next
        // list is 1, 1 and 2.
        intList(goal + ".counter", "3,4,5");
        intList(goal + ".update", "1,1,2");
        value(goal + ".monitor_1", "Test Hit");
        value(goal + ".loctag", "lng_goal");
      }
    }
    rows("unlocks.goals.RandomGoals", "RandomGoal", 2);
    // Written in lower case while the goal is named "T3G0": the link between the two ignores case.
    value("unlocks.goals.RandomGoals.RandomGoal_0.base", "t3g0");
    value("unlocks.goals.RandomGoals.RandomGoal_0.modifier_1", "NoDamage");
    value("unlocks.goals.RandomGoals.RandomGoal_0.loctag", "lng_random");
    value("unlocks.goals.RandomGoals.RandomGoal_1.base", "t3g0");
    value("unlocks.goals.RandomGoals.RandomGoal_1.modifier_1", "Driver");  // no driver held: dropped
    const char* const modifiers[8] = {"Country", "Continent", "Driver", "Difficulty", "NoDamage", "StayOnTrack", "Custom", "RaceMode"};
    rows("unlocks.goals.modifiers", "Modifier", 8);
    // A modifier's kind is its position in this list, so NoDamage is 4 and StayOnTrack is 5.
    // Reordering the names would break the kinds that the tests expect.
    for (int m = 0; m < 8; ++m) value("unlocks.goals.modifiers.Modifier_" + std::to_string(m) + "._metadata_", modifiers[m]);
    // Prices for slots 0 and 1 only; slot 2 is past the end of the list.
    intList("unlocks.parameters.goalskipstarprice", "30,40");
    for (uint32_t& cap : players->tables().caps) cap = 1000000;
  }
  GoalTable& table() { return unlocks->goalTable; }
  // Returns the descriptor as it comes back from the packed words, so each use also passes through
  // the packing. It does not put the goal into the player's slot.
  GoalDescriptor generate(uint32_t slot) {
    uint32_t bits[4] = {};
    table().generateGoal(bits, slot, *lead);
    return GoalDescriptor::unpack(bits);
  }
  ProfileUnlocks& record() { return lead->profile->unlocks; }
  // The unlock system with goals of its own choosing taken back: no goal held or counted.
  void start() {
    startUnlocks();
    // The entries are found by the slot's bits, so they must be removed before resetDefaults wipes
    // those bits; the other order would leave entries that no slot refers to.
    for (uint32_t s = 0; s < 3; ++s) unlocks->removeGoalEntry(record().goalSlots[s].bits);
    record().resetDefaults();
  }
};

TEST_F(ProgressionGoalsTest, DescriptorsPackAndUnpackEveryField) {
  GoalDescriptor full;
  // Each field holds its largest value, so the expected words show the widths: 1 + 1 + 2 + 4 + 8 +
  // 6 + 8 + 2 fills word 0 with 32 bits. Words 1 and 2 use 18 and 24 bits, and the rest must stay
  // 0.
  full.hasGoal = 1, full.hasRandom = 1, full.slot = 3, full.tier = 15, full.goalId = 255, full.row = 63;
  full.randomRow = 255, full.modifierCount = 3, full.randomValue = 63, full.target = 0xFFFF, full.displayStep = 0xFFFF;
  for (int i = 0; i < 3; ++i) full.modifierKind[i] = 15, full.modifierValue[i] = 255;
  GoalDescriptor some;
  // Small, mostly different values reveal a swapped or shifted field that the all-ones case would
  // hide. Word 2, for instance, is 7 | 3 << 4 = 55, kind and value of the second modifier. A
  // random row is packed even though hasRandom is 0.
  some.hasGoal = 1, some.slot = 1, some.tier = 3, some.goalId = 9, some.row = 4, some.randomRow = 7, some.modifierCount = 2;
  some.randomValue = 5, some.modifierKind[0] = 2, some.modifierValue[0] = 17, some.modifierKind[1] = 7,
  some.modifierValue[1] = 3, some.target = 12, some.displayStep = 2;
  struct Case {
    GoalDescriptor d;
    uint32_t words[4];
  } const cases[] = {
      {GoalDescriptor(), {0, 0, 0, 0}},
      {full, {0xFFFFFFFFu, 0x3FFFFu, 0xFFFFFFu, 0xFFFFFFFFu}},
      {some, {1u | 1u << 2 | 3u << 4 | 9u << 8 | 4u << 16 | 7u << 22 | 2u << 30, 5u | 2u << 6 | 17u << 10, 7u | 3u << 4,
              12u | 2u << 16}},
  };
  for (const Case& c : cases) {
    uint32_t words[4] = {};
    c.d.pack(words);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(words[w], c.words[w]) << "word " << w;
    uint32_t again[4] = {};
    // The descriptors are compared through their words: a field that unpack lost would be missing
    // when packed again.
    GoalDescriptor::unpack(words).pack(again);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(again[w], words[w]) << "round trip, word " << w;
  }
}

TEST_F(ProgressionGoalsTest, TiersFollowTheSlotsCompletedCounts) {
  goalRows();
  ready();
  start();
  // The counts sit on both sides of the tier limits, and the very large ones show that -1 holds a
  // slot in its tier for good.
  struct Case {
    uint32_t slot, done, tier, offset;
  } const cases[] = {
      {0, 0, 0, 0}, {0, 1, 1, 2}, {0, 50, 1, 2},  // goalcount -1 keeps the tier
      {1, 0, 0, 0}, {1, 1, 1, 2}, {1, 3, 2, 4}, {1, 8, 3, 6}, {1, 500, 3, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " done " << c.done);
    record().goalSlots[c.slot].totalAchieved = c.done;
    const GoalDescriptor d = generate(c.slot);
    ASSERT_EQ(d.hasGoal, 1u);
    EXPECT_EQ(d.slot, c.slot);
    EXPECT_EQ(d.tier, c.tier);
    // Goal ids run on through the tiers, two goals each, so row 1 of tier 2 has id 4 + 1 = 5.
    EXPECT_EQ(d.goalId, c.offset + d.row);
    EXPECT_EQ(d.hasRandom, c.tier > 2 ? 1u : 0u) << "tiers 0-2 carry no random goal";
    EXPECT_EQ(d.target, c.slot + 3);
    EXPECT_EQ(d.displayStep, c.slot == 2 ? 2u : 1u);
  }
  // Eight completed goals put slot 1 in tier 3, where either row may be drawn; the random goals
  // naming t3g0 as their base serve both here, as hasRandom is expected whichever it is.
  record().goalSlots[1].totalAchieved = 8;
  GoalDescriptor d = generate(1);
  ASSERT_EQ(d.hasRandom, 1u);
  EXPECT_EQ(d.randomRow, 0u) << "the driver modifier cannot apply: that random goal is dropped";
  EXPECT_EQ(d.modifierCount, 1u);
  EXPECT_EQ(d.modifierKind[0], 4u);
}

TEST_F(ProgressionGoalsTest, UnlockedGoalsGiveWayAndTheLeastHeldComesBack) {
  goalRows();
  // Has to be written before the unlock system starts. Obsolete goals are passed over while
  // another goal is still unheld, but take part again once all are held.
  value("unlocks.goals.Tier_0.Goal_1.obsolete", "true");
  ready();
  start();
  table().ignoreRandomness = true;
  EXPECT_EQ(generate(0).row, 0u) << "the obsolete goal is not a first choice";
  (void)record().addItem(kUnlockGoals, 0, 2);
  (void)record().addItem(kUnlockGoals, 1, 1);
  // Goal 0 is held twice and goal 1 once, so 1 wins. One more of goal 1 makes it two each, and the
  // tie goes to the lower row.
  EXPECT_EQ(generate(0).row, 1u) << "all held: the least held, obsolete or not";
  (void)record().addItem(kUnlockGoals, 1, 1);
  EXPECT_EQ(generate(0).row, 0u) << "a tie: the first";
}

TEST_F(ProgressionGoalsTest, IgnoringRandomnessTakesTheFirstCandidate) {
  goalRows(4);
  ready();
  start();
  std::set<uint32_t> rowsSeen;
  // A single draw could land on row 0 by chance, so forty draws among four rows are collected to
  // show that the choice varies.
  for (int i = 0; i < 40; ++i) rowsSeen.insert(generate(2).row);
  EXPECT_GT(rowsSeen.size(), 1u) << "drawn among the candidates";
  table().ignoreRandomness = true;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(generate(2).row, 0u);
}

TEST_F(ProgressionGoalsTest, RaceModeLocksCountFromTierThree) {
  // With one goal per tier there is nothing to fall back on, so a locked race mode shows up as a
  // descriptor without a goal.
  goalRows(1);
  for (int t : {0, 3}) value("unlocks.goals.Tier_" + std::to_string(t) + ".Goal_0.requiredracemode", "Refuel");
  ready();
  startUnlocks();
  EXPECT_EQ(generate(1).hasGoal, 1u) << "tier 0 ignores whether the mode is unlocked";
  record().goalSlots[1].totalAchieved = 8;
  EXPECT_EQ(generate(1).hasGoal, 0u) << "tier 3: Refuel is not unlocked";
  (void)record().unlockItem(kUnlockRaceModes, static_cast<int32_t>(kRefuel));
  EXPECT_EQ(generate(1).hasGoal, 1u);
}

TEST_F(ProgressionGoalsTest, AnEntryIsBuiltWithItsMonitorsAndRequirements) {
  goalRows();
  value("unlocks.goals.Tier_0.Goal_1.value_1_1", "9");
  value("unlocks.goals.Tier_0.Goal_1.monitor_2", "Not Registered");
  value("unlocks.goals.Tier_0.Goal_1.resetlogic", "true");
  ready();
  startUnlocks();
  GoalDescriptor d;
  d.hasGoal = 1, d.slot = 1, d.tier = 0, d.row = 1, d.goalId = 1, d.target = 4, d.modifierCount = 3;
  // One requirement is expected for each of these three modifiers: NoDamage, StayOnTrack and
  // Difficulty with value 2.
  d.modifierKind[0] = 4, d.modifierKind[1] = 5, d.modifierKind[2] = 3, d.modifierValue[2] = 2;
  uint32_t words[4] = {};
  d.pack(words);
  std::unique_ptr<UnlockEntry> entry = table().buildGoalEntry(words);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->row, 3u) << "the slot's goal row";
  EXPECT_EQ(entry->source, UnlockEntrySource::Goal);
  EXPECT_EQ(entry->target, 4u);
  EXPECT_EQ(entry->id, 1u);
  EXPECT_EQ(entry->logic, UnlockLogic::Reset);
  EXPECT_EQ(entry->monitors.size(), 1u) << "an unregistered monitor is left out";
  EXPECT_EQ(entry->requirements.size(), 3u);
  EXPECT_EQ(entry->monitors[0]->paramValues[0], 9);
  // The random value is stored one higher than the parameter, so 3 gives 2. At 0 no value was
  // chosen, and the 9 from the text was used.
  d.randomValue = 3;
  // The entry is built from the words, not from d, so each change to the descriptor has to be
  // packed again.
  d.pack(words);
  entry = table().buildGoalEntry(words);
  EXPECT_EQ(entry->monitors[0]->paramValues[0], 2) << "the chosen random value replaces the first text";
  // Tier 9 fits the four bits of its field, but the table has four tiers. The build then gives
  // null and a log line.
  d.tier = 9;
  d.pack(words);
  KtCaptureLog log;
  EXPECT_EQ(table().buildGoalEntry(words), nullptr);
  EXPECT_TRUE(log.contains("names no goal row"));
}

TEST_F(ProgressionGoalsTest, TheUnlockSystemFillsEverySlotThroughTheTable) {
  goalRows();
  ready();
  startUnlocks();
  unlocks->refreshGoals(lead, false, false);
  for (uint32_t s = 0; s < 3; ++s) {
    EXPECT_EQ(record().goalSlots[s].bits[0] & 1u, 1u) << "slot " << s;
    EXPECT_NE(unlocks->findGoalEntry(record().goalSlots[s].bits), nullptr) << "slot " << s;
  }
  char name[16];
  table().getGoalName(record().goalSlots[0].bits[0], name, sizeof(name));
  EXPECT_EQ(name[0], 'T');
  EXPECT_STREQ(table().getGoalLocTag(record().goalSlots[0].bits[0]), "lng_goal");
  EXPECT_FALSE(table().isGoalObsolete(record().goalSlots[0].bits[0]));
}

TEST_F(ProgressionGoalsTest, APaidSkipSpendsStarsAndReplacesTheGoal) {
  goalRows();
  ready();
  startUnlocks();
  unlocks->refreshGoals(lead, false, false);
  ProfileExperience& experience = lead->profile->experience;
  // 35 stars lie between the two prices, so slot 0 at 30 can be skipped and slot 1 at 40 cannot.
  experience.resources[kStars] = 35;
  const UnlockGoalSlot before = record().goalSlots[1];
  EXPECT_FALSE(table().canAffordSkip(*lead, 1));
  EXPECT_EQ(table().skipGoal(*lead, 1), 0);
  EXPECT_EQ(experience.getResource(kStars), 35u) << "an unaffordable skip changes nothing";
  EXPECT_EQ(record().goalSlots[1].totalAchieved, before.totalAchieved);
  EXPECT_EQ(record().goalSlots[1].bits[0], before.bits[0]);
  KtCaptureLog log;
  EXPECT_EQ(table().skipGoal(*lead, 0), 1);
  EXPECT_EQ(experience.getResource(kStars), 5u);
  EXPECT_EQ(lead->coinReasonCounters[GoalTable::kSkipGoalReason], -30);
  EXPECT_TRUE(log.contains("\"GoalSkip\""));
  // A skipped goal counts as achieved, so a paid skip also moves the slot towards its next tier.
  EXPECT_EQ(record().goalSlots[0].totalAchieved, 1u);
  EXPECT_EQ(record().goalSlots[0].skipped, 0u) << "replaced by a new goal";
  EXPECT_EQ(record().goalSlots[0].bits[0] & 1u, 1u);
  EXPECT_EQ(table().getSkipPrice(2), 0u) << "past the price list the skip is free";
  EXPECT_TRUE(table().canAffordSkip(*lead, 2));
}

TEST(ProgressionTypes, TheNemesisRaceSystemTypeIsRegistered) {
  const KtObjectTypeInfo* type = KtObjectTypeInfo::findByShortName("NemesisSystem");
  // The lookup by name must give the very same object as the class's own type info, not just an
  // equal one.
  ASSERT_EQ(type, &NemesisSystem::s_typeInfo);
  EXPECT_EQ(KtObjectTypeInfo::isA(type, &RaceGameSubsystem::s_typeInfo), 1);
}

} // namespace
