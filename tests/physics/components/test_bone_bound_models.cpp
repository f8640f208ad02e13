// Models tied to a skeleton: animated collision (bodies chase their bones) and physics models
// (bones follow their bodies), over a pose kept by a sibling component; and one scene of every
// physics component kind with a golden hash.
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
#include "physics/components/kt_platform_scene.h"
#include "physics/components/kt_physics_property_store.h"
#include "physics/components/kt_rag_doll_component.h"
#include "physics/kt_physics_object.h"
#include "physics/kt_physics_rag_doll.h"
#include "physics/kt_test_rag_doll.h"
#include "physics/kt_test_world.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "world/render/kt_model_component.h"
#include "render/skinning/kt_skeleton_instance.h"

#include <gtest/gtest.h>

#include <cmath>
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
    // Slot 0 is the root, so a bone's index is one more than the number in its name: bone2 is
    // index 3. The tests below rely on this shift.
    EXPECT_EQ(skeleton.resize(6), 0);
    skeleton.setBone(0, "root", -1);
    static const char* const names[5] = {"bone0", "bone1", "bone2", "bone3", "bone4"};
    for (uint32_t b = 1; b < 6; ++b) {
      skeleton.setBone(b, names[b - 1], 0);
      KtMatrix4 local;
      // Puts bone0 at (1, 2, 0) and bone4 at (5, 2, 0), each directly under the root, where
      // bonesFile() puts its first five bodies.
      local.col[3] = KtVector4{static_cast<float>(b), 2.0f, 0.0f, 1.0f};
      skeleton.setLocalMatrix(b, local);
    }
    // The model matrices are derived from the local ones, so they are refreshed once the whole row
    // is set.
    skeleton.updateWorldMatrices();
  }
  void* getInterface(const KtObjectTypeInfo* type) override {
    // The cast comes before the conversion to void*, because the KtIPoseContainer part of this
    // object has a different address from its KtGameComponent part.
    return type == &KtIPoseContainer::s_typeInfo ? static_cast<KtIPoseContainer*>(this) : nullptr;
  }
  KtSkeletonInstance* getPose() override { return &skeleton; }
  // Nothing to record: a test that edits a bone calls updateWorldMatrices itself.
  void markPoseDirty() override {}
  KtSkeletonInstance skeleton;
};
// The name is the one the templates give in type="PoseHolder".
KT_DEFINE_TYPE(PoseHolder, "PoseHolder", &KtGameComponent::s_typeInfo);

// The pose is listed first under the root in both templates, so it is children[0] and the
// component under test is children[1]; the tests cast by these positions without a check. Both
// templates use the model published under guid 31.
const char* const kBoneBoundTemplates = R"(<templates count="2">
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
    // Half extents, so each box is 0.4 on a side.
    box.params[0] = box.params[1] = box.params[2] = 0.2f;
    box.params[3] = 1.0f;
    // Must match the id of the TEMPLATESHAPEPROPS entry loaded before the model is read.
    box.shapeTemplate = "limb";
    KtModelBodySource body;
    body.name = "limb";
    body.attachment = i < 5 ? "hub_bone" + std::to_string(i) : "loose";
    body.hasTransform = true;
    // Body i starts on its bone: body 2 lies at (3, 2, 0), as bone2 does. Body 5 lies at x = 6,
    // where the skeleton has no bone.
    body.transform[12] = static_cast<float>(i + 1);
    body.transform[13] = 2.0f;
    body.shapes.push_back(box);
    model.bodies.push_back(body);
  }
  return KtRigidBodyModelBuilder::write({model});
}

} // namespace

// Adds the pose component and the animated collision module to the base fixture, and publishes the
// limbs model for the tests that follow.
class BoneBound : public KtPhysicsModuleTest {
protected:
  void SetUp() override {
    KtPhysicsModuleTest::SetUp();
    poseFactory.owner = &KtMemorySystem::getDefault();
    ASSERT_EQ(defs.registerComponentFactory(&poseFactory, &KtMemorySystem::getDefault()), 0);
    // Needs the world, so it comes after the base SetUp has initialised the module.
    ASSERT_EQ(animation.initialiseWith(&heap, &world(), &defs), 0);
    // Loaded before the model file, because the model factory reads with the module's property
    // store and the shapes name "limb".
    loadPropertyTemplates(R"(<P><TEMPLATESHAPEPROPS id="limb" massSource="d100"/></P>)");
    addModelAsset(31, bonesFile());
    ASSERT_EQ(readTemplates(kBoneBoundTemplates), 0);
  }
  void TearDown() override {
    // The objects go first here, not in the base, because the animated count must be back to 0
    // before the animation module shuts down, and that module uses the world the base takes down
    // last. The base then finds roots empty.
    for (KtGameComponentHierarchy* root : roots) EXPECT_EQ(defs.destroyInstance(root), 0);
    roots.clear();
    EXPECT_EQ(animation.getAnimatedCount(), 0u);
    EXPECT_EQ(animation.shutdown(), 0);
    KtPhysicsModuleTest::TearDown();
  }
  // Uses EXPECT because an ASSERT cannot return from a function with a value; callers check for
  // null themselves.
  KtGameComponentHierarchy* make(const char* tmpl) {
    KtGameComponentHierarchy* root = build(tmpl);
    EXPECT_NE(root, nullptr) << lastCode;
    if (root != nullptr) {
      EXPECT_EQ(root->activate(), 0);
    }
    return root;
  }
  // Holds only for templates whose first child is the pose; the cast is not checked.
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
  // Body 0 is attached to "hub_bone0", which resolves to bone0 at index 1.
  EXPECT_EQ(collision->getModel().getBone(0), 1);
  EXPECT_EQ(collision->getModel().getBone(5), -1) << "an attachment without '_' binds nothing";
  EXPECT_EQ(animation.getAnimatedCount(), 1u);
  // bone2 moves up by 1: its body is sent there in one step of 0.1 s
  KtSkeletonInstance& pose = poseOf(root)->skeleton;
  // Index 3 is bone2, the bone of body 2.
  KtMatrix4 local = pose.getLocalMatrices()[3];
  local.col[3].y += 1.0f;
  pose.setLocalMatrix(3, local);
  pose.updateWorldMatrices();
  animation.drive(0.1f);
  KtVector4 v;
  instance->getBody(2).body->getLinearVelocity(v);
  // One unit in 0.1 s is 10 units a second. No frame runs between drive and this check, so gravity
  // has not changed the velocity.
  EXPECT_NEAR(v.y, 10.0f, 1e-3f);
  EXPECT_NEAR(v.x, 0.0f, 1e-3f);
  instance->getBody(0).body->getLinearVelocity(v);
  EXPECT_NEAR(v.y, 0.0f, 1e-4f) << "bones that stayed give nothing";
  instance->getBody(5).body->getLinearVelocity(v);
  EXPECT_EQ(v.y, 0.0f) << "never driven";
  // With dt 0 there is no time to divide the distance by, and the 10 set above must not linger.
  animation.drive(0.0f);
  instance->getBody(2).body->getLinearVelocity(v);
  EXPECT_EQ(v.y, 0.0f) << "a frame of dt 0 leaves zero velocities";
  // teleporting the object moves every body by one delta
  KtMatrix4 before;
  KtMatrix4 after;
  // Body 5 has no bone, so a change in its place must come from the object's own move.
  instance->getBody(5).body->getTransform(before);
  auto* object = static_cast<KtWorldObjectComponent*>(root);
  object->transform.col[3] = KtVector4{0.0f, 0.0f, 7.0f, 1.0f};
  // The transform is a plain field, so writing it tells nobody; this call passes the move on to
  // the bodies.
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
  // One update for each body and step would give 18 over the three frames; at most 3 shows they
  // are merged.
  EXPECT_LE(updates, 3u) << "six bodies moving in a step queue one update";
  KtMatrix4 body;
  model->getModel().getInstance()->getBody(4).body->getTransform(body);
  // Body 4 pairs with index 5, again one past the body number.
  const KtMatrix4& bone = poseOf(root)->skeleton.getModelMatrices()[5];
  // Body and bone both start at y = 2, so without this check the comparison below would also pass
  // for a model that never moved.
  EXPECT_LT(body.col[3].y, 2.0f) << "the bodies fall";
  EXPECT_NEAR(bone.col[3].y, body.col[3].y, 1e-4f) << "bone4 follows its body";
  EXPECT_NEAR(bone.col[3].x, body.col[3].x, 1e-4f);
  // The frames after this still step the world, so an unchanged count shows that the deactivated
  // model no longer queues updates.
  ASSERT_EQ(root->deactivate(), 0);
  for (int f = 0; f < 3; ++f) frame(1.0 / 30.0);
  EXPECT_EQ(model->getUpdateCount(), updates) << "no body step reaches a deactivated model";
}

namespace {
// The count of 4 covers Platform and Box from the helper and the two templates added here. The
// guids 91, 32 and 33 must match those run() publishes.
const std::string kSceneTemplates = "<templates count=\"4\">\n" + ktPlatformAndBoxTemplates(91) + R"(
  <template name="Swinging">
    <components size="3">
      <component name="root" type="WorldObject">
        <component name="pose" type="PoseHolder"/>
        <component name="model" type="PhysicsModel"/>
      </component>
    </components>
    <defaults><values name="model"><value name="guid" type="assetguid" value="32"/></values></defaults>
  </template>
  <template name="Doll">
    <components size="2">
      <component name="root" type="WorldObject"><component name="doll" type="RagDoll"/></component>
    </components>
    <defaults>
      <values name="doll">
        <value name="rootTranslation" type="vector3" value="-4,3,3"/>
        <value name="ragDollAsset" type="assetguid" value="33"/>
      </values>
    </defaults>
  </template>
</templates>)";

// Two links pinned end to end, the first to the world, held out sideways so they swing.
std::vector<uint8_t> chainFile() {
  KtModelSource model;
  model.name = "chain";
  for (int i = 0; i < 2; ++i) {
    KtModelShapeSource box;
    box.type = 0;
    // Half the length: each link is 1 long, so with centres at 5.5 and 6.5 they span x = 5 to 6
    // and 6 to 7.
    box.params[0] = 0.5f;
    box.params[1] = box.params[2] = 0.1f;
    box.params[3] = 1.0f;
    box.shapeTemplate = "limb";
    KtModelBodySource body;
    body.name = "link";
    body.attachment = "hub_bone" + std::to_string(i);
    body.hasTransform = true;
    body.transform[12] = 5.5f + static_cast<float>(i);
    body.transform[13] = 4.0f;
    body.shapes.push_back(box);
    model.bodies.push_back(body);
    KtModelConstraintSource pin;
    // Each pin sits at the left end of its link: x = 5 for the first, and x = 6, where the links
    // meet, for the second.
    pin.frame[12] = 5.0f + static_cast<float>(i);
    pin.frame[13] = 4.0f;
    pin.constraintTemplate = "pin";
    pin.bodyA = i;
    // The first pin gets -1, which ties it to the world; the second gets 0, the first link.
    pin.bodyB = i - 1;
    model.constraints.push_back(pin);
  }
  return KtRigidBodyModelBuilder::write({model});
}

// FNV-1a over raw bytes, xor before multiply, with the unsigned product wrapping. Passing the
// result back in as h chains blocks as if they were one. A single differing bit in a float, even 0
// against -0, changes the result.
uint64_t fnv(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}
} // namespace

// Runs the whole scene more than once in one test, so run() does its own set-up and tear-down and
// returns a hash of where everything ended.
class ComponentScene : public KtPhysicsModuleTest {
protected:
  // A mover carrying boxes, a swinging model and a falling ragdoll, 600 steps of 1/60 s.
  uint64_t run(KtWorkerSet* workers) {
    // Set before SetUp, which copies it into the module's setup.
    workerSet = workers;
    KtPhysicsModuleTest::SetUp();
    poseFactory.owner = &KtMemorySystem::getDefault();
    EXPECT_EQ(defs.registerComponentFactory(&poseFactory, &KtMemorySystem::getDefault()), 0);
    EXPECT_EQ(animation.initialiseWith(&heap, &world(), &defs), 0);
    loadPropertyTemplates(R"(<P><TEMPLATESHAPEPROPS id="limb" massSource="d100"/>)"
                          R"(<TEMPLATECONSTRAINTPROPS id="pin" rotationType="cone"/></P>)");
    addModelAsset(91, ktPlatformModelFile());
    addModelAsset(32, chainFile());
    KtTestRagDollShape shape;
    shape.parts = 3;
    addRagDollAsset(33, ktRagDollXml(shape));
    EXPECT_EQ(readTemplates(kSceneTemplates), 0);
    KtGameComponentHierarchy* platform = build("Platform");
    std::vector<KtGameComponentHierarchy*> all = {platform};
    for (int i = 0; i < 3; ++i) {
      KtGameComponentHierarchy* box = build("Box");
      // Placed before activation: the boxes start at x = -1, 0 and 1 and z = 0, 0.5 and 1, just
      // above the platform's top at y = 0.
      static_cast<KtWorldObjectComponent*>(box)->transform.col[3] =
          KtVector4{static_cast<float>(i) - 1.0f, 0.3f, 0.5f * static_cast<float>(i), 1.0f};
      all.push_back(box);
    }
    // Lands at index 4, after the platform and three boxes; the chain check below reads all[4],
    // and the hash follows the same order.
    all.push_back(build("Swinging"));
    KtGameComponentHierarchy* doll = build("Doll");
    all.push_back(doll);
    for (KtGameComponentHierarchy* root : all) {
      EXPECT_NE(root, nullptr) << lastCode;
      if (root == nullptr) return 0;
      EXPECT_EQ(root->activate(), 0);
    }
    // Done after activation, so the doll falls as a simulated body from the first frame.
    EXPECT_EQ(static_cast<KtRagDollComponent*>(doll->children[0])->getRagDoll()->setSimulated(1), 0);
    const double dt = 1.0 / 60.0;
    for (int f = 1; f <= 600; ++f) {
      auto* object = static_cast<KtWorldObjectComponent*>(platform);
      // Taken from the frame number, not from a running sum, so both runs see the same path. x
      // swings between -2 and 2 with a period of about 314 frames, so 600 frames make nearly two
      // sweeps.
      object->transform.col[3].x = 2.0f * std::sin(static_cast<float>(f) * 0.02f);
      object->notifyListeners();
      // frame() does not run the animation module, so it is driven here, before the stages and
      // with the same dt.
      animation.drive(static_cast<float>(dt));
      frame(dt);
    }
    uint64_t h = 1469598103934665603ull;
    for (KtGameComponentHierarchy* root : all) {
      // The raw bytes of the matrix are hashed, with no tolerance, so the runs must agree bit for
      // bit.
      const KtMatrix4& m = static_cast<KtWorldObjectComponent*>(root)->transform;
      h = fnv(h, &m, sizeof(m));
    }
    KtPhysicsRagDoll* r = static_cast<KtRagDollComponent*>(doll->children[0])->getRagDoll();
    KtMatrix4 head;
    r->getPart(0)->body->getTransform(head);
    // This and the chain check make sure the scene really moved; a hash alone would be just as
    // stable for one that stood still.
    EXPECT_LT(head.col[3].y, 6.0f) << "the ragdoll fell";
    const KtSkeletonInstance& chainPose = static_cast<PoseHolder*>(all[4]->children[0])->skeleton;
    // Index 2 is bone1, the bone of the second link, which starts at y = 4.
    EXPECT_LT(chainPose.getModelMatrices()[2].col[3].y, 4.0f) << "the chain's second link swung down";
    // The parts are hashed one by one because the doll's root transform does not show how its
    // limbs came to rest.
    for (uint32_t i = 0; i < r->getPartCount(); ++i) {
      KtMatrix4 m;
      r->getPart(i)->body->getTransform(m);
      h = fnv(h, &m, sizeof(m));
    }
    // Same order as in BoneBound: objects, then the animation module, then the base, which finds
    // roots empty.
    for (KtGameComponentHierarchy* root : roots) EXPECT_EQ(defs.destroyInstance(root), 0);
    roots.clear();
    EXPECT_EQ(animation.shutdown(), 0);
    // the next run registers and reads them again
    (void)defs.unregisterComponentFactory(&poseFactory);
    // added holds the names readTemplates collected; removing the templates and clearing the list
    // lets the next run read the same text afresh.
    EXPECT_EQ(defs.removeTemplates(added), 0);
    added.clear();
    KtPhysicsModuleTest::TearDown();
    return h;
  }
  // Empty on purpose: run() calls the base versions, and letting the test framework do so too
  // would initialise and shut down the module twice.
  void SetUp() override {}
  void TearDown() override {}

  KtGameComponentFactoryOf<PoseHolder> poseFactory;
  KtAnimatedCollisionModule animation;
};

// Two checks that fail for different reasons: unequal runs mean the result depends on threading,
// while equal runs that miss the constant mean the simulation itself changed. The second prints
// the new hash.
TEST_F(ComponentScene, OneGoldenHashWithZeroAndThreeWorkers) {
  const uint64_t inline0 = run(nullptr);
  // Declared outside run() so that the workers outlive the module's shutdown at its end.
  KtTestWorkers workers(3);
  const uint64_t threaded = run(workers.set());
  EXPECT_EQ(threaded, inline0);
  EXPECT_EQ(inline0, 11071461814592126115ull) << inline0;
}
