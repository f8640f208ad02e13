// The action selector: a stuck kart reverses and then gives up, a halted follower waits, a
// shortcut's end hands back to the racing line, the driver's overrides win, and a shortcut's
// rating against the driver's ability decides how often it is taken.
#include "ai_driving_test.h"

#include "ai/ai_spline_set.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "ui/utils/utils_text.h"

#include <cstdio>
#include <string>

namespace {
class AiSelector : public AiDriving {
public:
  void SetUp() override {
    AiDriving::SetUp();
    view.karts[1].state.lap = 1;  // racing, not on the grid
    view.tuning[AITuning::kRaceSpeedTarget] = 30.0f;
    view.tuning[AITuning::kRaceSpeedBlended] = 27.0f;
    manager.setDriverActive(1, true);
  }
  // The set's racing line 0: a straight 200 m along +z, prepared for queries.
  Spline* loadRacingLine() {
    std::string text = "<rootnode><AI_Splines><AI_Spline name=\"ai_line_0\" closed=\"0\" count=\"21\">";
    for (int k = 0; k < 21; ++k) text += "<Knot x=\"0\" y=\"0\" z=\"" + std::to_string(10 * k) + "\"/>";
    text += "</AI_Spline></AI_Splines></rootnode>";
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, heap(), 4096);
    EXPECT_TRUE(world.loadSplineData(reader));
    AISplineSet* set = world.getSplineSet();
    set->buildRouteLines();
    for (int i = 0; i < 1000 && set->getBuildState() != AISplineSet::kReady; ++i) (void)set->update();
    d().selector.prepareForRace();
    return set->getRacingLine(0);
  }
  // One decision of driver 1 (perception first, as the driver's frame runs them).
  void select(double dt = kStep) {
    d().selector.refreshBaseSpeed();
    d().perception.update(static_cast<float>(dt));
    d().selector.update(dt);
  }
};

// Frame (1/60 s) of the first frame with the action, -1 when never.
int firstFrame(const std::vector<int32_t>& actions, int32_t action, int from = 0) {
  for (int i = from; i < static_cast<int>(actions.size()); ++i)
    if (actions[i] == action) return i;
  return -1;
}

TEST_F(AiSelector, AKartHeldInPlaceReversesForThreeSecondsThenGivesUpAtTen) {
  // the kart never advances: its race distance stays where it is
  std::vector<int32_t> actions;
  std::vector<float> speeds;
  for (int frame = 0; frame < 610; ++frame) {
    select();
    actions.push_back(d().selection.action);
    speeds.push_back(d().selection.targetSpeed);
  }
  const int reverse = firstFrame(actions, AIActionSelection::kReverse);
  EXPECT_NEAR(reverse, 180, 1) << "reverses after 3 s";
  const int back = firstFrame(actions, AIActionSelection::kFollowLine, reverse);
  EXPECT_NEAR(back - reverse, 180, 1) << "for 3 s, then re-plans";
  for (int i = reverse; i < back; ++i) EXPECT_EQ(speeds[i], AIActionSelector::kReverseSpeed) << "frame " << i;
  EXPECT_NEAR(firstFrame(actions, AIActionSelection::kGiveUp), 600, 1) << "10 s without progress";
  EXPECT_EQ(actions.back(), AIActionSelection::kGiveUp) << "held while nothing moves the kart";
}

TEST_F(AiSelector, ProgressZeroesTheTimersAndAMovedOriginCountsAsProgress) {
  for (int frame = 0; frame < 900; ++frame) {
    // 0.6 every half second; at 5 s the kart crosses the line from the grid and the distance starts over
    view.karts[1].state.raceDistance = (frame < 300 ? 1000.0f : 0.0f) + 0.6f * static_cast<float>(frame / 30);
    select();
    ASSERT_NE(d().selection.action, AIActionSelection::kReverse) << "frame " << frame;
    ASSERT_NE(d().selection.action, AIActionSelection::kGiveUp) << "frame " << frame;
  }
}

TEST_F(AiSelector, ARecoveringKartStoppedOffTheRoadGivesUpAfterTenSeconds) {
  view.poses[1].offTrack = 3.0f;  // off the road, below the stuck gate: it never reverses
  std::vector<int32_t> actions;
  for (int frame = 0; frame < 610; ++frame) {
    select();
    actions.push_back(d().selection.action);
  }
  EXPECT_EQ(actions.front(), AIActionSelection::kRecover);
  EXPECT_EQ(firstFrame(actions, AIActionSelection::kReverse), -1);
  EXPECT_NEAR(firstFrame(actions, AIActionSelection::kGiveUp), 600, 1);
}

TEST_F(AiSelector, TheOverridesWinOverEveryDecision) {
  d().actionOverride = AIActionSelection::kStartTarget;
  d().targetSpeedOverride = 12.0f;
  for (int frame = 0; frame < 660; ++frame) {
    select();
    ASSERT_EQ(d().selection.action, AIActionSelection::kStartTarget) << "frame " << frame;
    ASSERT_EQ(d().selection.targetSpeed, 12.0f) << "frame " << frame;
  }
}

TEST_F(AiSelector, AFollowerWaitingAtSpeedZeroIsNeverStuck) {
  struct Case {
    float speedTarget;
    bool reverses;
  } const cases[] = {{0.0f, false}, {5.0f, true}};
  for (const Case& c : cases) {
    d().selector.clear();
    d().actionOverride = AIActionSelection::kFollowKart;
    bool reversed = false;
    for (int frame = 0; frame < 60 * 12; ++frame) {
      d().executor.speedTarget = c.speedTarget;
      select();
      reversed = reversed || d().selector.reverseTime > 0.0;
    }
    EXPECT_EQ(reversed, c.reverses) << "speed target " << c.speedTarget;
  }
}

TEST_F(AiSelector, AShortcutLineNearItsEndHandsBackToRacingLineZero) {
  Spline* racing = loadRacingLine();
  ASSERT_NE(racing, nullptr);
  d().raceContext->spreadEnabled = 0;  // the pack speed would replace the hand-back's speed
  struct Case {
    float along;  // the executor's distance along the 200 m shortcut line
    int32_t action;
    Spline* line;
    float speed;
    size_t routeSets;
  } const cases[] = {
      {195.0f, AIActionSelection::kFollowLine, racing, 27.0f, 1},       // 5 m left
      {180.0f, AIActionSelection::kFollowLineShortcut, &line, 30.0f, 0},  // 20 m left
  };
  for (const Case& c : cases) {
    view.route = AIRouteInfo{};
    view.route.kind = 2;
    view.route.line = &line;
    view.routeSets.clear();
    d().selection.action = AIActionSelection::kFollowLineShortcut;
    d().selection.line = &line;
    d().executor.line = &line;
    d().executor.kartPoint.distance = c.along;
    d().executor.kartPoint.distanceSquared = 0.0f;
    view.karts[1].state.raceDistance += 10.0f;  // moving on
    select();
    EXPECT_EQ(d().selection.action, c.action) << c.along;
    EXPECT_EQ(d().selection.line, c.line) << c.along;
    EXPECT_EQ(d().selection.targetSpeed, c.speed) << c.along;
    EXPECT_EQ(view.routeSets.size(), c.routeSets) << c.along << ": back on the main route";
  }
}

TEST_F(AiSelector, AShortcutIsTakenAsOftenAsTheRatingAndAbilityAllow) {
  struct Case {
    const char* ability;
    float chance;  // of a plain shortcut rated 0.4
  } const cases[] = {{"0.3,0.3,0.3,0.3", 0.0f}, {"0.9,0.9,0.9,0.9", 0.19f}, {"0.45,0.45,0.45,0.45", 0.7975f}};
  constexpr int kTrials = 20000;
  for (const Case& c : cases) {
    values.setCurve("ai.abilities.shortcuts", c.ability);
    publish();
    Utils::seedRandom(20261213u);
    AIRouteInfo plain;
    plain.kind = 2;
    int taken = 0;
    for (int i = 0; i < kTrials; ++i) taken += d().selector.isShortcutEligible(plain, 0.4f, false, false) ? 1 : 0;
    EXPECT_NEAR(static_cast<float>(taken) / kTrials, c.chance, 0.01f) << c.ability;
    if (c.chance == 0.0f) {
      EXPECT_EQ(taken, 0) << "the rating lies above the ability";
    }
  }
}

// The kart's lap is the lap under way: 0 on the grid behind the line, 1 from its first crossing.
TEST_F(AiSelector, ADamagedDriverPitsOnAnyLapButTheLast) {
  struct Case {
    int32_t lap;
    float damage;
    bool pits;
  } const cases[] = {{0, 0.95f, true}, {1, 0.95f, true}, {2, 0.95f, true}, {3, 0.95f, false}, {4, 0.95f, false}, {2, 0.05f, false}};
  view.race.laps = 3;
  for (const Case& c : cases) {
    view.karts[1].state.lap = c.lap;
    view.karts[1].state.damageRatio = c.damage;
    select();  // the perception opens the lane
    EXPECT_EQ(d().selector.decidePit(), c.pits) << "lap " << c.lap << ", damage " << c.damage;
  }
}
} // namespace

namespace {
// The power-up decisions of driver 1 holding a kind, its peal record ready for a given time.
class AiPowerupDecisions : public AiSelector {
public:
  void SetUp() override {
    AiSelector::SetUp();
    AIWorldKartSlot slot;
    slot.powerupHolder = &holder;
    world.setKartSlot(1, slot);
    d().kartSlot = world.getKartSlot(1);
    select();  // the perception finds its node
  }
  // Kart 1 holds kind, ready; its peal record ready for readySeconds, aimed at target (-1 none).
  PealRecord& hold(int32_t kind, double readySeconds, int32_t target = -1) {
    AIKartState& s = view.karts[1].state;
    s.heldPowerup = kind, s.powerupReady = true;
    AIPeal& peal = d().raceContext->getPeal();
    peal.start();
    EXPECT_EQ(peal.addRecord(1), 0);
    PealRecord& r = *peal.findRecord(1);
    r.makeReady();
    r.readyTime = readySeconds;
    r.setTarget(target >= 0 ? manager.getDriver(target) : nullptr);
    return r;
  }
  int32_t decide() {
    d().selector.decidePowerup();
    return d().selection.powerupDecision;
  }
  int holder = 0;
};

TEST_F(AiPowerupDecisions, ARicochetReadyAtATargetJustAheadWaitsThenIsThrownAwayOrFiredBlind) {
  view.karts[2].state.raceDistance = 5.0f;  // 5 m ahead: neither behind nor far enough ahead
  view.place(2, 0.0f, 10.0f);
  hold(0, 1.0, 2);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(decide(), 0) << "ready for less than 5 s";
  Utils::seedRandom(7u);
  int outcomes[3] = {};  // discarded, forwards, backwards
  constexpr int kTrials = 6000;
  for (int i = 0; i < kTrials; ++i) {
    hold(0, 6.0, 2).dump = 0.4f;
    const int32_t decision = decide();
    ASSERT_TRUE(decision == 1 || decision == 2 || (decision == 0 && view.karts[1].state.heldPowerup == 19));
    ++outcomes[decision];
  }
  EXPECT_EQ(outcomes[0], view.cleared) << "every discard clears the held power-up";
  EXPECT_NEAR(outcomes[0] / static_cast<float>(kTrials), 0.4f, 0.02f);
  EXPECT_NEAR(outcomes[1] / static_cast<float>(kTrials), 0.3f, 0.02f);
  EXPECT_NEAR(outcomes[2] / static_cast<float>(kTrials), 0.3f, 0.02f);
}

TEST_F(AiPowerupDecisions, TheKindsDecideByTheirOwnTests) {
  struct Case {
    const char* what;
    int32_t kind;
    float targetX, targetZ;  // kart 2, the target (x across, z ahead)
    uint64_t perks;
    int32_t action;
    bool trapped, useWhileTrapped;
    int32_t decision;
  } const cases[] = {
      {"energy shot at a target in the cone", 2, 1.0f, 40.0f, 0, AIActionSelection::kFollowLine, false, false, 1},
      {"energy shot at a target beside the kart", 2, 40.0f, 6.0f, 0, AIActionSelection::kFollowLine, false, false, 0},
      {"energy shot beyond aim range", 2, 0.0f, 120.0f, 0, AIActionSelection::kFollowLine, false, false, 0},
      {"energy shot with the aim-free perk", 2, 40.0f, 6.0f, 1u << 4, AIActionSelection::kFollowLine, false, false, 1},
      {"teleport on the racing line", 15, 1.0f, 40.0f, 0, AIActionSelection::kFollowLine, false, false, 1},
      {"teleport from the pit lane", 15, 1.0f, 40.0f, 0, AIActionSelection::kFollowLinePit, false, false, 0},
      {"balloon dropped behind", 11, 1.0f, 40.0f, 0, AIActionSelection::kFollowLine, false, false, 2},
      {"trapped without use-while-trapped", 1, 1.0f, 40.0f, 0, AIActionSelection::kFollowLine, true, false, 0},
      {"trapped with use-while-trapped", 1, 1.0f, 40.0f, 0, AIActionSelection::kFollowLine, true, true, 1},
  };
  for (const Case& c : cases) {
    view.place(2, c.targetX, 5.0f + c.targetZ);
    view.karts[2].state.raceDistance = c.targetZ;
    hold(c.kind, 1.0, 2);
    AIKartState& s = view.karts[1].state;
    s.perkFlags = c.perks, s.trapped = c.trapped, s.useWhileTrapped = c.useWhileTrapped;
    d().selection.action = c.action;
    EXPECT_EQ(decide(), c.decision) << c.what;
  }
}

TEST_F(AiPowerupDecisions, ASatisfiedDriftBoostWaitsForTheBoostWindowOrTheUseBoostHint) {
  view.tuning[AITuning::kDriftHighThreshold] = 10.0f;
  AIKartState& s = view.karts[1].state;
  s.driftLevel = 3, s.driftCharge = 9.0f;  // above the satisfied ratio of no curve (0)
  struct Case {
    uint8_t boostAllowed;
    bool useBoost;
    uint8_t release;
  } const cases[] = {{0, false, 0}, {1, false, 1}, {0, true, 1}};
  for (const Case& c : cases) {
    d().perception.getHints().clear();
    if (c.useBoost) d().perception.getHints().set(AIHintSet::kUseBoost, 1.0f);
    d().selector.boostAllowed = c.boostAllowed;
    d().selector.decideDriftBoost();
    EXPECT_EQ(d().selector.driftBoostLevel, 3);
    EXPECT_EQ(d().selection.releaseBoost, c.release) << "window " << int(c.boostAllowed) << " useBoost " << c.useBoost;
  }
}
} // namespace
