// The chase logic: how the fast layer's weight follows speed, the frame-step cap, the boost
// layers, the tilt limit, the obstruction pull and the snap after a reset.
#include "camera_audio/cameras/camera_chase_component.h"
#include "camera_test_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
constexpr float kPi = 3.14159265358979f;

class ChaseCameraLogic : public ::testing::Test {
protected:
  void SetUp() override {
    values.setInstances("camera.chase3", "chaseparams2", {"default_slow", "default_fast", "boost_tiny", "boost"});
    for (int slot = 0; slot < 4; ++slot) {
      values.chaseSet("camera.chase3", slot, "cam_pos_offset_y", "float", "2");
      values.chaseSet("camera.chase3", slot, "cam_pos_offset_z", "float", slot == 1 ? "-8" : "-5");
      values.chaseSet("camera.chase3", slot, "look_at_offset_z", "float", "3");
      values.chaseSet("camera.chase3", slot, "fov", "float", slot == 1 ? "70" : "60");
      values.chaseSet("camera.chase3", slot, "rotationDamping", "float", "1");
      values.chaseSet("camera.chase3", slot, "minTiltAngle", "float", "-20");
      values.chaseSet("camera.chase3", slot, "maxTiltAngle", "float", "20");
    }
    for (int slot : {2, 3}) {
      values.chaseSet("camera.chase3", slot, "blendType", "string", "in");
      values.chaseSet("camera.chase3", slot, "blendOut", "string", "out");
      values.chaseSet("camera.chase3", slot, "useBlendOut", "bool", "true");
    }
    values.setInstances("camera.blends", "blend", {"in", "out"});
    values.blend(0, CameraTestValues::kLinear, 0.5f);
    values.blend(1, "2,1,0,-1", 1.0f);  // 1 down to 0
    values.setFloat("camera.chase3.damping.forwardsCam.lengthIncrease", 1.0f);
    values.setFloat("camera.chase3.damping.forwardsCam.lengthDecrease", 4.0f);
    values.setCurve("camera.chase3.damping.forwardsCam.kartSpeedPercentEffect", "0.5,0.5,0.5,0.5");
    db = values.publish();
    component.setUp(db, 2);
    kart.hasKart = true;
  }
  CameraLogicChase3& chase() { return component.chase(); }

  CameraTestValues values;
  const GameValueDatabase* db = nullptr;
  CameraChaseComponent component;
  ChaseKartState kart;
};

float probeBlocked(void* context, const KtVector4&, const KtVector4&) { return *static_cast<float*>(context); }
} // namespace

TEST_F(ChaseCameraLogic, TheFastWeightFollowsSpeedWithTheStepCappedAtATenth) {
  struct Case {
    float dt, speed, startWeight, expected;
  } cases[] = {
      {1.0f / 60.0f, 1.0f, 0.0f, 0.1f},                          // s = 1 - 0.9
      {0.05f, 1.0f, 0.0f, 1.0f - std::pow(0.9f, 3.0f)},
      {0.5f, 1.0f, 0.0f, 1.0f - std::pow(0.9f, 6.0f)},           // 0.5 s acts as 0.1 s
      {1.0f / 60.0f, 0.0f, 0.5f, 0.45f},
      {1.0f / 60.0f, 0.0f, 0.011f, 0.0f},                        // below 0.01 becomes 0
  };
  for (const Case& c : cases) {
    chase().fastWeight = c.startWeight;
    kart.speedRatioA = c.speed;
    chase().updateWith(c.dt, kart);
    EXPECT_NEAR(chase().fastWeight, c.expected, 1e-5f) << c.dt << " " << c.speed;
  }
  // the slow and fast layers blend by that weight: fov 60 and 70
  chase().fastWeight = 1.0f;
  kart.speedRatioA = 1.0f;
  chase().updateWith(1.0f / 60.0f, kart);
  EXPECT_NEAR(chase().fieldOfView, 70.0f, 1e-3f);
}

TEST_F(ChaseCameraLogic, BoostsPickTheirLayerAndARenewedBoostContinuesItsBlend) {
  chase().updateWith(1.0f / 60.0f, kart);  // the first frame snaps
  kart.boosting = true;
  kart.boostKinds = 0x10 | 0x02;
  kart.boostApplied = true;
  kart.boostValues[1] = 2.0f;
  chase().updateWith(0.1f, kart);
  ChaseCameraToggleLayer& tiny = chase().toggles[CameraLogicChase3::kToggleBoostTiny];
  EXPECT_TRUE(tiny.isActive()) << "0x10 wins over 0x02";
  EXPECT_FALSE(chase().toggles[CameraLogicChase3::kToggleBoost].isActive());
  EXPECT_EQ(tiny.holdTime, 2.0f);
  EXPECT_NEAR(tiny.weight(), 0.2f, 1e-4f);
  // the boost ends half blended in: the layer fades out over its hold time
  kart.boosting = false;
  kart.boostApplied = false;
  chase().updateWith(0.1f, kart);
  chase().updateWith(0.1f, kart);
  EXPECT_FALSE(tiny.isActive());
  EXPECT_GT(tiny.weight(), 0.0f);
  // renewed while fading: the blend-in resumes from where the fade-out has got to
  const float outClock = tiny.blendOutClock;
  kart.boosting = kart.boostApplied = true;
  kart.boostValues[1] = 3.0f;
  chase().updateWith(0.1f, kart);
  EXPECT_TRUE(tiny.isActive());
  EXPECT_EQ(tiny.holdTime, 3.0f);
  EXPECT_NEAR(tiny.blendInClock, (1.0f - outClock / 1.0f) * 0.5f + 0.1f, 1e-4f);
}

TEST_F(ChaseCameraLogic, FollowsAPitchOnlyToTheTiltLimit) {
  const float pitch = 40.0f * kPi / 180.0f;  // nose down
  kart.frame.col[2] = {0.0f, -std::sin(pitch), std::cos(pitch), 0.0f};
  kart.frame.col[1] = {0.0f, std::cos(pitch), std::sin(pitch), 0.0f};
  kart.speedRatioA = 0.0f;  // the slow layer alone
  chase().updateWith(1.0f / 60.0f, kart);
  // offset (0, 2, -5) in a frame pitched 20 degrees nose down
  const float limited = 20.0f * kPi / 180.0f;
  const KtVector4 p = component.chase().transform.col[3];
  EXPECT_NEAR(p.y, 2.0f * std::cos(limited) + 5.0f * std::sin(limited), 1e-3f);
  EXPECT_NEAR(p.z, 2.0f * std::sin(limited) - 5.0f * std::cos(limited), 1e-3f);
}

TEST_F(ChaseCameraLogic, BlockedProbesEaseThePullInAndClearProbesLetItOut) {
  float fraction = 0.3f;
  chase().setProbe(&probeBlocked, &fraction);
  chase().updateWith(1.0f / 60.0f, kart);  // snap: nothing probed
  EXPECT_EQ(chase().pull, 1.0f);
  kart.speedRatioB = 0.5f;
  // the first blocked probe pulls in at "lengthDecrease" 4 x the speed curve's 0.5: t = 0.05 x 2,
  // and the quadratic in-out curve at 0.1 is 0.02
  chase().updateWith(0.05f, kart);
  EXPECT_NEAR(chase().pull, 1.0f - 0.7f * 0.02f, 1e-5f);
  // no closer than before: "lengthIncrease" 1, t = 0.05, e = 0.005
  chase().updateWith(0.05f, kart);
  EXPECT_NEAR(chase().pull, 0.986f + (0.3f - 0.986f) * 0.005f, 1e-5f);
  // then on at that rate, toward 0.3
  float expected = chase().pull;
  for (int i = 0; i < 100; ++i) {
    chase().updateWith(0.05f, kart);
    expected += (0.3f - expected) * 0.005f;
  }
  EXPECT_NEAR(chase().pull, expected, 1e-4f) << "all five blocked at 0.3";
  fraction = 1.0f;
  for (int i = 0; i < 5; ++i) chase().updateWith(0.05f, kart);
  const float cleared = chase().pull;
  for (int i = 0; i < 20; ++i) chase().updateWith(0.05f, kart);
  EXPECT_GT(chase().pull, cleared + 0.01f) << "cleared probes let it out";
  // a reset snaps the next frame and clears the probes
  fraction = 0.3f;
  for (int i = 0; i < 10; ++i) chase().updateWith(0.05f, kart);
  component.resetLogics();
  chase().updateWith(0.05f, kart);
  EXPECT_EQ(chase().pull, 1.0f);
  for (float f : chase().fractions) EXPECT_EQ(f, 1.0f);
  EXPECT_EQ(chase().snap, 0);
}
