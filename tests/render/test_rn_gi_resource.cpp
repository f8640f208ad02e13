// The GI resource read from its block: slots, entries and probe volumes, the block's faults,
// and a copy that outlives the block it came from.
#include "render/kt_rn_gi_resource.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_gi_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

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
    EXPECT_EQ(resource.findEntry("kart")->values[3][2], 1.0f);
    // a name filling all 64 bytes is kept cut to 63 characters
    ASSERT_NE(resource.findEntry(std::string(63, 'n').c_str()), nullptr);
    EXPECT_EQ(resource.findEntry(std::string(63, 'n').c_str())->values[0][0], 2.0f);
    for (const char* absent : {"kar", "karts", ""}) EXPECT_EQ(resource.findEntry(absent), nullptr) << absent;
    EXPECT_EQ(resource.findEntry(nullptr), nullptr);
    ASSERT_EQ(resource.volumeCount, 1u);
    const KtRnProbeVolume& volume = resource.volumes[0];
    EXPECT_EQ(volume.grid[1], 3u);
    EXPECT_EQ(volume.size[1], 3.0f);
    EXPECT_EQ(volume.cellIndex[1], 0xffff);
    EXPECT_EQ(volume.cellIndex[4], 1u);
    EXPECT_EQ(volume.cells[1][35], 2.0f);
    EXPECT_EQ(volume.toLocal.col[3].w, 1.0f);
  }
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
  auto patched = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> b = good;
    b[at] = value;
    return b;
  };
  cases.push_back({"empty", {}});
  cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 8)});
  cases.push_back({"last record cut", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  cases.push_back({"volume header cut", std::vector<uint8_t>(good.begin(), good.begin() + long(grid))});
  cases.push_back({"slot count out of range", patched(2, 1)});
  cases.push_back({"entries past the end", patched(4, 200)});
  cases.push_back({"grid past the end", patched(grid + 1, 0x40)});
  cases.push_back({"index naming a missing record", patched(grid + 12, 2)});
  cases.push_back({"record count past the end", patched(grid + 8, 3)});
  std::vector<uint8_t> nan = good;
  const float bad = std::numeric_limits<float>::quiet_NaN();
  memcpy(&nan[grid - 4], &bad, 4);  // the last cell size
  cases.push_back({"cell size not a number", nan});
  for (const Case& c : cases) {
    KtCaptureLog log;
    KtRnGIResource resource(&KtMemorySystem::getDefault());
    EXPECT_EQ(resource.build(c.bytes.data(), uint32_t(c.bytes.size())), KtErr::kMalformed) << c.what;
    EXPECT_EQ(resource.slotCount + resource.objectEntryCount + resource.volumeCount, 0u) << c.what;
  }
}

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
