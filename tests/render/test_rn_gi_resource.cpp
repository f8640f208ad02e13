// The GI resource read from its block: slots, entries and probe volumes, the block's faults,
// and a copy that outlives the block it came from.
#include "render/kt_rn_gi_resource.h"

#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_gi_block.h"

#include "base/core/memory/kt_memory_system.h"

#include <gtest/gtest.h>

namespace {

KtGiBlock sample() {
  KtGiBlock block;
  block.slotNames = {"s_gi_lightmap0", "s_gi_lightmap0_scale", "s_gi_lightmap1", "s_gi_lightmap1_scale"};
  block.entryNames = {"kart", "a_name_of_exactly_32_characters_"};
  block.volumes = {{{2, 3, 1}, {1.0f, 2.0f, 4.0f}}};
  return block;
}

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
    EXPECT_EQ(resource.slotCount(), 2u);
    EXPECT_STREQ(resource.slotName(1, 1), "s_gi_lightmap1_scale");
    EXPECT_EQ(resource.slotName(2, 0), nullptr);
    ASSERT_NE(resource.findEntry("kart"), nullptr);
    EXPECT_EQ(resource.findEntry("kart")[0], 1);
    ASSERT_NE(resource.findEntry("a_name_of_exactly_32_characters_"), nullptr);
    EXPECT_EQ(resource.findEntry("a_name_of_exactly_32_characters_")[63], 2);
    for (const char* absent : {"kar", "karts", "a_name_of_exactly_32_characters_and_more", ""})
      EXPECT_EQ(resource.findEntry(absent), nullptr) << absent;
    EXPECT_EQ(resource.findEntry(nullptr), nullptr);
    ASSERT_EQ(resource.volumeCount(), 1u);
    EXPECT_EQ(resource.volume(0)->extent[1], 3u);
    EXPECT_EQ(resource.volume(0)->cellSize[2], 4.0f);
    EXPECT_EQ(resource.volume(0)->cells[6 * 144 - 1], 0x5a);
    EXPECT_EQ(resource.volume(1), nullptr);
  }
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

TEST(RnGIResource, MalformedBlocksAreRefusedAndLeaveItEmpty) {
  const std::vector<uint8_t> good = sample().bytes();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 8)});
  cases.push_back({"last cell cut", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"volume header cut", std::vector<uint8_t>(good.begin(), good.end() - 6 * 144 - 10)});
  std::vector<uint8_t> hugeSlots = good;
  hugeSlots[2] = 1;  // 65,538 slots
  cases.push_back({"slot count out of range", hugeSlots});
  std::vector<uint8_t> manyEntries = good;
  manyEntries[4] = 200;
  cases.push_back({"entries past the end", manyEntries});
  std::vector<uint8_t> wideVolume = good;
  const size_t extent = good.size() - 6 * 144 - 24;
  wideVolume[extent + 3] = 0x40;  // 2^30 cells wide: the product would wrap 32 bits
  cases.push_back({"cells past the end", wideVolume});
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtRnGIResource resource(&KtMemorySystem::getDefault());
    EXPECT_EQ(resource.build(c.bytes.data(), uint32_t(c.bytes.size())), KtErr::kMalformed) << c.what;
    EXPECT_EQ(resource.slotCount() + resource.entryCount() + resource.volumeCount(), 0u) << c.what;
  }
}

TEST(RnGIResource, EveryAllocationFailureIsCode12AndLeavesNothing) {
  const std::vector<uint8_t> bytes = sample().bytes();
  for (int64_t n = 0; n < 2; ++n) {
    KtCaptureLog log;
    KtFailingPool pool(KtMemorySystem::getDefault(), n);
    {
      KtRnGIResource resource(&pool);
      EXPECT_EQ(resource.build(bytes.data(), uint32_t(bytes.size())), KtErr::kNoMemory) << n;
      EXPECT_EQ(resource.volumeCount(), 0u);
    }
    EXPECT_EQ(pool.liveBlocks(), 0u) << n;
  }
}
