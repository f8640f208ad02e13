// LOD groups: the dummy group, acquire and release by name with reuse of indices, the distance
// rows and the per-view pick, the selection rows across a reset, and the level bound.
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_rn_lod_group_manager.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

namespace {

class LodGroups : public ::testing::Test {
protected:
  // The first three components are the centre and the fourth is the radius.
  KtBoundingSphere sphereAt(float x, float radius) {
    KtBoundingSphere s;
    s.sphere = {x, 0.0f, 0.0f, radius};
    return s;
  }
  // A fresh group joined by one member; from the zero sphere the group's centre is halfway to
  // the member's and its radius half of (distance + member radius).
  int32_t groupAt(const char* name, float x, float radius) {
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns void.
    int32_t index = -1;
    EXPECT_EQ(lods.acquire(name, &index), 0);
    lods.growSphere(index, sphereAt(x, radius));
    return index;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
  // Eight groups, the dummy among them, and two levels, so the valid levels are 0 and 1. The pool
  // is declared first and so outlives the manager that holds its blocks.
  KtRnLodGroupManager lods{&pool, 8, 2, 128};
};

} // namespace

TEST_F(LodGroups, TheDummyGroupIsIndexZeroAndAnEmptyNameGivesIt) {
  ASSERT_TRUE(lods.isValid());
  EXPECT_EQ(lods.usedCount(), 1u);
  EXPECT_STREQ(lods.group(0)->name, KtRnLodGroupManager::kDummyName);
  int32_t index = -1;
  ASSERT_EQ(lods.acquire("", &index), 0);
  EXPECT_EQ(index, 0);
  lods.release(0);
  // One acquire and two releases: the dummy stays in place even when it is released more often
  // than it was acquired.
  lods.release(0);
  EXPECT_EQ(lods.group(0)->index, 0) << "the dummy is never freed";
  EXPECT_STREQ(lods.group(1)->name, KtRnLodGroupManager::kUnusedName);
}

// A name already in the table gives its index again and adds a user. The group is freed when the
// last user leaves; index -1 then marks the row as free, and the next new name takes it.
TEST_F(LodGroups, OneNameOneIndexReleasedTwiceFreesItForReuse) {
  int32_t first = -1, second = -1;
  ASSERT_EQ(lods.acquire("tower", &first), 0);
  ASSERT_EQ(lods.acquire("tower", &second), 0);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(lods.group(1)->users, 2);
  lods.release(1);
  EXPECT_EQ(lods.group(1)->index, 1);
  lods.release(1);
  EXPECT_EQ(lods.group(1)->index, -1);
  int32_t other = -1;
  ASSERT_EQ(lods.acquire("bridge", &other), 0);
  EXPECT_EQ(other, 1);
}

TEST_F(LodGroups, NoFreeIndexGivesOneAndLeavesTheIndex) {
  // The dummy holds index 0, so seven names fill the table of eight. The next one gets the plain
  // answer 1, and the caller's index is not written.
  for (int i = 1; i < 8; ++i) {
    int32_t index = -1;
    ASSERT_EQ(lods.acquire(("g" + std::to_string(i)).c_str(), &index), 0);
  }
  int32_t index = -1;
  EXPECT_EQ(lods.acquire("one too many", &index), 1);
  EXPECT_EQ(index, -1);
}

TEST_F(LodGroups, TheLevelIsTheFirstDistanceTheSurfaceIsNearerThan) {
  ASSERT_EQ(lods.setViewpointCount(1), 0);
  // Set before the groups are made, since a null name gives the distance that new groups start
  // with. A distance for a named group must come after its acquire, as an unknown name answers not
  // found.
  ASSERT_EQ(lods.setLodDistance(100.0f, 0, nullptr), 0);
  // a member of radius 10 at the origin gives each group the sphere {origin, 5}
  const int32_t byDefault = groupAt("default", 0.0f, 10.0f);
  const int32_t own = groupAt("own", 0.0f, 10.0f);
  ASSERT_EQ(lods.setLodDistance(50.0f, 0, "own"), 0);
  EXPECT_EQ(lods.group(own)->distances[1], KtRnLodGroupManager::kFar);
  struct Case {
    float camera;
    int16_t level;
    int16_t ownLevel;
  };
  // The surface is camera - 5 away, and a distance counts only when the surface is strictly
  // nearer. At 104.9 it is 99.9 away, below 100, so level 0; at 105 it is exactly 100, so level 1.
  // The group with its own 50 changes at 55 in the same way. At 3 the camera is inside the sphere,
  // the distance is -2, and level 0 holds.
  const Case cases[] = {{104.9f, 0, 1}, {105.0f, 1, 1}, {54.9f, 0, 0}, {55.0f, 0, 1}, {3.0f, 0, 0}};
  for (const Case& c : cases) {
    lods.selectForView(0, KtVector3{c.camera, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(lods.row(0)[byDefault], c.level) << "surface " << c.camera - 5.0f << " away";
    EXPECT_EQ(lods.row(0)[own], c.ownLevel) << "surface " << c.camera - 5.0f << " away, own distance 50";
    EXPECT_EQ(lods.row(0)[0], 0) << "the dummy's entry";
  }
}

// -1 means no level picked yet for that view. The same count keeps the picks, while a new count
// fills the rows afresh: -1 for groups and 0 for the dummy, without a select.
TEST_F(LodGroups, AnUnchangedViewpointCountKeepsTheRows) {
  ASSERT_EQ(lods.setViewpointCount(2), 0);
  const int32_t tower = groupAt("tower", 10.0f, 1.0f);
  lods.selectForView(1, KtVector3{0.0f, 0.0f, 0.0f, 0.0f});
  // The group's sphere has its centre at 5 and radius 5.5, so the camera at the origin is inside
  // it and gets level 0.
  EXPECT_EQ(lods.row(1)[tower], 0);
  EXPECT_EQ(lods.row(0)[tower], -1);
  ASSERT_EQ(lods.setViewpointCount(2), 0);
  EXPECT_EQ(lods.row(1)[tower], 0);
  ASSERT_EQ(lods.setViewpointCount(3), 0);
  EXPECT_EQ(lods.row(1)[tower], -1);
  EXPECT_EQ(lods.row(2)[0], 0);
}

TEST_F(LodGroups, AfterAResetUngroupedModelsStillPickLevelZero) {
  ASSERT_EQ(lods.setViewpointCount(2), 0);
  const int32_t tower = groupAt("tower", 10.0f, 1.0f);
  lods.selectForView(0, KtVector3{0.0f, 0.0f, 0.0f, 0.0f});
  // The reset must also drop the remembered view count. Otherwise the next call with 2 would count
  // as unchanged, and the dummy's entries would not be set to 0 again.
  lods.reset();  // the renderer stopped
  ASSERT_EQ(lods.setViewpointCount(2), 0);  // and started with the same views
  EXPECT_EQ(lods.row(0)[0], 0);
  EXPECT_EQ(lods.row(1)[0], 0);
  EXPECT_EQ(lods.row(0)[tower], -1);
  // The reset drops groups that still have users, so an index acquired before it no longer stands
  // for its group.
  EXPECT_EQ(lods.usedCount(), 1u);
}

TEST_F(LodGroups, ALevelOutsideTheRowsIsRefused) {
  // With two levels to a row, level 2 of the dummy would be level 0 of group 1, so the bound is
  // checked before anything is written. A null and an empty name are refused alike.
  EXPECT_EQ(lods.setLodDistance(5.0f, 2, nullptr), KtErr::kInvalid);
  EXPECT_EQ(lods.setLodDistance(5.0f, 2, ""), KtErr::kInvalid);
  EXPECT_EQ(lods.setLodDistance(5.0f, 1, "absent"), KtErr::kNotFound);
  int32_t index = -1;
  ASSERT_EQ(lods.acquire("next", &index), 0);
  EXPECT_EQ(lods.group(index)->distances[0], KtRnLodGroupManager::kFar) << "the next group's row is untouched";
}

TEST_F(LodGroups, AMemberJoinsTheGroupsSphere) {
  int32_t index = -1;
  ASSERT_EQ(lods.acquire("pair", &index), 0);
  lods.growSphere(index, sphereAt(4.0f, 1.0f));
  EXPECT_EQ(lods.group(index)->sphere.sphere.x, 2.0f);
  EXPECT_EQ(lods.group(index)->sphere.sphere.w, 2.5f);  // (4 + 0 + 1) / 2
  // Models without a group share the dummy, so their spheres are not joined and its radius stays
  // 0.
  lods.growSphere(0, sphereAt(4.0f, 1.0f));
  EXPECT_EQ(lods.group(0)->sphere.sphere.w, 0.0f) << "the dummy has no sphere";
}

TEST(LodGroupsMemory, ATableThatCannotBeMadeLeavesAManagerWithoutGroups) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  // Four tables follow the name map, and each is refused in turn. The manager is still constructed
  // but holds no groups: acquire is refused, while setting the view count and selecting stay
  // harmless, so the renderer can call them without asking isValid first.
  for (int64_t n = 1; n <= 4; ++n) {  // allocation 0 is the name map's table
    pool.failAt(n);
    KtRnLodGroupManager lods(&pool, 8, 2, 128);
    EXPECT_FALSE(lods.isValid()) << n;
    int32_t index = 5;
    EXPECT_EQ(lods.acquire("x", &index), KtErr::kNotAllowed);
    EXPECT_EQ(lods.setViewpointCount(2), 0);
    lods.selectForView(0, KtVector3{});
  }
  pool.failAt(KtFailingPool::kNever);
}
