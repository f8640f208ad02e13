// Models tied to a skeleton: animated collision (bodies chase their bones) and physics models
// (bones follow their bodies), over a pose kept by a sibling component.
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_document.h"
#include "base/xml/kt_xml_reader.h"
#include "kt_rigid_body_model_builder.h"
#include "physics/components/kt_animated_collision_component.h"
#include "physics/components/kt_animated_collision_module.h"
#include "physics/components/kt_physics_assets.h"
#include "physics/components/kt_physics_model_component.h"
#include "physics/components/kt_physics_model_instance.h"
#include "physics/components/kt_physics_module_fixture.h"
#include "physics/components/kt_physics_property_store.h"
#include "physics/kt_physics_object.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "world/render/kt_model_component.h"
#include "world/render/standin/kt_skeleton_instance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// A sibling that keeps a pose: a root and, under it, bone0 ... bone4 in a row along x.
class PoseHolder : public KtGameComponent, public KtIPoseContainer {
  KT_DECLARE_TYPE()

public:
  PoseHolder() : skeleton(&KtMemorySystem::getDefault()) {
    EXPECT_EQ(skeleton.resize(6), 0);
    skeleton.setBone(0, "root", -1);
    static const char* const names[5] = {"bone0", "bone1", "bone2", "bone3", "bone4"};
    for (uint32_t b = 1; b < 6; ++b) {
      skeleton.setBone(b, names[b - 1], 0);
      KtMatrix4 local;
      local.col[3] = KtVector4{static_cast<float>(b), 2.0f, 0.0f, 1.0f};
      skeleton.setLocalMatrix(b, local);
    }
    skeleton.updateWorldMatrices();
  }
  void* getInterface(const KtObjectTypeInfo* type) override {
    return type == &KtIPoseContainer::s_typeInfo ? static_cast<KtIPoseContainer*>(this) : nullptr;
  }
  KtSkeletonInstance* getPose() override { return &skeleton; }
  void markPoseDirty() override {}
  KtSkeletonInstance skeleton;
};
KT_DEFINE_TYPE(PoseHolder, "PoseHolder", &KtGameComponent::s_typeInfo);

const char* const kTemplates = R"(<templates count="2">
  <template name="Animated">
    <components size="3">
      <component name="root" type="WorldObject">
        <component name="pose" type="PoseHolder"/>
        <component name="collision" type="AnimCollision"/>
      </component>
    </components>
    <defaults><values name="collision"><value name="guid" type="assetguid" value="31"/></values></defaults>
  </template>
  <template name="Swinging">
    <components size="3">
      <component name="root" type="WorldObject">
        <component name="pose" type="PoseHolder"/>
        <component name="model" type="PhysicsModel"/>
      </component>
    </components>
    <defaults><values name="model"><value name="guid" type="assetguid" value="31"/></values></defaults>
  </template>
</templates>)";

// Five small boxes where bone0 ... bone4 are (attachments "hub_bone<i>"), and a sixth whose
// attachment has no '_'.
std::vector<uint8_t> bonesFile() {
  KtModelSource model;
  model.name = "limbs";
  for (int i = 0; i < 6; ++i) {
    KtModelShapeSource box;
    box.type = 0;
    box.params[0] = box.params[1] = box.params[2] = 0.2f;
    box.params[3] = 1.0f;
    box.shapeTemplate = "limb";
    KtModelBodySource body;
    body.name = "limb";
    body.attachment = i < 5 ? "hub_bone" + std::to_string(i) : "loose";
    body.hasTransform = true;
    body.transform[12] = static_cast<float>(i + 1);
    body.transform[13] = 2.0f;
    body.shapes.push_back(box);
    model.bodies.push_back(body);
  }
  return KtRigidBodyModelBuilder::write({model});
}

} // namespace

class BoneBound : public KtPhysicsModuleTest {
protected:
  void SetUp() override {
    KtPhysicsModuleTest::SetUp();
    poseFactory.owner = &KtMemorySystem::getDefault();
    ASSERT_EQ(defs.registerComponentFactory(&poseFactory, &KtMemorySystem::getDefault()), 0);
    ASSERT_EQ(animation.initialiseWith(&heap, &world(), &defs), 0);
    loadPropertyTemplates(R"(<P><TEMPLATESHAPEPROPS id="limb" massSource="d100"/></P>)");
    addModelAsset(31, bonesFile());
    ASSERT_EQ(readTemplates(kTemplates), 0);
  }
  void TearDown() override {
    for (KtGameComponentHierarchy* root : roots) EXPECT_EQ(defs.destroyInstance(root), 0);
    roots.clear();
    EXPECT_EQ(animation.getAnimatedCount(), 0u);
    EXPECT_EQ(animation.shutdown(), 0);
    KtPhysicsModuleTest::TearDown();
  }
  KtGameComponentHierarchy* make(const char* tmpl) {
    KtGameComponentHierarchy* root = build(tmpl);
    EXPECT_NE(root, nullptr) << lastCode;
    if (root != nullptr) {
      EXPECT_EQ(root->activate(), 0);
    }
    return root;
  }
  static PoseHolder* poseOf(KtGameComponentHierarchy* root) { return static_cast<PoseHolder*>(root->children[0]); }

  KtGameComponentFactoryOf<PoseHolder> poseFactory;
  KtAnimatedCollisionModule animation;
};

TEST_F(BoneBound, AnimatedBodiesChaseTheirBonesByVelocities) {
  KtGameComponentHierarchy* root = make("Animated");
  ASSERT_NE(root, nullptr);
  auto* collision = static_cast<KtAnimatedCollisionComponent*>(root->children[1]);
  const KtPhysicsModelInstance* instance = collision->getModel().getInstance();
  ASSERT_EQ(instance->getBodyCount(), 6u);
  EXPECT_EQ(collision->getModel().getBone(0), 1);
  EXPECT_EQ(collision->getModel().getBone(5), -1) << "an attachment without '_' binds nothing";
  EXPECT_EQ(animation.getAnimatedCount(), 1u);
  // bone2 moves up by 1: its body is sent there in one step of 0.1 s
  KtSkeletonInstance& pose = poseOf(root)->skeleton;
  KtMatrix4 local = pose.getLocalMatrices()[3];
  local.col[3].y += 1.0f;
  pose.setLocalMatrix(3, local);
  pose.updateWorldMatrices();
  animation.drive(0.1f);
  KtVector4 v;
  instance->getBody(2).body->getLinearVelocity(v);
  EXPECT_NEAR(v.y, 10.0f, 1e-3f);
  EXPECT_NEAR(v.x, 0.0f, 1e-3f);
  instance->getBody(0).body->getLinearVelocity(v);
  EXPECT_NEAR(v.y, 0.0f, 1e-4f) << "bones that stayed give nothing";
  instance->getBody(5).body->getLinearVelocity(v);
  EXPECT_EQ(v.y, 0.0f) << "never driven";
  animation.drive(0.0f);
  instance->getBody(2).body->getLinearVelocity(v);
  EXPECT_EQ(v.y, 0.0f) << "a frame of dt 0 leaves zero velocities";
  // teleporting the object moves every body by one delta
  KtMatrix4 before;
  KtMatrix4 after;
  instance->getBody(5).body->getTransform(before);
  auto* object = static_cast<KtWorldObjectComponent*>(root);
  object->transform.col[3] = KtVector4{0.0f, 0.0f, 7.0f, 1.0f};
  object->notifyListeners();
  instance->getBody(5).body->getTransform(after);
  EXPECT_NEAR(after.col[3].z - before.col[3].z, 7.0f, 1e-5f);
  EXPECT_NEAR(after.col[3].x, before.col[3].x, 1e-5f);
}

TEST_F(BoneBound, BonesFollowTheirBodiesWithOneSkeletonUpdateAFrame) {
  KtGameComponentHierarchy* root = make("Swinging");
  ASSERT_NE(root, nullptr);
  auto* model = static_cast<KtPhysicsModelComponent*>(root->children[1]);
  for (int f = 0; f < 3; ++f) frame(1.0 / 30.0);
  const uint32_t updates = model->getUpdateCount();
  EXPECT_GE(updates, 1u);
  EXPECT_LE(updates, 3u) << "six bodies moving in a step queue one update";
  KtMatrix4 body;
  model->getModel().getInstance()->getBody(4).body->getTransform(body);
  const KtMatrix4& bone = poseOf(root)->skeleton.getModelMatrices()[5];
  EXPECT_LT(body.col[3].y, 2.0f) << "the bodies fall";
  EXPECT_NEAR(bone.col[3].y, body.col[3].y, 1e-4f) << "bone4 follows its body";
  EXPECT_NEAR(bone.col[3].x, body.col[3].x, 1e-4f);
  ASSERT_EQ(root->deactivate(), 0);
  for (int f = 0; f < 3; ++f) frame(1.0 / 30.0);
  EXPECT_EQ(model->getUpdateCount(), updates) << "no body step reaches a deactivated model";
}
