// The remote kinematic object's smoothing: the history in time order and trimmed, the prediction
// from the mean state, and the blend that jumps when far off and settles when close.
#include "network/net_kinematic_smoothing.h"

#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
NetKinematicState at(float time, float x, float vx = 0.0f, bool snap = false) {
  NetKinematicState s;
  s.time = time;
  s.position = {x, 0.0f, 0.0f, 0.0f};
  s.velocity = {vx, 0.0f, 0.0f, 0.0f};
  s.flag = snap;
  return s;
}

NetKinematicSmoothing made(float factor = 2.0f, float span = 1.0f) {
  NetKinematicSmoothing smoothing(kNetSmoothOilSplat);
  EXPECT_EQ(smoothing.initialise(), 0);
  NetKinematicSmoothing::Settings s;
  s.positionFactor = factor;
  s.maxRecordedState = span;
  s.maxBlendDistance = 10.0f;
  s.maxPredictionTime = 0.5f;
  s.orientationFactor = 2.0f;
  smoothing.setSettings(s);
  return smoothing;
}
} // namespace

// Late states land in time order; the history keeps at most nine and at most its time span,
// never fewer than two; the prediction is the mean position moved on by the newest velocity.
TEST(NetKinematicSmoothing, TheHistoryIsTimeOrderedTrimmedAndPredictsFromItsMean) {
  NetKinematicSmoothing smoothing = made();
  KtVector4 out{7.0f, 7.0f, 7.0f, 7.0f};
  EXPECT_EQ(smoothing.getPosition(out), 0) << "nothing received yet";
  EXPECT_EQ(out.x, 7.0f);
  ASSERT_EQ(smoothing.addState(at(0.2f, 2.0f, 1.0f)), 0);
  ASSERT_EQ(smoothing.addState(at(0.0f, 0.0f, 1.0f)), 0);  // late
  smoothing.update({1.0f, 0.0f, 0.0f, 0.0f}, 0.1f, 0.1f);
  EXPECT_FLOAT_EQ(smoothing.predicted().x, 1.0f) << "mean 1 at mean time 0.1";
  smoothing.update({1.0f, 0.0f, 0.0f, 0.0f}, 0.1f, 0.4f);
  EXPECT_FLOAT_EQ(smoothing.predicted().x, 1.3f) << "0.3 s on at 1 a second";
  smoothing.update({1.0f, 0.0f, 0.0f, 0.0f}, 0.1f, 5.0f);
  EXPECT_FLOAT_EQ(smoothing.predicted().x, 1.5f) << "no further than the longest prediction";
  for (int i = 2; i < 12; ++i) ASSERT_EQ(smoothing.addState(at(0.05f * static_cast<float>(i), 0.0f)), 0);
  EXPECT_EQ(smoothing.count(), NetKinematicSmoothing::kMaxStates);
  NetKinematicSmoothing spanned = made(2.0f, 0.0f);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(spanned.addState(at(static_cast<float>(i), 0.0f)), 0);
  EXPECT_EQ(spanned.count(), 2u) << "a zero span still keeps two";
}

// A frame moves factor x dt of the way; an error past the blend distance jumps, one under 0.1 m
// settles; a snap state (at rest) is its own prediction, with no motion carried on.
TEST(NetKinematicSmoothing, TheBlendMovesPartWayJumpsWhenFarAndSettlesWhenClose) {
  struct Case {
    const char* name;
    float current, dt, expected;
  } const cases[] = {
      {"part way: 2 a second for 0.1 s", 0.0f, 0.1f, 0.8f},
      {"far: jumps", -20.0f, 0.1f, 4.0f},
      {"close: settles", 3.95f, 0.1f, 4.0f},
      {"a long frame is clamped to the whole way", 0.0f, 2.0f, 4.0f},
  };
  for (const Case& c : cases) {
    NetKinematicSmoothing smoothing = made();
    ASSERT_EQ(smoothing.addState(at(1.0f, 4.0f, 3.0f, true)), 0);
    smoothing.update({c.current, 0.0f, 0.0f, 0.0f}, c.dt, 1.5f);
    KtVector4 out;
    ASSERT_EQ(smoothing.getPosition(out), 1) << c.name;
    EXPECT_NEAR(out.x, c.expected, 1e-5f) << c.name;
    EXPECT_EQ(out.w, 1.0f) << c.name;
  }
}

TEST(NetKinematicSmoothing, ANonFiniteStateIsRefusedAndTheHistoryKept) {
  KtCaptureLog log;
  NetKinematicSmoothing smoothing = made();
  ASSERT_EQ(smoothing.addState(at(0.0f, 1.0f)), 0);
  const float bad = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(smoothing.addState(at(bad, 1.0f)), KtErr::kInvalid);
  EXPECT_EQ(smoothing.addState(at(0.5f, bad)), KtErr::kInvalid);
  EXPECT_EQ(smoothing.addState(at(0.5f, 1.0f, std::numeric_limits<float>::infinity())), KtErr::kInvalid);
  EXPECT_EQ(smoothing.count(), 1u);
  EXPECT_NE(log.text().find("non-finite state is refused"), std::string::npos);
}

// The axes turn toward the newest state's orientation at their own rate (all the way on a jump);
// a position within 0.1 does not settle while an axis is still turned past pi/100; before any
// state there is no transform, and a rotation that is not a number is refused like any other
// non-finite state.
TEST(NetKinematicSmoothing, TheAxesTurnTowardTheNewestOrientationAtTheirOwnRate) {
  const float half = std::sqrt(0.5f);
  struct Case {
    const char* name;
    float current, dt, turned;  // degrees about the up axis after the frame
    float x;  // position after the frame
  } const cases[] = {
      {"part way: a fifth of 90 degrees", 0.0f, 0.1f, 18.0f, 0.8f},
      {"far: jumps and turns all the way", -20.0f, 0.1f, 90.0f, 4.0f},
      {"close but turned: no settling", 3.95f, 0.1f, 18.0f, 3.96f},
  };
  for (const Case& c : cases) {
    NetKinematicSmoothing smoothing = made();
    KtMatrix4 out;
    EXPECT_EQ(smoothing.getTransform(out), 0) << c.name;
    NetKinematicState yawed = at(1.0f, 4.0f, 0.0f, true);
    yawed.orientation = {0.0f, half, 0.0f, half};  // 90 degrees about y
    ASSERT_EQ(smoothing.addState(yawed), 0);
    KtMatrix4 current;
    current.col[3] = {c.current, 0.0f, 0.0f, 1.0f};
    smoothing.updateTransform(current, c.dt, 1.5f);
    ASSERT_EQ(smoothing.getTransform(out), 1) << c.name;
    // forward (z) turned toward +x
    EXPECT_NEAR(std::atan2(out.col[2].x, out.col[2].z) * 57.29578f, c.turned, 0.05f) << c.name;
    EXPECT_NEAR(out.col[1].y, 1.0f, 1e-5f) << c.name;
    KtVector4 position;
    ASSERT_EQ(smoothing.getPosition(position), 1);
    EXPECT_EQ(out.col[3].x, position.x) << c.name;
    EXPECT_NEAR(position.x, c.x, 1e-4f) << c.name;
    EXPECT_EQ(out.col[3].w, 1.0f) << c.name;
  }
  KtCaptureLog log;
  NetKinematicSmoothing smoothing = made();
  NetKinematicState bad = at(0.0f, 1.0f);
  bad.orientation.w = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(smoothing.addState(bad), KtErr::kInvalid);
  EXPECT_EQ(smoothing.count(), 0u);
}

// The prediction: the mean position moved on to now by the newest state's velocity (or, asked
// for, the mean of the velocities between states); a snap-flagged newest state is its own
// prediction at rest in both modes; states under 0.0001 s apart give no velocity sample.
TEST(NetKinematicSmoothing, ThePredictionFollowsTheVelocityModeAndTheSnapFlag) {
  struct Case {
    const char* name;
    bool meanVelocity;
    std::vector<NetKinematicState> states;
    float now, predicted;
  };
  const Case cases[] = {
      {"one state: along its own velocity", false, {at(1.0f, 2.0f, 3.0f)}, 1.2f, 2.6f},
      {"one state, mean velocity: none to average", true, {at(1.0f, 2.0f, 3.0f)}, 1.2f, 2.0f},
      {"mean velocity of two samples", true, {at(1.0f, 0.0f), at(1.1f, 1.0f), at(1.2f, 3.0f)}, 1.2f, 4.0f / 3.0f + 1.5f},
      {"0.00005 s apart: no velocity", true, {at(1.0f, 0.0f), at(1.00005f, 1.0f)}, 1.3f, 0.5f},
      {"snap-flagged newest: exact, at rest", false, {at(1.0f, 0.0f, 5.0f), at(1.1f, 7.0f, 5.0f, true)}, 1.4f, 7.0f},
      {"snap-flagged newest, mean velocity", true, {at(1.0f, 0.0f, 5.0f), at(1.1f, 7.0f, 5.0f, true)}, 1.4f, 7.0f},
      {"the prediction limit", false, {at(1.0f, 0.0f, 2.0f)}, 9.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NetKinematicSmoothing smoothing(kNetSmoothBalloon, c.meanVelocity);
    NetKinematicSmoothing::Settings s;
    s.maxPredictionTime = 0.5f;
    smoothing.setSettings(s);
    for (const NetKinematicState& state : c.states) ASSERT_EQ(smoothing.addState(state), 0);
    smoothing.update(KtVector4{}, 0.016f, c.now);
    EXPECT_NEAR(smoothing.predicted().x, c.predicted, 1e-4f);
  }
}

TEST(NetKinematicSmoothing, TheDefaultsHoldBeforeTheSettingsAreLoaded) {
  const NetKinematicSmoothing smoothing(kNetSmoothOilSplat);
  const NetKinematicSmoothing::Settings& s = smoothing.settings();
  EXPECT_EQ(s.maxPredictionTime, 5.0f);
  EXPECT_EQ(s.maxRecordedState, 1.0f);
  EXPECT_EQ(s.positionFactor, 1.0f);
  EXPECT_EQ(s.orientationFactor, 1.0f);
  EXPECT_EQ(s.maxBlendDistance, 100.0f);
}

// The axis error of two nearly equal rotations is a small finite angle, never a NaN from an arc
// cosine of a dot product rounded past 1.
TEST(NetKinematicSmoothing, NearlyEqualRotationsHaveASmallFiniteAxisError) {
  const KtQuaternion a{0.0f, 0.0f, 0.0f, 1.0f};
  const KtQuaternion b{1e-7f, 0.0f, 0.0f, 1.0f};
  const float error = NetKinematicSmoothing::axisAngleError(a, b);
  EXPECT_TRUE(std::isfinite(error));
  EXPECT_LT(error, 1e-3f);
  const float half = std::sqrt(0.5f);
  EXPECT_NEAR(NetKinematicSmoothing::axisAngleError(a, {0.0f, half, 0.0f, half}), 1.5707964f, 1e-4f);
}
