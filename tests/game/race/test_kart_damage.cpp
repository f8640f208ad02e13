// Kart damage: the cases of the damage entry (cool-downs per kind, the race's rules, the play
// modifiers, a remote kart), the wreck and its cues, the speed penalty, repairs and the HUD's
// falling ratio, the start damage of a restart, and the wall contact.
#include "kart_test_world.h"

#include "race/flow/race_flow_system.h"
#include "race/flow/race_manager.h"
#include "race/race_system_damage.h"

#include "database/race_mode_table.h"
#include "framework/game_clock.h"
#include "framework/gamevalues/game_value.h"
#include "framework/network_synchronized_clock.h"
#include "race_mode_state.h"

#include <vector>

namespace {
// Has to match the "2.0" that SetUp publishes as the collision cool-down, because the two
// after-restore cases work out their hit times from it: 0.9 s and 1.0 s.
constexpr float kCoolDown = 2.0f;

// The time is an absolute reading put on the game clock before the hit, not a delay since the last
// one, so a list of hits may also run backwards.
struct Hit {
  float time;
  float amount;
  int32_t kind;
};

class KartDamageTest : public KartTestWorld {
protected:
  // The order matters: the values are published before the kart is spawned, and the damage race
  // system is active before setEnabled, which leaves damage off while that system is inactive. The
  // clock ends at 10 s, well past both cool-downs of 2 s and 5 s.
  void SetUp() override {
    KartTestWorld::SetUp();
    setValue("kart.damage.collisionDamageCoolDownTime", "2.0");
    setValue("kart.damage.perkDamageCooldownTime", "5.0");
    setValue("kart.damage.pickUpRepairAmount", "30.0");
    setValue("kart.damage.pitRepairAmount", "100.0");
    setValue("kart.damage.pitRepairMaxDuration", "4.0");
    // The points (0, 0.25) and (1, 0.25) make a flat curve, so a damage ratio of 0.6 gives a
    // penalty of 0.25 that can't be mistaken for the ratio itself.
    setTyped("kart.damage.partialDamageSpeedPenaltyLookUp", GameValueCode::kXYCurve, "0,0.25,1,0.25");
    setValue("kart.damage.kartToWorldDamage", "10.0");
    setValue("kart.damage.kartToWorldMinimumImpactSpeed", "5.0");
    setValue("powerups.repair.vfx_active_time", "3.0");
    publishValues();
    damageRace.active = 1;
    kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    kart->getDamage().setEnabled(true);
    clock.gameTime = 10.0f;
  }
  // Searches the machine's whole event list, which no test here clears, so a check that an event
  // is absent has to come before the step that sends it.
  bool perkSeen(int32_t id) const {
    const PerkProcessMachine& machine = entrants[0].perkMachine;
    for (uint32_t i = 0; i < machine.eventCount; ++i)
      if (const PerkEvent* e = machine.getEvent(i); e != nullptr && e->id == id) return true;
    return false;
  }
  // Keeps the order of play and the repeats, so a test can compare the full sequence and not just
  // which sounds occurred.
  std::vector<int32_t> sounds() const {
    std::vector<int32_t> out;
    for (uint32_t i = 0; i < kart->getCues().soundCount; ++i) out.push_back(kart->getCues().soundAt(i));
    return out;
  }
  // The clock is set first because the cool-downs are measured from the game time at the moment of
  // the hit.
  void hit(const Hit& h) {
    clock.gameTime = h.time;
    kart->getDamage().applyDamage(h.amount, h.kind, nullptr);
  }

  GameClock clock;
  RaceSystemDamage damageRace;
  Kart* kart = nullptr;
};

// Rows are filled by position and leave trailing fields at their defaults: damage enabled, a local
// kart, no race mode, no rule and a multiplier of 1. A field added in the middle would shift the
// values of the existing rows.
struct DamageCase {
  const char* name;
  std::vector<Hit> hits;
  float expectedAmount;
  int expectedDamaged;  // "KARTDAMAGED" posts
  bool enabled = true;
  const char* raceMode = nullptr;
  // Rule 1 refuses the damage and rule 2 doubles it, so a hit of 20 adds 40.
  uint8_t rule = 0;
  bool noDamageFlag = false;
  float multiplier = 1.0f;
  bool local = true;
  // A restore puts the last damage time at -1, which is where the "time + 1" in the names of two
  // cases comes from.
  bool restoreFirst = false;
};

TEST_F(KartDamageTest, DamageEntryFollowsCoolDownsRulesAndModifiers) {
  // Two traces. Kinds 0 and 2: the hit at 11 comes 1 s after the one at 10, inside the 2 s, so 20
  // stays 20. Perk damage: kind 5 at 10.5 lands in spite of the collision at 10, but at 11 it is
  // 0.5 s into its own 5 s and is refused, which leaves 40 and two posts. After a restore, a hit
  // at 0.9 counts as 1.9 s and is refused, while one at 1.0 counts as 2.0 s and lands.
  const DamageCase cases[] = {
      {"not enabled", {{10, 20, 0}}, 0, 0, false},
      {"challenge race", {{10, 20, 0}}, 0, 0, true, "Challenge"},
      {"rule: no damage", {{10, 20, 0}}, 0, 0, true, nullptr, 1},
      {"rule: double damage", {{10, 20, 0}}, 40, 1, true, nullptr, 2},
      {"flag 7 announces but takes nothing", {{10, 20, 0}}, 0, 1, true, nullptr, 0, true},
      {"damage multiplier", {{10, 20, 0}}, 10, 1, true, nullptr, 0, false, 0.5f},
      {"kinds 0 and 2 share a cool-down", {{10, 20, 0}, {11, 20, 2}}, 20, 1},
      {"kind 1 after the cool-down", {{10, 20, 0}, {12, 20, 1}}, 40, 2},
      {"perk damage has its own cool-down", {{10, 20, 0}, {10.5f, 20, 5}, {11, 20, 5}}, 40, 2},
      {"kind 3 has none", {{10, 20, 3}, {10, 20, 3}}, 40, 2},
      {"clock went back a second", {{10, 20, 0}, {9, 20, 0}}, 40, 2},
      {"after restore: time + 1 short of the cool-down", {{kCoolDown - 1.1f, 20, 0}}, 0, 0, true, nullptr, 0, false, 1, true, true},
      {"after restore: time + 1 reaches the cool-down", {{kCoolDown - 1.0f, 20, 0}}, 20, 1, true, nullptr, 0, false, 1, true, true},
      {"clamped to the capacity", {{10, 150, 3}}, 100, 1},
      {"remote kart: events only", {{10, 20, 0}}, 0, 1, true, nullptr, 0, false, 1, false},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    KartDamage& damage = kart->getDamage();
    // One kart serves all the cases, so amount, state and both cool-down times go back by hand;
    // otherwise a hit at 10 s would fall into the cool-down left by the case before.
    damage.amount = 0.0f;
    damage.state = KartDamage::kDriveable;
    damage.lastCollisionDamageTime = damage.lastPerkDamageTime = 0.0f;
    // Written straight to the field, so the case's value holds whatever state the damage race
    // system is in.
    damage.enabled = c.enabled;
    race.raceMode = c.raceMode;
    race.damageRule = c.rule;
    entrants[0].playModifierData.setFlag(PlayModifierData::kNoDamage, c.noDamageFlag);
    // The multiplier starts over in each round, so the 0.5 of one case can't reach the next.
    entrants[0].playModifierData.resetKind(PlayModifierData::kDamageMultiplier);
    entrants[0].playModifierData.modify(PlayModifierData::kDamageMultiplier, c.multiplier);
    kart->setLocal(c.local);
    // Comes after the fields are reset, since the restore writes the last damage times itself and
    // the zeros above would undo it.
    if (c.restoreFirst) damage.restore(false, false);
    // Both counters are made after the set-up and just before the hits, so they start at 0 and
    // count this case's posts alone.
    KartEventCount damaged(*bus, "KARTDAMAGED");
    KartEventCount dealt(*bus, "KARTDAMAGESDEALT");
    for (const Hit& h : c.hits) hit(h);
    EXPECT_FLOAT_EQ(damage.amount, c.expectedAmount);
    EXPECT_EQ(damaged.count, c.expectedDamaged);
    // Under the no-damage flag the kart still announces the hit, but no dealt damage is reported.
    // In the other cases the two messages come in equal numbers, on a remote kart too.
    EXPECT_EQ(dealt.count, c.noDamageFlag ? 0 : c.expectedDamaged);
  }
}

TEST_F(KartDamageTest, ReachingTheCapacityWrecksTheKartWithItsCues) {
  KartEventCount changed(*bus, "DAMAGESTATECHANGED");
  hit({10, 60, 0});
  EXPECT_EQ(kart->getDamage().getState(), KartDamage::kDriveable);
  EXPECT_FLOAT_EQ(kart->getDamage().getSpeedPenalty(), 0.25f);  // the curve while driveable
  // Lands because 3 s have passed, more than the cool-down of 2. The sum of 60 and 60 is held at
  // the capacity of 100, and reaching it wrecks the kart.
  hit({13, 60, 0});
  EXPECT_EQ(kart->getDamage().getState(), KartDamage::kWrecked);
  EXPECT_EQ(changed.count, 1);
  EXPECT_EQ(changed.flag, 0u);
  // The list covers both hits, as nothing clears the sound log between them.
  EXPECT_EQ(sounds(), (std::vector<int32_t>{222, 222, 223, 224}));
  EXPECT_EQ(players[0].sessionCounters[5], 1);
  EXPECT_TRUE(perkSeen(143));
  EXPECT_EQ(kart->getCues().sparks, 2);
  EXPECT_EQ(kart->getHandling().animation.lastRequest, 14);  // the hit's request follows the wreck's 26
  EXPECT_FLOAT_EQ(kart->getHandling().animation.lastValue, 10.0f);
  EXPECT_EQ(kart->getCues().gesture, 14) << "the driver's after-hit gesture";
  EXPECT_FLOAT_EQ(kart->getHandling().animation.controls[13], 1.0f);
  EXPECT_FLOAT_EQ(kart->getDamage().getSpeedPenalty(), 1.0f);  // the ratio itself when wrecked

  // A perk repair larger than the damage clamps to 0 and makes the kart driveable again.
  EXPECT_TRUE(kart->getDamage().repair(500.0f));
  // 100 less 500 would be -400; the amount stops at 0.
  EXPECT_FLOAT_EQ(kart->getDamage().amount, 0.0f);
  EXPECT_EQ(kart->getDamage().getState(), KartDamage::kDriveable);
  // The way back to driveable is announced too, so the wreck and the repair make two posts.
  EXPECT_EQ(changed.count, 2);
  EXPECT_EQ(kart->getCues().sparks, 0);
  EXPECT_TRUE(perkSeen(142));
  EXPECT_TRUE(perkSeen(145));
  EXPECT_FALSE(kart->getDamage().repair(5.0f));  // nothing left to repair
}

TEST_F(KartDamageTest, PickUpRepairRemovesItsAmountAndTheHudRatioFalls) {
  // Kind 3 has no cool-down. 50 of a capacity of 100 gives the ratio of 0.5 that the display
  // starts from.
  hit({10, 50, 3});
  KartRepairSource source;
  // The displayed ratio is worked out from the time left until this end. The source lives on the
  // test's stack, so the kart must have let go of it before the test returns; finishRepair clears
  // the pointer.
  source.endTime = 20.0f;
  kart->getDamage().startRepair(2);
  kart->getDamage().repairSource = &source;
  EXPECT_TRUE(perkSeen(144));
  // Repair time: min(30, 50) x 0.01 x min(4, 3) = 0.9 s before the end.
  clock.gameTime = 19.0f;
  // With 1 s left the 0.9 s of repair has not begun, so the full ratio still shows.
  EXPECT_FLOAT_EQ(kart->getDamage().getDisplayedDamageRatio(), 0.5f);
  clock.gameTime = 19.55f;
  // 0.45 s are left, half of the 0.9 s, so half of the 0.3 to be repaired is gone: 0.5 - 0.15 =
  // 0.35.
  EXPECT_NEAR(kart->getDamage().getDisplayedDamageRatio(), 0.5f - 0.3f * 0.5f, 1e-5f);
  clock.gameTime = 21.0f;
  // Past the end the fall stops at the repaired value, (50 - 30) / 100, and does not run on to 0.
  EXPECT_NEAR(kart->getDamage().getDisplayedDamageRatio(), 0.2f, 1e-5f);
  kart->getDamage().finishRepair(true);
  // Finishing takes the 30 off the stored amount, 50 to 20, which agrees with the 0.2 already on
  // display.
  EXPECT_FLOAT_EQ(kart->getDamage().amount, 20.0f);
  EXPECT_FALSE(kart->getDamage().isRepairing());
  EXPECT_EQ(kart->getDamage().repairKind, 0);
  EXPECT_EQ(kart->getDamage().repairSource, nullptr);
  EXPECT_FLOAT_EQ(kart->getDamage().lastCollisionDamageTime, -1.0f);  // restored
  EXPECT_TRUE(perkSeen(145));
}

TEST_F(KartDamageTest, RestartStartsDamagedUnderFlag16AndCapacityZeroGivesRatioZero) {
  // Gives the restores below some damage to replace: with the flag the amount becomes 1, not 50
  // and not 0.
  hit({10, 50, 0});
  entrants[0].playModifierData.setFlag(PlayModifierData::kStartDamaged, true);
  kart->getDamage().restore(true, true);
  EXPECT_FLOAT_EQ(kart->getDamage().amount, 1.0f);
  entrants[0].playModifierData.setFlag(PlayModifierData::kStartDamaged, false);
  kart->getDamage().restore(true, true);
  EXPECT_FLOAT_EQ(kart->getDamage().amount, 0.0f);
  kart->getDamage().capacity = 0.0f;
  // Both amount and capacity are 0 here. A plain division would give NaN, which fails any
  // comparison, so the ratio needs its own answer for an empty capacity.
  EXPECT_FLOAT_EQ(kart->getDamage().getDamageRatio(), 0.0f);
}

TEST_F(KartDamageTest, EnablingNeedsTheDamageRaceSystem) {
  kart->getDamage().enabled = false;
  damageRace.active = 0;
  // The request is dropped without an error and isn't remembered: once the system is active,
  // damage has to be asked for again.
  kart->getDamage().setEnabled(true);
  EXPECT_FALSE(kart->getDamage().enabled);
  damageRace.active = 1;
  kart->getDamage().setEnabled(true);
  EXPECT_TRUE(kart->getDamage().enabled);
}

TEST_F(KartDamageTest, WallContactDamagesOnlyAboveTheWallSpeed) {
  // 3 is below the minimum impact speed of 5 and 8 is above it. The slow contact still sends event
  // 68; 132 and 141 go with the damage.
  kart->getHandling().setVelocity(KtVector4{3.0f, 0.0f, 0.0f, 0.0f});
  kart->getDamage().onWallContact();
  EXPECT_FLOAT_EQ(kart->getDamage().amount, 0.0f);
  EXPECT_TRUE(perkSeen(68));
  EXPECT_FALSE(perkSeen(132));
  kart->getHandling().setVelocity(KtVector4{0.0f, 0.0f, 8.0f, 0.0f});
  kart->getDamage().onWallContact();
  EXPECT_FLOAT_EQ(kart->getDamage().amount, 10.0f);
  EXPECT_TRUE(perkSeen(132));
  EXPECT_TRUE(perkSeen(141));
}
} // namespace

namespace {
// The race systems switch damage per race mode: the race manager's set-ups run the damage race
// system in every mode but the time trial ("Double Time" races "Race"'s set-up; no mode, none).
// The race begins (systems activated, the race flow through the
// intro and the lights to the green light), restarts (a teleport had switched the kart's
// damage off) and ends; the race time starts at the start mark and again at the restart.
TEST_F(KartDamageTest, TheRaceSystemsSwitchDamageAsTheRaceBeginsRestartsAndEnds) {
  constexpr const char* kModes[] = {"Race", "Elimination", "Refuel", "Pole Position", "Gates",
                                    "Double Time", "Time Trial", "Challenge", "Boss"};
  // Nine bits, one for each entry of kModes; the loop below gives entry i of the table the name at
  // index i.
  setMask("racemodes._RaceMode_instancebitmask0_", 0x1FF);
  char key[64];
  for (int i = 0; i < 9; ++i) {
    std::snprintf(key, sizeof(key), "racemodes.RaceMode_%d._metadata_", i);
    setTyped(key, 2, kModes[i]);
  }
  publishValues();
  KartDamage::loadValues();  // the entries of the values published again
  RaceModeTable::load(values.get());
  RaceFlowSystem flow;
  RaceManager manager;
  // The manager gets the fixture's own damage system, so the checks on damageRace see what the
  // manager switches.
  manager.systems[RaceManager::kDamage] = &damageRace;
  flow.raceManager = &manager;
  manager.raceFlow = &flow;
  system->raceManager = &manager;
  ASSERT_EQ(manager.initialise(), 0);
  ASSERT_EQ(flow.initialise(), 0);
  // This name hides the fixture's game clock for the rest of the test. The race time follows this
  // network clock, while the game time the kart's cool-downs use stays at 10 s.
  NetworkSynchronizedClock& clock = NetworkSynchronizedClock::get();
  // Starting away from 0 shows that the race time is measured from the start mark and is not the
  // clock's own reading.
  clock.setSeconds(10.0);
  const auto enter = [&](uint32_t state) { flow.setState(state, static_cast<float>(clock.getSynchronizedSeconds())); };
  const struct Case {
    const char* mode;
    bool runs;
    float hitTakes;  // what a hit of 40 adds while the race runs
  } kCases[] = {{"Race", true, 40},         {"Elimination", true, 40}, {"Refuel", true, 40},
                {"Pole Position", true, 40}, {"Gates", true, 40},       {"Double Time", true, 40},
                {"Time Trial", false, 0},    {"Challenge", true, 0},    {"Boss", true, 40},
                {"Unknown", false, 0}};
  // "Challenge" is the odd row: its damage system runs and the kart's damage is on, yet a hit adds
  // 0 because the damage entry refuses it in that mode. "Unknown" is not in the table and gets no
  // damage system, like "Time Trial".
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mode);
    setCurrentRaceModeIndex(RaceModeTable::findIndex(c.mode));
    manager.raceMode = c.mode;
    manager.settings.getCurrent().raceMode = static_cast<uint32_t>(RaceModeTable::findIndex(c.mode));
    manager.runSetup();
    damageRace.active = 0;
    kart->getDamage().enabled = false;
    kart->getDamage().amount = 0.0f;
    // Begin.
    KartEventCount entered(*bus, "RACE_FLOW_ENTER"), restarts(*bus, "RACE_FLOW_RESTART"), started(*bus, "RACE_FLOW_START");
    manager.activateRaceSystems();
    for (uint32_t state : {2u, 3u, 4u}) enter(state);
    EXPECT_EQ(manager.getRaceFlowState(), 4);
    EXPECT_EQ(entered.count, 1);
    EXPECT_EQ(started.count, 1);
    EXPECT_EQ(damageRace.active, c.runs ? 1 : 0);
    EXPECT_EQ(damageRace.enabled, c.runs ? 1 : 0);
    EXPECT_EQ(kart->getDamage().enabled, c.runs);
    EXPECT_FLOAT_EQ(GameClock::getRaceTime(), 0.0f) << "the start mark";
    clock.setSeconds(clock.getSynchronizedSeconds() + 1.5);
    EXPECT_FLOAT_EQ(GameClock::getRaceTime(), 1.5f);
    // Kind 3 has no cool-down, which this test relies on: the game time stands still, so a second
    // hit of kind 0 would be refused for its time and not for the switch under test.
    kart->getDamage().applyDamage(40.0f, 3, nullptr);
    EXPECT_FLOAT_EQ(kart->getDamage().amount, c.hitTakes);
    // Restart: damage on again and the kart repaired; the race time from 0.
    kart->getDamage().setEnabled(false);
    flow.requestRestart();
    EXPECT_EQ(restarts.count, 1);
    EXPECT_EQ(entered.count, 2);
    EXPECT_FLOAT_EQ(GameClock::getRaceTime(), 0.0f) << "the restart starts the race time over";
    EXPECT_EQ(kart->getDamage().enabled, c.runs);
    EXPECT_FLOAT_EQ(kart->getDamage().amount, 0.0f);
    // The restart has already posted RACE_FLOW_ENTER again, so just states 3 and 4 are left to go
    // through.
    for (uint32_t state : {3u, 4u}) enter(state);
    kart->getDamage().applyDamage(40.0f, 3, nullptr);
    // 40 and not 80, since the restart took away the first hit.
    EXPECT_FLOAT_EQ(kart->getDamage().amount, c.hitTakes);
    // End: repaired, then switched off.
    enter(5);
    manager.deactivateRaceSystems();
    EXPECT_EQ(damageRace.active, 0);
    EXPECT_EQ(damageRace.enabled, 0);
    EXPECT_FALSE(kart->getDamage().enabled);
    EXPECT_FLOAT_EQ(kart->getDamage().amount, 0.0f);
    kart->getDamage().applyDamage(40.0f, 3, nullptr);
    EXPECT_FLOAT_EQ(kart->getDamage().amount, 0.0f) << "no damage after the race";
    MessageRecord leave;
    bus->post(&leave, "RACE_FLOW_UNINITIALISE", sizeof(leave));
    EXPECT_EQ(flow.getState(), 0u);
    EXPECT_FLOAT_EQ(GameClock::getRaceTime(), 0.0f);
    // The next round's runSetup therefore starts from an empty list and can't inherit this mode's
    // systems.
    EXPECT_EQ(manager.raceSystemCount(), 0u) << "the race uninitialised empties the list";
  }
  // The local manager ends with this function, so the kart system has to point at the fixture's
  // own again before the fixture is torn down.
  system->raceManager = &race;
  setCurrentRaceModeIndex(0);
  RaceModeTable::reset();
}

// A restart repairs every kart but one whose player starts damaged (play-modifier flag 16):
// that one keeps the damage its restart gave it. A restart heard while inactive repairs nothing.
TEST_F(KartDamageTest, ARestartRepairsEveryKartButADamagedStart) {
  setMask("racemodes._RaceMode_instancebitmask0_", 0x1);
  setTyped("racemodes.RaceMode_0._metadata_", 2, "Race");
  publishValues();
  KartDamage::loadValues();
  RaceModeTable::load(values.get());
  setCurrentRaceModeIndex(0);
  Kart* damaged = spawn(1, &entrants[1]);
  ASSERT_NE(damaged, nullptr);
  entrants[1].playModifierData.setFlag(PlayModifierData::kStartDamaged, true);
  RaceFlowSystem flow;
  flow.raceManager = &race;
  race.raceFlow = &flow;
  race.damageSystem = &damageRace;
  // Starts inactive, so that the activation below is what switches on the damage of both karts,
  // the newly spawned one included.
  damageRace.active = 0;
  race.activateRaceSystems();
  for (uint32_t state : {2u, 3u, 4u}) flow.setState(state, 0.0f);
  for (Kart* k : {kart, damaged}) k->getDamage().applyDamage(40.0f, 3, nullptr);
  flow.setState(1, 0.0f);
  EXPECT_FLOAT_EQ(kart->getDamage().amount, 0.0f);
  EXPECT_FLOAT_EQ(damaged->getDamage().amount, 40.0f) << "kept";
  race.deactivateRaceSystems();
  // Written by hand, because the deactivated race would refuse a hit.
  kart->getDamage().amount = 30.0f;
  flow.setState(4, 0.0f);
  flow.setState(2, 0.0f);
  EXPECT_FLOAT_EQ(kart->getDamage().amount, 30.0f) << "the race was over";
  // The flow is local to this test while the race belongs to the fixture, so the link has to be
  // cut before the flow goes away.
  race.raceFlow = nullptr;
  entrants[1].playModifierData.setFlag(PlayModifierData::kStartDamaged, false);
  RaceModeTable::reset();
}
} // namespace
