// Hierarchical model assets (GMDH) and the component built from them.
#include "world/render/kt_render_fixture.h"

#include "base/core/memory/kt_pool_new.h"
#include "support/kt_capture_log.h"
#include "world/render/kt_hierarchical_model_asset.h"
#include "world/render/kt_hierarchical_model_component.h"
#include "world/render/kt_light_component.h"
#include "world/render/standin/kt_render_proxies.h"

#include <cfloat>
#include <memory>

namespace {

// Checks how GMDH images turn into hierarchical model assets and how components use those assets.
// The asset tests build straight from bytes, some of them cut short or patched with child ranges.
// The component tests place built assets in the fixture's resolver under an identifier, name that
// identifier in the component's values, and then read nodes, mesh groups and recorded commands.
// Asset holds an image next to the asset built from it; the asset is declared last, so it is
// destroyed while its bytes still exist.
struct Asset {
  std::vector<uint8_t> image;
  std::unique_ptr<KtHierarchicalModelAsset> asset;
  explicit Asset(std::vector<uint8_t> bytes) : image(std::move(bytes)) {
    asset = std::make_unique<KtHierarchicalModelAsset>(&KtMemorySystem::getDefault());
  }
};

// The prefix is an x, optional digits and an underscore, and it is dropped only when complete: x1
// has no underscore and xylo has other letters after the x, so both stay whole.
TEST(HierarchicalModelAsset, PrefixedNamesMatchTheirTail) {
  const struct {
    const char* name;
    const char* match;
  } cases[] = {{"x12_wheel", "wheel"}, {"x_wheel", "wheel"}, {"xylo", "xylo"}, {"wheel", "wheel"}, {"x1", "x1"}};
  for (const auto& c : cases) EXPECT_STREQ(KtHierarchicalModelAsset::matchName(c.name), c.match) << c.name;
}

// In the last row the root claims five children from index 1, which would need six nodes where the
// table has two.
TEST(HierarchicalModelAsset, TablesAndChildRangesOutsideTheDataAreRefused) {
  KtCaptureLog log;
  const struct {
    const char* name;
    std::vector<KtTestNode> nodes;
    uint32_t cut;  // bytes taken off the end
    KtErrorCode code;
  } cases[] = {
      {"whole", {{"root", 0, 1, 1}, {"x1_wheel", 3, 0, 0}}, 0, 0},
      {"cut node table", {{"root", 0, 0, 0}}, 60, KtErr::kMalformed},
      {"children past the table", {{"root", 0, 1, 5}, {"a", 0, 0, 0}}, 0, KtErr::kMalformed},
  };
  for (const auto& c : cases) {
    Asset a(ktGmdhImage(c.nodes));
    // The one-node image is 12 + 4 + 112 + 4 = 132 bytes; cutting 60 leaves 72, which ends inside
    // the node entry that starts at byte 16.
    a.image.resize(a.image.size() - c.cut);
    EXPECT_EQ(a.asset->build(a.image.data(), static_cast<uint32_t>(a.image.size())), c.code) << c.name;
  }
  KtHierarchicalModelAsset asset(&KtMemorySystem::getDefault());
  // Eight bytes cannot even hold the 12-byte header with the two table offsets.
  const uint8_t tiny[8] = {};
  EXPECT_EQ(asset.build(tiny, sizeof(tiny)), KtErr::kMalformed);
}

TEST(HierarchicalModelAsset, BonesTakeTheirParentsFromChildRanges) {
  Asset a(ktGmdhImage({{"root", 0, 0, 0}}, {"x3_hip", "leg"}));
  std::vector<uint8_t>& img = a.image;
  // The bone table follows the header and a table of one node: 12 + 4 + 112 = 128.
  const uint32_t t1 = 12 + 4 + 112;
  const uint32_t first = 1, count = 1;
  // A bone entry keeps its first child at byte 96 and its child count at byte 100. Giving bone 0
  // the range {1, 1} makes bone 1 its child, which is how bone 1 gets parent 0 below.
  std::memcpy(&img[t1 + 4 + 96], &first, 4);
  std::memcpy(&img[t1 + 4 + 100], &count, 4);
  ASSERT_EQ(a.asset->build(img.data(), static_cast<uint32_t>(img.size())), 0);
  EXPECT_EQ(a.asset->getTableCount(1), 2u);
  EXPECT_STREQ(a.asset->getSkeleton().getBoneName(0), "hip");
  EXPECT_EQ(a.asset->getSkeleton().getParent(1), 0);
  EXPECT_EQ(a.asset->getSkeleton().findBone("leg", true), 1);
  // Bone names are compared with their case, so LEG does not find leg.
  EXPECT_EQ(a.asset->getSkeleton().findBone("LEG", true), -1);
}

// A parent may stand after its child in the table: in the first row bone 2 claims bone 0. In the
// other rows, following parents from a bone leads back to that bone, so a walk up to the root
// would never end.
TEST(HierarchicalModelAsset, ALaterParentIsKeptAndAParentLoopIsRefused) {
  KtCaptureLog log;
  // Each bone's children range {first, count}; bone entries are 168 bytes after the table's count.
  const struct {
    const char* name;
    uint32_t ranges[3][2];
    KtErrorCode code;
    // Read only when the build succeeds; the refused rows never use it.
    int16_t parentOfZero;
  } cases[] = {
      {"a later parent", {{0, 0}, {0, 0}, {0, 1}}, 0, 2},
      {"itself", {{0, 1}, {0, 0}, {0, 0}}, KtErr::kMalformed, -1},
      {"two in a loop", {{1, 1}, {0, 1}, {0, 0}}, KtErr::kMalformed, -1},
      {"three in a loop", {{1, 1}, {2, 1}, {0, 1}}, KtErr::kMalformed, -1},
  };
  for (const auto& c : cases) {
    Asset a(ktGmdhImage({{"root", 0, 0, 0}}, {"a", "b", "c"}));
    const uint32_t t1 = 12 + 4 + 112;
    for (uint32_t b = 0; b < 3; ++b) {
      std::memcpy(&a.image[t1 + 4 + b * 168 + 96], &c.ranges[b][0], 4);
      std::memcpy(&a.image[t1 + 4 + b * 168 + 100], &c.ranges[b][1], 4);
    }
    EXPECT_EQ(a.asset->build(a.image.data(), static_cast<uint32_t>(a.image.size())), c.code) << c.name;
    if (c.code == 0) {
      EXPECT_EQ(a.asset->getSkeleton().getParent(0), c.parentOfZero) << c.name;
    }
  }
}

class HierModel : public KtRenderTest {
protected:
  // The resolver holds a plain pointer and assets owns the object behind it. An asset has to be
  // placed before make is called with its identifier, since initialise looks it up through the
  // resolver.
  KtHierarchicalModelAsset* place(uint64_t guid, const std::vector<KtTestNode>& nodes) {
    assets.push_back(std::make_unique<Asset>(ktGmdhImage(nodes)));
    Asset& a = *assets.back();
    EXPECT_EQ(a.asset->build(a.image.data(), static_cast<uint32_t>(a.image.size())), 0);
    resolver.assets[guid] = a.asset.get();
    return a.asset.get();
  }
  std::vector<std::unique_ptr<Asset>> assets;
};

TEST_F(HierModel, NodesMatchAcrossLevelsByTheirTailNames) {
  place(100, {{"root", 11, 1, 2}, {"x12_wheel", 12, 0, 0}, {"body", 13, 0, 0, 2.0f}});
  // The same two names in the opposite order and with another prefix: entry 0 belongs to node 1
  // and entry 1 to node 0, so matching by position would swap the mesh groups.
  place(101, {{"x_wheel", 22, 0, 0}, {"root", 21, 0, 0}});
  KtErrorCode code = 0;
  auto* hier = static_cast<KtHierarchicalModelComponent*>(
      make("HierModel", ktValue("guid", "uint64", "100") + ktValue("lod1", "uint64", "101"), code));
  ASSERT_EQ(code, 0);
  EXPECT_EQ(hier->findNode("wheel"), 1);
  // The lookup compares with the stripped name, so the full name from the image finds nothing.
  EXPECT_EQ(hier->findNode("x12_wheel"), -1);
  EXPECT_NE(hier->getMeshGroup(1, 1), nullptr) << "level 1's x_wheel is node 1";
  EXPECT_NE(hier->getMeshGroup(1, 0), nullptr);
  EXPECT_EQ(hier->getMeshGroup(1, 2), nullptr);
  EXPECT_EQ(hier->getRange(2), FLT_MAX) << "absent range: unlimited";
  // level 1 has two entries but refers to node index 1 and 0: its list holds both slots
  const KtRenderCommand* level1 = nullptr;
  // The first word of a kSetLevel command is the level number. There is no early exit, so the last
  // command for level 1 is the one kept.
  for (uint32_t i = 0; i < channel.count(); ++i)
    if (channel.at(i).proxy == hier->getRenderModel()->id() && channel.at(i).command == KtStandInModel::kSetLevel &&
        valuesAs<uint32_t>(channel.at(i)) == 1)
      level1 = &channel.at(i);
  ASSERT_NE(level1, nullptr);
  // Taking off the level word leaves the number of mesh group slots.
  EXPECT_GE(level1->size / 4 - 1, 2u);
  KtMatrix4 m;
  // The result is 1 for a node reached from node 0; the root adds no offset, so x is the node's
  // own 2.
  EXPECT_EQ(hier->getNodeMatrix(2, m), 1);
  EXPECT_FLOAT_EQ(m.col[3].x, 2.0f);
}

TEST_F(HierModel, ALevelWithFewerEntriesIsSizedToTheLargestNodeIndexUsed) {
  place(100, {{"a", 1, 0, 0}, {"b", 2, 0, 0}, {"c", 3, 0, 0}, {"d", 4, 0, 0}});
  // The only entry matches node 3, so the level needs slots 0 to 3 although it fills just the last
  // one.
  place(101, {{"d", 9, 0, 0}});
  KtErrorCode code = 0;
  auto* hier = static_cast<KtHierarchicalModelComponent*>(
      make("HierModel", ktValue("guid", "uint64", "100") + ktValue("lod1", "uint64", "101"), code));
  ASSERT_EQ(code, 0);
  const KtRenderCommand* last = channel.lastOf(hier->getRenderModel()->id(), KtStandInModel::kSetLevel);
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(last->size, 4u * 5) << "level 1 and four slots for node index 3";
  uint32_t slots[5];
  std::memcpy(slots, channel.valuesOf(*last), sizeof(slots));
  // Word 0 is the level, so node 3's slot is word 4.
  EXPECT_EQ(slots[4], hier->getMeshGroup(1, 3)->id());
}

TEST_F(HierModel, ATakenSlotRecords14AndEndsThatLevelWhileInitialiseSucceeds) {
  place(100, {{"a", 1, 0, 0}, {"b", 2, 0, 0}});
  // x2_a strips to a, whose slot the first entry already filled. The level stops there and b is
  // never reached.
  place(101, {{"a", 5, 0, 0}, {"x2_a", 6, 0, 0}, {"b", 7, 0, 0}});
  KtCaptureLog log;
  // Opened before make so that it catches the code recorded on the way; initialise itself still
  // returns 0.
  KtErrorScope scope;
  KtErrorCode code = 0;
  auto* hier = static_cast<KtHierarchicalModelComponent*>(
      make("HierModel", ktValue("guid", "uint64", "100") + ktValue("lod1", "uint64", "101"), code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(scope.code, KtErr::kMissingObject);
  EXPECT_NE(hier->getMeshGroup(1, 0), nullptr);
  EXPECT_EQ(hier->getMeshGroup(1, 1), nullptr) << "the rest of the level is skipped";
}

TEST_F(HierModel, WithoutAnyLevelAssetInitialiseGives22) {
  KtCaptureLog log;
  KtErrorCode code = 0;
  // Nothing was placed under 555, so the resolver gives null for the only level named.
  make("HierModel", ktValue("guid", "uint64", "555"), code);
  EXPECT_EQ(code, KtErr::kInvalid);
}

TEST_F(HierModel, ANodeNotUnderNodeZeroHasTheIdentityAndZero) {
  // The root's range {1, 1} covers child alone, and no range holds loose at index 2.
  place(100, {{"root", 1, 1, 1}, {"child", 2, 0, 0, 1.0f}, {"loose", 3, 0, 0, 5.0f}});
  KtErrorCode code = 0;
  auto* hier = static_cast<KtHierarchicalModelComponent*>(make("HierModel", ktValue("guid", "uint64", "100"), code));
  KtMatrix4 m;
  // A result of 0 comes with an identity matrix, not with the node's own local, whose x is 5.
  EXPECT_EQ(hier->getNodeMatrix(2, m), 0);
  EXPECT_EQ(m.col[3].x, 0.0f);
  EXPECT_EQ(hier->getNodeMatrix(1, m), 1);
  EXPECT_FLOAT_EQ(m.col[3].x, 1.0f);
}

TEST_F(HierModel, TransformsReachEveryNodeThenTheModelCommits) {
  place(100, {{"root", 1, 1, 1, 1.0f}, {"child", 2, 0, 0, 2.0f}});
  KtErrorCode code = 0;
  auto* hier = static_cast<KtHierarchicalModelComponent*>(make("HierModel", ktValue("guid", "uint64", "100"), code));
  KtMatrix4 world;
  world.col[3].x = 10.0f;
  hier->onTransformChanged(world);
  const KtRenderCommand* child = channel.lastOf(hier->getMeshGroup(0, 1)->id(), KtStandInMeshGroup::kSetTransform);
  ASSERT_NE(child, nullptr);
  // World 10, root 1 and child 2 add up to 13, so the whole chain of parents is applied and not
  // just the node's local.
  EXPECT_FLOAT_EQ(valuesAs<KtMatrix4>(*child).col[3].x, 13.0f);
  // The commit has to be the very last command, after the transforms of all nodes.
  EXPECT_EQ(channel.at(channel.count() - 1).command, KtStandInModel::kCommitTransforms);
}

TEST_F(HierModel, ALightMeshNamingAHierarchicalModelTakesItsLastNodesModel) {
  // The light ends up with 32, the model of node b, and neither with 300, the identifier it was
  // given, nor with 31 from the first node.
  place(300, {{"a", 31, 0, 0}, {"b", 32, 0, 0}});
  KtErrorCode code = 0;
  std::string values = ktValue("light_mesh_guid", "uint64", "300") + ktValue("colour", "uint32", "1") +
                       ktValue("intensity", "float", "1") + ktValue("attenuation_const", "float", "0") +
                       ktValue("attenuation_linear", "float", "0") + ktValue("attenuation_quadratic", "float", "0") +
                       ktValue("enable_lighting", "uint8", "1") + ktValue("enable_moving", "uint8", "1");
  auto* light = static_cast<KtLightComponent*>(make("PointLight", values, code));
  ASSERT_EQ(code, 0);
  EXPECT_EQ(light->getLightMesh(), 32u);
}
} // namespace
