// The physics debug-draw buffer: the rings wrap, cylinders and cones produce the segments
// and shapes their circles ask for, and every table goes back to the allocator.
#include "base/core/memory/kt_memory_system.h"
#include "physics/debug/kt_physics_debug_draw_buffer.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The pool belongs to the fixture while the buffers are locals of the tests, so a buffer is
// destroyed and gives its tables back while the pool still exists.
class DebugDrawBuffer : public ::testing::Test {
protected:
  // Takes the ring capacities and the circle point counts that the tests vary; the hemisphere and
  // store sizes stay fixed.
  KtPhysicsDebugDrawDesc makeDesc(uint32_t triangles, uint32_t lines, uint32_t cylinder, uint32_t cone) {
    KtPhysicsDebugDrawDesc desc;
    desc.triangleCapacity = triangles;
    desc.lineCapacity = lines;
    desc.cylinderPoints = cylinder;
    desc.hemisphereMeridians = 8;
    desc.hemisphereRows = 4;
    desc.conePoints = cone;
    desc.allocator = &pool;
    desc.drawStoreSize = 256;
    return desc;
  }

  KtFailingPool pool{KtMemorySystem::getDefault()};
};

// Alpha sits in the top byte, which shading leaves alone; of the colour bytes only the lowest is
// set.
constexpr uint32_t kRed = 0xff0000ffu;

}  // namespace

// Zero points leave no circle to step round, so both the line mode and the solid mode have to add
// nothing.
TEST_F(DebugDrawBuffer, ConeWithoutCirclePointsAppendsNothing) {
  KtPhysicsDebugDrawBuffer buffer;
  ASSERT_EQ(buffer.init(makeDesc(64, 64, 8, 0)), KtErr::kOk);
  buffer.drawCone(KtMatrix4{}, 1.0f, -1.0f, 1.0f, kRed, KtPhysicsDebugDrawBuffer::kModeLines);
  buffer.drawCone(KtMatrix4{}, 1.0f, -1.0f, 1.0f, kRed, 0);
  EXPECT_EQ(buffer.getLineCount(), 0u);
  EXPECT_EQ(buffer.getTriangleCount(), 0u);
}

TEST_F(DebugDrawBuffer, OneTriangleBeyondCapacityWrapsToTheStart) {
  const uint32_t capacity = 5;
  KtPhysicsDebugDrawBuffer buffer;
  ASSERT_EQ(buffer.init(makeDesc(capacity, 4, 8, 8)), KtErr::kOk);
  // Runs to the capacity inclusive, so six triangles go into five slots. The number of each
  // doubles as its colour and x, which shows whose data a slot holds.
  for (uint32_t i = 0; i <= capacity; ++i) {
    const KtVector4 p{static_cast<float>(i), 0.0f, 0.0f, 1.0f};
    buffer.appendTriangle(p, p, p, i, i, i);
  }
  // The count starts over on a wrap instead of staying at the capacity: after the sixth triangle
  // it is 1, and slot 0 holds number 5.
  EXPECT_EQ(buffer.getTriangleCount(), 1u);
  EXPECT_EQ(buffer.getTriangleWritePosition(), 1u);
  EXPECT_EQ(buffer.getTriangles()[0].colours[0], capacity);
  EXPECT_FLOAT_EQ(buffer.getTriangles()[0].corners[2].x, static_cast<float>(capacity));
}

TEST_F(DebugDrawBuffer, CylinderOfCPointsGivesThreeCLinesOrFourCTriangles) {
  for (uint32_t points : {3u, 8u, 17u}) {
    KtPhysicsDebugDrawBuffer buffer;
    // The rings are far larger than the 51 lines and 68 triangles that 17 points give, so no wrap
    // can lower the counts.
    ASSERT_EQ(buffer.init(makeDesc(1000, 1000, points, 8)), KtErr::kOk);
    buffer.drawCylinder(KtMatrix4{}, 1.0f, 1.0f, kRed, KtPhysicsDebugDrawBuffer::kModeLines);
    EXPECT_EQ(buffer.getLineCount(), 3u * points) << points;
    EXPECT_EQ(buffer.getTriangleCount(), 0u);
    buffer.drawCylinder(KtMatrix4{}, 1.0f, 1.0f, kRed, 0);
    EXPECT_EQ(buffer.getTriangleCount(), 4u * points) << points;
  }
}

TEST_F(DebugDrawBuffer, CylinderLiesOnItsRadiusBetweenPlusAndMinusHalfHeight) {
  KtPhysicsDebugDrawBuffer buffer;
  ASSERT_EQ(buffer.init(makeDesc(100, 100, 12, 8)), KtErr::kOk);
  KtMatrix4 at;
  at.col[3] = KtVector4{10.0f, 5.0f, 0.0f, 1.0f};
  buffer.drawCylinder(at, 3.0f, 2.0f, kRed, KtPhysicsDebugDrawBuffer::kModeLines);
  // Each circle point adds a group of three lines, and the first two are the top and the bottom
  // edge. With the centre at y = 5 and a half height of 3 these lie at 8 and 2, and 2 away from
  // the axis at x = 10.
  for (uint32_t i = 0; i < buffer.getLineCount(); i += 3) {
    const KtPhysicsDebugLine& top = buffer.getLines()[i];
    const KtPhysicsDebugLine& bottom = buffer.getLines()[i + 1];
    EXPECT_NEAR(top.ends[0].y, 8.0f, 1e-5f);
    EXPECT_NEAR(bottom.ends[0].y, 2.0f, 1e-5f);
    EXPECT_NEAR(std::hypot(top.ends[1].x - 10.0f, top.ends[1].z), 2.0f, 1e-5f);
    EXPECT_EQ(top.colours[0], kRed);
  }
}

TEST_F(DebugDrawBuffer, ConeSpansBottomToTopWithShadedSides) {
  KtPhysicsDebugDrawBuffer buffer;
  ASSERT_EQ(buffer.init(makeDesc(100, 100, 8, 6)), KtErr::kOk);
  // Top and bottom are given as heights, 4 and 1, followed by the radius. Six points make twelve
  // triangles, a side and then a base for each.
  buffer.drawCone(KtMatrix4{}, 4.0f, 1.0f, 0.5f, kRed, 0);
  ASSERT_EQ(buffer.getTriangleCount(), 12u);
  const KtPhysicsDebugTriangle& side = buffer.getTriangles()[0];
  const KtPhysicsDebugTriangle& base = buffer.getTriangles()[1];
  EXPECT_NEAR(side.corners[2].y, 4.0f, 1e-5f);  // apex
  EXPECT_NEAR(side.corners[0].y, 1.0f, 1e-5f);
  EXPECT_NEAR(base.corners[2].y, 1.0f, 1e-5f);  // base centre
  EXPECT_NEAR(std::hypot(side.corners[1].x, side.corners[1].z), 0.5f, 1e-5f);
  EXPECT_EQ(side.colours[0], kRed);  // the first segment's previous corner is unshaded
  // This corner is one sixth of the way round, so it takes the shade for 1/6.
  EXPECT_EQ(side.colours[1], KtPhysicsDebugDrawBuffer::shadeColour(kRed, KtPhysicsDebugDrawBuffer::shade(1.0f / 6)));
  EXPECT_EQ(base.colours[0], kRed);
}

TEST(DebugDrawShade, RisesFromTheSeamAndKeepsAlpha) {
  EXPECT_FLOAT_EQ(KtPhysicsDebugDrawBuffer::shade(0.0f), 0.3f);
  EXPECT_FLOAT_EQ(KtPhysicsDebugDrawBuffer::shade(0.5f), 1.0f);
  // Three quarters of the way round lies halfway back from 1.0 to 0.3, which is 0.65.
  EXPECT_FLOAT_EQ(KtPhysicsDebugDrawBuffer::shade(0.75f), 0.65f);
  // The alpha 0x80 passes unchanged. Colour bytes are cut, not rounded: 255 halves to 127 (0x7f),
  // 100 to 50 (0x32) and 50 to 25 (0x19).
  EXPECT_EQ(KtPhysicsDebugDrawBuffer::shadeColour(0x80ff6432u, 0.5f), 0x807f3219u);
}

TEST_F(DebugDrawBuffer, ResetAndClearEmptyBothRings) {
  KtPhysicsDebugDrawBuffer buffer;
  ASSERT_EQ(buffer.init(makeDesc(100, 100, 4, 4)), KtErr::kOk);
  buffer.drawCylinder(KtMatrix4{}, 1.0f, 1.0f, kRed, 0);
  buffer.drawCone(KtMatrix4{}, 1.0f, 0.0f, 1.0f, kRed, KtPhysicsDebugDrawBuffer::kModeLines);
  buffer.clear();
  EXPECT_EQ(buffer.getTriangleCount(), 0u);
  EXPECT_EQ(buffer.getLineWritePosition(), 0u);
  // Fills the line ring again, so that reset has something to empty.
  buffer.drawCone(KtMatrix4{}, 1.0f, 0.0f, 1.0f, kRed, KtPhysicsDebugDrawBuffer::kModeLines);
  buffer.reset();
  EXPECT_EQ(buffer.getLineCount(), 0u);
}

TEST_F(DebugDrawBuffer, EveryRefusedAllocationAnswersNoMemoryAndLeaksNothing) {
  KtCaptureLog log;
  // Refuses the first allocation, then the second and so on, until init gets through without
  // meeting the refusal. That covers each allocation init makes without the test knowing how many
  // there are.
  for (int64_t n = 0;; ++n) {
    pool.failAt(n);
    KtPhysicsDebugDrawBuffer buffer;
    const KtErrorCode code = buffer.init(makeDesc(10, 10, 4, 4));
    if (!pool.injected()) {
      EXPECT_EQ(code, KtErr::kOk);
      break;
    }
    EXPECT_EQ(code, KtErr::kNoMemory) << n;
    // Checked while the buffer still exists, so init itself must give back what it had taken
    // before the refusal; the destructor comes too late for this.
    EXPECT_EQ(pool.liveBlocks(), 0u) << n;
  }
  // The buffer that succeeded was destroyed on leaving the loop, so this checks the destructor.
  EXPECT_EQ(pool.liveBlocks(), 0u);
}
