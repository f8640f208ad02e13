// The GI resource read from its block: slots, entries and probe volumes, the block's faults,
// and a copy that outlives the block it came from.
#include "render/kt_rn_gi_resource.h"

#include "base/core/memory/kt_memory_heap.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_new.h"
#include "gfx/gfx_fixture.h"
#include "kt_texture_builder.h"
#include "render/kt_rn_resource_registry.h"
#include "render/kt_rn_resource_set.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_gi_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Four names make two slots, as a slot is a pair. The second entry name fills its 64 bytes with no
// room for a terminator. The volume has 2 x 3 x 1 = 6 cells, hence six indices, which pick from
// two records; 0xffff marks a cell without one.
KtGiBlock sample() {
  KtGiBlock block;
  block.slotNames = {"s_gi_lightmap0", "s_gi_lightmap0_scale", "s_gi_lightmap1", "s_gi_lightmap1_scale"};
  block.entryNames = {"kart", std::string(64, 'n')};
  block.volumes = {{{2, 3, 1}, {1, 1, 1}, {2, 3, 1}, {0, 0xffff, 1, 0, 1, 0}, 2}};
  return block;
}

// Where the single volume's grid starts in the sample's bytes (from its end).
size_t gridOffset(const std::vector<uint8_t>& bytes) { return bytes.size() - 2 * 144 - 12 - 4 - 2 - 6; }

} // namespace

TEST(RnGIResource, ReadsSlotsEntriesAndVolumesFromItsOwnCopy) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    KtRnGIResource resource(&pool);
    {
      std::vector<uint8_t> bytes = sample().bytes();
      ASSERT_EQ(resource.build(bytes.data(), uint32_t(bytes.size())), 0);
      std::fill(bytes.begin(), bytes.end(), 0);  // the asset's block may go; the resource keeps its copy
    }
    ASSERT_EQ(resource.slotCount, 2u);
    EXPECT_STREQ(resource.slots[1].second, "s_gi_lightmap1_scale");
    ASSERT_NE(resource.findEntry("kart"), nullptr);
    // The sample's numbers tell records apart: the first entry reads 1 and the second 2, so a
    // wrong stride or a mixed-up entry shows.
    EXPECT_EQ(resource.findEntry("kart")->values[3][2], 1.0f);
    // a name filling all 64 bytes is kept cut to 63 characters
    ASSERT_NE(resource.findEntry(std::string(63, 'n').c_str()), nullptr);
    EXPECT_EQ(resource.findEntry(std::string(63, 'n').c_str())->values[0][0], 2.0f);
    // Names are compared whole: a shorter or a longer name finds nothing, and neither does an
    // empty or null one.
    for (const char* absent : {"kar", "karts", ""}) EXPECT_EQ(resource.findEntry(absent), nullptr) << absent;
    EXPECT_EQ(resource.findEntry(nullptr), nullptr);
    ASSERT_EQ(resource.volumeCount, 1u);
    const KtRnProbeVolume& volume = resource.volumes[0];
    EXPECT_EQ(volume.grid[1], 3u);
    EXPECT_EQ(volume.size[1], 3.0f);
    // 0xffff is kept as it stands and is exempt from the range check that refuses an index of 2
    // when there are two records.
    EXPECT_EQ(volume.cellIndex[1], 0xffff);
    EXPECT_EQ(volume.cellIndex[4], 1u);
    // The last float of the last record, so the whole length of the records was read at the right
    // place.
    EXPECT_EQ(volume.cells[1][35], 2.0f);
    EXPECT_EQ(volume.toLocal.col[3].w, 1.0f);
  }
  // Checked after the resource is destroyed, so it covers what build allocated and the destructor
  // gave back.
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(RnGIResource, MalformedBlocksAreRefusedAndLeaveItEmpty) {
  const std::vector<uint8_t> good = sample().bytes();
  const size_t grid = gridOffset(good);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Works on a fresh copy, so a case carries one changed byte and the refusal can be put down to
  // it.
  auto patched = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  // data() of an empty vector may be null, so build must look at the size before it reads.
  cases.push_back({"empty", {}});
  // The header is three 4-byte counts for slots, entries and volumes; 8 bytes leave out the last.
  cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 8)});
  cases.push_back({"last record cut", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"volume header cut", std::vector<uint8_t>(good.begin(), good.begin() + long(grid))});
  // Byte 2 is the third byte of the little-endian slot count, so 2 becomes 65538.
  cases.push_back({"slot count out of range", patched(2, 1)});
  cases.push_back({"entries past the end", patched(4, 200)});
  // This is the high byte of the first grid size: 2 becomes 0x4002 = 16386, and 16386 x 3 x 1
  // cells need 98316 bytes of indices, far more than the block has.
  cases.push_back({"grid past the end", patched(grid + 1, 0x40)});
  // The records are 0 and 1, so 2 is the smallest index that names none.
  cases.push_back({"index naming a missing record", patched(grid + 12, 2)});
  // Three records would need 144 bytes more than the block holds.
  cases.push_back({"record count past the end", patched(grid + 8, 3)});
  std::vector<uint8_t> nan = good;
  const float bad = std::numeric_limits<float>::quiet_NaN();
  // The cell sizes stand right before the grid, so the last one is the 4 bytes ahead of it. memcpy
  // is used because the byte position need not be aligned for a float.
  memcpy(&nan[grid - 4], &bad, 4);  // the last cell size
  cases.push_back({"cell size not a number", nan});
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtRnGIResource resource(&KtMemorySystem::getDefault());
    EXPECT_EQ(resource.build(c.bytes.data(), uint32_t(c.bytes.size())), KtErr::kMalformed) << c.what;
    // A refused block leaves no partial counts behind, even when the fault is in the volumes,
    // which are read after the slots and entries.
    EXPECT_EQ(resource.slotCount + resource.objectEntryCount + resource.volumeCount, 0u) << c.what;
  }
}

// A block without textures takes three allocations, and each is refused in turn. The pool is
// checked once the resource is gone, so blocks obtained before the refusal must have been returned
// by then.
TEST(RnGIResource, EveryAllocationFailureIsCode12AndLeavesNothing) {
  const std::vector<uint8_t> bytes = sample().bytes();
  for (int64_t n = 0; n < 3; ++n) {
    KtCaptureLog log;
    KtFailingPool pool(KtMemorySystem::getDefault(), n);
    {
      KtRnGIResource resource(&pool);
      EXPECT_EQ(resource.build(bytes.data(), uint32_t(bytes.size())), KtErr::kNoMemory) << n;
      EXPECT_EQ(resource.volumeCount, 0u);
    }
    EXPECT_EQ(pool.liveBlocks(), 0u) << n;
  }
}

namespace {

// A device with textures made by the texture kind from tool-written "TX" blobs.
class GITextures : public ::testing::Test {
protected:
  // The order matters: the screen supplies the device, the staging heap needs its memory, the
  // registry needs both, and the set has to register its kinds before createResource can make a
  // texture.
  void SetUp() override {
    screen.openScreen(KtGfxTestScreen::kWidth, KtGfxTestScreen::kHeight, 3);
    // aligned_alloc wants a size that is a multiple of the alignment; 0x80000 is four times
    // 0x20000.
    stagingBuffer = std::aligned_alloc(0x20000, kStagingBytes);
    staging = std::make_unique<KtMemoryHeap>(stagingBuffer, kStagingBytes, KtPoolParams("resource staging"));
    registry = std::make_unique<KtRnResourceRegistry>(heap, heap, staging.get(), screen.device);
    set = std::make_unique<KtRnResourceSet>(heap, KtRnResourceLimits{});
    ASSERT_EQ(set->registerAll(*registry), 0);
    KtTextureSource flat = KtTextureSource::plain2D(kGfxFormatBGRA8, 2, 2, {1, 2, 3, 4});
    // Six faces of 2 x 2 texels make 24 values. The source starts as a 2D texture and becomes a
    // cube through its dimension.
    KtTextureSource cube = KtTextureSource::plain2D(kGfxFormatBGRA8, 2, 2, std::vector<uint32_t>(24, 5));
    cube.dimension = 4;
    for (auto [id, texture] : {std::pair{kFlat, &flat}, std::pair{kCube, &cube}}) {
      const std::vector<uint8_t> blob = texture->blob();
      void* staged = registry->allocateStagingBlock(uint32_t(texture->data.size()), 4096);
      ASSERT_NE(staged, nullptr);
      // The texels go into a staging block, while the blob passed to createResource is built
      // separately from the source.
      memcpy(staged, texture->data.data(), texture->data.size());
      ASSERT_EQ(registry->createResource(staged, uint32_t(texture->data.size()),
                                         {blob.data(), uint32_t(blob.size())}, id, nullptr, true),
                0);
    }
    // An index buffer with no contents; it is there to give an id that exists but names no
    // texture.
    ASSERT_EQ(registry->add(kBuffer, ktPoolNew<KtRnIndexBufferResource>(heap, heap, nullptr, nullptr, 0u)), 0);
  }
  // Runs SetUp backwards. The resources go while their kinds are still registered, the staging
  // heap goes before the memory it manages is freed, and the screen with its device closes last.
  void TearDown() override {
    for (uint64_t id : {kFlat, kCube, kBuffer}) EXPECT_EQ(registry->destroyResource(id), 0);
    set->unregisterAll(*registry);
    registry.reset();
    set.reset();
    staging.reset();
    std::free(stagingBuffer);
    screen.closeScreen();
  }
  uint32_t users(uint64_t id) { return registry->findById(id)->getUserCount(); }

  // The flat texture's id needs more than 32 bits; cut to its low word it would be 0x10, which
  // nothing has, and the lookup would fail.
  static constexpr uint64_t kFlat = 0x1234'0000'0010, kCube = 0x20, kBuffer = 0x30;
  static constexpr uint32_t kStagingBytes = 0x80000;
  KtIAllocPool* heap = &KtMemorySystem::getDefault();
  KtGfxTestScreen screen;
  void* stagingBuffer = nullptr;
  std::unique_ptr<KtMemoryHeap> staging;
  std::unique_ptr<KtRnResourceRegistry> registry;
  std::unique_ptr<KtRnResourceSet> set;
};

} // namespace

TEST_F(GITextures, EachTextureIdBindsItsTextureOrNothing) {
  struct Case {
    const char* what;
    uint64_t id;
    // A bound texture carries its dimension here: 2 for the 2D texture and 4 for the cube.
    uint32_t kind;  // 0: nothing bound and no sampler
  };
  const Case cases[] = {{"texture id 0", 0, 0},
                        {"a 2D texture with a high word", kFlat, 2},
                        {"a cube texture", kCube, 4},
                        {"an id nothing has", 0x99, 0},
                        {"an id naming an index buffer", kBuffer, 0}};
  KtGiBlock block = sample();
  block.texturesPerEntry = uint32_t(std::size(cases));
  // One id list for two entries, so the second entry has the same five texture places and all of
  // them stay unbound.
  block.textureIds.push_back({});
  for (const Case& c : cases) block.textureIds[0].push_back(c.id);
  const std::vector<uint8_t> bytes = block.bytes();
  KtCaptureLog log;
  KtRnGIResource resource(heap);
  // An id that cannot be bound is no reason to refuse the block: build still answers 0 and leaves
  // that place empty.
  ASSERT_EQ(resource.build(bytes.data(), uint32_t(bytes.size()), registry.get(), screen.device), 0);
  ASSERT_NE(resource.getSamplerState(), nullptr);
  ASSERT_EQ(resource.texturesPerEntry, std::size(cases));
  // the lighting values and volumes read as in a block without textures
  EXPECT_EQ(resource.findEntry("kart")->values[3][2], 1.0f);
  EXPECT_EQ(resource.volumes[0].cells[1][35], 2.0f);
  const KtRnGIEntry* entry = resource.findEntry("kart");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const KtRnGITexture& t = entry->textures[i];
    EXPECT_EQ(t.binding.kind, cases[i].kind) << cases[i].what;
    EXPECT_EQ(t.binding.object != nullptr, cases[i].kind != 0) << cases[i].what;
    // The bound textures share the one sampler of the resource, so its release ends them all
    // together.
    EXPECT_EQ(t.sampler, cases[i].kind != 0 ? resource.getSamplerState() : nullptr) << cases[i].what;
  }
  // the second entry names no texture at all
  const KtRnGIEntry* other = resource.findEntry(std::string(63, 'n').c_str());
  for (uint32_t i = 0; i < resource.texturesPerEntry; ++i) EXPECT_EQ(other->textures[i].binding.kind, 0u);
  EXPECT_EQ(users(kFlat), 1u);
  EXPECT_EQ(users(kCube), 1u);
  // The index buffer is found by its id but does not keep a user, since it was not bound.
  EXPECT_EQ(users(kBuffer), 0u);
  // Released by hand to see the user counts drop while the registry can still be asked. It takes
  // the device that build was given.
  resource.release(screen.device);
  EXPECT_EQ(resource.getSamplerState(), nullptr);
  EXPECT_EQ(users(kFlat), 0u) << "release gives the users back";
  EXPECT_EQ(users(kCube), 0u);
}

TEST_F(GITextures, BlocksWithoutTexturesKeepLoadingAndTexturedOnesAreChecked) {
  KtCaptureLog log;
  const std::vector<uint8_t> plain = sample().bytes();
  {
    KtRnGIResource resource(heap);
    // Passing a registry and a device does not by itself make textures or a sampler; the block has
    // to name a texture count.
    ASSERT_EQ(resource.build(plain.data(), uint32_t(plain.size()), registry.get(), screen.device), 0);
    EXPECT_EQ(resource.texturesPerEntry, 0u);
    EXPECT_EQ(resource.findEntry("kart")->textures, nullptr);
    EXPECT_EQ(resource.getSamplerState(), nullptr);
  }
  KtGiBlock textured = sample();
  textured.texturesPerEntry = 2;
  // The same texture twice, so a build that bound textures before it refused the block would leave
  // a user count above 0 at the end.
  textured.textureIds = {{kFlat, kFlat}};
  const std::vector<uint8_t> good = textured.bytes();
  auto patched = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // A textured block starts with a 4-byte tag and a 4-byte count, then the three counts of a plain
  // block. A cut at 6 falls inside the first count and a cut at 16 inside the three. Byte 5 is the
  // second byte of the texture count, so patching it with 1 turns 2 into 258; byte 4 set to 40
  // asks for more ids than the entries have room for.
  const Case cases[] = {{"tag without its count", std::vector<uint8_t>(good.begin(), good.begin() + 6)},
                        {"tag and count without the counts", std::vector<uint8_t>(good.begin(), good.begin() + 16)},
                        {"256 textures an entry", patched(5, 1)},
                        {"more textures than the entries hold", patched(4, 40)},
                        {"second entry cut", std::vector<uint8_t>(good.begin(), good.begin() + 8 + 12 + 2 * 64 + 192 + 100)}};
  for (const Case& c : cases) {
    KtRnGIResource resource(heap);
    EXPECT_EQ(resource.build(c.bytes.data(), uint32_t(c.bytes.size()), registry.get(), screen.device),
              KtErr::kMalformed)
        << c.what;
    EXPECT_EQ(resource.objectEntryCount + resource.texturesPerEntry, 0u) << c.what;
    EXPECT_EQ(resource.getSamplerState(), nullptr) << c.what;
  }
  EXPECT_EQ(users(kFlat), 0u) << "a refused block holds no texture";
}
