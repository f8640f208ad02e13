// The seven pooled resource factories: their kinds and registration order, pools that fall
// back to the renderer's allocator, the data-less kinds, and the statistics lines.
#include "base/core/memory/kt_memory_system.h"
#include "kt_pvs_builder.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_pvs_resource.h"
#include "render/resources/kt_rn_resource_factory_set.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what is registered and unregistered, by kind letters.
struct RecordingKinds : KtRnResourceKindRegistry {
  // Success is always reported, so registerAll runs through its whole list and the log shows the
  // full order.
  KtErrorCode registerKind(KtRnResourceKind* kind) override {
    log.push_back("+" + letters(kind));
    return 0;
  }
  KtErrorCode unregisterKind(KtRnResourceKind* kind) override {
    log.push_back("-" + letters(kind));
    return 0;
  }
  ListenerNode* addListener(const Listener&) override { return nullptr; }
  void removeListener(ListenerNode*) override {}
  // Reads the 16-bit code as two characters in memory order. On a little-endian machine the low
  // byte comes first: 0x484D gives "MH".
  static std::string letters(KtRnResourceKind* kind) {
    uint16_t code = 0;
    kind->getCode(&code);
    return std::string(reinterpret_cast<const char*>(&code), 2);
  }
  std::vector<std::string> log;
};

class ResourceFactories : public ::testing::Test {
protected:
  // A fatal failure here makes the framework skip the test body, so the tests may rely on all
  // seven kinds being registered.
  void SetUp() override { ASSERT_EQ(set.registerAll(registry), 0); }
  // The set's pools go before the registry: every resource must be gone by then.
  void TearDown() override {
    set.unregisterAll(registry);
    EXPECT_EQ(registry.resourceCount(), 0u);
  }
  // Makes a resource of kind from data under id; the registry's code.
  KtErrorCode create(const char (&kind)[3], const std::vector<uint8_t>& data, uint64_t id) {
    // Blob and data are kept in the fixture because these kinds read the bytes where they lie.
    // When the outer vectors grow, the inner ones are moved and their heap buffers stay at the
    // same address, so pointers given out for earlier resources remain valid.
    blobs.push_back(KtBlobBytes::kindBlob(kind[0], kind[1]));
    std::vector<uint8_t>& blob = blobs.back();
    datas.push_back(data);
    const std::vector<uint8_t>& kept = datas.back();
    // Empty data is passed as null with size 0, which the kinds without data must accept.
    return registry.createResource(kept.empty() ? nullptr : kept.data(), uint32_t(kept.size()),
                                   {blob.data(), uint32_t(blob.size())}, id, nullptr, true);
  }

  // Declared before the registry and the set, which both take its address, so it is destroyed
  // after them.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtRendererResourceLimits limits;
  KtRnResourceRegistry registry{&pool, &pool, nullptr, nullptr};
  KtRnResourceFactorySet set{limits, &pool, nullptr};  // destroyed first
  std::vector<std::vector<uint8_t>> blobs, datas;
};

KtPvsSource oneCellSet() {
  // One cell in a 1 x 1 x 1 grid, carrying the byte 0x05; the lookup at (0.5, 0.5, 0.5) has to
  // find that byte again.
  KtPvsSource s;
  s.counts[0] = s.counts[1] = s.counts[2] = 1;
  s.storedSize = s.copySize = 4;
  s.cells.push_back({0, {}, {0x05}});
  return s;
}

} // namespace

TEST_F(ResourceFactories, TheSevenKindsRegisterInSetOrderAndUnregisterInTheirOwn) {
  RecordingKinds kinds;
  // A second set is used so that the kinds the fixture registered with the real registry stay
  // untouched.
  KtRnResourceFactorySet other(limits, &pool, nullptr);
  ASSERT_EQ(other.registerAll(kinds), 0);
  other.unregisterAll(kinds);
  // Unregistering is not a plain reversal: the first five kinds go backwards, then PV and DY
  // follow in the order they were registered.
  const std::vector<std::string> expected = {"+MH", "+TY", "+MT", "+MD", "+ML", "+PV", "+DY",
                                             "-ML", "-MD", "-MT", "-TY", "-MH", "-PV", "-DY"};
  EXPECT_EQ(kinds.log, expected);
  for (uint32_t i = 0; i < KtRnResourceFactorySet::kCount; ++i) {
    EXPECT_EQ(other.kind(i).getAlignment(), 4u) << i;
    EXPECT_EQ(other.kind(i).getStagingMode(), 0u) << "the bytes are read where they lie";
  }
}

TEST_F(ResourceFactories, ModelLODAndDummyAssetsOfAnySizeCreateAResource) {
  const struct {
    const char* kind;
    uint32_t size;
    const KtObjectTypeInfo* type;
  } cases[] = {{"ML", 0, &KtRnModelLODResource::s_typeInfo},
               {"ML", 1, &KtRnModelLODResource::s_typeInfo},
               {"DY", 0, &KtRnDummyResource::s_typeInfo},
               {"DY", 4096, &KtRnDummyResource::s_typeInfo}};
  uint64_t id = 100;
  for (const auto& c : cases) {
    // create takes a reference to an array of three characters, which the table's pointer cannot
    // bind to, so the letters are copied into one.
    const char kind[3] = {c.kind[0], c.kind[1], 0};
    ASSERT_EQ(create(kind, std::vector<uint8_t>(c.size, 0xAB), ++id), 0) << c.kind << " " << c.size;
    KtRnResource* made = registry.findById(id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getType(), c.type);
    EXPECT_NE(made->getOwnerData(), nullptr) << "the pool it came from";
    // Destroyed within the loop, so the pool counts after it must be back at 0.
    EXPECT_EQ(registry.destroyResource(id), 0);
  }
  // Indices follow the registration order: 4 is ML and 6 is DY.
  EXPECT_EQ(set.kind(4).pool().usedSlots(), 0u);
  EXPECT_EQ(set.kind(6).pool().usedSlots(), 0u);
}

TEST_F(ResourceFactories, ASecondVisibilitySetComesFromTheParentAndWorksTheSame) {
  const std::vector<uint8_t> bytes = oneCellSet().bytes();
  ASSERT_EQ(create("PV", bytes, 1), 0);
  // Taken after the first set was made, so the difference below belongs to the second set alone.
  const uint32_t parentBlocks = pool.liveBlocks();
  ASSERT_EQ(create("PV", bytes, 2), 0);
  KtFixedBlockPool& pvs = set.kind(5).pool();
  EXPECT_EQ(pvs.slotCapacity(), 1u) << "Renderer.Resource.maxPVS defaults to 1";
  EXPECT_EQ(pvs.usedSlots(), 1u);
  auto* first = static_cast<KtRnPVSResource*>(registry.findById(1));
  auto* second = static_cast<KtRnPVSResource*>(registry.findById(2));
  EXPECT_TRUE(pvs.contains(first));
  EXPECT_FALSE(pvs.contains(second));
  // Strictly more than one extra block: the object by itself would add exactly one.
  EXPECT_GT(pool.liveBlocks(), parentBlocks + 1) << "the object and its arrays from the parent";
  for (KtRnPVSResource* s : {first, second}) {
    const KtRnPVSCell* cell = s->findCell(0.5f, 0.5f, 0.5f);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->bits->bits[0], 0x05);
  }
  // The current id follows the newest set, 2, wherever its memory came from.
  EXPECT_EQ(KtRnPVSResource::getCurrentId(), 2u);
  // The set from the parent goes first while the pooled one still holds the only slot; each has to
  // return to the allocator it came from.
  EXPECT_EQ(registry.destroyResource(2), 0);
  EXPECT_EQ(registry.destroyResource(1), 0);
  EXPECT_EQ(pvs.usedSlots(), 0u);
}

TEST_F(ResourceFactories, AssetsNamingNothingOrTooShortAreRefusedAndKeepNothing) {
  const struct {
    const char* kind;
    size_t size;
    KtErrorCode code;
  } cases[] = {{"MH", 64, KtErr::kFailed}, {"TY", 64, KtErr::kFailed}, {"MT", 64, KtErr::kFailed},
               {"MD", 43, KtErr::kWrongType}};
  for (const auto& c : cases) {
    const char letters[3] = {c.kind[0], c.kind[1], 0};
    // Id 7 serves all four cases, which works because a refused asset registers nothing under it.
    EXPECT_EQ(create(letters, std::vector<uint8_t>(c.size, 0), 7), c.code) << c.kind;
    EXPECT_EQ(registry.findById(7), nullptr);
  }
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(set.kind(i).pool().usedSlots(), 0u);
}

TEST_F(ResourceFactories, StatisticsGiveOneLinePerPoolWithNamesCutTo19Characters) {
  char text[1024] = {};
  set.printStatistics(text, sizeof(text));
  const std::string lines = text;
  const struct {
    const char* name;
    KtFixedBlockPool* pool;
  } pools[] = {{"KtRnMeshGroupResour", &set.kind(0).pool()}, {"KtRnMaterialTypeRes", &set.kind(1).pool()},
               {"KtRnMaterialResource", &set.kind(2).pool()}, {"KtRnModelResource", &set.kind(3).pool()},
               {"KtRnModelLODResourc", &set.kind(4).pool()},  {"KtRnPVSResource", &set.kind(5).pool()},
               {"KtRnDummyResource", &set.kind(6).pool()}};
  std::string expected;
  for (const auto& p : pools) {
    // In an unused pool the largest free block is one slot, so capacity divided by it gives the
    // slot count. The expected line is thus built from the pools themselves and follows any change
    // in object size.
    const uint32_t block = p.pool->getLargestFreeBlock(16);
    char line[128];
    std::snprintf(line, sizeof(line), "  %-20s %5d %6d/%6d %6d\n", std::string(p.name).substr(0, 19).c_str(),
                  int(block), 0, int(p.pool->getCapacity() / block), int(p.pool->getCapacity()));
    expected += line;
  }
  EXPECT_EQ(lines, expected);
  // A name of 19 characters leaves one blank in its column of 20, and the format adds another,
  // hence two blanks.
  EXPECT_NE(lines.find("  KtRnMaterialTypeRes  "), std::string::npos);
  // The slot count is printed six wide, so a capacity of 1 appears as five blanks and the digit
  // after the slash.
  EXPECT_NE(lines.find("/     1 "), std::string::npos) << "one visibility set by default";
}

namespace {
// A resource that, as a post-process description does with its shaders, lets go of the one it
// uses when released; the order of releases is logged.
struct UsingResource : KtRnResource {
  UsingResource(KtIAllocPool* owner, std::vector<int>* log, int tag, KtRnResource* uses)
      : KtRnResource(owner), log(log), tag(tag), uses(uses) {
    // The user count taken here is given back in release, so a used resource keeps a user until
    // the one holding it has been released.
    if (uses != nullptr) uses->addUser();
  }
  void release(KtGfx*) override {
    log->push_back(tag);
    if (uses != nullptr) uses->removeUser();  // reads the used resource: it must still be there
    // Cleared so that the count could not be given back twice.
    uses = nullptr;
  }
  std::vector<int>* log;
  int tag;
  KtRnResource* uses;
};
} // namespace

TEST(ResourceRegistryShutdown, ResourcesLeftAtShutdownGoUsersFirst) {
  // Either insertion order: the chain 3 uses 2 uses 1 is released 3, 2, 1.
  for (bool usedFirst : {true, false}) {
    KtFailingPool pool{KtMemorySystem::getDefault()};
    std::vector<int> log;
    {
      // The inner scope ends the registry's life before the log is read: its destructor is what
      // releases the resources left behind.
      KtRnResourceRegistry registry{&pool, &pool, nullptr, nullptr};
      auto make = [&](int tag, KtRnResource* uses) {
        // Built in memory from the same pool it is given as its owner, so the registry can return
        // the block there; liveBlocks at 0 confirms it for all three.
        return new (pool.allocateAligned(sizeof(UsingResource), alignof(UsingResource))) UsingResource(&pool, &log, tag, uses);
      };
      UsingResource* one = make(1, nullptr);
      UsingResource* two = make(2, one);
      UsingResource* three = make(3, two);
      const std::vector<std::pair<uint64_t, KtRnResource*>> order =
          usedFirst ? std::vector<std::pair<uint64_t, KtRnResource*>>{{11, one}, {12, two}, {13, three}}
                    : std::vector<std::pair<uint64_t, KtRnResource*>>{{13, three}, {12, two}, {11, one}};
      for (const auto& [id, resource] : order) ASSERT_EQ(registry.add(id, resource), 0);
    }
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1})) << "used first: " << usedFirst;
    EXPECT_EQ(pool.liveBlocks(), 0u);
  }
}
