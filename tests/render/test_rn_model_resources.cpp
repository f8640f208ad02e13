// Models from tool-written blobs on the real device: the grid flattened into LOD records, draw
// items, mesh records and technique entries; the distance rules, the skeletons and the
// node-to-joint map; users on the mesh groups; and the refused assets.
#include "kt_model_builder.h"
#include "kt_rn_resource_fixture.h"
#include "kt_test_model_frame.h"
#include "render/kt_rn_model_resource.h"
#include "support/kt_capture_log.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Besides the mesh-group fixture: a type drawing with "g_instanceModel" in two techniques (7)
// and its material (13); mesh groups of material 10 (21), of materials 13 and 12 (22) and of
// the parameterless material 12 (23).
class RnModels : public RnMeshGroups {
protected:
  void SetUp() override {
    RnMeshGroups::SetUp();
    ASSERT_NE(names.registerLayer("main"), 0u);
    ASSERT_NE(names.registerLayer("shadow"), 0u);
    KtMaterialTechniqueSource lit = technique("main", "default");
    lit.vertex = "attribute vec2 a_position;\nuniform mat4 g_instanceModel;\nuniform vec4 g_tint;\n"
                 "void main() { gl_Position = g_instanceModel * vec4(a_position, 0.0, 1.0) + g_tint; }\n";
    lit.pixel = "precision mediump float;\nuniform vec4 g_tint;\nvoid main() { gl_FragColor = g_tint; }\n";
    lit.samplers.clear();
    KtMaterialTechniqueSource shadow = lit;
    shadow.layer = "shadow";
    shadow.technique = "blendLOD";
    KtMaterialTypeSource instanced = typeOf({lit, shadow});
    instanced.groups = {{"vertex_c", {{"g_tint"}, {"g_instanceModel", "float4x4"}}}, {"pixel_c", {{"g_tint"}}}};
    ASSERT_EQ(load(instanced, 7), 0);
    ASSERT_EQ(make({7, {constant("g_tint", 2)}}, 13), 0);
    KtMeshGroupSource first = source({{10, 0, 3, 0}});
    KtMeshGroupSource second = source({{13, 0, 6, 1}, {12, 6, 3, 0}});
    second.sphere[3] = 7;
    KtMeshGroupSource third = source({{12, 0, 3, 0}});
    third.sphere[0] = 5;
    ASSERT_EQ(makeGroup(first, 21), 0);
    ASSERT_EQ(makeGroup(second, 22), 0);
    ASSERT_EQ(makeGroup(third, 23), 0);
  }
  void TearDown() override {
    if (registry->findById(30) != nullptr) {
      EXPECT_EQ(registry->destroyResource(30), 0) << "left by a failed check";
    }
    for (uint64_t id : {23, 22, 21, 13, 7}) EXPECT_EQ(registry->destroyResource(id), 0) << id;
    RnMeshGroups::TearDown();
  }
  KtErrorCode makeModel(const KtModelSource& source, uint64_t id, int cut = 0) {
    std::vector<uint8_t> bytes = source.bytes();
    bytes.resize(bytes.size() - size_t(cut));
    return makeModelBytes(bytes, id);
  }
  KtErrorCode makeModelBytes(const std::vector<uint8_t>& bytes, uint64_t id) {
    const std::vector<uint8_t> blob = KtModelSource::blob();
    return registry->createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())}, id,
                                    nullptr, true);
  }
  KtRnModelResource* model(uint64_t id) {
    KtRnResource* r = registry->findById(id);
    return r != nullptr && r->getType() == &KtRnModelResource::s_typeInfo ? static_cast<KtRnModelResource*>(r) : nullptr;
  }
  // Nodes "root" and "arm" (a child of root) and the given distances and grid.
  static KtModelSource twoNodes(std::vector<float> distances, std::vector<uint64_t> grid) {
    KtModelSource s;
    s.nodes = {{"root", -1}, {"arm", 0}};
    s.nodes[1].local[12] = 3;
    s.distances = std::move(distances);
    s.grid = std::move(grid);
    return s;
  }
  uint32_t users(uint64_t id) { return registry->findById(id)->getUserCount(); }
};

TEST_P(RnModels, TheGridFlattensIntoItemsPerLevelWithTheirMeshesAndTechniques) {
  // node 0: levels 21, 23; node 1: level 0 22, level 1 empty
  ASSERT_EQ(makeModel(twoNodes({10, 30}, {21, 23, 22, 0}), 30), 0);
  KtRnModelResource* m = model(30);
  ASSERT_NE(m, nullptr);
  auto* g22 = static_cast<KtRnMeshGroupResource*>(registry->findById(22));
  const uint32_t block21 = group(21)->getParameterBlockSize(), block22 = g22->getParameterBlockSize();
  EXPECT_EQ(block22, 5u) << "g_tint, then g_instanceModel's four registers";

  ASSERT_EQ(m->getDrawItemCount(), 3u);
  EXPECT_EQ(m->header.lodCount, 2u);
  EXPECT_EQ(m->header.lods[0].entryCount, 2u);
  EXPECT_EQ(m->header.lods[0].first, &m->entries[0]);
  EXPECT_EQ(m->header.lods[1].entryCount, 1u);
  EXPECT_EQ(m->header.lods[1].first, &m->entries[2]);
  EXPECT_EQ(m->header.layerMask, names.getLayerMask("main") | names.getLayerMask("shadow"));
  const struct {
    uint32_t meshes, level, node, sphereIndex, offset, bytes, instanceModel;
  } items[] = {{1, 0, 0, 1, 0, block21 * 16, 0x3FF},
               {2, 0, 1, 2, block21 * 16, 80, 1},
               {1, 1, 0, 3, (block21 + block22) * 16, 0, 0x3FF}};
  for (uint32_t i = 0; i < 3; ++i) {
    const KtRnModelEntry& e = m->entries[i];
    EXPECT_EQ(e.drawCount(), items[i].meshes) << i;
    EXPECT_EQ(e.lod(), items[i].level) << i;
    EXPECT_EQ(e.meshGroup(), items[i].node) << i;
    EXPECT_EQ(e.sphereIndex(), items[i].sphereIndex) << i;
    EXPECT_EQ(e.parameterOffset(), items[i].offset) << i;
    EXPECT_EQ(e.parameterBytes(), items[i].bytes) << i;
    EXPECT_EQ(e.instanceModelSlot(), items[i].instanceModel) << i;
    EXPECT_EQ(e.skinningSlot(), 0x3FFu) << i;
    EXPECT_EQ(e.probeSlot(), 0x3FFu) << i;
  }
  EXPECT_EQ(m->getInstanceBlockSize(), (block21 + block22) * 16);
  EXPECT_EQ(m->localSpheres[1].sphere.w, 7.0f);
  EXPECT_EQ(m->localSpheres[2].sphere.x, 5.0f);

  // item 1's meshes: the group's own lists, the material's per technique
  ASSERT_EQ(m->entries[1].draws, &m->draws[1]);
  const KtRnModelDraw& lit = m->draws[1];
  const auto* material13 = static_cast<KtRnMaterialResource*>(registry->findById(13));
  const KtRnMaterialTypeResource* type7 = material13->getMaterialType();
  EXPECT_EQ(lit.stream, g22->getDrawRecord(0).commands.buffer.data);
  EXPECT_EQ(lit.streamSize, g22->getDrawRecord(0).commands.buffer.size);
  EXPECT_EQ(lit.materialKey, uint16_t(reinterpret_cast<uintptr_t>(type7) / 16));
  EXPECT_EQ(lit.flagLayerMask, type7->getTransparentLayerMask());
  EXPECT_EQ(lit.hasBlendLOD, 1u);
  ASSERT_EQ(lit.techniqueCount, 2u);
  EXPECT_EQ(lit.techniques, &m->techniques[1]) << "after the one entry of item 0's mesh";
  uint32_t bits = 0;
  for (uint32_t t = 0; t < 2; ++t) {
    const KtRnTechniqueEntry& e = lit.techniques[t];
    EXPECT_EQ(e.layerMask, type7->getTechnique(t).layerBit) << t;
    EXPECT_EQ(e.techniqueBit, 1u << (type7->getTechnique(t).techniqueIndex - 1)) << t;
    EXPECT_EQ(e.program, material13->getParameterBlock().blocks.load()[t].buffer.data) << t;
    EXPECT_NE(e.programSize, 0u) << t;
    bits |= e.techniqueBit;
  }
  EXPECT_EQ(lit.techniqueBits, bits);
  EXPECT_EQ(m->draws[2].hasBlendLOD, 0u) << "the parameterless type has one default technique";

  // the render side's view of a cell, and the parameters within the whole instance block
  EXPECT_EQ(m->getMeshGroup(0, 1), g22);
  EXPECT_EQ(m->getMeshGroup(1, 1), nullptr);
  ASSERT_NE(m->meshGroup(0, 1), nullptr);
  EXPECT_EQ(m->meshGroup(0, 1)->parameterBlockSize, 5u);
  EXPECT_EQ(m->meshGroup(0, 1)->meshes, &m->draws[1]);
  EXPECT_EQ(m->findShaderParameter(0, 1, "g_instanceModel"), int32_t(block21 + 1));
  EXPECT_EQ(m->findShaderParameter(1, 1, "g_instanceModel"), -1) << "no group at level 1";
  EXPECT_EQ(m->findShaderParameter(0, 0, "g_instanceModel"), -1) << "not a parameter of 21";
}

TEST_P(RnModels, AForwardLitMaterialMarksItsMeshInTheCellsView) {
  // 22 draws material 13 (type 7) first, then the parameterless 12
  auto* type7 = static_cast<KtRnMaterialResource*>(registry->findById(13))->getMaterialType();
  type7->setForwardLit(1);
  ASSERT_EQ(makeModel(twoNodes({10, 30}, {21, 23, 22, 0}), 30), 0);
  KtRnModelResource* m = model(30);
  ASSERT_NE(m, nullptr);
  type7->setForwardLit(0);
  EXPECT_EQ(m->meshGroup(0, 1)->forwardLitMask, 1u);
  EXPECT_EQ(m->meshGroup(0, 0)->forwardLitMask, 0u);
  EXPECT_EQ(m->draws[1].forwardLit, 1u);
  EXPECT_EQ(m->draws[2].forwardLit, 0u);
}

TEST_P(RnModels, TheModelHoldsAUserOnEachCellAndGivesThemBackAtRelease) {
  ASSERT_EQ(makeModel(twoNodes({10, 30}, {21, 21, 22, 0}), 30), 0);
  EXPECT_EQ(users(21), 2u) << "one per cell";
  EXPECT_EQ(users(22), 1u);
  EXPECT_EQ(users(23), 0u);
  EXPECT_EQ(registry->destroyResource(30), 0);
  for (uint64_t id : {21, 22}) EXPECT_EQ(users(id), 0u) << id;
}

TEST_P(RnModels, DistancesThatFallAreMadeMonotone) {
  const struct {
    const char* what;
    std::vector<float> distances;
    std::vector<std::pair<float, float>> ranges;
  } cases[] = {
      {"increasing", {10, 20, 40}, {{0, 10}, {10, 20}, {20, 40}}},
      {"a fall keeps the previous far", {10, 5, 20}, {{0, 10}, {10, 10}, {10, 20}}},
      {"not a number keeps it too", {10, std::nanf(""), 20}, {{0, 10}, {10, 10}, {10, 20}}},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(makeModel(twoNodes(c.distances, {}), 30), 0) << c.what;
    const KtRnModelResource* m = model(30);
    for (size_t t = 0; t < c.ranges.size(); ++t) {
      EXPECT_EQ(m->header.lods[t].nearest, c.ranges[t].first) << c.what << " level " << t;
      EXPECT_EQ(m->header.lods[t].farthest, c.ranges[t].second) << c.what << " level " << t;
    }
    EXPECT_EQ(registry->destroyResource(30), 0);
  }
}

TEST_P(RnModels, AGridOfZeroOrForeignIdsGivesNoItemsNoBlockAndNoLayers) {
  for (const std::vector<uint64_t>& grid : {std::vector<uint64_t>{0, 0, 0, 0}, std::vector<uint64_t>{10, 77, 0, 1}}) {
    ASSERT_EQ(makeModel(twoNodes({10, 30}, grid), 30), 0);
    const KtRnModelResource* m = model(30);
    EXPECT_EQ(m->getDrawItemCount(), 0u);
    EXPECT_EQ(m->getInstanceBlockSize(), 0u);
    EXPECT_EQ(m->header.layerMask, 0u);
    EXPECT_EQ(m->header.lods[1].entryCount, 0u);
    EXPECT_EQ(m->meshGroup(0, 0), nullptr);
    EXPECT_EQ(users(10), 1u) << "the foreign id is not used";
    EXPECT_EQ(registry->destroyResource(30), 0);
  }
}

// A mesh group goes by the number of the node carrying it, so a model names its groups by its
// nodes: a node with a group in any level is found, one carrying none is not, nor an unknown
// name or a name of another case.
TEST_P(RnModels, AMeshGroupIsFoundByTheNameOfTheNodeCarryingIt) {
  KtModelSource s;
  s.nodes = {{"chassis", -1}, {"main_body", 0}, {"main_body_dmg", 0}};
  s.distances = {10, 30};
  s.grid = {0, 0, 21, 23, 0, 22};  // the damaged body only in the far level
  ASSERT_EQ(makeModel(s, 30), 0);
  const KtRnModelResource* m = model(30);
  ASSERT_NE(m, nullptr);
  const struct {
    const char* name;
    int32_t group;
  } cases[] = {{"main_body", 1}, {"main_body_dmg", 2}, {"chassis", -1}, {"MAIN_BODY", -1}, {"wheels", -1}, {nullptr, -1}};
  for (const auto& c : cases) EXPECT_EQ(m->findNodeMeshGroup(c.name), c.group) << (c.name != nullptr ? c.name : "null");
  for (uint32_t i = 0; i < m->entryCount; ++i) EXPECT_NE(m->entries[i].meshGroup(), 0u) << "the chassis draws nothing";
  EXPECT_EQ(registry->destroyResource(30), 0);
}

TEST_P(RnModels, NodesAndJointsMakeTwoSkeletonsAndTheNodeToJointMap) {
  KtModelSource s = twoNodes({10}, {21, 0});
  s.nodes.push_back({"hand", 1});
  ASSERT_EQ(makeModel(s, 30), 0);
  const KtRnModelResource* plain = model(30);
  ASSERT_EQ(plain->getSkeleton()->getBoneCount(), 3u);
  EXPECT_STREQ(plain->getSkeleton()->getBoneName(2), "hand");
  EXPECT_EQ(plain->getSkeleton()->getParent(2), 1);
  EXPECT_EQ(plain->getSkeleton()->getLocalMatrices()[1].col[3].x, 3.0f);
  EXPECT_EQ(plain->getJointSkeleton(), nullptr);
  EXPECT_EQ(plain->skin.boneCount, 0u);
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(plain->getNodeToJointMap()[n], -1) << "J = 0, node " << n;
  EXPECT_EQ(registry->destroyResource(30), 0);

  // joints: hand, then root; arm is not a joint, so hand's joint parent is none
  s.joints = {{2}, {0}};
  s.joints[0].bind[13] = 4;
  ASSERT_EQ(makeModel(s, 30), 0);
  const KtRnModelResource* skinned = model(30);
  const KtSkeletonInstance* joints = skinned->getJointSkeleton();
  ASSERT_NE(joints, nullptr);
  ASSERT_EQ(joints->getBoneCount(), 2u);
  EXPECT_STREQ(joints->getBoneName(0), "hand");
  EXPECT_EQ(joints->getParent(0), -1);
  EXPECT_EQ(joints->getBoneMatrices()[0].col[3].y, 4.0f);
  EXPECT_EQ(skinned->skin.bindMatrices, joints->getBoneMatrices());
  EXPECT_EQ(skinned->poseBoneCount, 3u);
  const int32_t expected[3] = {1, -1, 0};
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(skinned->getNodeToJointMap()[n], expected[n]) << n;
  EXPECT_EQ(registry->destroyResource(30), 0);
}

TEST_P(RnModels, AssetsPastTheirDataOrThePackedWordsAreRefusedWithNothingHeld) {
  // a mesh group of 256 meshes of the parameterless material; groups of one mesh whose type has
  // a block of 255 registers (25) and of 256 (26)
  KtMeshGroupSource many = source({});
  many.meshes.assign(256, {12, 0, 3, 0});
  ASSERT_EQ(makeGroup(many, 24), 0);
  for (uint32_t registers : {255u, 256u}) {
    KtMaterialTechniqueSource t = technique("main", "default");
    t.vertex = "attribute vec2 a_position;\nuniform vec4 g_big[" + std::to_string(registers) +
               "];\nvoid main() { gl_Position = vec4(a_position, 0.0, 1.0) + g_big[" + std::to_string(registers - 1) +
               "]; }\n";
    t.samplers.clear();
    KtMaterialTypeSource big = typeOf({t});
    big.groups = {{"vertex_c", {{"g_big", "float4", registers}}}};
    const uint64_t id = registers == 255 ? 25 : 26;
    ASSERT_EQ(load(big, 60 + id), 0);
    ASSERT_EQ(make({60 + id, {}}, 70 + id), 0);
    ASSERT_EQ(makeGroup(source({{70 + id, 0, 3, 0}}), id), 0);
    ASSERT_EQ(group(id)->getParameterBlockSize(), registers);
  }
  auto withOffset = [](uint32_t word, uint32_t value) {
    std::vector<uint8_t> bytes = twoNodes({10, 30}, {21, 22, 21, 0}).bytes();
    std::memcpy(bytes.data() + word, &value, 4);
    return bytes;
  };
  auto nodes = [](uint32_t count, uint32_t levels, uint64_t id) {
    KtModelSource s;
    s.nodes.resize(count);
    s.distances.assign(levels, 1.0f);
    s.grid.assign(size_t(count) * levels, id);
    return s.bytes();
  };
  KtModelSource joint = twoNodes({10}, {21, 0});
  joint.joints = {{2}};
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    KtErrorCode code;
  } cases[] = {
      {"shorter than the header", std::vector<uint8_t>(43, 0), KtErr::kWrongType},
      {"node names past the data", withOffset(16, 0x7FFFFFF0), KtErr::kWrongType},
      {"node parents past the data", withOffset(20, 1000), KtErr::kWrongType},
      {"node matrices past the data", withOffset(24, 200), KtErr::kWrongType},
      {"distances past the data", withOffset(36, 0xFFFFFFFF), KtErr::kWrongType},
      {"grid past the data", withOffset(40, 300), KtErr::kWrongType},
      {"more nodes than the data holds", withOffset(4, 1u << 30), KtErr::kWrongType},
      {"more joints than the data holds", withOffset(8, 0x08000000), KtErr::kWrongType},
      {"a joint naming no node", joint.bytes(), KtErr::kWrongType},
      {"1,024 nodes", nodes(1024, 1, 0), KtErr::kFailed},
      {"256 levels", nodes(1, 256, 0), KtErr::kFailed},
      {"4,095 draw items", nodes(819, 5, 23), KtErr::kFailed},
      {"256 meshes in a cell", nodes(1, 1, 24), KtErr::kFailed},
      {"a cell of 256 registers", nodes(1, 1, 26), KtErr::kFailed},
      {"an instance block past 65,535 bytes", nodes(17, 1, 25), KtErr::kFailed},
  };
  for (const auto& c : cases) {
    KtCaptureLog log;
    EXPECT_EQ(makeModelBytes(c.bytes, 30), c.code) << c.what;
    EXPECT_EQ(registry->findById(30), nullptr) << c.what;
    for (uint64_t id : {21, 22, 23, 24, 25, 26}) EXPECT_EQ(users(id), 0u) << c.what << " " << id;
    EXPECT_EQ(set->kind(3).pool().usedSlots(), 0u) << c.what;
  }
  // the limits themselves are taken
  for (const std::vector<uint8_t>& bytes :
       {nodes(1023, 1, 0), nodes(1, 255, 0), nodes(818, 5, 23), nodes(1, 1, 25), nodes(16, 1, 25)}) {
    EXPECT_EQ(makeModelBytes(bytes, 30), 0);
    EXPECT_EQ(registry->destroyResource(30), 0);
  }
  for (uint64_t id : {26, 25, 96, 95, 86, 85, 24}) EXPECT_EQ(registry->destroyResource(id), 0) << id;
}

TEST_P(RnModels, AFailedAllocationGivesTwelveAndHoldsNothing) {
  KtModelSource s = twoNodes({10, 30}, {21, 23, 22, 0});
  s.joints = {{1}};
  const std::vector<uint8_t> bytes = s.bytes();
  const int64_t allocations = ktRunWithEachAllocationFailing(
      pool,
      [&](KtIAllocPool& failing) {
        KtRnModelResource m(nullptr, &failing);
        const KtErrorCode code = m.load(bytes.data(), uint32_t(bytes.size()), *registry);
        m.release(device);
        return code;
      },
      [&] {
        for (uint64_t id : {21, 22, 23})
          if (users(id) != 0) return ::testing::AssertionFailure() << "a user left on " << id;
        return ::testing::AssertionSuccess();
      });
  EXPECT_EQ(allocations, 3) << "the tables and the two skeletons";
}

// Two models of written assets placed by the new-model manager and drawn through the renderer's
// part of a frame (visibility, sort, the interpreter playing material and mesh lists): a textured
// quad over the left half and a plain one over the right half, on grey. The golden image: the
// texture's quadrants on the left (white, blue below; green, red above), the plain colour on the
// right, grey nowhere.
TEST_P(RnModels, ModelsDrawnThroughTheRendererReadBackLikeTheirGoldenImage) {
  for (const bool textured : {true, false}) {
    const char* const pixel = textured ? kKtSampledQuadPixel
                                       : "precision mediump float;\nvarying vec2 v_uv;\n"
                                         "void main() { gl_FragColor = vec4(0.25, 0.5, 0.75, 1.0) + v_uv.xyxy * 0.0; }\n";
    ASSERT_EQ(load(ktPlacedQuadType(pixel, textured), textured ? 40 : 41), 0);
  }
  ASSERT_EQ(make({40, {texture("s_diffuse", 2)}}, 42), 0);
  ASSERT_EQ(make({41, {}}, 43), 0);
  // a quad over half the screen, moved into place by each model's matrix
  const float corners[4][2] = {{-1, -1}, {0, -1}, {-1, 1}, {0, 1}};
  addQuad(corners, 44, 45);
  for (uint64_t k = 0; k < 2; ++k) {
    KtMeshGroupSource g = source({{42 + k, 0, 2, 0}});
    g.indexBuffer = 45;
    g.vertexBuffer = 44;
    ASSERT_EQ(makeGroup(g, 46 + k), 0);
    KtModelSource m = twoNodes({100}, {46 + k, 0});
    ASSERT_EQ(makeModel(m, 48 + k), 0);
  }

  std::vector<KtTestModelFrame::Placed> placed;
  for (uint64_t k = 0; k < 2; ++k) {
    placed.push_back({model(48 + k), KtMatrix4{}});
    placed.back().where.col[3] = {float(k), 0, 0, 1};
  }
  KtTestModelFrame::draw(*this, &pool, names, placed, 2);

  // a 4 × 2 grid at the centres of each half's quadrants, top row first; at the pixel centres the
  // texture's filtering moves whole texels by 16 steps at most
  const KtGfxTestColour W{255, 255, 255, 255}, B{0, 0, 255, 255}, G{0, 255, 0, 255}, R{255, 0, 0, 255},
      P{64, 128, 191, 255};
  const KtGfxTestColour golden[2][4] = {{G, R, P, P}, {W, B, P, P}};
  KtTestModelFrame::expectGolden(*this, &golden[0][0], 2, 4, 16);
  EXPECT_EQ(device->gl().errors(), 0u);
  for (uint64_t id : {49, 48, 47, 46, 45, 44, 43, 42, 41, 40}) EXPECT_EQ(registry->destroyResource(id), 0) << id;
}

// A kart-like model written by the tools' writers, its nodes named as the kart network's bones and
// posed by it: a wheel (a square, its left half marked) under a hub, and a driver on the seat
// bone. Drawn on the real device, the wheel's marked half moves to the right when the wheel turns
// half a revolution about its axle, a steered wheel seen edge-on leaves its outer part grey, and
// the driver shows where the seat bone puts it, above the wheel.
TEST_P(RnModels, APosedNodeCarriesItsMeshGroupOnTheRealDevice) {
  const char* const colours[3] = {"vec4(1.0, 0.85, 0.1, 1.0)", "vec4(0.1, 0.1, 0.1, 1.0)", "vec4(0.1, 0.25, 0.85, 1.0)"};
  for (uint64_t k = 0; k < 3; ++k) {
    const std::string pixel = std::string("precision mediump float;\nvarying vec2 v_uv;\n"
                                          "void main() { gl_FragColor = ") + colours[k] + " + v_uv.xyxy * 0.0; }\n";
    ASSERT_EQ(load(ktPlacedQuadType(pixel.c_str(), false), 60 + k), 0);
    ASSERT_EQ(make({60 + k, {}}, 63 + k), 0);
  }
  // the wheel's marked and plain halves, and the driver, each a quad about its node
  const float marked[4][2] = {{-0.4f, -0.4f}, {0, -0.4f}, {-0.4f, 0.4f}, {0, 0.4f}};
  const float plain[4][2] = {{0, -0.4f}, {0.4f, -0.4f}, {0, 0.4f}, {0.4f, 0.4f}};
  const float driver[4][2] = {{-0.15f, -0.15f}, {0.15f, -0.15f}, {-0.15f, 0.15f}, {0.15f, 0.15f}};
  addQuad(marked, 66, 67);
  addQuad(plain, 68, 69);
  addQuad(driver, 70, 71);
  KtMeshGroupSource wheel = source({{63, 0, 2, 0}});
  wheel.vertexBuffer = 66, wheel.indexBuffer = 67;
  KtMeshGroupSource tyre = source({{64, 0, 2, 0}});
  tyre.vertexBuffer = 68, tyre.indexBuffer = 69;
  KtMeshGroupSource seated = source({{65, 0, 2, 0}});
  seated.vertexBuffer = 70, seated.indexBuffer = 71;
  ASSERT_EQ(makeGroup(wheel, 72), 0);
  ASSERT_EQ(makeGroup(tyre, 73), 0);
  ASSERT_EQ(makeGroup(seated, 74), 0);
  KtModelSource kart;
  kart.nodes = {{"chassis"}, {"bone_hub_fl", 0}, {"bone_wheel_fl", 1}, {"bone_tyre_fl", 2}, {"bone_body_01", 0}};
  kart.distances = {100.0f};
  kart.grid = {0, 0, 72, 73, 74};
  ASSERT_EQ(makeModel(kart, 75), 0);

  const float turn = 3.14159265f, steer = 1.3f;
  KtMatrix4 spun;  // half a revolution about the axle (the screen's normal here)
  spun.col[0] = {std::cos(turn), std::sin(turn), 0, 0};
  spun.col[1] = {-std::sin(turn), std::cos(turn), 0, 0};
  KtMatrix4 steered;  // a turn about up: the wheel seen nearly edge-on
  steered.col[0] = {std::cos(steer), 0, -std::sin(steer), 0};
  steered.col[2] = {std::sin(steer), 0, std::cos(steer), 0};
  KtMatrix4 seat;
  seat.col[3] = {0, 0.6f, 0, 1};
  const KtMatrix4 rest;
  const struct {
    const char* pose;
    KtMatrix4 wheel;
    KtGfxTestColour left, right, above;
  } cases[] = {{"rest", rest, {255, 217, 25, 255}, {25, 25, 25, 255}, {25, 64, 217, 255}},
               {"spun", spun, {25, 25, 25, 255}, {255, 217, 25, 255}, {25, 64, 217, 255}},
               {"steered", steered, {64, 64, 64, 255}, {64, 64, 64, 255}, {25, 64, 217, 255}}};
  const int32_t w = KtGfxTestScreen::kWidth, h = KtGfxTestScreen::kHeight;
  for (const auto& c : cases) {
    std::vector<KtTestModelFrame::Placed> placed{{model(75), KtMatrix4{}, {rest, rest, c.wheel, c.wheel, seat}}};
    KtTestModelFrame::draw(*this, &pool, names, placed, 3);
    // the wheel's halves at x = -0.3 and 0.3, the driver at y = 0.6 (clip space)
    const KtGfxTestColour got[3] = {pixel(w * 35 / 100, h / 2), pixel(w * 65 / 100, h / 2), pixel(w / 2, h * 80 / 100)};
    const KtGfxTestColour* want[3] = {&c.left, &c.right, &c.above};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 4; ++k) EXPECT_NEAR((&got[i].r)[k], (&want[i]->r)[k], 8) << c.pose << " point " << i << ": " << got[i];
  }
  EXPECT_EQ(device->gl().errors(), 0u);
  for (uint64_t id = 75; id >= 60; --id) EXPECT_EQ(registry->destroyResource(id), 0) << id;
}

INSTANTIATE_TEST_SUITE_P(Es3, RnModels, ::testing::Values(3), ktGfxEsName);

} // namespace
