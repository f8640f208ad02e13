// Rain cells laid along the track's volumes.
#include "base/core/memory/kt_memory_system.h"
#include "render_commands_fixture.h"
#include "rendering_game_values.h"
#include "support/kt_capture_log.h"
#include "track/environment/environment_renderer.h"
#include "track/environment/rain_cells.h"
#include "track/environment/rain_mesh_interface.h"
#include "track/track_space.h"
#include "track/track_space_volume.h"
#include "track_space_fixture.h"

#include <cmath>
#include <limits>

using namespace track_test;

namespace {

class RainCellsOnTrack : public TrackSpaceFixture {};

TEST_F(RainCellsOnTrack, CellsFollowTheVolumes) {
  TrackSpace s(&pool, &system, 0);
  addStraight(s, 100.0f);  // 20 wide along +z from the origin, and back
  ASSERT_EQ(s.finalise(), 0);
  RainCells cells(&KtMemorySystem::getDefault());
  ASSERT_EQ(cells.build(s, 20.0f), 0);
  EXPECT_GT(cells.count(), 0u);
  const struct {
    float x, z;
    bool present;
  } cases[] = {{0.0f, 5.0f, true}, {5.0f, 95.0f, true}, {-9.0f, 50.0f, true}, {0.0f, 300.0f, false}, {200.0f, 50.0f, false}};
  for (const auto& c : cases) EXPECT_EQ(cells.find(c.x, c.z) != nullptr, c.present) << c.x << ", " << c.z;
  const RainCell* cell = cells.find(0.0f, 50.0f);
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(RainCells::selects(*cell, point(0, 0, 50))) << "a kart on the track";
  EXPECT_EQ(cells.build(s, 0.0f), KtErr::kInvalid);
  EXPECT_NE(cells.find(0.0f, 5.0f), nullptr) << "a refused build keeps the cells built before";
}

// A volume wider than any track (a width of 2^32 - 1 m) is refused at once, not walked cell by cell.
TEST_F(RainCellsOnTrack, AVolumeSpanningTooManyCellsIsRefused) {
  TrackSpace s(&pool, &system, 0);
  Extents wide;
  wide.width[0] = -4294967295.0f;
  wide.width[1] = 4294967295.0f;
  addStraight(s, 100.0f, wide);
  ASSERT_EQ(s.finalise(), 0);
  RainCells cells(&KtMemorySystem::getDefault());
  KtCaptureLog log;
  EXPECT_EQ(cells.build(s, 20.0f), KtErr::kOutOfRange);
  EXPECT_TRUE(log.contains("rain cells: volume"));
}

TEST(RainCellPlanes, OnlySetPlanesSelect) {
  RainCell cell;
  cell.planes[0] = {1.0f, 0.0f, 0.0f, 5.0f};  // x - 5: behind for x below 5
  cell.planes[1] = {-1.0f, 0.0f, 0.0f, 5.0f};  // behind for x above -5
  cell.planeMask = 1;
  EXPECT_TRUE(RainCells::selects(cell, {4.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_FALSE(RainCells::selects(cell, {6.0f, 0.0f, 0.0f, 1.0f}));
  cell.planeMask = 0;
  EXPECT_FALSE(RainCells::selects(cell, {0.0f, 0.0f, 0.0f, 1.0f}));
}

// The "rain_fx" values: two-value lists give the box and the drops, missing values their
// defaults.
TEST(RainSettingsRead, ListsGiveTheBoxAndDropsAndMissingValuesTheirDefaults) {
  RenderingGameValues values;
  values.set("rain_fx.grid_x", GameValueCode::kFloatList, "24,18");
  values.set("rain_fx.drop_size", GameValueCode::kFloatList, "0.1");  // the length missing
  values.integer("rain_fx.drop_count", 300);
  values.number("rain_fx.init_ang", 2.0f);
  values.number("rain_fx.rain_angle_switch", 5.0f);
  std::unique_ptr<GameValueDatabase> database = values.publish();
  RainSettings r;
  r.read();
  const RainSettings d;
  const struct {
    const char* what;
    float got, expected;
  } cases[] = {{"extent", r.extent, 24.0f},          {"height", r.height, 18.0f},
               {"drop width", r.dropWidth, 0.1f},    {"drop length", r.dropLength, d.dropLength},
               {"drops", float(r.dropCount), 300.0f}, {"init angle", r.initAngle, 2.0f},
               {"switch", r.angleSwitch, 5.0f},      {"cut-off", r.cutoff, d.cutoff}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(c.got, c.expected) << c.what;
  // at rest with these the lean is -2 degrees, w 0.4 and the swing 0.6 of the camera swing
  const EnvironmentRenderer::RainLean lean =
      EnvironmentRenderer::rainLean(0.0f, r.angleLimit, r.angleSpeed, r.initAngle, r.revLimit, r.angleSwitch, 10.0f);
  EXPECT_FLOAT_EQ(lean.lean, -2.0f);
  EXPECT_FLOAT_EQ(lean.swing, 6.0f);
}

// The update side asks for each cell's mesh with a command; the render side makes it when the
// batch runs and frees it when the destroy comes.
class RainMeshesThroughTheChannel : public RainCellsOnTrack {
protected:
  void runCommands() { render.run(); }
  RenderCommands render;
  EnvironmentRenderer renderer{nullptr};
};

TEST_F(RainMeshesThroughTheChannel, EachCellsMeshIsMadeOnTheRenderSideUnderItsKey) {
  TrackSpace s(&pool, &system, 0);
  addStraight(s, 100.0f);
  ASSERT_EQ(s.finalise(), 0);
  ASSERT_EQ(renderer.buildRainCells(s), 0);
  const uint32_t cells = renderer.rainCellCount();
  ASSERT_GE(cells, 3u);
  EXPECT_FALSE(renderer.updateRain()) << "no channel: nothing is asked for";
  EXPECT_EQ(renderer.rainMeshCount(), 0u);
  ASSERT_EQ(renderer.attachChannel(&render.channel, &render.services), 0);
  ASSERT_EQ(renderer.buildRainCells(s), 0);
  EnvironmentRenderer other{nullptr};
  EXPECT_EQ(other.attachChannel(&render.channel, &render.services), KtErr::kAlreadyExists) << "one factory for the type";
  while (renderer.updateRain()) {
  }
  EXPECT_EQ(renderer.rainMeshCount(), cells);
  EXPECT_EQ(renderer.rainMeshStore().count(), 0u) << "nothing made before the render side's turn";
  runCommands();
  RainMeshStore& store = renderer.rainMeshStore();
  ASSERT_EQ(store.count(), cells);
  // without a device the buffers wait for the first draw that has one
  EXPECT_EQ(store.buffersMade(), 0u);
  // a new track in the same frame: its meshes are made beside the old ones still to be freed
  renderer.freeRainMeshes();
  EXPECT_EQ(store.count(), cells) << "the destroys are commands too";
  ASSERT_EQ(renderer.buildRainCells(s), 0);
  while (renderer.updateRain()) {
  }
  runCommands();
  EXPECT_EQ(store.count(), cells);
  renderer.freeRainMeshes();
  runCommands();
  EXPECT_EQ(store.count(), 0u);
  renderer.rainSettings().dropCount = 0;
  ASSERT_EQ(renderer.buildRainCells(s), 0);
  while (renderer.updateRain()) {
  }
  EXPECT_EQ(renderer.rainMeshCount(), 0u) << "cells without drops ask for no mesh";
  renderer.detachChannel();
  EXPECT_EQ(render.services.findFactory(&RainMeshInterface::s_typeInfo), nullptr);
}

TEST(RainMeshStoreCreate, BadDescriptionsAndTakenIdsAreRefused) {
  KtCaptureLog log;
  RainMeshStore store(&KtMemorySystem::getDefault());
  auto desc = [](uint32_t id, uint32_t drops, float extent, float height) {
    RainMeshDesc d;
    d.id = id;
    d.dropCount = drops;
    d.extent = extent;
    d.height = height;
    return d;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const struct {
    const char* what;
    RainMeshDesc d;
  } refused[] = {{"no drops", desc(1, 0, 20, 15)},        {"past 16-bit indices", desc(2, 0x4001, 20, 15)},
                 {"no extent", desc(3, 10, 0, 15)},       {"negative extent", desc(4, 10, -5, 15)},
                 {"NaN extent", desc(5, 10, nan, 15)},    {"infinite height", desc(6, 10, 20, inf)}};
  for (const auto& c : refused) {
    log.clear();
    EXPECT_EQ(store.create(&c.d), nullptr) << c.what;
    EXPECT_TRUE(log.contains("refused")) << c.what;
  }
  EXPECT_EQ(store.count(), 0u);
  const RainMeshDesc good = desc(7, 0x4000, 20, 15);
  KtRnRenderObject* mesh = store.create(&good);
  ASSERT_NE(mesh, nullptr);
  log.clear();
  EXPECT_EQ(store.create(&good), nullptr) << "one mesh per id";
  EXPECT_TRUE(log.contains("made twice"));
  store.destroy(mesh);
  EXPECT_FALSE(store.contains(7));
  mesh = store.create(&good);
  ASSERT_NE(mesh, nullptr) << "the id is free again";
  KtRnProxyObject proxy{mesh, &RainMeshInterface::s_typeInfo};
  EXPECT_EQ(store.meshOf(&proxy), nullptr) << "no device yet";
  EXPECT_EQ(store.meshOf(nullptr), nullptr);
  // the store frees what is left
}

} // namespace
