// Test support for mesh groups: a renderer-less render side with a mesh-group manager, and
// mesh-group resources built from a parameter list and per-mesh techniques.
#pragma once

#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_matrix4.h"
#include "render/kt_render_mesh_group.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_mesh_group_manager.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_services.h"
#include "support/kt_failing_pool.h"
#include "support/kt_test_model_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A mesh-group resource that owns its arrays.
struct TestMeshGroup {
  // Slots are handed out consecutively: a parameter starts where the sizes before it end. Sizes 4,
  // 1 and 1 give slots 0, 4 and 5, and a parameter block of 6.
  TestMeshGroup(std::vector<std::pair<std::string, uint32_t>> params, std::vector<std::vector<KtRnTechniqueEntry>> meshes,
                KtBoundingSphere sphere) {
    uint32_t slot = 0;
    for (auto& [name, size] : params) {
      KtRnMeshGroupParameter p{};
      // The copy stops one byte short of the array, and p starts zeroed, so the name stays
      // terminated even when a longer one is cut.
      std::strncpy(p.name, name.c_str(), sizeof(p.name) - 1);
      p.slot = slot;
      p.size = size;
      parameters.push_back(p);
      slot += size;
    }
    // The entries move into the member before any pointer to them is taken, and draws gets its
    // full size at once. The pointers stored below therefore refer to storage that no longer
    // moves.
    techniques = std::move(meshes);
    draws.resize(techniques.size());
    for (size_t i = 0; i < draws.size(); ++i) {
      KtRnModelDraw& d = draws[i];
      d = {};
      d.stream = stream;
      d.streamSize = sizeof(stream);
      // Keys count up from 10 by mesh index (10, 11, 12), so meshes of one group can be told apart
      // by key.
      d.materialKey = uint16_t(10 + i);
      // Whatever program the caller put in an entry is replaced by this object's own bytes. The
      // draw's techniqueBits becomes the union of its entries' bits, and stays 0 for a mesh
      // without techniques.
      for (KtRnTechniqueEntry& t : techniques[i]) {
        t.program = program;
        t.programSize = sizeof(program);
        d.techniqueBits |= t.techniqueBit;
      }
      d.techniques = techniques[i].data();
      d.techniqueCount = uint32_t(techniques[i].size());
    }
    // Filled last, because these pointers lead into the vectors above; growing parameters or draws
    // afterwards would leave them dangling.
    resource.parameters = parameters.data();
    resource.parameterCount = uint32_t(parameters.size());
    resource.parameterBlockSize = slot;
    resource.boundingSphere = sphere;
    resource.meshes = draws.data();
    resource.meshCount = uint32_t(draws.size());
  }
  // A copy's resource would still point into the source's vectors and byte arrays. Deleting the
  // copy constructor also leaves no implicit move, so objects have to be built in place, as the
  // fixture's deque does.
  TestMeshGroup(const TestMeshGroup&) = delete;
  std::vector<KtRnMeshGroupParameter> parameters;
  std::vector<std::vector<KtRnTechniqueEntry>> techniques;
  std::vector<KtRnModelDraw> draws;
  uint8_t stream[64] = {};
  uint8_t program[32] = {};
  KtRnModelMeshGroup resource;
};

// Tests create update-side groups with add(), which talk to the render side through the channel,
// and call frame() to have the queued commands carried out. render() then reaches the render-side
// object behind a group.
class MeshGroupFixture : public ::testing::Test {
protected:
  // lightSlots: where forward-lit meshes take their slots; none without.
  explicit MeshGroupFixture(KtRnLightSlotAllocator* lightSlots = nullptr) {
    // Names are registered before any resource is described, since resource() asks the table for
    // the masks of "main" and of its techniques.
    EXPECT_NE(names.registerLayer("main"), 0u);
    for (const char* t : {"default", "blendLOD"}) EXPECT_NE(names.registerTechnique(t), 0u);
    KtRnMeshGroupManagerParams p;
    p.services = &services;
    p.allocator = &pool;
    p.names = &names;
    p.defaultLightmapIntensity = kLightmap;
    p.lightSlots = lightSlots;
    meshGroups = std::make_unique<KtRnMeshGroupManager>(p);
    EXPECT_EQ(meshGroups->start(), 0);
  }
  // The groups go first and one more frame runs, so commands still queued for them are processed
  // while the manager and the mesh resources exist. Member destruction alone would run no such
  // frame.
  ~MeshGroupFixture() override {
    groups.clear();
    frame();
  }
  // One turn of the render side: the swap hands over what was posted since the last call, the
  // processor carries it out, and only then are deferred objects destroyed.
  void frame() {
    channel.queue().swap();
    processor.processCommands();
    processor.destroyDeferred();
  }
  // A mesh group with "g_instanceModel" (4) and "g_colour" (1), one mesh of technique names.
  TestMeshGroup& resource(std::vector<const char*> meshTechniques = {"default"}, bool blendFactor = false) {
    // These sizes put "g_instanceModel" at slot 0, "g_colour" at 4 and "s_gi_lm" at 5; blendFactor
    // appends "g_lodBlendFactor" at 6 and so leaves the other slots unchanged.
    std::vector<std::pair<std::string, uint32_t>> params = {{"g_instanceModel", 4}, {"g_colour", 1}, {"s_gi_lm", 1}};
    if (blendFactor) params.push_back({"g_lodBlendFactor", 1});
    std::vector<KtRnTechniqueEntry> mesh;
    // The program fields stay empty here because the TestMeshGroup constructor fills them.
    for (const char* t : meshTechniques) mesh.push_back({names.getLayerMask("main"), names.getTechniqueMask(t), nullptr, 0});
    return resources.emplace_back(params, std::vector<std::vector<KtRnTechniqueEntry>>{mesh}, ktSphere(1, 0, 0, 2));
  }
  // The group is owned through a pointer, so the returned reference survives later calls that grow
  // the vector. It ends when groups is cleared.
  KtRenderMeshGroup& add(KtRnModelMeshGroup* r, uint32_t owner = 1, uint32_t sortByte = 0x1ff,
                         KtRnGIResource* gi = nullptr, const KtIRnInterface* skeleton = nullptr) {
    KtRenderMeshGroupDescription d;
    d.owner = owner;
    d.skeleton = skeleton;
    d.sortByte = sortByte;
    d.meshGroupId = 77;
    std::strncpy(d.objectName, "object", sizeof(d.objectName) - 1);
    groups.push_back(std::make_unique<KtRenderMeshGroup>(&channel, d, KtRenderMeshGroupResources{r, gi}));
    return *groups.back();
  }
  static KtRnMeshGroup* render(const KtRenderMeshGroup& g) { return static_cast<KtRnMeshGroup*>(g.proxy()->renderObject); }
  // Scales along x only and then moves: placed(1, 2, 3, 2) takes the point (1, 1, 1) to (3, 3, 4).
  // The translation sits in the last column.
  static KtMatrix4 placed(float x, float y, float z, float scale) {
    KtMatrix4 m;
    m.col[0] = {scale, 0, 0, 0};
    m.col[1] = {0, 1, 0, 0};
    m.col[2] = {0, 0, 1, 0};
    m.col[3] = {x, y, z, 1};
    return m;
  }
  // Passes the matrix as four rows of four floats starting at the group's own "g_instanceModel"
  // slot, which matches the size of 4 that resource() declares for it.
  static void setWorld(KtRenderMeshGroup& g, const KtMatrix4& m) {
    g.setParameters(int32_t(g.instanceModelSlot()), reinterpret_cast<const float(*)[4]>(&m), 4);
  }

  static constexpr float kLightmap[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  // Declaration order matters from here on: the pool is built first and destroyed last because
  // services and channel work from it, and the processor needs both of those.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtRnServices services{&pool, 16};
  KtRnCommandChannel channel{&pool, 4096, 1 << 20};
  KtRnCommandProcessor processor{&channel, &services};
  KtRenderNameTables names;
  std::unique_ptr<KtRnMeshGroupManager> meshGroups;
  // A deque, because appending leaves existing elements where they are; groups and tests hold
  // pointers into earlier entries.
  std::deque<TestMeshGroup> resources;
  std::vector<std::unique_ptr<KtRenderMeshGroup>> groups;
};
