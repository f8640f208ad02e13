// Rain cells laid along the track's volumes.
#include "base/core/memory/kt_memory_system.h"
#include "rendering_game_values.h"
#include "track/environment/environment_renderer.h"
#include "track/environment/rain_cells.h"
#include "track/track_space.h"
#include "track/track_space_volume.h"
#include "track_space_fixture.h"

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

} // namespace
