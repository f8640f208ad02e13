// Line following and the action executor: how far off the line counts, the corner speeds, the
// steering distance on a line change, the repeller's side, the track's edges, the special actions
// (reverse, follow a kart, start) and the power-up buttons.
#include "ai_driving_test.h"

#include "ai/ai_action_executor.h"
#include "ai/ai_driver.h"

namespace {
// The allowance is not a fixed width: 10 m beside the line loses 3 m, 30 m loses 14 m. The sign
// survives, an offset inside the zone gives zero instead of changing side, and a boosting kart
// gets no allowance at all.
TEST_F(AiDriving, TheLateralDeviationAllowsTheHandlingDeadZone) {
  // Four equal values make the curve flat, so the result does not hang on where it is sampled.
  values.setCurve("ai.abilities.handling", "0.5,0.5,0.5,0.5");
  publish();
  d().selection.action = AIActionSelection::kFollowLine;
  const struct {
    float offLine;  // metres the kart stands beside the line
    bool boost;
    float deviation;
  } cases[] = {{10.0f, false, 7.0f}, {10.0f, true, 10.0f}, {30.0f, false, 16.0f}, {-10.0f, false, -7.0f}, {2.0f, false, 0.0f}};
  for (const auto& c : cases) {
    view.place(1, c.offLine, 20.0f);
    view.poses[1].boostActive = c.boost;
    drive();
    EXPECT_FLOAT_EQ(d().executor.getLateralDeviation(), c.deviation) << c.offLine << (c.boost ? " boosting" : "");
  }
}

// Between the two corner angles the speed is interpolated: 0.6 lies halfway from 0.2 to 1.0, so
// halfway from 20 to 10, which is 15. A heading error of 0.5 comes off in full, leaving 0.1, below
// the minimum angle, hence 25. Taking off only the part beyond the slack would not get there.
TEST_F(AiDriving, CornerSpeedsFollowTheTurnAndTheHints) {
  view.tuning = {{AITuning::kMinCornerAngle, 0.2f}, {AITuning::kMinCornerSpeed, 20.0f}, {AITuning::kMaxCornerAngle, 1.0f},
                 {AITuning::kMaxCornerSpeed, 10.0f}, {AITuning::kRaceSpeedTarget, 25.0f}};
  const struct {
    const char* what;
    float angle;
    float headingError;
    int32_t hint;  // -1 none
    float hintValue;
    float speed;
  } cases[] = {
      {"a turn below the minimum angle: the target speed", 0.1f, 0.0f, -1, 0.0f, 25.0f},
      {"sharper than the maximum angle: the maximum corner speed", 1.5f, 0.0f, -1, 0.0f, 10.0f},
      {"between: along the line of the two", 0.6f, 0.0f, -1, 0.0f, 15.0f},
      {"a heading error past the slack takes off the angle", 0.6f, 0.5f, -1, 0.0f, 25.0f},
      {"a heading error within the slack does not", 0.6f, 0.3f, -1, 0.0f, 15.0f},
      {"a maxSpeed hint below half the maximum corner speed allows half", 0.1f, 0.0f, AIHintSet::kMaxSpeed, 3.0f, 5.0f},
      {"a maxSpeed hint above it caps", 0.1f, 0.0f, AIHintSet::kMaxSpeed, 12.0f, 12.0f},
      {"a minSpeed hint lifts, up to the race speed", 1.5f, 0.0f, AIHintSet::kMinSpeed, 30.0f, 25.0f},
  };
  for (const auto& c : cases) {
    // Hints and heading error outlive a case, so both are set anew before each call.
    d().perception.getHints().clear();
    if (c.hint >= 0) d().perception.getHints().set(c.hint, c.hintValue);
    d().perception.headingError = c.headingError;
    EXPECT_FLOAT_EQ(d().executor.cornerSpeed(c.angle), c.speed) << c.what;
  }
}

TEST_F(AiDriving, ALineChangeLooksFourTimesAsFarThatFrame) {
  // Equal minimum and maximum pin the base distance at 5, so the factor of four shows as exactly
  // 20.
  view.tuning = {{AITuning::kSteeringDistanceMin, 5.0f}, {AITuning::kSteeringDistanceMax, 5.0f}, {AITuning::kSteeringDistanceModifier, 1.0f}};
  d().selection.action = AIActionSelection::kFollowLine;
  view.place(1, 0.0f, 20.0f, 10.0f);
  drive();  // the line is new to the executor
  // A reference, so the checks after the second drive() read the new frame's values.
  const AIActionExecutor& e = d().executor;
  EXPECT_NEAR(e.steeringDistance - e.getKartPoint().distance, 20.0f, 1e-3f);
  drive();
  EXPECT_NEAR(e.steeringDistance - e.getKartPoint().distance, 5.0f, 1e-3f);
  // without an attractor the aim is the line point at the dodge distance, unscaled and unbiased
  EXPECT_NEAR(e.getTarget().z, e.dodgeDistance, 1e-3f);
  EXPECT_EQ(e.w1, 1.0f);
  EXPECT_EQ(e.w2, 1.0f);
  EXPECT_EQ(e.w3, 0.0f);
}

TEST_F(AiDriving, ARepellerBesideThePathLeavesTheOffsetAndOneAheadSetsIt) {
  d().selection.action = AIActionSelection::kFollowLine;
  view.place(1, 0.0f, 20.0f, 10.0f);
  const struct {
    const char* what;
    float x;  // the repeller's lateral place, 3 m ahead
    float offset;
  } cases[] = {{"both side points on one side of the path", 2.5f, 0.0f}, {"astride the path: the nearer side", 0.3f, 1.7f}};
  for (const auto& c : cases) {
    d().perception.sense(kStep);
    AvoidanceFrame frame;
    frame.position = {0.0f, 0.0f, 20.0f, 0.0f};
    frame.target = {0.0f, 0.0f, 30.0f, 0.0f};
    frame.up = {0.0f, 1.0f, 0.0f, 0.0f};
    // Frame and offer go in after sensing and before the executor's update, so the executor works
    // with this hand-made repeller.
    d().avoidance.setFrame(frame);
    AvoidanceOffer offer;
    offer.position = {c.x, 0.0f, 23.0f, 0.0f};
    offer.radius = 2.0f, offer.maxResponse = 2.0f, offer.mark = 1;
    ASSERT_EQ(d().avoidance.offerMulti(offer), AIAvoidanceState::kStored) << c.what;
    // Read before the reset below, which empties the slots. Without that reset the next case's
    // repeller would land in slot 1 and this line would read the old one.
    const float r = d().avoidance.getMulti(0).response;
    d().executor.update(kStep);
    d().avoidance.reset();
    // The table's offset only chooses the branch; a nonzero result is checked against the response
    // actually stored.
    if (c.offset == 0.0f) {
      EXPECT_EQ(d().executor.getRepellerOffset(), 0.0f) << c.what;
    } else {
      // the side axis points to -x: the side point C + r s lies at x - r, d2 = r - x
      EXPECT_NEAR(d().executor.getRepellerOffset(), r - c.x, 1e-4f) << c.what;
    }
  }
}

// The last check pins only that the weight keeps falling with depth, not its value at 2.
TEST_F(AiDriving, TheNearerTrackEdgeWeighsLessTheDeeperInside) {
  EXPECT_FLOAT_EQ(AIActionExecutor::trackExtentWeight(0.5f), 0.7f);
  EXPECT_FLOAT_EQ(AIActionExecutor::trackExtentWeight(1.0f), 0.2f);  // not above the dead-zone weight: no steering
  EXPECT_LT(AIActionExecutor::trackExtentWeight(2.0f), 0.2f);
}

// Reversing lasts for a limited time, then the kart drives forwards even though the ray is still
// blocked. A target behind is steered to by its side, and one straight ahead, which has no side,
// gets full left.
TEST_F(AiDriving, AKartAgainstAWallReversesThenDrivesOn) {
  d().selection.action = AIActionSelection::kReverse;
  view.tuning = {{AITuning::kScaleThrottle, 5.0f}};
  view.rayBlocked = true;
  view.place(1, 0.0f, 0.0f);
  d().perception.sense(0.0f);
  const struct {
    const char* what;
    KtVector3 target;
    float steer;
  } cases[] = {{"ahead, blocked: full left lock", {0.0f, 0.0f, 10.0f, 0.0f}, -1.0f},
               {"behind to the right", {5.0f, 0.0f, -10.0f, 0.0f}, 1.0f},
               {"behind to the left", {-5.0f, 0.0f, -10.0f, 0.0f}, -1.0f}};
  for (const auto& c : cases) {
    // Clears the reverse time of the previous case, which would otherwise end this one's reversing
    // early.
    d().executor.reset();
    d().inputs.reset();
    int frames = 0;
    // 119 frames of 1/60 s come to 1.98 s, just short of the limit; the three further frames leave
    // room for rounding in the summed time.
    for (; frames < 119; ++frames) {
      // Set again before each frame, so the steering check rests on this case's target whatever
      // the last frame left there.
      d().executor.target = c.target;
      drive();
      ASSERT_EQ(d().inputs.steer, c.steer) << c.what << " at frame " << frames;
      ASSERT_EQ(d().inputs.brake, 0.5f) << c.what;
      ASSERT_EQ(d().inputs.accelerate, 0.0f) << c.what;
    }
    for (; frames < 122; ++frames) drive();  // past 2.0 s: forwards towards 10
    EXPECT_EQ(d().inputs.steer, 0.0f) << c.what;
    EXPECT_EQ(d().inputs.brake, 0.0f) << c.what;
    EXPECT_GT(d().inputs.accelerate, 0.0f) << c.what;
  }
  view.rayBlocked = false;  // ahead and clear: forwards at once
  d().executor.reset();
  d().executor.target = {0.0f, 0.0f, 10.0f, 0.0f};
  drive();
  // Same target as the first case but with a clear ray: the reverse time never starts.
  EXPECT_EQ(d().executor.getReverseTime(), 0.0);
  EXPECT_EQ(d().inputs.brake, 0.0f);
}

TEST_F(AiDriving, AFollowerKeepsItsDistanceBehindTheKartItFollows) {
  d().selection.action = AIActionSelection::kFollowKart;
  d().selection.followKart = 2;
  view.karts[1].state.raceDistance = 100.0f;
  view.poses[2].speed = 12.0f;
  const struct {
    float lead;
    // Equal bounds make the check exact. At a lead of 20 the speed is only held between the
    // leader's own 12 and the 25 reached at 40.
    float atLeast, atMost;
  } cases[] = {{3.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f}, {20.0f, 12.0f, 25.0f}, {40.0f, 25.0f, 25.0f}};
  for (const auto& c : cases) {
    // Kart 1 stays at 100, so the lead is the only thing that changes from case to case.
    view.karts[2].state.raceDistance = 100.0f + c.lead;
    drive();
    EXPECT_GE(d().executor.getSpeedTarget(), c.atLeast) << "lead " << c.lead;
    EXPECT_LE(d().executor.getSpeedTarget(), c.atMost) << "lead " << c.lead;
  }
}

// Results are 1 for a boosted start, 0 for on the go and 2 for late. A plain choice 2 sends its
// result in both updates, before the go and at it; the others stay silent until the clock reaches
// zero.
TEST_F(AiDriving, TheStartChoiceSendsItsResultAtItsMoment) {
  d().selection.action = AIActionSelection::kStart;
  const struct {
    const char* what;
    int32_t choice;
    bool lightBoostHint;
    int32_t beforeGo;  // the result sent while the start clock is negative (-1 none)
    int32_t atGo;
  } cases[] = {{"a boosted start is sent at once", 2, false, 1, 1},
               {"with startLightBoost it waits for the go like choice 1", 2, true, -1, 0},
               {"on the go", 1, false, -1, 0},
               {"late", 0, false, -1, 2}};
  for (const auto& c : cases) {
    d().selection.startChoice = c.choice;
    // Without this the light-boost hint of the second case would carry over into the later ones.
    d().perception.getHints().clear();
    if (c.lightBoostHint) d().perception.getHints().set(AIHintSet::kStartLightBoost, 1.0f);
    view.poses[1].onStartGrid = true;
    view.poses[1].startClock = -0.5f;
    view.startResults.clear();
    d().executor.update(kStep);
    if (c.beforeGo < 0) {
      EXPECT_TRUE(view.startResults.empty()) << c.what;
    } else {
      ASSERT_EQ(view.startResults.size(), 1u) << c.what;
      EXPECT_EQ(view.startResults[0].second, c.beforeGo) << c.what;
    }
    // Emptied so that the count of one below covers the go frame alone.
    view.startResults.clear();
    view.poses[1].startClock = 0.0f;
    d().executor.update(kStep);
    ASSERT_EQ(view.startResults.size(), 1u) << c.what;
    EXPECT_EQ(view.startResults[0].second, c.atGo) << c.what;
    if (c.choice != 2 || c.lightBoostHint) {
      EXPECT_EQ(d().inputs.accelerate, 0.0f) << c.what << ": the throttle drops";
    }
  }
}

// The inputs are not reset between cases, so the rows also show that buttons are released:
// decision 3 follows 2 and must drop both use and backward fire.
TEST_F(AiDriving, ThePowerupDecisionSetsTheButtonsTheKartReads) {
  const struct {
    int32_t decision;
    bool use, forward, backward;
    uint8_t hold;
  } cases[] = {{0, false, false, false, 0}, {1, true, true, false, 0}, {2, true, false, true, 0}, {3, false, false, false, 1}};
  for (const auto& c : cases) {
    d().selection.powerupDecision = c.decision;
    d().executor.update(kStep);
    AIManagerSystem::Outputs out;
    manager.getDriverInputs(nullptr, 1, out);
    EXPECT_EQ(out.use, c.use) << c.decision;
    EXPECT_EQ(out.forwardFire, c.forward) << c.decision;
    EXPECT_EQ(out.backwardFire, c.backward) << c.decision;
    EXPECT_EQ(d().inputs.holdPowerup, c.hold) << c.decision;
  }
  // The decision is still 3 from the last row, so the boost release is seen to work while the
  // power-up is being held.
  d().selection.releaseBoost = 1;
  d().executor.update(kStep);
  EXPECT_EQ(d().inputs.drop, 1);
}
} // namespace
