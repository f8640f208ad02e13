// Splines: reading a line element, sampling by distance, wrapping and stepping indexes, the hint
// walk, and the volume grid over a row of box volumes.
#include "ai/spline.h"

#include "ai/spline_volume_space.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "ui/utils/spline_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
// Boxes 10 units long along x, from x = 0; box i answers for points with x in [10 i, 10 i + 10).
// A second row, the route of entry volume, holds the boxes of a branch line over z > 5.
class BoxSpace : public SplineVolumeSpace {
public:
  // With 10 units to a box, the main row ends at x = 120, which leaves room past the lines of the
  // grid tests; a box the line never reaches can then be queried.
  static constexpr int kBoxes = 12;
  // The returned pointer is only an identity: each box is one byte of an array, so the addresses
  // are distinct and can be compared. No volume object lies behind them, so code run against this
  // space must not read through them.
  TrackSpaceVolume* box(int i) { return reinterpret_cast<TrackSpaceVolume*>(&m_main[i]); }
  TrackSpaceVolume* branch(int i) { return reinterpret_cast<TrackSpaceVolume*>(&m_branch[i]); }

  TrackSpaceVolume* findSplineVolumeAt(const KtVector3& p) const override {
    ++lookups;
    // Floor, not a plain cast, keeps negative x out of the row: x = -3 gives box -1 and no volume,
    // where truncation would give box 0.
    const int i = static_cast<int>(std::floor(p.x / 10.0f));
    return p.z <= 5.0f && i >= 0 && i < kBoxes ? const_cast<BoxSpace*>(this)->box(i) : nullptr;
  }
  // Answers for the branch row alone. A main volume matches no branch address and gets nullptr
  // even when the point lies in it, so a caller has to find main volumes through
  // findSplineVolumeAt.
  TrackSpaceVolume* testSplineVolumeContains(const KtVector3& p, TrackSpaceVolume* volume) const override {
    ++containmentTests;
    for (int i = 0; i < kBoxes; ++i)
      if (volume == const_cast<BoxSpace*>(this)->branch(i))
        return p.z > 5.0f && std::floor(p.x / 10.0f) == static_cast<float>(i) ? volume : nullptr;
    return nullptr;
  }
  // Every branch box reports the whole branch row as its route, whichever box is asked, while a
  // main box reports an empty one. An entry volume from the middle of the row therefore still
  // leads to the boxes before it.
  uint32_t getRouteVolumeCount(const TrackSpaceVolume* v) const override { return isBranch(v) ? kBoxes : 0; }
  TrackSpaceVolume* getRouteVolume(const TrackSpaceVolume* v, uint32_t i) const override {
    return isBranch(v) && i < kBoxes ? const_cast<BoxSpace*>(this)->branch(static_cast<int>(i)) : nullptr;
  }

  // Mutable because the overridden queries are const. The count rises before the range check, so
  // samples that fall outside the row are counted too.
  mutable int lookups = 0;
  mutable int containmentTests = 0;

private:
  // Tells the rows apart by address range, since an opaque volume pointer carries no other mark of
  // its row.
  bool isBranch(const TrackSpaceVolume* v) const {
    const char* at = reinterpret_cast<const char*>(v);
    return at >= &m_branch[0] && at < &m_branch[kBoxes];
  }
  char m_main[kBoxes] = {};
  char m_branch[kBoxes] = {};
};

// Each test builds its splines as locals from the fixture's pool. They are destroyed when the test
// body ends, before TearDown runs, so a block still live there was not returned by a spline.
class SplineTest : public ::testing::Test {
protected:
  // Reads element text (one line element) into spline.
  KtErrorCode read(Spline& spline, const std::string& text, int32_t kind = kSplineRacingLine) {
    KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
    KtXmlReader reader(&stream, &pool, 2048);
    KtXmlReaderNode node;
    // readXml expects the reader to stand on the line element already, so the first node is
    // fetched here. The -1 marks a text that never got that far.
    if (reader.begin() != 0 || reader.nextNode(node) != 0) return -1;
    return spline.readXml(reader, kind, nullptr, nullptr);
  }
  // A line element through knots (x, 0, z).
  static std::string element(const std::vector<std::pair<float, float>>& knots, const char* attributes = "") {
    std::string text = std::string("<Line name=\"line\" ") + attributes + ">";
    for (const auto& [x, z] : knots) text += "<Knot x=\"" + std::to_string(x) + "\" z=\"" + std::to_string(z) + "\"/>";
    return text + "</Line>";
  }
  void TearDown() override { EXPECT_EQ(pool.liveBlocks(), 0u) << "every segment, knot and cell goes back"; }

  // Counts the blocks in use for TearDown and can be told to refuse a chosen allocation through
  // failAt.
  KtFailingPool pool{KtMemorySystem::getDefault()};
};

TEST_F(SplineTest, ClosedLoopGainsTheFirstKnotUnlessItIsThere) {
  struct Case {
    const char* name;
    bool closed;
    std::vector<std::pair<float, float>> knots;
    uint32_t segments;
    std::pair<float, float> end;  // where the last segment ends
  };
  // Four knots make three segments, and closing the loop adds a fourth back to the first knot. A
  // fifth knot at x = 0.02 lies 0.0004 squared from the first and counts as the closing knot: four
  // segments, ending at 0.02. At x = 0.04 the square is 0.0016, over the limit, so the first knot
  // is still appended and a fifth segment ends at 0.
  const Case cases[] = {
      {"open", false, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 3, {0, 10}},
      {"closed", true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 4, {0, 0}},
      {"closed, last knot within 0.001 squared", true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.02f, 0}}, 4, {0.02f, 0}},
      {"closed, last knot just beyond", true, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0.04f, 0}}, 5, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Spline spline(&pool);
    // The count stays 4 even in the cases with five knots, so the segment totals also show that
    // the attribute does not cut the list short.
    ASSERT_EQ(read(spline, element(c.knots, c.closed ? "closed=\"TRUE\" count=\"4\"" : "count=\"4\"")), 0);
    EXPECT_STREQ(spline.getName(), "line");
    EXPECT_EQ(spline.isClosed(), c.closed);
    ASSERT_EQ(spline.getSegmentCount(), c.segments);
    const KtVector3 end = spline.getSegment(c.segments - 1)->position(1.0f);
    EXPECT_NEAR(end.x, c.end.first, 1e-4f);
    EXPECT_NEAR(end.z, c.end.second, 1e-4f);
  }
}

TEST_F(SplineTest, ElementFaultsAndLimits) {
  {
    Spline spline(&pool);
    // The name is cut to 15 characters. The unknown child element is passed over without failing
    // the read.
    ASSERT_EQ(read(spline, "<Line name=\"a_name_longer_than_fifteen\"><Knot x=\"3\"/><Other/></Line>"), 0);
    EXPECT_STREQ(spline.getName(), "a_name_longer_t");
    EXPECT_EQ(spline.getSegmentCount(), 0u) << "a single knot makes no segment";
    // Measuring a line without segments has to work and leave length 0; the sampling and both
    // searches below then answer false rather than index an empty list.
    spline.computeDistances();
    EXPECT_EQ(spline.getLength(), 0.0f);
    SplinePoint point;
    EXPECT_FALSE(spline.sampleAtDistance(0.0f, point));
    SplineQuery query;
    // Any non-null address serves as a volume here, since no cell was ever filed under it.
    query.volume = reinterpret_cast<TrackSpaceVolume*>(&point);
    EXPECT_FALSE(spline.findNearestInGrid(query, point));
    EXPECT_FALSE(spline.findNearestFromHint(query, point));
  }
  {
    // A huge count sizes nothing beyond a bounded reservation; the knots still all arrive.
    Spline spline(&pool);
    std::vector<std::pair<float, float>> knots;
    for (int i = 0; i < 300; ++i) knots.push_back({static_cast<float>(i), 0.0f});
    ASSERT_EQ(read(spline, element(knots, "count=\"4000000000\"")), 0);
    EXPECT_EQ(spline.getSegmentCount(), 299u);
  }
  {
    // The log capture has to exist before the read, because the message is emitted while the knots
    // are parsed.
    KtCaptureLog log;
    Spline spline(&pool);
    // 1e39 is above the largest float, about 3.4e38. Only that coordinate is refused and stays 0;
    // the knot is kept, so the two knots still make one segment.
    ASSERT_EQ(read(spline, "<Line><Knot z=\"4\" x=\"1e39\"/><Knot x=\"5\"/></Line>"), 0);
    ASSERT_EQ(spline.getSegmentCount(), 1u) << "a knot with a bad number still counts";
    EXPECT_TRUE(log.contains("a knot has a bad number"));
    EXPECT_NEAR(spline.getSegment(0)->position(0.0f).z, 4.0f, 1e-5f) << "an overflowing x is refused, z still read";
    EXPECT_NEAR(spline.getSegment(0)->position(0.0f).x, 0.0f, 1e-5f);
  }
}

TEST_F(SplineTest, SamplingByDistance) {
  Spline spline(&pool);
  ASSERT_EQ(read(spline, element({{0, 0}, {10, 0}, {20, 0}, {30, 0}})), 0);
  spline.computeDistances();
  ASSERT_NEAR(spline.getLength(), 30.0f, 1e-3f);
  // The middle segment is uniform; the end ones (their outer point doubled) are not, so only
  // their ends have a known x. NAN: x not checked.
  struct Case {
    float d;
    bool ok;
    float x;
    uint32_t segment;
  };
  const float length = spline.getLength();
  // Distance 15 is 10 units of segment 0 plus half of segment 1, hence x = 15. The exact length
  // still belongs to the last segment, while 0.01 beyond it is refused. A negative distance is
  // accepted in segment 0 and reported back as asked, not clamped to 0.
  const Case cases[] = {
      {0.0f, true, 0.0f, 0},    {4.0f, true, NAN, 0},     {15.0f, true, 15.0f, 1}, {25.0f, true, NAN, 2},
      {length, true, 30.0f, 2}, {length + 0.01f, false, -1.0f, 0}, {-2.0f, true, NAN, 0},
  };
  for (const Case& c : cases) {
    SplinePoint point;
    // A marker for the refused case: its expected x of -1 holds only if a failed sample leaves the
    // point unwritten.
    point.point.x = -1.0f;
    EXPECT_EQ(spline.sampleAtDistance(c.d, point), c.ok) << c.d;
    if (!std::isnan(c.x)) {
      EXPECT_NEAR(point.point.x, c.x, 1e-3f) << c.d;
    }
    if (!c.ok) continue;
    EXPECT_EQ(point.segmentIndex, c.segment) << c.d;
    EXPECT_NEAR(point.distance, c.d, 1e-3f) << c.d;
    EXPECT_EQ(point.point.z, 0.0f);
    EXPECT_NEAR(point.heading, 3.14159265f / 2, 1e-5f) << "along +x";
    EXPECT_NEAR(point.horizontalNormal.z, 1.0f, 1e-5f);
  }
}

TEST_F(SplineTest, WrappingAndStepping) {
  Spline open(&pool), closed(&pool);
  ASSERT_EQ(read(open, element({{0, 0}, {10, 0}, {10, 10}, {0, 10}})), 0);
  ASSERT_EQ(read(closed, element({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "closed=\"1\"")), 0);
  open.computeDistances();
  closed.computeDistances();
  // The same overshoot is carried round on the closed line and clamped on the open one: 1 before
  // the end plus 3 gives 2 or the full length, and 1 minus 3 gives length - 2 or 0.
  const float l = closed.getLength();
  EXPECT_NEAR(closed.wrapDistance(l - 1.0f, 3.0f), 2.0f, 1e-3f);
  EXPECT_EQ(open.wrapDistance(open.getLength() - 1.0f, 3.0f), open.getLength());
  EXPECT_NEAR(closed.wrapDistance(1.0f, -3.0f), l - 2.0f, 1e-3f);
  EXPECT_EQ(open.wrapDistance(1.0f, -3.0f), 0.0f);
  // The closed line has four segments, so 3 is followed by 0. The open line has three, and its end
  // indexes step to themselves, so a caller must not take an unchanged index for progress.
  EXPECT_EQ(closed.nextSegmentIndex(3), 0u);
  EXPECT_EQ(open.nextSegmentIndex(2), 2u);
  EXPECT_EQ(closed.previousSegmentIndex(0), 3u);
  EXPECT_EQ(open.previousSegmentIndex(0), 0u);
  EXPECT_EQ(open.nextSegmentIndex(0), 1u);
  // An index past the last segment reads as 0 instead of failing.
  EXPECT_EQ(open.getSegmentLength(9), 0.0f);
  EXPECT_EQ(open.getSegmentTurning(9), 0.0f);
  // The order matters: the first call handles part of the line and answers false, and && runs the
  // second only after that, which completes the work and answers true. The turning read below
  // depends on both having run.
  EXPECT_TRUE(closed.computeTurning(0, 2) == false && closed.computeTurning(2, 2));
  EXPECT_GT(closed.getSegmentTurning(1), 0.0f);
}

TEST_F(SplineTest, HintWalk) {
  Spline open(&pool);
  ASSERT_EQ(read(open, element({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}})), 0);
  open.computeDistances();
  SplineQuery query;
  query.position = {5, 3, 2};  // by segment 0
  query.hintIndex = 3;
  SplinePoint point;
  // The answer only tells whether the point was close enough to accept. It is false here, yet the
  // nearest point of the segment tested, its start at x = 30, has been written.
  EXPECT_FALSE(open.findNearestFromHint(query, point));
  EXPECT_EQ(point.segmentIndex, 3u) << "an open walk from the last segment tests only it";
  EXPECT_NEAR(point.point.x, 30.0f, 1e-3f);

  // The walk goes forward from the hint, so segment 0, truly the nearest to x = 5, is not reached.
  // A hint past the wanted segment on an open line cannot be corrected by walking.
  query.hintIndex = 1;
  query.stepLimit = 1;
  // Start from a fresh point, so that nothing from the previous search can pass for a result of
  // this one.
  point = SplinePoint{};
  (void)open.findNearestFromHint(query, point);
  EXPECT_EQ(point.segmentIndex, 1u) << "two segments tested, 1 nearer than 2";

  query.position = {15, 3, 2};  // by the uniform segment 1
  query.hintIndex = 0;
  query.stepLimit = 0xFFFFFFFFu;
  // The query is 2 to the side and 3 above the line. Horizontally 2 is within 2.5; with the height
  // it would be about 3.6 and refused.
  query.acceptDistance = 2.5f;
  point = SplinePoint{};
  EXPECT_TRUE(open.findNearestFromHint(query, point));
  EXPECT_EQ(point.segmentIndex, 1u);
  EXPECT_NEAR(point.distanceSquared, 4.0f, 1e-3f) << "horizontal: the height is not counted";
  EXPECT_NEAR(point.distance, 15.0f, 1e-3f);
}

TEST_F(SplineTest, GridFilesSegmentsUnderTheVolumesTheyCross) {
  BoxSpace space;
  Spline spline(&pool);
  ASSERT_EQ(read(spline, element({{0, 0}, {32, 0}, {64, 0}, {96, 0}})), 0);
  EXPECT_FALSE(spline.addSegmentsToGrid(nullptr, 0, 3)) << "no track space, no work";
  // The segments must be read before this call, since it samples them and files each under the
  // volumes its samples fall in.
  ASSERT_TRUE(spline.setVolumeRange(&space, nullptr, nullptr));
  // A sample every 2 units of a 32-unit segment; a length measured a hair over 32 takes one more.
  EXPECT_GE(space.lookups, 3 * 16);
  EXPECT_LE(space.lookups, 3 * 17);
  // The line covers x = 0 to 96, which touches boxes 0 to 9. Segment 0 ends at 32 and segment 1
  // starts there, so both belong to box 3.
  EXPECT_EQ(spline.getGridCellCount(), 10u);
  const KtVector<uint32_t>* shared = spline.getGridCell(space.box(3));
  ASSERT_NE(shared, nullptr);
  ASSERT_EQ(shared->count(), 2u) << "segments 0 and 1 reach box 3, each listed once";

  SplineQuery query;
  query.position = {45, 0, 3};
  query.volume = space.box(4);
  SplinePoint point;
  ASSERT_TRUE(spline.findNearestInGrid(query, point));
  EXPECT_EQ(point.segmentIndex, 1u);
  EXPECT_NEAR(point.distanceSquared, 9.0f, 1e-2f);
  // The test never calls computeDistances, so the distances along the line must already be
  // measured by the time the grid is filled.
  EXPECT_NEAR(point.distance, 45.0f, 1e-2f);

  SplinePoint untouched;
  untouched.segmentIndex = 77;
  query.volume = space.box(11);  // the line ends at x = 96: it never reaches box 11
  EXPECT_FALSE(spline.findNearestInGrid(query, untouched));
  EXPECT_EQ(untouched.segmentIndex, 77u);
  query.volume = space.box(4);
  // Comparisons with NaN are false, so no segment can become the nearest. Box 4 does have a cell,
  // which separates this failure from the missing cell above.
  query.position = {std::nanf(""), 0, 0};
  EXPECT_FALSE(spline.findNearestInGrid(query, untouched)) << "a cell that wrote no point answers false";
  EXPECT_EQ(untouched.segmentIndex, 77u);
}

TEST_F(SplineTest, GridSamplesPerSegmentAreClamped) {
  struct Case {
    float spacing;
    int lowest, highest;  // lookups per segment
  };
  // At one sample per 2 units, a 1-unit segment would get at most one and is raised to 4, while a
  // 4000-unit one would need 2000 and is held to about 1000.
  const Case cases[] = {{1.0f, 4, 4}, {32.0f, 16, 17}, {4000.0f, 999, 1001}};
  for (const Case& c : cases) {
    BoxSpace space;
    Spline spline(&pool);
    ASSERT_EQ(read(spline, element({{0, 0}, {c.spacing, 0}, {2 * c.spacing, 0}, {3 * c.spacing, 0}})), 0);
    ASSERT_TRUE(spline.setVolumeRange(&space, nullptr, nullptr));
    EXPECT_GE(space.lookups, 3 * c.lowest) << c.spacing;
    EXPECT_LE(space.lookups, 3 * c.highest) << c.spacing;
  }
}

TEST_F(SplineTest, BranchLinesFileTheRouteVolumesTheyCross) {
  BoxSpace space;
  Spline shortcut(&pool);
  // At z = 8 the line is above the main row, so findSplineVolumeAt gives nothing and cells can
  // come only from the route of the entry volume. The line starts in box 0 although its entry is
  // box 1: the cells follow the volumes crossed, not the span from entry to exit.
  ASSERT_EQ(read(shortcut, element({{2, 8}, {25, 8}, {55, 8}}), kSplineShortcut), 0);
  ASSERT_TRUE(shortcut.setVolumeRange(&space, space.branch(1), space.branch(5)));
  EXPECT_EQ(shortcut.getGridCellCount(), 6u) << "branch boxes 0 to 5, none of the main row";
  EXPECT_EQ(shortcut.getEntryVolume(), space.branch(1));
  EXPECT_EQ(shortcut.getExitVolume(), space.branch(5));
  Spline racing(&pool);
  ASSERT_EQ(read(racing, element({{2, 8}, {25, 8}, {55, 8}})), 0);
  // The range is still set successfully; an empty grid is not an error.
  ASSERT_TRUE(racing.setVolumeRange(&space, space.branch(1), nullptr));
  EXPECT_EQ(racing.getGridCellCount(), 0u) << "a racing line files main volumes only";
}

TEST_F(SplineTest, FullGridRefusesANewCellWith28) {
  Spline spline(&pool);
  ASSERT_EQ(read(spline, element({{0, 0}, {10, 0}})), 0);
  // One address more than the grid can hold. The vector is not resized afterwards, so every key
  // keeps its address.
  std::vector<char> keys(Spline::kMaxGridCells + 1);
  for (uint32_t i = 0; i < Spline::kMaxGridCells; ++i)
    ASSERT_EQ(spline.addSegmentToCell(reinterpret_cast<TrackSpaceVolume*>(&keys[i]), 0), 0) << i;
  KtCaptureLog log;
  KtErrorScope scope;
  // The refusal is both returned and recorded in the error scope. It concerns new cells only: a
  // volume that already has one needs no further room.
  EXPECT_EQ(spline.addSegmentToCell(reinterpret_cast<TrackSpaceVolume*>(&keys[Spline::kMaxGridCells]), 0), KtErr::kNoRoom);
  EXPECT_EQ(scope.code, KtErr::kNoRoom);
  EXPECT_EQ(spline.addSegmentToCell(reinterpret_cast<TrackSpaceVolume*>(&keys[0]), 0), 0) << "existing cells still take";
}

TEST_F(SplineTest, FromAPathAndUnderFailingAllocations) {
  SplinePath path(&KtMemorySystem::getDefault());
  for (int i = 0; i < 6; ++i) ASSERT_EQ(path.addPoint({10.0f * i, 0.0f, static_cast<float>(i % 2), 1.0f}, {0, 1, 0, 0}), 0);
  {
    Spline spline(&pool);
    ASSERT_EQ(spline.buildFromPath(path, "racing_line", kSplineRacingLine, nullptr, nullptr), 0);
    EXPECT_FALSE(spline.isClosed());
    EXPECT_EQ(spline.getSegmentCount(), 5u);
  }
  // Allocation n fails: the line is whole or shorter, never broken, and everything goes back.
  KtCaptureLog log;
  // Each pass builds a fresh spline with a different allocation refused, so the failure moves
  // through the steps of the build. A result of 0 is accepted as well, for passes where the build
  // still succeeds.
  for (int64_t n = 0; n < 12; ++n) {
    pool.failAt(n);
    Spline spline(&pool);
    const KtErrorCode code = spline.buildFromPath(path, "racing_line", kSplineRacingLine, nullptr, nullptr);
    EXPECT_TRUE(code == 0 || code == KtErr::kNoMemory) << n;
    EXPECT_LE(spline.getSegmentCount(), 5u);
    spline.computeDistances();
    SplinePoint point;
    if (spline.getSegmentCount() > 0) {
      // The end of a shortened line must stay reachable: its length has to agree with the segments
      // that were actually built.
      EXPECT_TRUE(spline.sampleAtDistance(spline.getLength(), point)) << n;
    }
  }
  // Disarm the pool, so the last failure set does not outlast the loop.
  pool.failAt(KtFailingPool::kNever);
}
} // namespace
