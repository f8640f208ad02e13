// The wheel hubs of the kart's pose: found by name, placed from the pose, probed by the
// physics object; a missing hub is never probed.
#include "kart_test_world.h"

#include "kart/presentation/kart_skinning_test.h"
#include "world/render/kt_skeleton_pose.h"
#include "world/render/standin/kt_skeleton_instance.h"

#include <cmath>
#include <vector>

namespace {
constexpr float kDt = 1.0f / 60.0f;

TEST_F(KartTestWorld, WheelsProbeUnderTheHubBonesOfThePose) {
  useDrivingTuning();
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  // Three hubs wider and longer than the box; the rear-left hub is missing.
  std::vector<const char*> names = {"root", "bone_hub_fl", "bone_hub_fr", "bone_hub_br", "bone_wheel_fl"};
  std::vector<int16_t> parents = {-1, 0, 0, 0, 1};
  KtSkeletonInstance skeleton(&KtMemorySystem::getDefault());
  ASSERT_EQ(skeleton.initialise(KtSkeletonDefinition{uint32_t(names.size()), names.data(), parents.data(), nullptr}), 0);
  KtSkeletonPose pose(&KtMemorySystem::getDefault());
  ASSERT_EQ(pose.bind(&skeleton), 0);
  pose.resetToBindPose();
  const KtVector4 hubs[3] = {{-0.8f, 0.1f, 1.2f, 1}, {0.8f, 0.1f, 1.2f, 1}, {0.8f, 0.1f, -1.2f, 1}};
  for (int h = 0; h < 3; ++h) pose.getLocalTransforms()[h + 1].translation = {hubs[h].x, hubs[h].y, hubs[h].z};
  pose.updateWorldMatrices();
  KartSkinningTest skinning;
  skinning.bindPose(&pose);
  EXPECT_EQ(skinning.hubBone[0], 1);
  EXPECT_EQ(skinning.hubBone[3], -1);
  KtVector4 out{9, 9, 9, 9};
  EXPECT_FALSE(skinning.getWheelPosition(0, out)) << "not placed yet";
  EXPECT_EQ(out.x, 9.0f);
  for (int w = 0; w < KartSkinningTest::kWheels; ++w) skinning.placeWheel(w);
  ASSERT_TRUE(skinning.getWheelPosition(1, out));
  EXPECT_NEAR(out.x, 0.8f, 1e-6f);
  EXPECT_EQ(out.w, 1.0f);
  EXPECT_FALSE(skinning.getWheelPosition(3, out));
  kart->skinning = &skinning;
  for (int i = 0; i < 30; ++i) drive(kDt);
  const KtMatrix4 body = kart->physics.getTransform();
  for (int w = 0; w < 3; ++w) {
    const KartWheelContact& contact = kart->physics.ground[w];
    ASSERT_EQ(contact.valid, 1) << w;
    const float x = body.col[3].x + hubs[w].x * body.col[0].x + hubs[w].z * body.col[2].x;
    const float z = body.col[3].z + hubs[w].x * body.col[0].z + hubs[w].z * body.col[2].z;
    EXPECT_NEAR(contact.point.x, x, 0.05f) << w;
    EXPECT_NEAR(contact.point.z, z, 0.05f) << w;
  }
  EXPECT_EQ(kart->physics.ground[3].valid, 0) << "a wheel without a hub is never probed";
  EXPECT_EQ(kart->physics.inAir, 0) << "three wheels carry the kart";
  kart->skinning = nullptr;
}

} // namespace
