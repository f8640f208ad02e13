// The command block a hierarchical model's job writes for one draw: the forward lights of a lit
// mesh in the main scene, the instance parameters, a skinned mesh's palette, the state and the
// technique pairs, in that order.
#include "kt_mesh_group_fixture.h"
#include "kt_test_scene.h"
#include "render/kt_render_light.h"
#include "render/kt_render_model.h"
#include "render/kt_render_pipeline.h"
#include "render/kt_rn_model_manager.h"
#include "render/kt_rn_render_commands.h"
#include "render/skinning/kt_render_skeleton.h"
#include "render/skinning/kt_rn_skeleton_handler.h"

#include <cstring>
#include <deque>
#include <vector>

namespace {

// A vertex shader that only answers its constants' names.
struct NamedShader : KtGfxVertexShader {
  // Zero is a found index here and -1 means absent, so a caller must test for a negative value and
  // not for zero.
  int32_t findConstant(const char* name) const override { return std::strcmp(name, "g_skinningMatrices") == 0 ? 0 : -1; }
  int32_t findTexture(const char*) const override { return -1; }
  int32_t findSampler(const char*) const override { return -1; }
};

// One record of a block as the command player reads it.
struct Op {
  uint32_t code;
  const void* address = nullptr;
  uint32_t size = 0;
  const uint8_t* data = nullptr;  // the inline bytes of 51
};

// Walks the block from code to code. Codes 37, 41, 47 and 51 carry a pointer and a size word, 11 a
// size word, 54 a size, a slot and an aligned tail. Any other code is taken as a bare word, so a
// command with operands that isn't handled here would have its operands read as further codes.
std::vector<Op> decode(const uint8_t* block, uint32_t size) {
  std::vector<Op> ops;
  uint32_t at = 0;
  auto word = [&] {
    uint32_t w = 0;
    std::memcpy(&w, block + at, 4);
    at += 4;
    return w;
  };
  // Copied bytewise because a pointer follows a four-byte code directly and so need not lie on its
  // natural alignment.
  auto pointer = [&] {
    const void* p = nullptr;
    std::memcpy(&p, block + at, sizeof(p));
    at += uint32_t(sizeof(p));
    return p;
  };
  while (at + 4 <= size) {
    Op op{word()};
    if (op.code == 37 || op.code == 41 || op.code == 47 || op.code == 51) {
      op.address = pointer();
      op.size = word();
    } else if (op.code == 11) {
      op.size = word();
    } else if (op.code == 54) {
      op.size = word();
      op.address = reinterpret_cast<const void*>(uintptr_t(word()));  // the slot
      // The tail is the 16 bytes after the next 16-byte boundary. A record starting at 0 has its
      // three words end at 12, which rounds up to 16, and the next code is read at 32.
      at = ((at + 15) & ~15u) + 16;
    }
    if (op.code == 51) {
      // The rounding is on the offset from the block's start, not on the address. With 8-byte
      // pointers, a 47 at 0 ends at 16 and a 51 there ends at 32, so its bytes begin at 32 with no
      // padding.
      at = (at + 15) & ~15u;
      // Points into the block without copying, so the block has to outlive the returned records.
      op.data = block + at;
      at += op.size;
    }
    ops.push_back(op);
    // Code 40 ends the list even if size reaches further, and it is itself kept as the last
    // record.
    if (op.code == 40) break;
  }
  return ops;
}

std::vector<uint32_t> codes(const std::vector<Op>& ops) {
  std::vector<uint32_t> out;
  for (const Op& op : ops) out.push_back(op.code);
  return out;
}

// The slots come before the mesh groups that take them.
struct LightSlots {
  KtRnLightSlotAllocator slots{&KtMemorySystem::getDefault(), 4};
};

// Bases are built in the order listed, so slots exists when MeshGroupFixture receives its address,
// and it is destroyed after that base.
class ModelCommands : protected LightSlots, public MeshGroupFixture {
protected:
  ModelCommands() : MeshGroupFixture(&slots) {
    pipeline = std::make_unique<KtRenderPipeline>(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), nullptr,
                                                  0u, 512u, &names, nullptr);
    // The tests look these names up with sceneMask, so they are registered first. The checks are
    // EXPECT because gtest's ASSERT returns from the function, which a constructor doesn't allow.
    EXPECT_GE(pipeline->registerSceneName("MAIN_SCENE"), 0);
    EXPECT_GE(pipeline->registerSceneName("REFLECTION"), 0);
    KtRnModelManagerParams p;
    p.services = &services;
    p.allocator = &pool;
    p.names = &names;
    p.pipeline = pipeline.get();
    // The same allocator the mesh groups were given, so a stream a test sets on a group's slot is
    // the one the models look up.
    p.lightSlots = &slots;
    models = std::make_unique<KtRnModelManager>(p);
    EXPECT_EQ(models->start(), 0);
    const NamedShader skinned;
    const KtRnShaderPass passes[] = {{&skinned, nullptr}};
    skeletons.detectPaletteMode(passes, 1);
    view.frustum = openFrustum();
    view.layerMask = names.getLayerMask("main");
    view.viewpoint = {1, 0, 10, 1};
  }
  // Users go before what they use: models hold groups, and a skinned group was given the skeleton.
  // The last frame has to run in this body, since the members are destroyed as soon as it ends.
  ~ModelCommands() override {
    owners.clear();
    groups.clear();
    skeleton.reset();
    frame();  // while the skeleton handler still lives
  }

  // A one-LOD model holding group; drawn once its commands are through.
  void modelOf(KtRenderMeshGroup& group) {
    KtRenderModelLod lod{1, 100};
    KtRenderModelDescription d;
    d.lodCount = 1;
    d.lods = &lod;
    owners.push_back(std::make_unique<KtRenderModel>(&channel, d));
    frame();
    const KtRenderMeshGroup* one[1] = {&group};
    owners.back()->setMeshGroups(0, one, 1);
    owners.back()->updateBounds();
    frame();
  }
  // One view over a scene of sceneMask: the blocks of its draws.
  std::vector<std::vector<Op>> draw(uint32_t sceneMask) {
    models->setViewCount(1, 1);
    // Each call keeps its own scene until the fixture goes, so no draw list mixes two calls. A
    // deque leaves earlier scenes in place as it grows.
    TestScene& s = scenes.emplace_back(16, 1 << 16);
    s.record.layerMask = names.getLayerMask("main");
    s.record.sceneMask = sceneMask;
    // The request points at this copy, so both masks must be set before it is made.
    KtRnSceneRecord record = s.record;
    KtRnDrawItemList* list = &s.list;
    KtRnVisibilityRequest request;
    request.view = &view;
    request.lists = &list;
    request.sceneRecords = &record;
    request.sceneRecordCount = 1;
    models->submitVisibility(request);
    std::vector<std::vector<Op>> blocks;
    for (uint32_t i = 0; i < s.list.size(); ++i)
      blocks.push_back(decode(static_cast<const uint8_t*>(s.storage[i].commands), s.storage[i].size));
    return blocks;
  }

  std::unique_ptr<KtRenderPipeline> pipeline;
  // Declared before skeleton, so it is destroyed after it.
  KtRnSkeletonHandler skeletons{services, &pool, nullptr};
  std::unique_ptr<KtRnModelManager> models;
  std::unique_ptr<KtRenderSkeleton> skeleton;
  std::deque<TestScene> scenes;
  KtRnViewBlock view;
  std::vector<std::unique_ptr<KtRenderModel>> owners;
};

} // namespace

TEST_F(ModelCommands, AForwardLitMeshCallsItsLightStreamInTheMainSceneOnly) {
  TestMeshGroup& r = resource();
  // One bit per mesh; bit 0 marks the mesh whose record is read below.
  r.resource.forwardLitMask = 1;
  KtRenderMeshGroup& lit = add(&r.resource);
  setWorld(lit, placed(0, 0, 0, 1));
  frame();
  const int32_t slot = render(lit)->records()[0].lightSlot;
  ASSERT_GE(slot, 0) << "a forward-lit mesh takes a slot";
  // Only the address and the size are compared, so the contents don't matter.
  const uint8_t lighting[48] = {};
  slots.setStream(slot, lighting, sizeof(lighting));
  modelOf(lit);
  const uint32_t main = pipeline->sceneMask("MAIN_SCENE");
  const uint32_t reflection = pipeline->sceneMask("REFLECTION");
  // The leading 37 is the light stream; the 37 before the final 40 is there in every case. The
  // combined mask shows that the main scene's bit is enough, whatever other bits are set.
  const struct {
    uint32_t sceneMask;
    std::vector<uint32_t> codes;
  } cases[] = {
      {main, {37, 47, 11, 41, 37, 40}},
      {main | reflection, {37, 47, 11, 41, 37, 40}},
      {reflection, {47, 11, 41, 37, 40}},
  };
  for (const auto& c : cases) {
    const std::vector<std::vector<Op>> blocks = draw(c.sceneMask);
    ASSERT_EQ(blocks.size(), 1u) << c.sceneMask;
    EXPECT_EQ(codes(blocks[0]), c.codes) << c.sceneMask;
    if (c.codes.front() == 37) {
      EXPECT_EQ(blocks[0][0].address, lighting);
      EXPECT_EQ(blocks[0][0].size, sizeof(lighting));
    }
  }
  // The mesh keeps its slot, but an empty stream drops the leading 37 just as a scene other than
  // the main one does.
  slots.setStream(slot, nullptr, 0);
  EXPECT_EQ(codes(draw(main)[0]), (std::vector<uint32_t>{47, 11, 41, 37, 40})) << "no lights this frame";
}

TEST_F(ModelCommands, ASkinnedMeshCarriesItsWholePaletteBeforeTheState) {
  skeleton = std::make_unique<KtRenderSkeleton>(&channel, 2);
  // Every float differs, from 0 to 23, with row 1 holding 4 to 7, so a swapped or shifted row
  // fails the comparison.
  float rows[6][4];
  for (uint32_t i = 0; i < 6; ++i)
    for (uint32_t k = 0; k < 4; ++k) rows[i][k] = float(i * 4 + k);
  skeleton->setMatrices(rows, 6);
  TestMeshGroup& skinnedResource = resources.emplace_back(
      std::vector<std::pair<std::string, uint32_t>>{{"g_instanceModel", 4}, {"s_skinPalette", 1}},
      std::vector<std::vector<KtRnTechniqueEntry>>{
          {{names.getLayerMask("main"), names.getTechniqueMask("default"), nullptr, 0}}},
      ktSphere(1, 0, 0, 2));
  KtRenderMeshGroup& skinned = add(&skinnedResource.resource, 1, 0x1ff, nullptr, skeleton.get());
  setWorld(skinned, placed(0, 0, 0, 1));
  frame();
  modelOf(skinned);
  const std::vector<std::vector<Op>> blocks = draw(pipeline->sceneMask("MAIN_SCENE"));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(codes(blocks[0]), (std::vector<uint32_t>{47, 51, 11, 41, 37, 40}));
  const Op& palette = blocks[0][1];
  // Fatal because the comparison below reads sizeof(rows) bytes, 6 rows of 16, which is the same
  // 96.
  ASSERT_EQ(palette.size, 2u * 48u) << "two bones of three rows";
  EXPECT_EQ(std::memcmp(palette.data, rows, sizeof(rows)), 0) << "the palette's rows follow at the next 16 bytes";
}

TEST_F(ModelCommands, WithoutAPaletteOrItsSamplerAMeshDrawsUnskinned) {
  // The skeleton is attached but gets no matrices, and the resource names no palette sampler, so
  // the block has no 51.
  skeleton = std::make_unique<KtRenderSkeleton>(&channel, 2);
  TestMeshGroup& plain = resource();  // no "s_skinPalette"
  KtRenderMeshGroup& group = add(&plain.resource, 1, 0x1ff, nullptr, skeleton.get());
  setWorld(group, placed(0, 0, 0, 1));
  frame();
  EXPECT_EQ(render(group)->records()[0].skinningMode, 0u);
  modelOf(group);
  EXPECT_EQ(codes(draw(pipeline->sceneMask("MAIN_SCENE"))[0]), (std::vector<uint32_t>{47, 11, 41, 37, 40}));
}
