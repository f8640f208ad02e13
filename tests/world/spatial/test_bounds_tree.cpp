// Boxes moved by matrices, and the bounds tree's splits and queries.
#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_bounding_box.h"
#include "base/math/kt_frustum.h"
#include "world/spatial/kt_bounds_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {
// Boxes are transformed and merged in place, then lists of boxes or triangles are built into a
// tree and queried with spheres and frusta. The fixture keeps the corner points and makes items
// that point at them, so the corners have to be complete before the list is made. A query writes
// its pairs into the caller's buffer and returns the end of what it wrote, so the end minus the
// start is the number found.
KtVector4 v4(float x, float y, float z) { return KtVector4{x, y, z, 1.0f}; }

TEST(Aabb, TransformByAQuarterTurnAboutZ) {
  KtAabb box{v4(0, 0, 0), v4(1, 1, 1)};
  KtMatrix4 turn;
  // The columns are the images of the axes: x goes to y, and y goes to -x. The corner (1, 1, 1)
  // lands on (-1, 1, 1), so moving just the two stored corners would leave min and max swapped in
  // x.
  turn.col[0] = {0, 1, 0, 0};
  turn.col[1] = {-1, 0, 0, 0};
  KtAabb::transform(box, turn);
  EXPECT_NEAR(box.min.x, -1.0f, 1e-6f);
  EXPECT_NEAR(box.min.y, 0.0f, 1e-6f);
  EXPECT_NEAR(box.max.x, 0.0f, 1e-6f);
  EXPECT_NEAR(box.max.y, 1.0f, 1e-6f);
  EXPECT_EQ(box.max.z, 1.0f);
  EXPECT_EQ(box.min.w, 1.0f);
  KtAabb moved{v4(0, 0, 0), v4(1, 1, 1)};
  KtMatrix4 translate;
  // Translation sits in the fourth column. The other columns keep their default identity values,
  // so the box moves without changing size, and max.z becomes 1 + 4 = 5.
  translate.col[3] = {2, 3, 4, 1};
  KtAabb::transform(moved, translate);
  EXPECT_EQ(moved.min.x, 2.0f);
  EXPECT_EQ(moved.max.z, 5.0f);
}

TEST(Aabb, ExtendingTheEmptyBoxGivesTheOther) {
  KtAabb box = KtAabb::empty();
  const KtAabb other{v4(-1, 2, 3), v4(4, 5, 6)};
  KtAabb::extend(box, other);
  EXPECT_EQ(box.min.x, -1.0f);
  EXPECT_EQ(box.max.z, 6.0f);
  // Both arguments are the same object here, and the box must come out unchanged.
  KtAabb::extend(box, box);
  EXPECT_EQ(box.max.y, 5.0f);
}

class BoundsTree : public ::testing::Test {
protected:
  KtIAllocPool* pool() { return &KtMemorySystem::getDefault(); }
  // A unit box at (x, y, z), with its corners kept alive by the fixture.
  void addBox(float x, float y, float z, float size = 1.0f) {
    corners.push_back({v4(x, y, z), v4(x + size, y + size, z + size)});
  }
  // Builds the list anew from the corners. Each item points into the corners vector, so a later
  // addBox may move that storage and leave the pointers dangling. Call this after the last addBox.
  KtVector<KtBoundsItem>& items() {
    (void)list.setCapacity(static_cast<uint32_t>(corners.size()), KtVector<KtBoundsItem>::kUnbounded);
    list.clear();
    for (uint32_t i = 0; i < corners.size(); ++i) {
      KtBoundsItem item;
      item.id = i;
      // The offset of 100 makes user differ from id, so a query that mixed up the two would show.
      item.user = 100 + i;
      item.kind = KtBoundsItem::kBox;
      item.shape = corners[i].data();
      (void)list.append(item);
    }
    return list;
  }
  std::vector<std::array<KtVector4, 2>> corners;
  KtVector<KtBoundsItem> list{&KtMemorySystem::getDefault()};
};

TEST_F(BoundsTree, SmallListsMakeOneLeafAndLargeOnesSplit) {
  for (int i = 0; i < 4; ++i) addBox(static_cast<float>(i) * 1000, 0, 0);
  KtBoundsTree tree(pool());
  ASSERT_EQ(tree.build(items()), 0);
  EXPECT_EQ(tree.countLeaves(), 1u);  // four items never split, however spread
  corners.clear();
  // These boxes span 0.9 in x, far below the size at which eight items split, so the number of
  // items is what causes the split.
  for (int i = 0; i < 9; ++i) addBox(0.1f * static_cast<float>(i), 0, 0, 0.1f);
  ASSERT_EQ(tree.build(items()), 0);
  EXPECT_GT(tree.countLeaves(), 1u);  // nine items in a 1 x 1 x 1 box split by count
}

TEST_F(BoundsTree, EightItemsSplitOnlyBySize) {
  struct Case {
    float side;
    bool splits;
  } cases[] = {{73.0f, true}, {72.0f, false}};
  // Eight items are one fewer than the nine that split by count above, so the extent decides here:
  // 73 splits and 72 does not. The three bits of i choose the low or high end of x, y and z, and
  // side - 1 leaves room for the width of the box.
  for (const Case& c : cases) {
    corners.clear();
    // Eight unit boxes at the corners of a cube whose extent is the side.
    for (int i = 0; i < 8; ++i)
      addBox(i & 1 ? c.side - 1 : 0, i & 2 ? c.side - 1 : 0, i & 4 ? c.side - 1 : 0);
    KtBoundsTree tree(pool());
    ASSERT_EQ(tree.build(items()), 0);
    EXPECT_EQ(tree.countLeaves() > 1, c.splits) << c.side;
  }
}

TEST_F(BoundsTree, EqualCentresSplitToTheDepthLimit) {
  // Identical centres cannot be separated by any plane, so the depth limit is what ends the
  // splitting.
  for (int i = 0; i < 20; ++i) addBox(0, 0, 0);
  KtBoundsTree tree(pool());
  ASSERT_EQ(tree.build(items()), 0);
  EXPECT_EQ(tree.depth(), KtBoundsTree::kMaxDepth);
  KtBoundsPair pairs[32];
  EXPECT_EQ(tree.querySphere(KtVector4{0.5f, 0.5f, 0.5f, 0.1f}, pairs, 32) - pairs, 20);
}

TEST_F(BoundsTree, SphereQueriesFindTouchedBoxesUpToTheCapacity) {
  // Ten boxes to a row, 10 units apart. Box 12 is in column 2 of row 1, at (20, 10), which is
  // where the first query below is centred.
  for (int i = 0; i < 40; ++i) addBox(static_cast<float>(i % 10) * 10, static_cast<float>(i / 10) * 10, 0);
  KtBoundsTree tree(pool());
  ASSERT_EQ(tree.build(items()), 0);
  KtBoundsPair pairs[64];
  // Radius 0 inside a box finds exactly it.
  KtBoundsPair* end = tree.querySphere(KtVector4{20.5f, 10.5f, 0.5f, 0.0f}, pairs, 64);
  ASSERT_EQ(end - pairs, 1);
  EXPECT_EQ(pairs[0].id, 12u);
  EXPECT_EQ(pairs[0].user, 112u);
  // A large sphere meets every box, but a buffer of 3 takes 3.
  EXPECT_EQ(tree.querySphere(KtVector4{50, 20, 0, 1000}, pairs, 64) - pairs, 40);
  EXPECT_EQ(tree.querySphere(KtVector4{50, 20, 0, 1000}, pairs, 3) - pairs, 3);
  EXPECT_EQ(tree.querySphere(KtVector4{500, 500, 500, 1}, pairs, 64) - pairs, 0);
}

TEST_F(BoundsTree, TrianglesMeetSpheresByTheirVerticesAndNeverFrusta) {
  const KtVector4 triangle[3] = {v4(0, 0, 0), v4(10, 0, 0), v4(0, 10, 0)};
  (void)list.setCapacity(1, 1);
  KtBoundsItem item;
  item.id = 7;
  item.kind = KtBoundsItem::kTriangle;
  item.shape = triangle;
  ASSERT_EQ(list.append(item), 0);
  KtBoundsTree tree(pool());
  ASSERT_EQ(tree.build(list), 0);
  KtBoundsPair pairs[4];
  // The vertex (10, 0, 0) is 0.5 away, inside the radius of 1. The next sphere is centred on the
  // face, but its nearest vertex is about 4.2 away, so it finds nothing.
  EXPECT_EQ(tree.querySphere(KtVector4{10, 0.5f, 0, 1}, pairs, 4) - pairs, 1);
  EXPECT_EQ(tree.querySphere(KtVector4{3, 3, 0, 1}, pairs, 4) - pairs, 0);  // the face is not tested
  KtMatrix4 identity;
  const KtFrustum everything(identity);
  EXPECT_EQ(tree.queryFrustum(everything, pairs, 4) - pairs, 0);
}

TEST_F(BoundsTree, FrustumQueriesReturnTheBoxesTheFrustumSees) {
  // Columns start at x from -3 to 2 and rows at y from -2.5 to 1.5, so the grid reaches past the
  // clip box on several sides.
  for (int i = 0; i < 30; ++i) addBox(static_cast<float>(i % 6) - 3.0f, static_cast<float>(i / 6) - 2.5f, 0.25f, 0.5f);
  KtBoundsTree tree(pool());
  ASSERT_EQ(tree.build(items()), 0);
  KtFrustum frustum;
  frustum.setFromInverse(KtMatrix4{}, 1);  // the unit clip box, planes facing in
  std::vector<uint32_t> expected;
  // Testing every box without the tree gives the reference answer, so the query is checked both
  // for boxes it misses and for boxes it adds.
  for (uint32_t i = 0; i < corners.size(); ++i) {
    KtBoundingBox box;
    box.min = {corners[i][0].x, corners[i][0].y, corners[i][0].z, 0};
    box.max = {corners[i][1].x, corners[i][1].y, corners[i][1].z, 0};
    if (frustum.isBoxVisible(box)) expected.push_back(i);
  }
  // With none or all of the boxes visible, a query that returned nothing or everything would pass.
  // These two checks rule that out.
  ASSERT_FALSE(expected.empty());
  ASSERT_LT(expected.size(), corners.size());
  KtBoundsPair pairs[64];
  KtBoundsPair* end = tree.queryFrustum(frustum, pairs, 64);
  std::vector<uint32_t> found;
  for (KtBoundsPair* p = pairs; p < end; ++p) found.push_back(p->id);
  // The tree returns items in the order of its leaves, while the expected identifiers are
  // ascending.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, expected);
}
} // namespace
