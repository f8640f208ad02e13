// The roll: the weighting table's loading from game values, the weighted draw and the rules of
// the pick-up's roll (lap phase, position, damage, challenge, overpowered kinds, boosts).
#include "powerup_test_world.h"

#include "base/debug/kt_debug_console.h"
#include "framework/gamevalues/game_value.h"
#include "support/kt_capture_log.h"
#include "ui/utils/utils_text.h"

#include <cstring>
#include <functional>
#include <map>

namespace {
using Table = PowerupWeightingTable;

// There are two ways to roll here. draws() calls the table's selectKind with a phase and position
// given by the test and touches no kart's holder; rollKart() goes through the manager, where the
// kart's and the race's state decide them.
class PowerupRollTest : public PowerupTestWorld {
protected:
  void SetUp() override {
    PowerupTestWorld::SetUp();
    // The fixed seed repeats the same random sequence on every run, so a tolerance that holds once
    // does not fail later by chance.
    Utils::seedRandom(20261213);
    settings.rules.laps = 3;
  }
  // Every phase and position of the set's entry of kind (phase -1: all three).
  void weigh(uint32_t set, int32_t kind, float w, int phase = -1) {
    for (uint32_t j = 0; j < Table::kPhases; ++j)
      for (uint32_t p = 0; p < Table::kPositions; ++p)
        if (phase < 0 || static_cast<uint32_t>(phase) == j) Table::setEntryWeight(table().getEntry(set, kind), j, p, w);
  }
  Table& table() { return manager->weightingTable; }
  // Kinds drawn n times for kart (null: an AI kart without entrant) at phase and position.
  std::map<int32_t, int> draws(const Kart* kart, int n, uint32_t phase = 1, uint32_t position = 0, int32_t excluded = kPowerupNone) {
    std::map<int32_t, int> seen;
    Table::RollInput input;
    input.kart = kart;
    input.rules = &settings.rules;
    input.raceTime = 100.0f;
    for (int i = 0; i < n; ++i) {
      input.draw = Utils::randomFloat(0.0f, 1.0f);
      // Only drawn kinds get an entry. The map's size is thus the number of different kinds seen,
      // and at() on a kind never drawn throws, which fails the test.
      ++seen[table().selectKind(input, phase, position, excluded).kind];
    }
    return seen;
  }
  // The kind kart 0's holder takes from one roll (19: none).
  int32_t rollKart(Kart* kart) {
    // Emptied first, so that the kind read afterwards comes from this roll and not from an earlier
    // one.
    kart->getPowerupModule().reset();
    (void)manager->rollPowerup(*kart, kPowerupNone);
    return kart->getPowerupModule().heldKind;
  }
};

TEST_F(PowerupRollTest, ASeededRunMatchesTheWeights) {
  // The weights add up to 10, so 100000 draws should give about 10000, 20000, 30000 and 40000.
  const std::map<int32_t, float> weights = {{kRicochetProjectile, 1.0f}, {kHomingProjectile, 2.0f}, {kOverdrive, 3.0f}, {kBalloon, 4.0f}};
  for (const auto& [kind, w] : weights) weigh(Table::kAi, kind, w);
  const int n = 100000;
  const std::map<int32_t, int> seen = draws(karts[1], n);
  double chi = 0.0;
  for (const auto& [kind, w] : weights) {
    const double expected = n * w / 10.0;
    const auto it = seen.find(kind);
    const double got = it != seen.end() ? it->second : 0;
    chi += (got - expected) * (got - expected) / expected;
  }
  EXPECT_EQ(seen.size(), weights.size()) << "no other kind";
  EXPECT_LT(chi, 16.27) << "chi-square, 3 degrees of freedom, p = 0.001";
}

TEST_F(PowerupRollTest, ListsAreSampledDownToTheRacesKarts) {
  useStandardTable();
  // Each human item equals its own place in the list, so a loaded weight tells which item it came
  // from.
  setKindLists("Overdrive", "0,1,2,3,4,5,6,7,8,9,10,11", "5", "");
  publishValues();
  // With 8 karts the weight expected at position p is item p * 12 / 8 rounded down: position 2
  // takes item 3, position 7 item 10, and positions 8 to 11 stay 0. With 2 karts the human list is
  // expected unchanged. With 1 kart just position 0 can be filled, and the human item there is
  // itself 0.
  const struct Case {
    uint32_t entrants;
    std::vector<float> human;  // positions 0-11
    std::vector<float> ai;
  } kCases[] = {
      {8, {0, 1, 3, 4, 6, 7, 9, 10, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.entrants);
    // The same table is loaded again for each count. The row for 1 kart follows one that filled
    // positions 1 to 11, so it also shows that a load leaves no old weight behind.
    table().load("Standard", &settings.rules, c.entrants);
    for (uint32_t phase = 0; phase < Table::kPhases; ++phase) {
      const Table::Entry& human = *table().getEntry(Table::kHuman, kOverdrive);
      const Table::Entry& ai = *table().getEntry(Table::kAi, kOverdrive);
      EXPECT_EQ(std::vector<float>(human.weights[phase], human.weights[phase] + 12), c.human);
      // the AI list is shorter than the human one: what it lacks reads 0
      EXPECT_EQ(std::vector<float>(ai.weights[phase], ai.weights[phase] + 12), c.ai);
      EXPECT_EQ(table().getEntry(Table::kPerkBoost, kOverdrive)->weights[phase][1], 0.0f) << "no perk-boost list";
    }
    EXPECT_EQ(table().getEntry(Table::kHuman, kWetWeather)->purchaseWeight, 0.25f);
    EXPECT_EQ(table().getEntry(Table::kAi, kOverdrive)->purchaseWeight, 0.0f);
  }
  settings.rules.enabledPowerups[kOverdrive] = 0;
  table().load("Standard", &settings.rules, 8);
  EXPECT_EQ(table().getEntry(Table::kHuman, kOverdrive)->weights[0][1], 0.0f) << "a kind the race does not enable";
}

TEST_F(PowerupRollTest, WithEveryWeightZeroEachEnabledKindGetsATenth) {
  for (uint8_t& on : settings.rules.enabledPowerups) on = 0;
  for (int32_t kind : {kOverdrive, kBounce, kTeleport}) settings.rules.enabledPowerups[kind] = 1;
  // Position 12 lies one past the last listed position, 11, and must get the same even shares as
  // position 0.
  for (uint32_t position : {0u, 12u}) {
    SCOPED_TRACE(position);
    const std::map<int32_t, int> seen = draws(karts[1], 2000, 1, position);
    ASSERT_EQ(seen.size(), 2u) << "Overdrive and Bounce, never Teleport";
    // Two equal shares of 2000 draws give 1000 each. The standard deviation is about 22, so 120
    // leaves room for more than five of them.
    EXPECT_NEAR(seen.at(kOverdrive), 1000, 120);
    EXPECT_NEAR(seen.at(kBounce), 1000, 120);
  }
  for (uint8_t& on : settings.rules.enabledPowerups) on = 0;
  EXPECT_EQ(draws(karts[1], 10).at(kPowerupNone), 10) << "nothing enabled: nothing";
}

TEST_F(PowerupRollTest, AKindInCooldownTurnsItsShareIntoNothing) {
  weigh(Table::kAi, kOverdrive, 1.0f);
  weigh(Table::kAi, kBounce, 1.0f);
  // The kind stays in the total and only its result is replaced by none. Weights 1 and 1 give half
  // Bounce and half nothing; had Overdrive left the total, Bounce would come up all 4000 times.
  table().cooldownActive[kOverdrive] = 1;
  const std::map<int32_t, int> seen = draws(karts[1], 4000);
  EXPECT_EQ(seen.count(kOverdrive), 0u);
  EXPECT_NEAR(seen.at(kPowerupNone), 2000, 200);
  EXPECT_NEAR(seen.at(kBounce), 2000, 200);
}

TEST_F(PowerupRollTest, TeleportIsNeverRolled) {
  // Unlike a kind in cooldown, Teleport leaves the total altogether. Its weight of 100 against 1
  // would otherwise claim about 99 of 100 draws, yet all 500 give Static.
  weigh(Table::kAi, kTeleport, 100.0f);
  weigh(Table::kAi, kStatic, 1.0f);
  const std::map<int32_t, int> seen = draws(karts[1], 500);
  EXPECT_EQ(seen.count(kTeleport), 0u);
  EXPECT_EQ(seen.at(kStatic), 500);
}

TEST_F(PowerupRollTest, TheExcludedKindStaysOnlyWhenItAloneHasWeight) {
  weigh(Table::kAi, kRepair, 1.0f);
  // Repair is excluded, but nothing else has weight, so it is still handed out rather than
  // nothing. Once Overdrive has weight as well, every draw goes to Overdrive.
  EXPECT_EQ(draws(karts[1], 50, 1, 0, kRepair).at(kRepair), 50);
  weigh(Table::kAi, kOverdrive, 1.0f);
  EXPECT_EQ(draws(karts[1], 200, 1, 0, kRepair).at(kOverdrive), 200);
}

TEST_F(PowerupRollTest, TheRollsRulesPickWeightsAndKinds) {
  setValue("kart.damage.damageAmountToEnableRepairPickUp", "50");
  setTyped("powerup_weighting.bossPositionDistance", GameValueCode::kFloatList, "20,50,150");
  publishValues();
  manager->loadTweakables();
  // first lap: Bounce; middle: Overdrive; final: Static; position 3 alone: Balloon
  weigh(Table::kAi, kBounce, 1.0f, 0);
  weigh(Table::kAi, kOverdrive, 1.0f, 1);
  weigh(Table::kAi, kStatic, 1.0f, 2);
  weigh(Table::kHuman, kRepair, 1.0f);
  weigh(Table::kHuman, kEnergyProjectile, 1.0f);
  for (uint32_t phase = 0; phase < 3; ++phase) {
    for (int32_t kind : {kBounce, kOverdrive, kStatic}) Table::setEntryWeight(table().getEntry(Table::kAi, kind), phase, 3, 0.0f);
    Table::setEntryWeight(table().getEntry(Table::kAi, kBalloon), phase, 3, 1.0f);
  }
  Kart* ai = karts[1];
  Kart* human = karts[0];
  // Each row changes the condition it names and expects one kind from every roll. The AI set has
  // no weight for Repair, so the wrecked row passes only if the roll hands it out without a
  // weighted draw.
  const struct Case {
    const char* name;
    std::function<void()> set;
    Kart* kart;
    int32_t held;
  } kCases[] = {
      {"lap 0 counts as the middle laps", [&] { ai->getRacePosition().lap = 0; }, ai, kOverdrive},
      {"lap 1 is the first", [&] { ai->getRacePosition().lap = 1; }, ai, kBounce},
      {"the race's last lap", [&] { ai->getRacePosition().lap = 3; }, ai, kStatic},
      {"challenge: one Overdrive", [&] { race.raceMode = "Challenge"; }, ai, kOverdrive},
      {"wrecked: a repair", [&] { ai->getDamage().state = KartDamage::kWrecked; }, ai, kRepair},
      {"riding a bottle rocket: nothing", [&] { ai->getBottleRocketEffect().active = true; }, ai, kPowerupNone},
      {"finished: nothing", [&] { ai->setFinished(true); }, ai, kPowerupNone},
      {"locked: nothing", [&] { entrants[1].powerupStatus.locked = 1; }, ai, kPowerupNone},
      {"undamaged human: never Repair", [&] {}, human, kEnergyProjectile},
      {"boss race, behind past two distances: position 3",
       [&] {
         // Kart 1 trails by 100, which is past the distances 20 and 50 but short of 150, and two
         // distances passed give position 3. Its own position 1 would yield Overdrive instead.
         race.raceMode = "Boss";
         ai->getRacePosition().position = 1;
         ai->getRacePosition().raceDistance = 0.0f;
         karts[0]->getRacePosition().raceDistance = 100.0f;
       },
       ai, kBalloon},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.set();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(rollKart(c.kart), c.held);
    race.raceMode = nullptr;
    ai->getRacePosition().lap = 0;
    ai->getRacePosition().position = 0;
    ai->getDamage().state = KartDamage::kDriveable;
    ai->getBottleRocketEffect().active = false;
    ai->setFinished(false);
    entrants[1].powerupStatus.locked = 0;
  }
}

TEST_F(PowerupRollTest, OverpoweredKindsWaitForTheTimerAndBoostsAddPerkWeights) {
  weigh(Table::kAi, kOverdrive, 1.0f);
  weigh(Table::kAi, kBounce, 1.0f);
  table().getEntry(Table::kAi, kOverdrive)->overpowered = 1;
  table().overpoweredTimer = 30.0f;
  Table::RollInput input;
  input.kart = karts[1];
  input.rules = &settings.rules;
  // Overdrive would own the draws below 0.5. At 10 s, before the timer's 30, its weight does not
  // count and Bounce takes the whole range.
  for (float draw : {0.0f, 0.25f, 0.5f, 0.99f}) {
    input.draw = draw;
    input.raceTime = 10.0f;
    EXPECT_EQ(table().selectKind(input, 1, 0, kPowerupNone).kind, kBounce) << "too early for an overpowered kind";
  }
  input.raceTime = 31.0f;
  // 0.25 of the total weight 2 is 0.5, which falls inside Overdrive's share of 1; that share comes
  // before Bounce's.
  input.draw = 0.25f;
  EXPECT_EQ(table().selectKind(input, 1, 0, kPowerupNone).kind, kOverdrive);
  // a human kart with Overdrive's boost bit and no human weight of its own
  weigh(Table::kPerkBoost, kOverdrive, 2.0f);
  input.kart = karts[0];
  entrants[0].powerupBoost[0] = 0x08;
  EXPECT_EQ(table().selectKind(input, 1, 0, kPowerupNone).kind, kOverdrive);
  EXPECT_TRUE(table().hasWeight(&entrants[0], kOverdrive));
  // Overdrive weighs 1 in the AI set, but that weight does not count here.
  EXPECT_FALSE(table().hasWeight(&entrants[1], kOverdrive)) << "no player: no boost";
}
} // namespace

namespace {
// The force commands: the table registers them while the console runs and takes them away when
// it goes; the flag flips, a kind's name sets the forced kind, a word naming none sets Overdrive
// and lists the kinds.
TEST(PowerupForceCommands, TheyFlipTheFlagSetTheKindByNameAndGoWithTheTable) {
  KtDebugConsole& console = KtDebugConsole::instance();
  // The console is one instance for the whole process, so this test needs it stopped at the start
  // and shuts it down again at the end.
  ASSERT_FALSE(console.isInitialised());
  ASSERT_EQ(console.initialise(&KtMemorySystem::getDefault(), nullptr, KtConsoleSettings{}, nullptr, nullptr), 0);
  auto registered = [&console](const char* name) {
    for (const KtConsoleCommand* command : console.getCommands())
      if (std::strcmp(command->name, name) == 0) return true;
    return false;
  };
  {
    KtCaptureLog log;
    PowerupWeightingTable table;
    EXPECT_TRUE(registered("toggleforcepowerups") && registered("setforcepoweruptype"));
    // A result of 0 does not prove that a handler ran, since the same line also returns 0 below
    // once the command is gone. The flag and the log show it.
    ASSERT_EQ(console.submitLine("toggleforcepowerups"), 0);
    EXPECT_EQ(table.forceFlag, 1);
    EXPECT_TRUE(log.contains("Powerup Force ON!")) << log.text();
    ASSERT_EQ(console.submitLine("toggleforcepowerups"), 0);
    EXPECT_EQ(table.forceFlag, 0);
    EXPECT_TRUE(log.contains("Powerup force OFF!"));
    ASSERT_EQ(console.submitLine("setforcepoweruptype Balloon"), 0);
    EXPECT_EQ(table.forcedKind, int32_t(kBalloon));
    EXPECT_TRUE(log.contains("Powerup force type set to: Balloon")) << log.text();
    // A wrong name replaces the forced kind: Balloon, set just before, becomes Overdrive instead
    // of staying.
    ASSERT_EQ(console.submitLine("setforcepoweruptype balloon"), 0);
    EXPECT_EQ(table.forcedKind, int32_t(kOverdrive)) << "names are case-sensitive";
    EXPECT_TRUE(log.contains("ERROR: Invalid powerup type."));
    EXPECT_TRUE(log.contains("Valid types:") && log.contains("RainCloud"));
  }
  EXPECT_FALSE(registered("toggleforcepowerups") || registered("setforcepoweruptype")) << "gone with the table";
  ASSERT_EQ(console.submitLine("toggleforcepowerups"), 0);  // no handler left to call
  EXPECT_EQ(console.shutdown(), 0);
}
} // namespace
