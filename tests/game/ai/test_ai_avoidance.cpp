// Avoidance: the rating of repellers and attractors in the kart's frame, the four strongest kept,
// and their combination into one lateral offset; and the settings read from the game values.
#include "ai/ai_avoidance.h"
#include "ai_test_values.h"

#include <gtest/gtest.h>

namespace {
AvoidanceFrame straightAhead() {
  AvoidanceFrame frame;
  frame.position = {0.0f, 0.0f, 0.0f, 0.0f};
  frame.target = {0.0f, 0.0f, 100.0f, 0.0f};
  frame.up = {0.0f, 1.0f, 0.0f, 0.0f};
  frame.selfRadius = 1.0f;
  return frame;
}

AvoidanceOffer repeller(float x, float y, float z, float sensitivity = 2.0f, float maxResponse = 5.0f, int32_t priority = 1) {
  AvoidanceOffer offer;
  offer.position = {x, y, z, 0.0f};
  offer.radius = 1.0f;
  offer.priority = priority;
  offer.maxResponse = maxResponse;
  offer.sensitivity = sensitivity;
  offer.mark = 1;
  return offer;
}

TEST(AiAvoidance, ExponentialAndWeights) {
  EXPECT_NEAR(AIAvoidanceState::p7(1.0f), 2.718254f, 1e-6f);
  EXPECT_NEAR(AIAvoidanceState::p7(2.0f), 7.380952f, 1e-5f);
  EXPECT_FLOAT_EQ(AIAvoidanceState::p7(-40.0f), 1.1920929e-07f);  // held above zero
  AIAvoidanceState state;
  EXPECT_NEAR(state.getWeight(AIAvoidanceState::kRepel), 0.2386364f, 1e-6f);
  EXPECT_NEAR(state.getWeight(AIAvoidanceState::kAttract), 0.5378869f, 1e-6f);
  EXPECT_NEAR(state.getWeight(AIAvoidanceState::kSensitive), 0.2386364f, 1e-6f);
  const float angle = state.getAngle(AIAvoidanceState::kRepel), weight = state.getWeight(AIAvoidanceState::kRepel);
  state.setFrame(straightAhead());  // 45 degrees: the same angle, the weight untouched
  EXPECT_EQ(state.getAngle(AIAvoidanceState::kRepel), angle);
  EXPECT_EQ(state.getWeight(AIAvoidanceState::kRepel), weight);
}

TEST(AiAvoidance, RepellerResponseFollowsTheShapedDistance) {
  AIAvoidanceState state;
  state.setFrame(straightAhead());
  // Straight ahead, r = S = 1, sensitivity 2: at z = 10 the gap is 7 and nothing is felt.
  EXPECT_EQ(state.offerMulti(repeller(0.0f, 0.0f, 10.0f)), AIAvoidanceState::kDropped);
  // At z = 3 the gap closes: the full reach of 2, capped by the max response.
  ASSERT_EQ(state.offerMulti(repeller(0.0f, 0.0f, 3.0f)), AIAvoidanceState::kStored);
  EXPECT_FLOAT_EQ(state.getMulti(0).response, 2.0f);
  ASSERT_EQ(state.offerMulti(repeller(0.0f, 0.0f, 3.0f, 2.0f, 1.5f)), AIAvoidanceState::kStored);
  EXPECT_FLOAT_EQ(state.getMulti(1).response, 1.5f);
  EXPECT_EQ(state.getMulti(1).flags, 34u);

  // 0.5 higher with a flexibility of 1 rates as if level with the kart.
  AvoidanceOffer level = repeller(0.5f, 0.0f, 0.0f, 1.0f), higher = repeller(0.5f, 0.5f, 0.0f, 1.0f);
  level.flexibility = higher.flexibility = 1.0f;
  ASSERT_EQ(state.offerMulti(level), AIAvoidanceState::kStored);
  ASSERT_EQ(state.offerMulti(higher), AIAvoidanceState::kStored);
  EXPECT_FLOAT_EQ(state.getMulti(2).response, 1.5f);
  EXPECT_FLOAT_EQ(state.getMulti(3).response, state.getMulti(2).response);
}

TEST(AiAvoidance, TheFourStrongestRepellersStay) {
  AIAvoidanceState state;
  state.setFrame(straightAhead());
  for (int32_t priority : {3, 5, 4, 2}) ASSERT_EQ(state.offerMulti(repeller(0.0f, 0.0f, 3.0f, 2.0f, 5.0f, priority)), 1);
  // A fifth with a lower number than all four replaces the highest-numbered one.
  ASSERT_EQ(state.offerMulti(repeller(0.0f, 0.0f, 3.0f, 2.0f, 5.0f, 1)), AIAvoidanceState::kStored);
  ASSERT_EQ(state.getMultiCount(), 4);
  int32_t priorities[4];
  for (uint32_t i = 0; i < 4; ++i) priorities[i] = state.getMulti(i).priority;
  EXPECT_EQ(priorities[1], 1);
  EXPECT_EQ(priorities[0] + priorities[2] + priorities[3], 3 + 4 + 2);
  // A weaker one (higher number, or equal number and no stronger) is dropped.
  EXPECT_EQ(state.offerMulti(repeller(0.0f, 0.0f, 3.0f, 2.0f, 5.0f, 9)), AIAvoidanceState::kDropped);
  EXPECT_EQ(state.offerMulti(repeller(0.0f, 0.0f, 3.0f, 2.0f, 1.0f, 4)), AIAvoidanceState::kDropped);
  state.reset();
  EXPECT_EQ(state.getMultiCount(), 0);
}

TEST(AiAvoidance, AttractorOnlyAheadAndNotYetReached) {
  AIAvoidanceState state;
  state.setFrame(straightAhead());
  AvoidanceOffer offer;
  offer.radius = 1.0f;
  offer.maxResponse = 2.0f;
  offer.position = {0.0f, 0.0f, -5.0f, 0.0f};
  EXPECT_EQ(state.offerSingle(offer), AIAvoidanceState::kDropped);  // behind
  offer.position = {0.0f, 0.0f, 0.5f, 0.0f};
  EXPECT_EQ(state.offerSingle(offer), AIAvoidanceState::kDropped);  // within its radius
  offer.position = {2.0f, 0.0f, 10.0f, 0.0f};
  offer.priority = 3;
  ASSERT_EQ(state.offerSingle(offer), AIAvoidanceState::kStored);
  EXPECT_EQ(state.getSingle().response, 2.0f);
  EXPECT_EQ(state.getSingle().flags, 8u);
  offer.maxResponse = 1.0f;
  EXPECT_EQ(state.offerSingle(offer), AIAvoidanceState::kDropped);  // same number, weaker
  offer.priority = 2;
  EXPECT_EQ(state.offerSingle(offer), AIAvoidanceState::kStored);  // lower number wins
  EXPECT_EQ(state.getSingleCount(), 1);
}

TEST(AiAvoidance, CombinedLateralOffsetByMode) {
  AIAvoidanceState state;
  state.setFrame(straightAhead());
  ASSERT_EQ(state.getLateral().x, 1.0f);
  ASSERT_EQ(state.offerMulti(repeller(0.5f, 0.0f, 2.0f, 2.0f, 0.6f)), AIAvoidanceState::kStored);
  AvoidanceRequest request;
  request.flags = 2;
  state.combine(request, 1);
  EXPECT_FLOAT_EQ(request.offset.x, -0.6f);  // away from a repeller on the positive side
  EXPECT_EQ(request.offset.z, 0.0f);

  ASSERT_EQ(state.offerMulti(repeller(-0.5f, 0.0f, 2.0f, 2.0f, 0.8f)), AIAvoidanceState::kStored);
  struct Case {
    int32_t mode;
    uint32_t flags;
    float x;
  };
  const Case cases[] = {{0, 2, 0.2f}, {1, 2, 0.2f}, {2, 2, 0.8f}, {1, 0, 0.0f}, {1, 4, 0.0f}};
  for (const Case& c : cases) {
    request.flags = c.flags;
    state.combine(request, c.mode);
    EXPECT_NEAR(request.offset.x, c.x, 1e-6f) << "mode " << c.mode << " flags " << c.flags;
    EXPECT_EQ(state.getOffset().x, request.offset.x);
  }
}

TEST(AiAvoidance, SettingsFromTheCollection) {
  AiTestValues values;
  values.setInstances("ai_dev.avoidance", "avoidance", {"karts", "traps"});
  values.setFloat("ai_dev.avoidance.avoidance_1.max_response", 3.0f);
  values.setInt("ai_dev.avoidance.avoidance_1.priority", 2);
  values.setFloat("ai_dev.avoidance.self.radius", 1.25f);
  AIAvoidanceSettings settings;
  settings.load(values.publish());
  EXPECT_EQ(settings.get(AvoidanceCategory::kTraps, AvoidanceField::kMaxResponse), 3.0f);
  EXPECT_EQ(settings.get(AvoidanceCategory::kTraps, AvoidanceField::kPriority), 2.0f);
  EXPECT_EQ(settings.get(AvoidanceCategory::kKarts, AvoidanceField::kMaxResponse), 0.0f);
  EXPECT_EQ(settings.get(AvoidanceCategory::kStars, AvoidanceField::kMaxResponse), 0.0f);  // no instance
  EXPECT_EQ(settings.get(AvoidanceSelf::kRadius), 1.25f);
  EXPECT_EQ(settings.get(AvoidanceSelf::kTimeHorizon), 0.0f);
}
} // namespace
