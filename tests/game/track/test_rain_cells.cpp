// Rain cells laid along the track's volumes.
#include "base/core/memory/kt_memory_system.h"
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

} // namespace
