// The wheel hubs of the kart's pose: found by name, placed from the pose, probed by the
// physics object; a missing hub is never probed.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "kart/presentation/kart_wheel_hubs.h"
#include "support/kt_test_step.h"
#include "world/render/kt_pose_component.h"
#include "render/skinning/kt_skeleton_pose.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <cmath>
#include <string>
#include <vector>

namespace {
using kt_test::kDt;

// Builds small skeletons in memory, hands their poses to the wheel-hub code and checks where the
// kart's ground contacts land. The first test binds a KartWheelHubs by hand, places its wheels and
// plugs it into the kart; the second leaves the kart to find the pose among its object's children.
// Both drive thirty steps, then carry each expected hub offset through the body's transform and
// compare it with the contact. The hubs, poses and stub are locals that the kart only points at,
// so each test detaches them at its end.
TEST_F(KartTestWorld, WheelsProbeUnderTheHubBonesOfThePose) {
  useDrivingTuning();
  Kart* kart = spawn(0, &entrants[0]);
  ASSERT_NE(kart, nullptr);
  // Three hubs wider and longer than the box; the rear-left hub is missing.
  std::vector<const char*> names = {"root", "bone_hub_fl", "bone_hub_fr", "bone_hub_br", "bone_wheel_fl"};
  // Indexed like the names: -1 marks the root, the three hubs hang off it, and the wheel bone
  // hangs off the front-left hub.
  std::vector<int16_t> parents = {-1, 0, 0, 0, 1};
  KtSkeletonInstance skeleton(&KtMemorySystem::getDefault());
  ASSERT_EQ(skeleton.initialise(KtSkeletonDefinition{uint32_t(names.size()), names.data(), parents.data(), nullptr}), 0);
  KtSkeletonPose pose(&KtMemorySystem::getDefault());
  ASSERT_EQ(pose.bind(&skeleton), 0);
  pose.resetToBindPose();
  // Front-left, front-right, back-right: the order of bones 1 to 3 and of wheels 0 to 2, so one
  // index serves both loops below.
  const KtVector4 hubs[3] = {{-0.8f, 0.1f, 1.2f, 1}, {0.8f, 0.1f, 1.2f, 1}, {0.8f, 0.1f, -1.2f, 1}};
  for (int h = 0; h < 3; ++h) pose.getLocalTransforms()[h + 1].translation = {hubs[h].x, hubs[h].y, hubs[h].z};
  // The local translations were written directly, so the world matrices must be brought up to date
  // before the wheels are placed.
  pose.updateWorldMatrices();
  KartWheelHubs skinning;
  skinning.bindPose(&pose);
  // A bone index, not a wheel index: the root takes 0, so the front-left hub is 1, and -1 stands
  // for a hub the skeleton lacks.
  EXPECT_EQ(skinning.hubBone[0], 1);
  EXPECT_EQ(skinning.hubBone[3], -1);
  // The nines are a sentinel: a failed query must leave the caller's vector as it was.
  KtVector4 out{9, 9, 9, 9};
  EXPECT_FALSE(skinning.getWheelPosition(0, out)) << "not placed yet";
  EXPECT_EQ(out.x, 9.0f);
  // Wheel 3 is placed as well, to show that a missing hub is tolerated and still yields no
  // position.
  for (int w = 0; w < KartWheelHubs::kWheels; ++w) skinning.placeWheel(w);
  ASSERT_TRUE(skinning.getWheelPosition(1, out));
  EXPECT_NEAR(out.x, 0.8f, 1e-6f);
  EXPECT_EQ(out.w, 1.0f);
  EXPECT_FALSE(skinning.getWheelPosition(3, out));
  KartTestAccess::skinning(*kart) = &skinning;
  for (int i = 0; i < 30; ++i) drive(kDt);
  const KtMatrix4 body = kart->getPhysics().getTransform();
  for (int w = 0; w < 3; ++w) {
    const KartWheelContact& contact = kart->getPhysics().ground[w];
    ASSERT_EQ(contact.valid, 1) << w;
    // Body position plus the offset along its x and z axes: unrotated, wheel 1 lands 0.8 to the
    // side and 1.2 ahead. The hub's height is left out because only the ground position is
    // compared.
    const float x = body.col[3].x + hubs[w].x * body.col[0].x + hubs[w].z * body.col[2].x;
    const float z = body.col[3].z + hubs[w].x * body.col[0].z + hubs[w].z * body.col[2].z;
    EXPECT_NEAR(contact.point.x, x, 0.05f) << w;
    EXPECT_NEAR(contact.point.z, z, 0.05f) << w;
  }
  EXPECT_EQ(kart->getPhysics().ground[3].valid, 0) << "a wheel without a hub is never probed";
  EXPECT_EQ(kart->getPhysics().inAir, 0) << "three wheels carry the kart";
  // The kart outlives this local, so the pointer is cleared before the hubs are destroyed.
  KartTestAccess::skinning(*kart) = nullptr;
}


// A pose component of the kart's object standing in for the animation network.
class PoseStub : public KtPoseComponent {
public:
  KtSkeletonPose* getPose() override { return pose; }
  // Not owned; null stands for a component that has no pose to give.
  KtSkeletonPose* pose = nullptr;
};

// On its first frame the kart takes the wheel hubs of its object's pose: only a pose with hub
// bones replaces the box's corners; deactivating lets go of the pose (its component may go first).
TEST_F(KartTestWorld, TheKartTakesItsWheelHubsFromThePoseOfItsObject) {
  useDrivingTuning();
  struct Case {
    const char* what;
    bool component;                  // a pose component among the object's children
    std::vector<const char*> bones;  // empty: the component has no pose
    bool bound;
  };
  const Case cases[] = {
      {"the rig's four hubs", true, {"chassis", "bone_hub_fl", "bone_hub_fr", "bone_hub_br", "bone_hub_bl"}, true},
      {"a pose without hubs", true, {"chassis", "leftLeg"}, false},
      {"a component without a pose", true, {}, false},
      {"no pose component", false, {}, false},
  };
  // They differ from the box by 0.2 and 0.3, well beyond the 0.05 tolerance, so contacts from the
  // wrong source cannot pass.
  const float hx = 0.8f, hz = 1.2f;  // wider and longer than the box's corners (0.6, 0.9)
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Kart* kart = spawn(0, &entrants[0]);
    ASSERT_NE(kart, nullptr);
    KtSkeletonInstance skeleton(&KtMemorySystem::getDefault());
    KtSkeletonPose pose(&KtMemorySystem::getDefault());
    PoseStub stub;
    if (!c.bones.empty()) {
      // Every bone starts as a child of bone 0, then the root's own entry becomes -1.
      std::vector<int16_t> parents(c.bones.size(), 0);
      parents[0] = -1;
      ASSERT_EQ(skeleton.initialise(KtSkeletonDefinition{uint32_t(c.bones.size()), c.bones.data(), parents.data(), nullptr}), 0);
      ASSERT_EQ(pose.bind(&skeleton), 0);
      pose.resetToBindPose();
      for (size_t b = 1; b < c.bones.size(); ++b) {
        const std::string name = c.bones[b];
        // The last letter gives the side and the one before it the end: "bone_hub_bl" yields x
        // -0.8 and z -1.2.
        const float x = name.back() == 'l' ? -hx : hx, z = name[name.size() - 2] == 'f' ? hz : -hz;
        pose.getLocalTransforms()[b].translation = {x, 0.0f, z};
      }
      pose.updateWorldMatrices();
      stub.pose = &pose;
    }
    KtGameComponentHierarchy* object = kart->getGameObject();
    ASSERT_NE(object, nullptr);
    KtGameComponent** saved = object->children;
    const uint32_t savedCount = object->childCount;
    std::vector<KtGameComponent*> children(saved, saved + savedCount);
    if (c.component) children.push_back(&stub);
    stub.parent = object;
    // The object now points into the vector's storage, so the vector must not grow until the saved
    // array is back.
    object->children = children.data();
    object->childCount = static_cast<uint32_t>(children.size());
    for (int i = 0; i < 30; ++i) drive(kDt);
    EXPECT_EQ(KartTestAccess::skinning(*kart) == &KartTestAccess::rig(*kart), c.bound);
    EXPECT_EQ(kart->getPhysics().inAir, 0);
    const KtMatrix4 body = kart->getPhysics().getTransform();
    const float wx = c.bound ? hx : 0.6f, wz = c.bound ? hz : 0.9f;
    for (int w = 0; w < KartWheelHubs::kWheels; ++w) {
      const KartWheelContact& contact = kart->getPhysics().ground[w];
      ASSERT_EQ(contact.valid, 1) << w;
      // Wheels run front-left, front-right, back-right, back-left: 0 and 3 are on the left, 0 and
      // 1 in front.
      const float lx = w == 0 || w == 3 ? -wx : wx, lz = w < 2 ? wz : -wz;
      EXPECT_NEAR(contact.point.x, body.col[3].x + lx * body.col[0].x + lz * body.col[2].x, 0.05f) << w;
      EXPECT_NEAR(contact.point.z, body.col[3].z + lx * body.col[0].z + lz * body.col[2].z, 0.05f) << w;
    }
    EXPECT_EQ(kart->deactivate(), 0);
    EXPECT_EQ(KartTestAccess::skinning(*kart), nullptr) << "the pose is let go";
    EXPECT_EQ(KartTestAccess::rig(*kart).pose, nullptr);
    // The original array returns before the kart is removed, so its removal never walks the local
    // vector or the stub.
    object->children = saved;
    object->childCount = savedCount;
    remove(kart);
  }
}

} // namespace
