// The chase camera's tuning pieces: the easing tables, parameter sets with their blends, and the
// camera shake's states.
#include "camera_audio/cameras/camera_easing.h"
#include "camera_audio/cameras/chase_camera_params.h"
#include "camera_test_values.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
float eased(uint32_t i, float t) {
  const float a = 2.0f, b = 6.0f;
  return (CameraEasing[i](&a, &b, t) - a) / (b - a);
}
} // namespace

TEST(CameraEasing, EveryFunctionRunsFromAToBAndTheVectorFormAgrees) {
  const float expo = std::exp2(-10.0f) / 2.0f;
  for (uint32_t i = 0; i < kEasingCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(eased(i, 0.0f), i == 6 ? expo : 0.0f, 1e-6f);
    EXPECT_NEAR(eased(i, 1.0f), i == 6 ? 1.0f - expo : 1.0f, 1e-6f);
    EXPECT_NEAR(eased(i, 0.5f), 0.5f, 1e-6f) << "every in-out curve passes the middle";
    const KtVector4 a{1.0f, 2.0f, 3.0f, 9.0f}, b{3.0f, 2.0f, -1.0f, 9.0f};
    KtVector4 out;
    Vec3Easing[i](&out, &a, &b, 0.3f);
    const float e = eased(i, 0.3f);
    EXPECT_NEAR(out.x, 1.0f + 2.0f * e, 1e-5f);
    EXPECT_NEAR(out.y, 2.0f, 1e-6f);
    EXPECT_NEAR(out.z, 3.0f - 4.0f * e, 1e-5f);
    EXPECT_EQ(out.w, 0.0f);
  }
  for (uint32_t i : {1u, 5u})
    for (float t : {0.1f, 0.25f, 0.4f}) EXPECT_NEAR(eased(i, t) + eased(i, 1.0f - t), 1.0f, 1e-6f) << "symmetric: " << i;
  EXPECT_NEAR(eased(1, 0.25f), 0.125f, 1e-6f);
  EXPECT_NEAR(eased(2, 0.25f), 0.0625f, 1e-6f);
}

class ChaseCameraSets : public ::testing::Test {
protected:
  void SetUp() override {
    values.setInstances("camera.chase3", "chaseparams2", {"default_slow", "boost"});
    values.setInstances("camera.chase3.low_performance_devices", "chaseparams2", {"default_slow"});
    values.chaseSet("camera.chase3", 0, "fov", "float", "55");
    values.chaseSet("camera.chase3", 0, "useBlendOut", "bool", "true");
    values.chaseSet("camera.chase3", 0, "blendType", "string", "linear_half");
    values.chaseSet("camera.chase3", 0, "shake", "string", "rumble");
    values.chaseSet("camera.chase3.low_performance_devices", 0, "fov", "float", "48");
    values.setInstances("camera.blends", "blend", {"linear_half"});
    values.blend(0, CameraTestValues::kLinear, 0.5f);
    values.setInstances("camera.shake", "shake", {"rumble", "once"});
    for (int slot : {0, 1}) {
      values.shake(slot, "magnitude", "float", "0.5");
      values.shake(slot, "speed", "float", "2");
      values.shake(slot, "duration", "float", "0.2");
    }
    values.shake(0, "loop", "bool", "true");
    values.shake(1, "blendOut", "string", "none");
    db = values.publish();
  }
  CameraTestValues values;
  const GameValueDatabase* db = nullptr;
};

TEST_F(ChaseCameraSets, ReadFieldsBlendsAndTheLowTierCollection) {
  ChaseCameraParams slow, low, missing;
  slow.load(db, 2, "camera.chase3", "default_slow");
  low.load(db, 0, "camera.chase3", "default_slow");
  missing.load(db, 2, "camera.chase3", "nowhere");
  EXPECT_EQ(slow.get(ChaseCameraParams::kFov), 55.0f);
  EXPECT_EQ(low.get(ChaseCameraParams::kFov), 48.0f) << "tier 0 reads \".low_performance_devices\"";
  EXPECT_EQ(slow.get(ChaseCameraParams::kUseBlendOut), 1.0f);
  EXPECT_EQ(slow.get(ChaseCameraParams::kBlendInDuration), 0.5f);
  EXPECT_STREQ(slow.getShakeName(), "rumble");
  EXPECT_STREQ(slow.getName(), "default_slow");
  EXPECT_FLOAT_EQ(slow.blendInWeight(0.25f), 0.5f);
  EXPECT_EQ(slow.blendInWeight(0.6f), 1.0f) << "past the duration";
  EXPECT_EQ(slow.blendOutWeight(0.2f), 1.0f) << "no blend-out instance: weight 1";
  // a missing set reads 0, names empty, weights 1
  EXPECT_EQ(missing.get(ChaseCameraParams::kFov), 0.0f);
  EXPECT_EQ(missing.get(99), 0.0f);
  EXPECT_STREQ(missing.getShakeName(), "");
  EXPECT_EQ(missing.blendInWeight(0.0f), 1.0f);
}

TEST_F(ChaseCameraSets, ShakesLoopUntilStoppedAndEndWithoutABlendOut) {
  KtVector4 offset;
  CameraShake looping;
  looping.load(db, "rumble");
  looping.start();
  float largest = 0.0f;
  for (int i = 0; i < 120; ++i) {
    looping.step(1.0f / 60.0f, offset);
    largest = std::fmax(largest, std::fabs(offset.x) + std::fabs(offset.y));
    EXPECT_LE(std::fabs(offset.x), 0.5f + 1e-6f);
    EXPECT_EQ(offset.z, 0.0f);
  }
  EXPECT_EQ(looping.getState(), CameraShake::kRunning) << "a looping shake outlasts its duration";
  EXPECT_GT(largest, 0.0f);
  looping.stop(false);
  looping.step(1.0f / 60.0f, offset);
  EXPECT_EQ(looping.getState(), CameraShake::kIdle) << "a blend-out of 0 goes idle in one step";

  CameraShake once;
  once.load(db, "once");
  once.start();
  for (int i = 0; i < 30 && once.getState() != CameraShake::kIdle; ++i) once.step(1.0f / 60.0f, offset);
  EXPECT_EQ(once.getState(), CameraShake::kIdle) << "a shake ends after its duration";
  once.step(1.0f / 60.0f, offset);
  EXPECT_EQ(offset.x, 0.0f);

  CameraShake nameless;
  nameless.load(db, "x");
  nameless.start();
  EXPECT_EQ(nameless.getState(), CameraShake::kIdle) << "no magnitude: never starts";
  // apply moves the position along the transform's own x and y axes
  KtMatrix4 m;
  m.col[0] = {0.0f, 0.0f, 1.0f, 0.0f};
  CameraShake moved;
  moved.load(db, "rumble");
  moved.start();
  moved.apply(m, 1.0f / 60.0f, 2.0f);
  EXPECT_EQ(m.col[3].x, 0.0f) << "x offset goes along +Z here";
}
