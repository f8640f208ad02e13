// Renderer assets: buffer objects from the fixed pool and then the parent, the last-part flag
// of split assets, refused data, the hold the registry keeps until the resource goes, the
// resource memory allocator's granted sizes, the "vram" section's staging allocator, the test
// track's drawn assets loaded as its bundle lists them, and a tool-written bundle loaded through
// the buffers and drawn on the real device.
#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/ios/kt_gfx_ios.h"
#include "gfx/ios/kt_gfx_shell.h"
#include "kt_material_type_builder.h"
#include "kt_mesh_group_builder.h"
#include "kt_model_builder.h"
#include "kt_pvs_builder.h"
#include "kt_render_buffer_builder.h"
#include "kt_texture_builder.h"
#include "render/kt_test_model_frame.h"
#include "render/kt_render_name_tables.h"
#include "render/kt_rn_model_resource.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_resource_set.h"
#include "render/resources/kt_rn_mesh_group_resource.h"
#include "render/resources/kt_rn_resource_factory_set.h"
#include "render/skinning/kt_skeleton_instance.h"
#include "storage/asset/kt_asset_guid.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/render/kt_renderer_asset_factory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the last-part flag of every creation.
struct RecordingRegistry : KtRnResourceRegistry {
  using KtRnResourceRegistry::KtRnResourceRegistry;
  KtErrorCode createResource(const void* address, uint32_t size, const KtRnResourceBlob& blob, uint64_t id,
                             KtRnLinkedObject* linked, bool consume) override {
    lastParts.push_back(consume);
    return KtRnResourceRegistry::createResource(address, size, blob, id, linked, consume);
  }
  std::vector<bool> lastParts;
};


class RendererAssets : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(set.registerAll(registry), 0); }
  void TearDown() override {
    set.unregisterAll(registry);
    EXPECT_EQ(registry.resourceCount(), 0u);
  }
  KtDSTAsset* create(KtRendererAssetFactory& factory, const char (&kind)[3], std::vector<uint8_t> data, uint64_t id,
                     uint32_t* slot = nullptr) {
    const std::vector<uint8_t> blob = KtBlobBytes::kindBlob(kind[0], kind[1]);
    datas.push_back(std::move(data));
    KtDSTDataBuffer payload{datas.back().data(), uint32_t(datas.back().size())};
    KtDSTDataBuffer info{const_cast<uint8_t*>(blob.data()), uint32_t(blob.size())};
    const KtAssetGuid guid = KtAssetGuid::fromU64(id);
    return factory.createAsset(&payload, &info, &guid, slot);
  }
  // The bundle system's end of an asset: unplugged, then destroyed once nothing holds it.
  void unload(KtRendererAssetFactory& factory, KtDSTAsset* asset, uint64_t id) {
    const KtAssetGuid guid = KtAssetGuid::fromU64(id);
    factory.unplugAsset(asset, &guid);
    EXPECT_EQ(asset->getRefCount(), 0) << "the resource went and gave its hold back";
    factory.destroyAsset(asset, &guid);
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  RecordingRegistry registry{&pool, &pool, nullptr, nullptr};
  KtRendererResourceLimits limits;
  KtRnResourceFactorySet set{limits, &pool, nullptr};
  std::vector<std::vector<uint8_t>> datas;
};

} // namespace

TEST_F(RendererAssets, The4097thLiveAssetComesFromTheParent) {
  KtRendererAssetFactory factory(&pool, &pool, &registry, KtRendererAssetFactory::kDefaultBlockCount);
  std::vector<KtDSTAsset*> assets;
  for (uint64_t id = 1; id <= 4097; ++id) {
    assets.push_back(create(factory, "DY", {}, id));
    ASSERT_NE(assets.back(), nullptr) << id;
  }
  EXPECT_EQ(factory.pool().usedSlots(), 4096u);
  EXPECT_TRUE(factory.pool().contains(assets[4095]));
  EXPECT_FALSE(factory.pool().contains(assets[4096])) << "a full pool passes the request on";
  EXPECT_EQ(assets[4096]->getType(), &KtRendererAssetBuffer::s_typeInfo);
  for (uint64_t id = 4097; id >= 1; --id) unload(factory, assets[id - 1], id);
  EXPECT_EQ(factory.pool().usedSlots(), 0u);
}

TEST_F(RendererAssets, ATwoPartAssetPassesLastPartZeroThenOne) {
  KtRendererAssetFactory factory(&pool, &pool, &registry, 4);
  uint32_t first[2] = {0, 2}, second[2] = {1, 2};
  KtDSTAsset* a = create(factory, "ML", {1, 2, 3}, 1, first);
  KtDSTAsset* b = create(factory, "ML", {4, 5}, 2, second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(registry.lastParts, (std::vector<bool>{false, true}));
  EXPECT_EQ(a->getRefCount(), 1) << "the registry's hold";
  unload(factory, a, 1);
  unload(factory, b, 2);
}

TEST_F(RendererAssets, RefusedDataDestroysTheBufferAndAnswersNull) {
  KtRendererAssetFactory factory(&pool, &pool, &registry, 4);
  KtCaptureLog log;
  EXPECT_EQ(create(factory, "PV", {1, 2, 3}, 5), nullptr);  // too short for a visibility set
  EXPECT_EQ(create(factory, "ZZ", {}, 6), nullptr);         // no such kind
  EXPECT_EQ(factory.pool().usedSlots(), 0u);
  EXPECT_EQ(registry.findById(5), nullptr);
  const KtDSTDataBuffer empty;
  const KtAssetGuid guid = KtAssetGuid::fromU64(7);
  EXPECT_EQ(factory.createAsset(&empty, nullptr, &guid, nullptr), nullptr) << "no blob names no kind";
  EXPECT_EQ(factory.pool().usedSlots(), 0u);
}

TEST_F(RendererAssets, AnAssetDestroyedBeforeItsResourceLeavesTheResourceNothingToRelease) {
  KtRendererAssetFactory factory(&pool, &pool, &registry, 4);
  KtDSTAsset* asset = create(factory, "DY", {}, 3);
  ASSERT_NE(asset, nullptr);
  const KtAssetGuid guid = KtAssetGuid::fromU64(3);
  factory.destroyAsset(asset, &guid);  // never published: torn down at once
  EXPECT_EQ(registry.findById(3), nullptr);
  EXPECT_EQ(factory.pool().usedSlots(), 0u);
}

TEST_F(RendererAssets, ResourceMemoryIsGrantedInBlocksOfAtLeastSixteenBytes) {
  const uint32_t bytes = 0x40000;
  void* memory = std::aligned_alloc(0x20000, bytes);
  {
    KtMemoryHeap staging(memory, bytes, KtPoolParams("resource staging"));
    KtRnResourceRegistry withStaging(&pool, &pool, &staging, nullptr);
    KtRnResourceMemoryAllocator allocator(&withStaging);
    EXPECT_EQ(allocator.granularity(), 16u);
    const struct {
      uint32_t size, granted;
    } cases[] = {{1, 16}, {16, 16}, {17, 17}, {100, 100}};
    for (const auto& c : cases) {
      uint32_t granted = 0;
      void* block = allocator.allocate(c.size, &granted);
      EXPECT_EQ(granted, c.granted) << c.size;
      ASSERT_NE(block, nullptr) << c.size;
      EXPECT_EQ(withStaging.stagingSlotsUsed(), 1u);
      allocator.free(block, 0);  // another kind: not the registry's
      EXPECT_EQ(withStaging.stagingSlotsUsed(), 1u);
      allocator.free(block, 1);
      EXPECT_EQ(withStaging.stagingSlotsUsed(), 0u);
    }
  }
  std::free(memory);
}

namespace {

// The renderer's kinds (device buffers included) over a registry with staging memory, on the
// null GL backend or a given device, with the asset factory and the "vram" section's allocator in front.
class StagedRendererAssets : public ::testing::Test {
protected:
  static constexpr uint32_t kStagingBytes = 0x80000;
  StagedRendererAssets() : StagedRendererAssets(nullptr) {}
  explicit StagedRendererAssets(KtGfxIOS* given)
      : device(given != nullptr ? given : KtGfxIOS::create(heap, shell, KtGlCalls::null())), ownsDevice(given == nullptr) {
    EXPECT_EQ(buffers.registerAll(registry), 0);
    EXPECT_EQ(set.registerAll(registry), 0);
  }
  ~StagedRendererAssets() override {
    set.unregisterAll(registry);
    buffers.unregisterAll(registry);
    EXPECT_EQ(registry.resourceCount(), 0u);
    EXPECT_EQ(registry.stagingSlotsUsed(), 0u);
    if (ownsDevice) (void)KtGfxIOS::destroy(device);
  }
  // An asset made as its section queue makes it: the payload in the section's buffer.
  KtDSTAsset* create(const std::vector<uint8_t>& data, const std::vector<uint8_t>& blob, uint64_t id, bool vram) {
    void* buffer = nullptr;
    if (vram) {
      uint32_t alignment = 0;
      buffer = vramSection.allocate(uint32_t(data.size()), 16, &alignment);
      EXPECT_EQ(alignment, 16u);
    } else {
      payloads.push_back(data);
      buffer = payloads.back().data();
    }
    if (buffer == nullptr) return nullptr;
    if (vram) std::memcpy(buffer, data.data(), data.size());
    KtDSTDataBuffer payload{buffer, uint32_t(data.size())};
    KtDSTDataBuffer info{const_cast<uint8_t*>(blob.data()), uint32_t(blob.size())};
    const KtAssetGuid guid = KtAssetGuid::fromU64(id);
    KtDSTAsset* asset = factory.createAsset(&payload, &info, &guid, nullptr);
    if (asset == nullptr && vram) vramSection.free(buffer, 1);  // the loader frees a payload never made
    return asset;
  }

  std::unique_ptr<void, decltype(&std::free)> stagingMemory{std::aligned_alloc(0x20000, kStagingBytes), &std::free};
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  KtMemoryHeap staging{stagingMemory.get(), kStagingBytes, KtPoolParams("resource staging")};
  KtGfxViewShell shell{nullptr, 3};
  KtGfxIOS* device;
  bool ownsDevice;
  KtRenderNameTables names;
  KtRnResourceSet buffers{heap, KtRnResourceLimits{}};
  KtRnResourceFactorySet set{KtRendererResourceLimits{}, heap, &names};
  KtRnResourceRegistry registry{heap, heap, &staging, device};
  KtRendererAssetFactory factory{heap, heap, &registry, 32};
  KtRnStagingSectionAllocator vramSection{&registry};
  std::vector<std::vector<uint8_t>> payloads;
};

std::vector<uint8_t> trackFile(const std::string& name) {
  std::ifstream file(std::string(KOVA_SOURCE_DIR) + "/data/tracks/kart_test/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

// A payload lent by the "vram" section lies in staging memory, where a device buffer takes its
// bytes and gives the block back; one whose asset was never made goes back when the loader frees it.
TEST_F(StagedRendererAssets, TheVramSectionLendsStagingThatAMadeBufferConsumes) {
  EXPECT_EQ(vramSection.getMinimumAlignment(), 16u);
  KtIndexBufferSource indices;
  for (uint32_t i : {0u, 1u, 2u}) indices.append(i);
  KtDSTAsset* made = create(indices.data, indices.blob(), 5, true);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(registry.stagingSlotsUsed(), 0u) << "the buffer took the block";
  uint32_t alignment = 0;
  void* unused = vramSection.allocate(64, 128, &alignment);
  ASSERT_NE(unused, nullptr);
  EXPECT_EQ(alignment, 128u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(unused) % 128, 0u);
  EXPECT_EQ(registry.stagingSlotsUsed(), 1u);
  vramSection.free(unused, 0);  // a made asset's payload: already consumed, nothing to free
  EXPECT_EQ(registry.stagingSlotsUsed(), 1u);
  vramSection.free(unused, 1);
  EXPECT_EQ(registry.stagingSlotsUsed(), 0u);
  const KtAssetGuid guid = KtAssetGuid::fromU64(5);
  factory.unplugAsset(made, &guid);
  factory.destroyAsset(made, &guid);
}

// The track writer's drawn assets (data/tracks/kart_test), made in the order the bundle lists
// them with the buffers in the "vram" section: the circuit's model draws its road and grass, the
// kart's its intact and damaged bodies and its wheels (each with its cap) on the nodes the kart
// network poses, the driver's, helmet's and helmet attachment's models their parts on the nodes
// the drivers' network poses; all go again when unloaded in reverse.
TEST_F(StagedRendererAssets, TheTrackWritersDrawnAssetsLoadAsTheBundleListsThem) {
  const struct {
    const char* name;
    uint64_t id;
    bool vram;
  } assets[] = {{"plain_type", 0x4B5410, false},     {"road_material", 0x4B5411, false},
                {"grass_material", 0x4B5412, false}, {"kart_type", 0x4B541E, false},
                {"kart_material", 0x4B5413, false},
                {"tyre_material", 0x4B5414, false},  {"marker_material", 0x4B5415, false},
                {"suit_material", 0x4B5416, false},  {"helmet_material", 0x4B5417, false},
                {"wreck_material", 0x4B5418, false}, {"neck_material", 0x4B5419, false},
                {"plume_material", 0x4B541A, false}, {"left_cap_material", 0x4B541B, false},
                {"right_cap_material", 0x4B541C, false}, {"rear_cap_material", 0x4B541D, false},
                {"circuit_vertices", 0x4B5401, true}, {"circuit_indices", 0x4B5402, true},
                {"kart_vertices", 0x4B5403, true},    {"kart_indices", 0x4B5404, true},
                {"circuit_meshes", 0x4B5420, false},  {"kart_meshes", 0x4B5421, false},
                {"wheel_meshes", 0x4B5422, false},    {"driver_meshes", 0x4B5423, false},
                {"wreck_meshes", 0x4B5424, false},    {"neck_meshes", 0x4B5425, false},
                {"helmet_meshes", 0x4B5426, false},   {"plume_meshes", 0x4B5427, false},
                {"front_left_wheel_meshes", 0x4B5428, false}, {"front_right_wheel_meshes", 0x4B5429, false},
                {"rear_right_wheel_meshes", 0x4B542A, false},
                {"circuit_model", 0x4B5430, false},   {"kart_model", 0x4B5431, false},
                {"driver_model", 0x4B5432, false},    {"helmet_model", 0x4B5433, false},
                {"plume_model", 0x4B5434, false}};
  std::vector<KtDSTAsset*> made;
  for (const auto& a : assets) {
    const std::vector<uint8_t> data = trackFile(std::string(a.name) + ".dat");
    const std::vector<uint8_t> blob = trackFile(std::string(a.name) + ".info");
    ASSERT_FALSE(data.empty() || blob.empty()) << a.name;
    made.push_back(create(data, blob, a.id, a.vram));
    ASSERT_NE(made.back(), nullptr) << a.name;
  }
  EXPECT_EQ(registry.stagingSlotsUsed(), 0u);
  const auto* vertices = static_cast<const KtRnVertexBufferResource*>(registry.findById(0x4B5401));
  ASSERT_EQ(vertices->getStreamCount(), 1u);
  EXPECT_EQ(vertices->getStreams()[0].first, 12u) << "positions only";
  // road and grass; the kart's body; tyre, mark and cap; suit; wreck; neck; helmet; plume
  const struct {
    uint64_t model, group;
    uint32_t meshes, drawn;
  } models[] = {{0x4B5430, 0x4B5420, 2, 1}, {0x4B5431, 0x4B5421, 1, 6}, {0, 0x4B5422, 3, 0}, {0x4B5432, 0x4B5423, 1, 2},
                {0, 0x4B5424, 1, 0},        {0, 0x4B5425, 1, 0},        {0x4B5433, 0x4B5426, 1, 1}, {0x4B5434, 0x4B5427, 1, 1}};
  for (const auto& m : models) {
    const auto* group = static_cast<const KtRnMeshGroupResource*>(registry.findById(m.group));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getMeshCount(), m.meshes) << std::hex << m.group;
    if (m.model == 0) continue;
    const KtRnResource* found = registry.findById(m.model);
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->getType(), &KtRnModelResource::s_typeInfo);
    EXPECT_EQ(static_cast<const KtRnModelResource*>(found)->getDrawItemCount(), m.drawn) << "mesh groups placed";
  }
  // each model's nodes are its network's bones (or nodes under them): the kart's bodies under the
  // chassis, a wheel under each hub, the seat bone drawing nothing; the driver's suit on the attach
  // bone with the neck under it; the helmet on the helmet bone, the plume on the attachment bone
  const struct {
    uint64_t model;
    const char* node;
    const char* parent;
    uint64_t group;
  } placed[] = {{0x4B5431, "chassis", nullptr, 0},
                {0x4B5431, "main_body", "chassis", 0x4B5421},
                {0x4B5431, "main_body_dmg", "chassis", 0x4B5424},
                {0x4B5431, "bone_body_01", "chassis", 0},
                {0x4B5431, "bone_wheel_fl", "bone_hub_fl", 0x4B5428},
                {0x4B5431, "bone_wheel_fr", "bone_hub_fr", 0x4B5429},
                {0x4B5431, "bone_wheel_bl", "bone_hub_bl", 0x4B5422},
                {0x4B5431, "bone_wheel_br", "bone_hub_br", 0x4B542A},
                {0x4B5431, "bone_hub_fl", "chassis", 0},
                {0x4B5432, "bone_driver_attach_bone", "root", 0x4B5423},
                {0x4B5432, "neck", "bone_driver_attach_bone", 0x4B5425},
                {0x4B5432, "bone_helmet", "bone_driver_attach_bone", 0},
                {0x4B5433, "bone_helmet", nullptr, 0x4B5426},
                {0x4B5434, "cha_helmet_attach", nullptr, 0x4B5427}};
  for (const auto& p : placed) {
    const auto* model = static_cast<const KtRnModelResource*>(registry.findById(p.model));
    const KtSkeletonInstance& nodes = *model->getSkeleton();
    const int32_t n = nodes.findBone(p.node, true);
    ASSERT_GE(n, 0) << p.node;
    EXPECT_EQ(nodes.getParent(uint32_t(n)), p.parent != nullptr ? nodes.findBone(p.parent, true) : -1) << p.node;
    EXPECT_EQ(model->getMeshGroup(0, uint32_t(n)), p.group != 0 ? registry.findById(p.group) : nullptr) << p.node;
    EXPECT_EQ(model->findNodeMeshGroup(p.node), p.group != 0 ? n : -1) << p.node << ": the group by its node's name";
  }
  EXPECT_EQ(static_cast<const KtRnModelResource*>(registry.findById(0x4B5431))->getSkeleton()->getBoneCount(), 12u);
  for (size_t i = made.size(); i-- > 0;) {
    const KtAssetGuid guid = KtAssetGuid::fromU64(assets[i].id);
    factory.unplugAsset(made[i], &guid);
    EXPECT_EQ(registry.findById(assets[i].id), nullptr) << assets[i].name;
    factory.destroyAsset(made[i], &guid);
  }
}

namespace {

// A real screen opened before the staged assets' registry takes its device, closed after it goes.
struct OpenedScreen {
  OpenedScreen() { screen.openScreen(KtGfxTestScreen::kWidth, KtGfxTestScreen::kHeight, 3); }
  ~OpenedScreen() { screen.closeScreen(); }
  KtGfxTestScreen screen;
};

class RenderedBundle : protected OpenedScreen, public StagedRendererAssets {
protected:
  RenderedBundle() : StagedRendererAssets(screen.device) { EXPECT_NE(names.registerLayer("main"), 0u); }
};

} // namespace

// A bundle written by the tools' writers (a 2 x 2 texture, a textured material type and its
// material, a quad's vertex and index buffers, a mesh group and a skinned model), made through
// the asset buffers in the order a bundle lists them with the texture and buffers in the "vram"
// section, drawn twice by the renderer on the real device, and gone again when the bundle unloads
// it in reverse. The golden image: the texture's quadrants in both halves (white, blue below;
// green, red above), the grey clear nowhere.
TEST_F(RenderedBundle, AToolWrittenSkinnedModelBundleLoadsThroughTheAssetBuffersDrawsAndUnloads) {
  const KtTextureSource texture =
      KtTextureSource::plain2D(kGfxFormatBGRA8, 2, 2, {0xFFFFFFFF, 0xFF0000FF, 0xFF00FF00, 0xFFFF0000});
  const KtMaterialTypeSource type = ktPlacedQuadType(kKtSampledQuadPixel, true);
  KtMaterialSource material;
  material.type = 10;
  KtMaterialParameterValue diffuse;
  diffuse.kind = 2;
  diffuse.name = "s_diffuse";
  diffuse.texture = 9;
  material.parameters = {diffuse};
  // a quad over the left half, moved into place by each instance's matrix
  KtVertexBufferSource vertices;
  vertices.streams = {{8, 0}};
  const float corners[4][2] = {{-1, -1}, {0, -1}, {-1, 1}, {0, 1}};
  vertices.append(&corners[0][0], 8);
  KtIndexBufferSource indices;
  indices.wide = false;
  for (uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u}) indices.append(i);
  KtMeshGroupSource group;
  group.indexBuffer = 8;
  group.vertexBuffer = 7;
  group.meshes = {{11, 0, 2, 0}};
  KtModelSource model;
  model.nodes = {{"hips"}, {"spine", 0}, {"head", 1}};
  model.joints = {{0}, {2}};
  model.distances = {50.0f};
  model.grid = {12, 12, 0};
  const struct {
    const char* kind;
    std::vector<uint8_t> bytes, blob;
    uint64_t id;
    bool vram;
  } assets[] = {{"TX", texture.data, texture.blob(), 9, true},
                {"TY", type.bytes(), KtBlobBytes::kindBlob('T', 'Y'), 10, false},
                {"MT", material.bytes(), KtBlobBytes::kindBlob('M', 'T'), 11, false},
                {"VB", vertices.data, vertices.blob(), 7, true},
                {"IB", indices.data, indices.blob(), 8, true},
                {"MH", group.bytes(), KtBlobBytes::kindBlob('M', 'H'), 12, false},
                {"MD", model.bytes(), KtBlobBytes::kindBlob('M', 'D'), 13, false}};
  std::vector<KtDSTAsset*> made;
  for (const auto& a : assets) {
    made.push_back(create(a.bytes, a.blob, a.id, a.vram));
    ASSERT_NE(made.back(), nullptr) << a.kind;
  }
  EXPECT_EQ(registry.stagingSlotsUsed(), 0u) << "the texture and buffers took their blocks";
  KtRnResource* found = registry.findById(13);
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->getType(), &KtRnModelResource::s_typeInfo);
  auto* m = static_cast<KtRnModelResource*>(found);
  EXPECT_EQ(m->getDrawItemCount(), 2u);
  ASSERT_NE(m->getJointSkeleton(), nullptr);
  EXPECT_EQ(m->skin.boneCount, 2u);
  const int32_t joints[3] = {0, -1, 1};
  for (uint32_t n = 0; n < 3; ++n) EXPECT_EQ(m->getNodeToJointMap()[n], joints[n]) << n;
  EXPECT_EQ(registry.findById(12)->getUserCount(), 2u) << "one user per cell";
  EXPECT_EQ(registry.findById(9)->getUserCount(), 1u) << "the material's";

  std::vector<KtTestModelFrame::Placed> placed(2, {m, KtMatrix4{}});
  placed[1].where.col[3] = {1, 0, 0, 1};
  KtTestModelFrame::draw(screen, heap, names, placed, 4);
  const KtGfxTestColour W{255, 255, 255, 255}, B{0, 0, 255, 255}, G{0, 255, 0, 255}, R{255, 0, 0, 255};
  const KtGfxTestColour golden[2][4] = {{G, R, G, R}, {W, B, W, B}};
  KtTestModelFrame::expectGolden(screen, &golden[0][0], 2, 4, 16);
  EXPECT_EQ(screen.device->gl().errors(), 0u);

  for (size_t i = made.size(); i-- > 0;) {
    const KtAssetGuid guid = KtAssetGuid::fromU64(assets[i].id);
    factory.unplugAsset(made[i], &guid);
    EXPECT_EQ(registry.findById(assets[i].id), nullptr) << assets[i].kind << " is gone with nothing using it";
    factory.destroyAsset(made[i], &guid);
  }
}
