// Visibility sets: cells found on the grid (faces, outside, missing), objects by name, the
// current set's life, the asset's faults, and the renderer's look-up of a camera's cell.
#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_job_executor.h"
#include "gfx/gfx_fixture.h"
#include "kt_pvs_builder.h"
#include "render/kt_render_pipeline_script.h"
#include "render/kt_renderer.h"
#include "render/kt_rn_services.h"
#include "render/kt_rn_visibility.h"
#include "render/kt_rn_resource_registry.h"
#include "render/resources/kt_rn_pvs_resource.h"
#include "render/resources/kt_rn_resource_factory_set.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A box from (0, 0, 0) to (10, 10, 10) in 2 x 2 x 2 cells; cell k's string is {k + 1}, cell 3 has none.
KtPvsSource gridSet() {
  KtPvsSource s;
  // Corner A is the high corner and corner B the low one, so a cell measures 10 / 2 = 5 units
  // along each axis.
  for (int i = 0; i < 3; ++i) {
    s.cornerA[i] = 10.0f;
    s.cornerB[i] = 0.0f;
    s.counts[i] = 2;
  }
  // Each cell stores three bytes, of which the loader is to copy two. The gap between the two
  // sizes lets a test tell copied bytes from merely stored ones.
  s.storedSize = 3;  // padded to 16 in memory
  s.copySize = 2;
  // Seven records are written for eight grid places. The first byte is k + 1 and so never 0, which
  // keeps cell 0's string distinct from zeroed memory.
  for (uint32_t k = 0; k < 8; ++k)
    if (k != 3) s.cells.push_back({k, {float(k), 0, 0}, {uint8_t(k + 1), 0xEE, 0xDD}});
  // The fields are name, first bit, bit count and extra padding after the name: "kart" owns bit 3
  // and has 5 padding bytes, "track" owns bits 8 to 11 and has none.
  s.objects = {{"kart", 3, 1, 5}, {"track", 8, 4}};
  return s;
}

// Members are destroyed in reverse order of declaration, so the factory set goes before the
// registry and the registry before the pool whose address both were given. Keep that order when
// adding members.
class Pvs : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(set.registerAll(registry), 0); }
  // The count must be zero here, so each test has to destroy the resources it managed to load
  // before it ends.
  void TearDown() override {
    set.unregisterAll(registry);
    EXPECT_EQ(registry.resourceCount(), 0u);
  }
  // Keeps the bytes in the fixture for the rest of the test. When the outer vector grows it moves
  // its elements, so buffers handed over by earlier loads keep their addresses. The blob, in
  // contrast, lives only for this call. An empty input is passed as a null pointer with size 0.
  KtErrorCode load(const std::vector<uint8_t>& bytes, uint64_t id) {
    data.push_back(bytes);
    const std::vector<uint8_t> blob = KtPvsSource::blob();
    return registry.createResource(data.back().empty() ? nullptr : data.back().data(), uint32_t(data.back().size()),
                                   {blob.data(), uint32_t(blob.size())}, id, nullptr, true);
  }
  KtRnPVSResource* current() { return KtRnPVSResource::findCurrent(registry); }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtRnResourceRegistry registry{&pool, &pool, nullptr, nullptr};
  KtRendererResourceLimits limits;
  KtRnResourceFactorySet set{limits, &pool, nullptr};
  std::vector<std::vector<uint8_t>> data;
};

} // namespace

TEST_F(Pvs, PositionsFindTheirCells) {
  ASSERT_EQ(load(gridSet().bytes(), 9), 0);
  KtRnPVSResource* pvs = current();
  ASSERT_NE(pvs, nullptr);
  // The expected indices follow x + 2 * z + 4 * y in cell steps, with y slowest: (1, 10, 10)
  // clamps to steps 0, 1, 1 and gives 0 + 2 + 4 = 6, while (6, 1, 6) gives 1 + 2 + 0 = 3, the cell
  // without a record. The -50 matters beside the -3: -3 / 5 truncates to 0 by itself, but -50 / 5
  // is -10 and needs a real clamp. 1e30 does not fit a 32-bit integer, so it also covers the range
  // check before a conversion.
  const struct {
    float x, y, z;
    int32_t cell;  // -1: null
  } cases[] = {
      {1, 1, 1, 0},      {6, 1, 1, 1},   {1, 1, 6, 2},  {6, 6, 6, 7},
      {10, 1, 1, 1},     // on corner A's face: the last cell of the axis
      {1, 10, 10, 6},    {-3, 1, 1, 0},  // below corner B: cell 0 of the axis
      {-3, -50, -1, 0},  {6, 1, 6, -1},  // cell 3 has no record
      {100, 1, 1, -1},   // far past the box: past the grid
      {1e30f, 1e30f, 1e30f, -1},
  };
  for (const auto& c : cases) {
    const KtRnPVSCell* cell = pvs->findCell(c.x, c.y, c.z);
    if (c.cell < 0) {
      EXPECT_EQ(cell, nullptr) << c.x << " " << c.y << " " << c.z;
      continue;
    }
    ASSERT_NE(cell, nullptr) << c.x << " " << c.y << " " << c.z;
    EXPECT_EQ(cell->index, uint32_t(c.cell));
    EXPECT_EQ(cell->bits->bits[0], c.cell + 1);
    EXPECT_EQ(cell->bits->bits[1], 0xEE);
    // The source holds 0xDD in this place. Reading 0 shows that the copy stopped at two bytes and
    // that the rest of the 16-byte string is zeroed.
    EXPECT_EQ(cell->bits->bits[2], 0) << "copied 2 of 3 stored bytes";
    EXPECT_EQ(cell->bits->byteSize, 16u);
    EXPECT_EQ(cell->bits->bitCapacity, 128u);
    EXPECT_EQ(cell->cellVector.x, float(c.cell));
    EXPECT_EQ(cell->cellVector.w, 0.0f);
  }
  EXPECT_EQ(registry.destroyResource(9), 0);
}

TEST_F(Pvs, ObjectsAreFoundByNameAndUnknownOnesAreNeverCulled) {
  ASSERT_EQ(load(gridSet().bytes(), 9), 0);
  KtRnPVSResource* pvs = current();
  ASSERT_NE(pvs, nullptr);
  EXPECT_EQ(pvs->findObject("kart").bitCount, 1u);
  EXPECT_EQ(pvs->findObject("kart").firstBit, 3u);
  EXPECT_EQ(pvs->findObject("track").bitCount, 4u);
  EXPECT_EQ(pvs->findObject("track").firstBit, 8u);
  // An unknown name answers with a bit count of 0 rather than an error, so callers tell it apart
  // by the count; a first bit of 0 alone could belong to a real object.
  EXPECT_EQ(pvs->findObject("tree").bitCount, 0u);
  EXPECT_EQ(pvs->findObject("tree").firstBit, 0u);
  EXPECT_EQ(pvs->findObject("KART").bitCount, 0u) << "names are exact";
  EXPECT_EQ(registry.destroyResource(9), 0);
}

TEST_F(Pvs, LookUpsBeforeALoadAndAfterTheCurrentSetWentAnswerNull) {
  EXPECT_EQ(current(), nullptr);
  ASSERT_EQ(load(gridSet().bytes(), 4), 0);
  EXPECT_NE(current(), nullptr);
  EXPECT_EQ(registry.destroyResource(4), 0);
  // Id 0 stands for "no current set", so a set loaded under id 0 could not be told from none.
  EXPECT_EQ(KtRnPVSResource::getCurrentId(), 0u);
  EXPECT_EQ(current(), nullptr);
}

// The set loaded last becomes current, here 5 after 4. Destroying 4 must compare ids before
// clearing, or the live set 5 would be lost to look-ups.
TEST_F(Pvs, DestroyingAnOlderSetKeepsTheNewerCurrent) {
  ASSERT_EQ(load(gridSet().bytes(), 4), 0);
  ASSERT_EQ(load(gridSet().bytes(), 5), 0);
  EXPECT_EQ(KtRnPVSResource::getCurrentId(), 5u);
  EXPECT_EQ(registry.destroyResource(4), 0);
  EXPECT_EQ(KtRnPVSResource::getCurrentId(), 5u) << "only the current set clears the id";
  EXPECT_NE(current(), nullptr);
  EXPECT_EQ(registry.destroyResource(5), 0);
  EXPECT_EQ(KtRnPVSResource::getCurrentId(), 0u);
}

TEST_F(Pvs, MalformedSetsAreRefusedAndLeaveNothing) {
  const std::vector<uint8_t> good = gridSet().bytes();
  // Overwrites four bytes in a fresh copy, so every case differs from the good set in one field
  // only.
  auto patched = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> out = good;
    std::memcpy(out.data() + at, &value, 4);
    return out;
  };
  // An object record has 16 fixed bytes, then its name area, which makes the grid start at 16 + 25
  // + 21 = 62. The area size of "kart" is at 16 and its name length at 20; the area is 4 + 5 = 9
  // bytes, so a length of 10 is the smallest that overruns it.
  const size_t grid = 16 + (16 + 4 + 5) + (16 + 5);  // header, "kart" with padding, "track"
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    KtErrorCode code;
  } cases[] = {
      {"empty", {}, KtErr::kWrongType},
      {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 15), KtErr::kWrongType},
      {"object count past the data", patched(12, 0x10000000u), KtErr::kWrongType},
      {"name area past the data", patched(16, 0x7FFFFFF0u), KtErr::kWrongType},
      {"name longer than its area", patched(20, 10u), KtErr::kWrongType},
      {"grid cut", std::vector<uint8_t>(good.begin(), good.begin() + grid + 40), KtErr::kWrongType},
      {"zero cell count along y", patched(grid + 28, 0u), KtErr::kFailed},
      {"cell count past the data", patched(grid + 48, 1000u), KtErr::kWrongType},
      {"stored size past the data", patched(grid + 52 + 20, 0x40000000u), KtErr::kWrongType},
      {"copy larger than stored", patched(grid + 52 + 16, 4u), KtErr::kFailed},
      {"last cell cut", std::vector<uint8_t>(good.begin(), good.end() - 1), KtErr::kWrongType},
  };
  // The grid header takes 52 bytes and each of the 7 cells 24 fixed bytes plus 3 stored ones, 303
  // in total. If the source's layout changes, this stops the test before the patches land on the
  // wrong fields.
  ASSERT_EQ(grid + 52 + 7 * 27, good.size()) << "the layout the cases patch";
  for (const auto& c : cases) {
    KtCaptureLog log;
    EXPECT_EQ(load(c.bytes, 3), c.code) << c.what;
    EXPECT_EQ(registry.findById(3), nullptr) << c.what;
    EXPECT_EQ(KtRnPVSResource::getCurrentId(), 0u) << c.what;
  }
  // Refused loads must also hand back any slot they took before the fault was found.
  EXPECT_EQ(set.kind(5).pool().usedSlots(), 0u);
}

TEST_F(Pvs, TheRendererFindsTheCameraCellOfTheCurrentSetWhileSwitchedOn) {
  KtRendererParams params;
  params.allocator = &pool;
  params.registry = &registry;
  // the renderer registers its own seven factories: this fixture's set steps aside
  set.unregisterAll(registry);
  {
    KtRenderer renderer(params);
    ASSERT_TRUE(renderer.isComplete());
    EXPECT_EQ(renderer.findVisibilityCell({6, 6, 6, 1}), nullptr) << "no set yet";
    // The fixture's factories are unregistered at this point, so the load is served by the
    // renderer's own and has to come after its construction.
    ASSERT_EQ(load(gridSet().bytes(), 11), 0);
    const KtRnPVSCell* cell = renderer.findVisibilityCell({6, 6, 6, 1});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->index, 7u);
    // The set stays loaded, so the null that follows can only come from the switch.
    renderer.usePvs = false;
    EXPECT_EQ(renderer.findVisibilityCell({6, 6, 6, 1}), nullptr) << "\"togglepvs\" switches it off";
    EXPECT_EQ(registry.destroyResource(11), 0);
  }
  // Runs after the renderer's scope has closed, and restores the state SetUp left for TearDown to
  // undo.
  ASSERT_EQ(set.registerAll(registry), 0);
}

namespace {

// What the views' visibility requests carried of the set.
struct PvsParticipant : KtRnFrameParticipant {
  void setViewCount(uint32_t, uint32_t) override {}
  void submitVisibility(const KtRnVisibilityRequest& request) override {
    const KtRnViewBlock& v = *request.view;
    // Records the first byte of the view's string, or -1 when the view carries no set or no bits.
    // Stored first bytes run from 1 to 8, so -1 cannot be mistaken for one.
    seen.push_back(v.pvs != 0 && v.pvsBits != nullptr ? static_cast<const uint8_t*>(v.pvsBits)[0] : -1);
  }
  void endFrame() override {}
  std::vector<int> seen;
};

class PvsFrame : public GfxDevice {};

} // namespace

TEST_P(PvsFrame, EachViewIsHandedTheBitsOfItsCamerasCell) {
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtConfigStore config;
  ASSERT_EQ(config.create(&KtMemorySystem::getDefault()), 0);
  ASSERT_EQ(config.setValue("Renderer.Global.defaultSCBDrawcallMemorySize", "4096"), 0);
  ASSERT_EQ(config.setValue("Renderer.Global.maximumVisibleItemsPerScene", "64"), 0);
  KtJobExecutor executor{&KtMemorySystem::getDefault()};
  KtRnResourceRegistry registry{&pool, &pool, nullptr, device};
  // Declared outside the renderer's scope, as are the pool, config, executor and registry, so that
  // all of them outlive the renderer that holds their addresses.
  PvsParticipant participant;
  {
    KtRendererParams params;
    params.allocator = &pool;
    params.device = device;
    params.config = &config;
    params.renderingChain = &executor;
    params.registry = &registry;
    KtRenderer renderer(params);
    ASSERT_TRUE(renderer.isComplete());
    ASSERT_EQ(renderer.services()->addFrameParticipant(&participant), 0);
    renderer.registerNames();
    // Camera "inside" sits in cell 7, whose string starts with 8, and "gap" in cell 3, which has
    // no record. Scene "a" comes before "b", which gives the order of the expected pairs.
    const std::string script = R"(<pipeline>
  <camera name="inside" fov="60" position="6 6 6"/>
  <camera name="gap" fov="60" position="6 1 6"/>
  <camera name="p1" position="0 0 0"/>
  <targetSet name="screen" backBuffer="1"/>
  <scene name="a" camera="inside" poi="p1" targetSet="screen" layers="main"/>
  <scene name="b" camera="gap" poi="p1" targetSet="screen" layers="main"/>
</pipeline>)";
    KtRenderPipelineScript run(*renderer.getPipeline(), *renderer.getParameterScopeManager(), &pool);
    ASSERT_EQ(run.run(script.data(), uint32_t(script.size())), 0);
    renderer.declarePipelineLayers();
    ASSERT_EQ(renderer.start(), 0);
    renderer.renderFrame(0.0, 0.0);
    EXPECT_EQ(participant.seen, (std::vector<int>{-1, -1})) << "no set loaded";
    std::vector<uint8_t> bytes = gridSet().bytes();
    const std::vector<uint8_t> blob = KtPvsSource::blob();
    ASSERT_EQ(registry.createResource(bytes.data(), uint32_t(bytes.size()), {blob.data(), uint32_t(blob.size())}, 8,
                                      nullptr, true),
              0);
    // The participant only appends, so without the clear the next comparison would see the earlier
    // frame's pair as well.
    participant.seen.clear();
    renderer.renderFrame(0.0, 0.0);
    EXPECT_EQ(participant.seen, (std::vector<int>{8, -1})) << "cell 7's string, and no cell under the second camera";
    renderer.usePvs = false;
    participant.seen.clear();
    renderer.renderFrame(0.0, 0.0);
    EXPECT_EQ(participant.seen, (std::vector<int>{-1, -1}));
    // The set is destroyed while the renderer still exists, the participant is removed before the
    // stop, and the pipeline's targets are released after it.
    EXPECT_EQ(registry.destroyResource(8), 0);
    ASSERT_EQ(renderer.services()->removeFrameParticipant(&participant), 0);
    ASSERT_EQ(renderer.stop(), 0);
    renderer.releasePipelineTargets();
  }
}

// TEST_P only defines the test body; this line creates the one run of it, with parameter 3.
INSTANTIATE_TEST_SUITE_P(Es3, PvsFrame, ::testing::Values(3), ktGfxEsName);
