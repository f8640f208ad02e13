// The model helpers of the game's utilities: bone lookups and posing, and shader parameters found
// on a model's nodes and written on every level of detail.
#include "ui/utils/utils_bones.h"
#include "ui/utils/utils_material.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_vector4.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "world/render/kt_model_component.h"
#include "world/render/kt_render_fixture.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// root > a > a1 > a1x, root > b > b1: a bone's descendants and nothing else move with it.
class BonePose : public ::testing::Test {
protected:
  // Indices follow the name table: Hub_A is 1 with a1 (3) and a1x (4) below it, b is 2 with b1
  // (5). Each parent comes before its children.
  BonePose() {
    static const char* const names[] = {"root", "Hub_A", "b", "a1", "a1x", "b1"};
    static const int16_t parents[] = {-1, 0, 0, 1, 3, 2};
    EXPECT_EQ(skeleton.initialise(KtSkeletonDefinition{6, names, parents, nullptr}), 0);
    EXPECT_EQ(pose.bind(&skeleton), 0);
    for (uint32_t i = 0; i < 6; ++i) {
      KtBoneTransform& t = pose.getLocalTransforms()[i];
      t = KtBoneTransform::identity;
      // The offsets differ in y from bone to bone, so a transform written to the wrong bone shows
      // up in the translations.
      t.translation = {1.0f, 0.5f * static_cast<float>(i), 0.0f, 0.0f};
    }
    // Fills the model transforms from the locals just set; the tests read them as their starting
    // state.
    pose.updateWorldMatrices();
  }
  // Declared before the pose bound to it, so it is built first and destroyed last.
  KtSkeletonInstance skeleton{&KtMemorySystem::getDefault()};
  KtSkeletonPose pose{&KtMemorySystem::getDefault()};
  Utils::BoneDescendants list{&KtMemorySystem::getDefault()};
};

TEST_F(BonePose, BonesAreFoundByNameIgnoringCase) {
  EXPECT_EQ(Utils::findBone(&skeleton, "hub_a"), 1);
  EXPECT_EQ(Utils::findBone(&skeleton, "b1"), 5);
  EXPECT_EQ(Utils::findBone(&skeleton, "missing"), -1);
  // A missing skeleton or name gives the same -1 as an unknown bone, so callers have one failure
  // value to check.
  EXPECT_EQ(Utils::findBone(nullptr, "root"), -1);
  EXPECT_EQ(Utils::findBone(&skeleton, nullptr), -1);
}

TEST_F(BonePose, DescendantListsAreBuiltOneABoneAndFreed) {
  EXPECT_EQ(Utils::buildBoneDescendants(list, &skeleton), 6u);
  // The list holds descendants at every depth, without the bone itself: Hub_A has a1 and a1x.
  EXPECT_EQ(list.get(1)->count(), 2u);
  Utils::freeBoneDescendants(list);
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(Utils::buildBoneDescendants(list, nullptr), 0u);
}

// Setting a bone's local transform leaves the pose as a full pass from the locals would.
TEST_F(BonePose, SettingABoneMovesItsDescendantsAsAFullPassWould) {
  // setBoneTransform() takes the bones to move from this list, so it must be built from the same
  // skeleton beforehand.
  ASSERT_EQ(Utils::buildBoneDescendants(list, &skeleton), 6u);
  // Both bits are set first, so that the cleared bit 0 below can only come from
  // setBoneTransform().
  pose.flags = KtSkeletonPose::kLocalValid | KtSkeletonPose::kModelValid;
  // Copies, not references: the later comparisons need the values from before the change.
  const KtBoneTransform a1x = pose.getModelTransforms()[4], b1 = pose.getModelTransforms()[5];
  const float h = std::sqrt(0.5f);
  // 90 degrees about y, stored as sine and cosine of the half angle. A turn as well as a move
  // makes the descendants swing round Hub_A and not merely shift.
  const KtQuaternion quarterTurn{0.0f, h, 0.0f, h};
  Utils::setBoneTransform(pose, quarterTurn, {0.0f, 2.0f, 3.0f, 0.0f}, 1, list);
  EXPECT_EQ(pose.flags & 1u, 0u) << "bit 0 cleared";

  KtSkeletonPose full(&KtMemorySystem::getDefault());
  ASSERT_EQ(full.bind(&skeleton), 0);
  // Only the locals are handed over. The second pose computes its model transforms from nothing
  // else, which makes it an independent reference for the partial update.
  std::memcpy(full.getLocalTransforms(), pose.getLocalTransforms(), 6 * sizeof(KtBoneTransform));
  full.updateWorldMatrices();
  for (uint32_t b = 0; b < 6; ++b) {
    const KtVector3 got = pose.getModelTransforms()[b].translation, want = full.getModelTransforms()[b].translation;
    EXPECT_NEAR(got.x, want.x, 1e-5f) << b;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << b;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << b;
  }
  EXPECT_NE(std::memcmp(&a1x, &pose.getModelTransforms()[4], sizeof(a1x)), 0) << "a1x moved with Hub_A";
  EXPECT_EQ(std::memcmp(&b1, &pose.getModelTransforms()[5], sizeof(b1)), 0) << "b1 is not below Hub_A";

  const KtBoneTransform before = pose.getModelTransforms()[0];
  // 6 is the first index past the six bones, and -1 is what findBone() returns for a miss, so a
  // failed lookup can be passed straight on.
  Utils::setBoneTransform(pose, quarterTurn, {9.0f, 9.0f, 9.0f, 0.0f}, 6, list);
  Utils::setBoneTransform(pose, quarterTurn, {9.0f, 9.0f, 9.0f, 0.0f}, -1, list);
  EXPECT_EQ(std::memcmp(&before, &pose.getModelTransforms()[0], sizeof(before)), 0) << "bones past the pose do nothing";
}

// A model of two levels and three named nodes, each with its own "g_tint" and "g_glow".
const char* const kParameters[] = {"g_tint", "g_glow"};
const char* const kNodes[] = {"body", "wheel_fl", "wheel_fr"};
const KtRenderModelResource kKart{2, 3, kParameters, 2, {}, kNodes};
// Ignores the id, so whichever uri a test gives, the model gets kKart.
const KtRenderModelResource* kartResource(uint64_t) { return &kKart; }

class ShaderParams : public KtRenderTest {
protected:
  ShaderParams() {
    // Set before make(), so that the lookup is in place when the component is created with its
    // uri.
    KtModelComponent::getFactory()->findResource = &kartResource;
    KtErrorCode code = 0;
    model = static_cast<KtModelComponent*>(make("Model", ktValue("uri", "uint64", "5"), code));
    EXPECT_EQ(code, 0);
  }
  // Counts the recorded commands of one kind for this model alone.
  uint32_t commands(uint32_t kind) const { return channel.countOf(model->slot().model->id(), kind); }
  KtModelComponent* model = nullptr;
};

TEST_F(ShaderParams, ANodesParameterIsFoundOnEveryLevel) {
  const struct {
    const char* node;
    int32_t index;  // used when node is null
    const char* name;
    bool found;
    int16_t slot;  // node x 2 + parameter
  } cases[] = {{"wheel_fl", 0, "g_glow", true, 3}, {"body", 0, "g_tint", true, 0},   {nullptr, 2, "g_tint", true, 4},
               {"wheel_rr", 0, "g_tint", false, -1}, {"body", 0, "g_none", false, -1}, {nullptr, -1, "g_tint", false, -1},
               {nullptr, 3, "g_tint", false, -1}};
  for (const auto& c : cases) {
    KtModelShaderParameter handle;
    // A null node selects the lookup by index, which also has to refuse -1 and 3, the values on
    // either side of the three nodes.
    const bool found = c.node != nullptr ? Utils::findShaderParamByName(model, c.node, c.name, &handle)
                                         : Utils::findShaderParamChecked(model, c.index, c.name, &handle);
    EXPECT_EQ(found, c.found) << (c.node ? c.node : "index") << " " << c.index << " " << c.name;
    EXPECT_EQ(handle.isValid(), c.found);
    // A found handle holds one slot per level: wheel_fl is node 1 and g_glow parameter 1, so 1 x 2
    // + 1 = 3. A failed lookup leaves -1 on both levels.
    for (uint32_t level = 0; level < 2; ++level) EXPECT_EQ(handle.index[level], c.slot) << c.name;
  }
  KtModelShaderParameter handle;
  EXPECT_FALSE(Utils::findShaderParamChecked(nullptr, 0, "g_tint", &handle));
  EXPECT_FALSE(Utils::findSubModelShaderParamChecked(nullptr, 0, 0, "g_tint", &handle));
}

TEST_F(ShaderParams, WritesReachEveryLevelThatHasTheParameter) {
  KtModelShaderParameter handle;
  ASSERT_TRUE(Utils::findShaderParamByName(model, "wheel_fr", "g_tint", &handle));
  Utils::setShaderParam(model, handle, KtVector4{1.0f, 2.0f, 3.0f, 4.0f});
  // One call gives two commands, one for each level of detail.
  EXPECT_EQ(commands(KtStandInNewModel::kSetShaderParameter), 2u);
  Utils::setShaderParamPerLevel(model, handle, 0.5f, 7.0f);
  ASSERT_EQ(commands(KtStandInNewModel::kSetShaderParameterPair), 2u);
  // Mirrors the order of the values in the pair command, the slot and then two floats; valuesAs
  // reads the recorded data as this type, so the member order matters.
  struct Pair {
    int32_t index;
    float a, b;
  };
  const Pair pair = valuesAs<Pair>(*channel.lastOf(model->slot().model->id(), KtStandInNewModel::kSetShaderParameterPair));
  // wheel_fr is node 2 and g_tint parameter 0: 2 x 2 + 0 = 4.
  EXPECT_EQ(pair.index, 4);
  EXPECT_EQ(pair.a, 0.5f);
  EXPECT_EQ(pair.b, 7.0f);
  Utils::setShaderParam(model, KtModelShaderParameter{}, KtVector4{});
  Utils::setShaderParam(nullptr, handle, KtVector4{});
  EXPECT_EQ(commands(KtStandInNewModel::kSetShaderParameter), 2u) << "an unfound handle or no model writes nothing";
}

// Filters match nodes by substring: "wheel" picks both wheels, exclude the body alone.
TEST_F(ShaderParams, NodeWritesFollowTheFilters) {
  // No node has g_none, so it adds no writes and the counts below come from g_glow alone.
  const char* names[] = {"g_glow", "g_none"};
  const float values[] = {3.0f, 4.0f};
  const char* wheels[] = {"wheel"};
  const struct {
    uint32_t filters;
    bool exclude, alt;
    // The wheel filter matches 2 nodes, 2 x 2 levels = 4 writes. Excluding it leaves the body with
    // 2, and without filters all three nodes give 6.
    uint32_t first, second;  // pair writes of each kind: matching nodes x 2 levels
  } cases[] = {{1, false, false, 4, 0}, {1, true, false, 2, 0}, {0, false, true, 0, 6}};
  for (const auto& c : cases) {
    // Commands pile up on the channel, so it is emptied to let each case count only its own.
    channel.clear();
    if (c.alt) Utils::setShaderParamOnNodesAlt(model, names, values, 2, 1.0f, wheels, c.filters, c.exclude);
    else Utils::setShaderParamOnNodes(model, names, values, 2, 1.0f, wheels, c.filters, c.exclude);
    EXPECT_EQ(commands(KtStandInNewModel::kSetShaderParameterPair), c.first) << c.filters << c.exclude;
    EXPECT_EQ(commands(KtStandInNewModel::kSetShaderParameterPairAlt), c.second) << c.filters << c.exclude;
  }
}

TEST_F(ShaderParams, GhostMaterialsSelectTheGhostOrMainTechnique) {
  for (const bool ghost : {true, false}) {
    Utils::setGhostMaterials(model, ghost);
    // The last command is the one from this pass; in the second pass the ghost command of the
    // first is still recorded.
    const KtRenderCommand* c = channel.lastOf(model->slot().model->id(), KtStandInNewModel::kSetTechniques);
    ASSERT_NE(c, nullptr);
    const char* names = reinterpret_cast<const char*>(channel.valuesOf(*c));
    EXPECT_STREQ(names, ghost ? "ghost" : "main");
    // The command carries two names in one block, the second starting at byte 32. It stays
    // "default" for both kinds.
    EXPECT_STREQ(names + 32, "default");
  }
  // There is nothing to check afterwards: the call only has to return without touching a model.
  Utils::setGhostMaterials(nullptr, true);
}

} // namespace
