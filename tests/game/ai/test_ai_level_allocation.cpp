// The level allocation: the computer entrants' levels, spread places and paced humans from the
// dynamic-difficulty values, with the level-difference and adapted-index tables read safely.
#include "ai_test_race.h"
#include "ai_test_values.h"

#include "ai/ai_dynamic_difficulty.h"
#include "ai/ai_level_allocation.h"

#include <cmath>

namespace {
class AiLevels : public AiTestRace {
public:
  void SetUp() override {
    AiTestRace::SetUp();
    values.setFloat("ai.dds.min_dds", 10.0f);
    values.setFloat("ai.dds.max_dds", 90.0f);
    values.setFloat("ai.dds.allocation_spread", 20.0f);
    values.set("ai.dds.spread_curve", GameValueCode::kXYCurve, "0,0,1,1");  // s = 2x - 1
    values.set("ai.dds.levelDifference", GameValueCode::kIntList, "-6,0,6,12");
    values.set("ai.spread.leveldifference_offset", GameValueCode::kFloatList, "-1.5,0,1.5,3");
    values.set("ai.dds.adapted_index", GameValueCode::kIntList, "3,1");
  }
  // racers entrants, the first players of them driven by players; L1 30, L2 as given.
  void field(int32_t racers, int32_t players, int32_t eventLevel = 30) {
    AILevelInputs& in = view.levelInputs;
    in = AILevelInputs{};
    view.hasLevelInputs = true;
    for (int32_t i = 0; i < racers; ++i) {
      in.racers[i].kartIndex = i, in.racers[i].entrantId = 100 + static_cast<uint32_t>(i), in.racers[i].player = i < players;
      if (i < players) in.players[in.playerCount++] = 100 + static_cast<uint32_t>(i);
    }
    in.racerCount = racers;
    in.levels[0] = 30, in.levels[1] = eventLevel;
    world.loadTuning(values.publish());
    manager.allocateLevels();
  }
  AiTestValues values;
};

TEST_F(AiLevels, WithoutComputerDriversEveryDriverStaysAtOneHundred) {
  field(1, 1);
  for (int32_t i = 0; i < AIManagerSystem::kMaxDrivers; ++i) {
    EXPECT_EQ(driver(i).level, 100.0f) << i;
    EXPECT_EQ(driver(i).assignedLevel, 100.0f) << i;
    EXPECT_FALSE(driver(i).pacesHuman()) << i;
  }
  EXPECT_TRUE(view.applied.empty());
}

TEST_F(AiLevels, TwoRacersGiveTheTopLevelAndTheSpreadCurveAtTheBossSample) {
  field(2, 1);
  EXPECT_EQ(driver(1).level, 90.0f) << "ai.dds.max_dds";
  EXPECT_EQ(driver(1).positionFactor, 0.0f);
  ASSERT_EQ(view.applied.size(), 1u);
  const float s = 2.0f * 0.9166666f - 1.0f;
  EXPECT_FLOAT_EQ(view.applied[0].skill, 30.0f / 30.0f + 0.2f * s);
  EXPECT_TRUE(driver(1).pacesHuman());
  EXPECT_EQ(driver(1).pacedEntrantId, 100u);
}

TEST_F(AiLevels, FourRacersTakeTheirPlacesFromTheAdaptedIndexAndAShortTableKeepsTheRest) {
  field(4, 1);
  // entries 3 and 1; the third computer driver has no entry and keeps its own place, 2
  const float expected[] = {3.0f, 1.0f, 2.0f};
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(driver(i + 1).positionFactor, expected[i]) << "computer driver " << i;
  // place 3 samples the spread curve at its middle: no spread, the level of the event's base
  EXPECT_FLOAT_EQ(driver(1).level, 10.0f + (6.0f + 30.0f) / 30.0f * 80.0f);
}

TEST_F(AiLevels, ThreePlayersAndSevenComputerDriversArePacedInTurn) {
  field(10, 3);
  const uint32_t paced[] = {100, 101, 102, 100, 101, 102, 100};
  for (int32_t i = 0; i < 7; ++i) {
    EXPECT_TRUE(driver(3 + i).pacesHuman()) << i;
    EXPECT_EQ(driver(3 + i).pacedEntrantId, paced[i]) << "computer driver " << i;
    EXPECT_EQ(driver(3 + i).positionFactor, static_cast<float>(i));
  }
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(driver(i).level, 100.0f) << "player " << i;
}

TEST_F(AiLevels, TheLevelDifferenceTableIsReadInsideItsEnds) {
  struct Case {
    int32_t d;
    uint32_t n;
    int32_t index;
  } const cases[] = {
      {0, 3, 1}, {-9, 3, 0}, {9, 3, 2},  // odd tables are centred
      {2, 4, 3},                          // would be entry 4 of 4
      {-2, 4, 0}, {0, 4, 2},
      {5, 0, -1}, {0, 1, 0}, {7, 2, 1},   // empty: the default; one entry: always it
  };
  for (const Case& c : cases) EXPECT_EQ(AILevelAllocation::tableIndex(c.d, c.n), c.index) << c.d << " of " << c.n;
  // an event 60 levels up reads the last entry (12) and its offset rather than past the end
  field(8, 1, 90);
  EXPECT_FLOAT_EQ(driver(1).level, 10.0f + ((12.0f + 30.0f) / 30.0f + 0.2f * (2.0f * AILevelAllocation::samplePoint(0) - 1.0f)) * 80.0f);
  EXPECT_EQ(manager.getRaceContext()->spreadBaseOffset, 3.0f);
}

TEST_F(AiLevels, EmptyTablesGiveTheDefaults) {
  values.set("ai.dds.levelDifference", GameValueCode::kIntList, "");
  values.set("ai.spread.leveldifference_offset", GameValueCode::kFloatList, "");
  field(8, 1, 90);
  EXPECT_EQ(manager.getRaceContext()->spreadBaseOffset, 0.0f);
  EXPECT_FLOAT_EQ(driver(1).level, 10.0f + (30.0f / 30.0f + 0.2f * (2.0f * AILevelAllocation::samplePoint(0) - 1.0f)) * 80.0f);
}
} // namespace
