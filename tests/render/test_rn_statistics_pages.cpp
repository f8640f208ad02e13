// The renderer's read-outs: averages over short histories, blocks spread over buckets, the
// particle overlay's limit line, the memory bars' layout and their vertex room.
#include "render/kt_rn_statistics_pages.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/math/kt_frustum.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Heap handed to initialise for the pages' own storage. The pool whose figures are drawn is a
// separate argument.
KtIAllocPool* pool() { return &KtMemorySystem::getDefault(); }

TEST(RnParticleStats, ShortHistoriesAverageMissingSamplesAsZero) {
  KtRnParticleStats stats;
  KtRnParticleStatWords w{};
  for (uint32_t v : {30u, 60u, 45u}) {
    w.simpleParticles = v;
    stats.collect(w);
  }
  // The sum 30 + 60 + 45 = 135 is divided by the ring's full fifteen places, giving 9 rather than
  // the 45 that three samples alone would average.
  EXPECT_EQ(stats.average(KtRnParticleStats::kSimpleParticles), 135u / 15u);
  EXPECT_EQ(stats.maximum(KtRnParticleStats::kSimpleParticles), 60u);
  EXPECT_EQ(stats.current(KtRnParticleStats::kSimpleParticles), 45u);
  // seventeen samples: the first two have left the ring
  for (uint32_t i = 0; i < 14; ++i) {
    w.simpleParticles = 15;
    stats.collect(w);
  }
  // The ring now holds 45 and fourteen times 15. The earlier peak of 60 left with its sample, so
  // the maximum is that of the ring and not of the whole run.
  EXPECT_EQ(stats.maximum(KtRnParticleStats::kSimpleParticles), 45u);
  // (45 + 210) / 15 = 17.
  EXPECT_EQ(stats.average(KtRnParticleStats::kSimpleParticles), (45u + 14u * 15u) / 15u);
}

TEST(RnParticleStats, NothingShownWithoutAPlugin) {
  KtRnParticleStats stats;
  // Collecting without an attached plug-in is allowed. The page text is then an empty string and
  // not null, so a caller can print it unchecked.
  stats.collect(KtRnParticleStatWords{});
  EXPECT_FALSE(stats.show());
  EXPECT_STREQ(stats.page1(), "");
}

TEST(RnParticleStats, PagesOfAScriptedSceneMatchGoldenText) {
  KtRnParticleStats stats;
  const int plugin = 0;
  // A plain int is enough to attach, and without this call show() would answer false.
  stats.attach(&plugin);
  KtRnParticleStatWords w{};
  w.effectsActive = 3, w.effectsCreated = 7, w.simpleActive = 5, w.simpleCreated = 9, w.advancedActive = 1;
  w.advancedCreated = 2, w.simpleOverridden = 1, w.particleBufferLimit = 614400, w.sharedSize = 1048576;
  w.workspaceLimit = 32768;
  for (uint32_t frame = 1; frame <= 3; ++frame) {
    // With three frames in a ring of fifteen, simple particles average (100 + 200 + 300) / 15 = 40
    // and killed ones 60 / 15 = 4. Visible emitters give 12 / 15, which integer division turns
    // into 0 although the current value is 4.
    w.simpleParticles = 100 * frame, w.created = 50, w.killed = 10 * frame, w.visibleEmitters = 4;
    w.particleBufferUse = 7680 * frame, w.killJob = 100, w.simJob = 200, w.newJob = 300, w.visJob = 45;
    stats.collect(w);
  }
  ASSERT_TRUE(stats.show());
  // The whole text is compared, padding included, so changing a label or a field width means
  // changing this string too.
  EXPECT_EQ(std::string(stats.page1()),
            "Effects (active/created):            3/   7\n"
            "Sim Emitters (active/created):       5/   9\n"
            "Adv Emitters (active/created):       1/   2\n"
            "Sim Overridden Emitters:             1\n"
            "Adv Overridden Emitters:             0\n"
            "Sim Dying Emitters(avg/max/curr):    0/   0/   0\n"
            "Adv Dying Emitters(avg/max/curr):    0/   0/   0\n"
            "Sim Particles (avg/max/curr):       40/ 300/ 300\n"
            "Adv Particles (avg/max/curr):        0/   0/   0\n"
            "Particles Created (avg/max/curr):   10/  50/  50\n"
            "Particles Killed (avg/max/curr):     4/  30/  30\n"
            "Visible Emitters (avg/max/curr):     0/   4/   4\n"
            "Visible Particles (avg/max/curr):    0/   0/   0\n");
  // Buffer use averages 7680 * (1 + 2 + 3) / 15 = 3072. The update line is the sum of the kill,
  // sim and new jobs, 20 + 40 + 60 = 120; the vis job's 9 is not part of it.
  EXPECT_EQ(std::string(stats.page2()),
            "Particle Buffer (avg, limit):     3072B/ 614400B\n"
            "Shared Buffer (avg, limit):          0B/1048576B\n"
            "Vertex Buffer (avg, limit):          0B/      0B\n"
            "Index Buffer (avg, limit):           0B/      0B\n\n"
            "Update Job Buffers (avg, limit):     120B/  32768B\n"
            "Kill Job Buffer (avg, limit):         20B/  32768B\n"
            "Sim  Job Buffer (avg, limit):         40B/  32768B\n"
            "New  Job Buffer (avg, limit):         60B/  32768B\n"
            "Vis  Job Buffer (avg):                 9B\n"
            "Fill Job Buffer (avg):                 0B\n");
  EXPECT_STREQ(stats.extra(), "Extra Info:\n\n");
}

// Effects along the view axis, all playing, inside a frustum from an orthographic box.
struct Effects {
  uint32_t count;
  static bool at(const void* context, uint32_t i, KtRnParticleStats::Position& out) {
    (void)context;
    out = {0.0f, 0.0f, 0.001f * float(i)};
    return true;
  }
};

TEST(RnParticleStats, OverlayLimitLineFromTheHundredthVisibleEffect) {
  KtFrustum frustum;
  // A zero normal with a distance of 1 gives 1 for any point, so no position can fall behind a
  // plane.
  for (auto& plane : frustum.planes) plane = {0.0f, 0.0f, 0.0f, 1.0f};  // everything inside
  // The warning belongs to the hundredth effect itself. With exactly 100 nothing is left out, yet
  // the line is already there.
  const struct {
    uint32_t effects;
    const char* extra;
  } cases[] = {{99, "Extra Info:\n\n"},
               {100, "Extra Info:\nWarning: Hit debug render limit, some effect may not appear.\n"},
               {250, "Extra Info:\nWarning: Hit debug render limit, some effect may not appear.\n"}};
  for (const auto& c : cases) {
    KtRnParticleStats stats;
    const int plugin = 0;
    stats.attach(&plugin);
    // The pass answers how many effects it took, which stops at 100 however many are offered.
    EXPECT_EQ(stats.overlayPass(frustum, c.effects, Effects::at, nullptr), c.effects < 100 ? c.effects : 100u);
    ASSERT_TRUE(stats.show());
    EXPECT_STREQ(stats.extra(), c.extra) << c.effects;
  }
  // effects outside do not count
  frustum.planes[0] = {0.0f, 0.0f, -1.0f, 0.0f};  // z <= 0 only
  KtRnParticleStats stats;
  // Only effect 0, at z = 0, gives -z >= 0, so a point lying on a plane counts as inside. Of the
  // 150 offered just one is visible, and the limit goes by visible effects.
  EXPECT_EQ(stats.overlayPass(frustum, 150, Effects::at, nullptr), 1u);
  EXPECT_FALSE(stats.limitHit());
}

TEST(RnMemoryGraph, BlocksStraddlingBucketsAreSpreadByTheirBytes) {
  // 4 columns of 100 bytes from base 1000
  const KtRnMemoryGraph::Block first[] = {{1050, 180, 0}, {1390, 40, 1}};
  const KtRnMemoryGraph::Block second[] = {{1000, 30, 0}, {1290, 20, 1}};
  // The first list fills series 0 and 1 and the second fills 2 and 3, split by each block's flag.
  KtRnMemoryGraph::Source source{1000, 400, first, 2, second, 2};
  KtRnMemoryGraph graph;
  graph.initialise(pool(), &source, 4);
  graph.sample();
  const std::vector<uint32_t> a(graph.series(0), graph.series(0) + 4), b(graph.series(1), graph.series(1) + 4);
  const std::vector<uint32_t> c(graph.series(2), graph.series(2) + 4), d(graph.series(3), graph.series(3) + 4);
  // The block covers 1050 to 1230: 50 bytes in column 0, all 100 of column 1 and 30 in column 2.
  EXPECT_EQ(a, (std::vector<uint32_t>{50, 100, 30, 0}));
  EXPECT_EQ(b, (std::vector<uint32_t>{0, 0, 0, 10}));  // the rest runs past the range
  EXPECT_EQ(c, (std::vector<uint32_t>{30, 0, 0, 0}));
  // The block from 1290 to 1310 crosses the border at 1300 and leaves 10 bytes on either side.
  EXPECT_EQ(d, (std::vector<uint32_t>{0, 0, 10, 10}));
  // This is the second list's unflagged block; the 180 unflagged bytes of the first list are not
  // in the figure.
  EXPECT_EQ(graph.unflaggedBytes(), 30u);
  graph.setGeometry(3.0f, 1.0f, 32.0f, 1024.0f, 768.0f);
  // Four columns of 3 + 1 make 16.
  EXPECT_FLOAT_EQ(graph.width(), 16.0f);
  graph.build();
  // background, then column 0: A 16 px, C 9 px; column 1: A 32; column 2: A 9, D 4 (rounded up);
  // column 3: B 4 (rounded up), D 4
  EXPECT_EQ(graph.quads().count, 6u * 8u);
  EXPECT_EQ(graph.quads().colours[6], KtRnMemoryGraph::kSeriesA);
  EXPECT_EQ(graph.quads().colours[12], KtRnMemoryGraph::kSeriesC);
}

// The default pool with fixed size figures.
struct FixedPool : KtFailingPool {
  // Allocation is inherited from the base; only the two size figures are replaced, so captions and
  // widths can be worked out by hand.
  FixedPool(uint32_t capacity, uint32_t used) : KtFailingPool(KtMemorySystem::getDefault()), capacity(capacity), used(used) {}
  uint32_t getCapacity() override { return capacity; }
  uint32_t getUsedSize() override { return used; }
  uint32_t capacity, used;
};

// Position of the first vertex of bar i, and its width (vertex 2's x minus vertex 0's).
struct Bar {
  float x, y, w;
  uint32_t colour;
};
// Bar i begins at vertex 6 * i, as a quad is written as two triangles. There is no range check: i
// must be below count / 6.
Bar bar(const KtRnQuadList& q, uint32_t i) {
  return {q.positions[6 * i][0], q.positions[6 * i][1], q.positions[6 * i + 2][0] - q.positions[6 * i][0],
          q.colours[6 * i]};
}

TEST(RnMemoryBars, FixedBarsThenNamedEntriesInTwoColumns) {
  FixedPool source(1000, 250);
  KtRnMemoryBars bars;
  bars.initialise(pool(), &source, 256);
  bars.setPosition(-0.9f, 0.9f);
  bars.setSize(0.5f, 0.05f);
  bars.setDrawCallSize(100);
  bars.setDrawCallUsed(40);
  bars.setForwardLightSize(200);
  bars.setForwardLightUsed(50);
  std::vector<KtRnMemoryBars::NamedEntry> named;
  // One entry more than the twelve a column holds, so the last one must open the second column.
  for (uint32_t i = 0; i < 13; ++i) named.push_back({"area", 100, 50});
  bars.setNamedTable(named.data(), 13);
  bars.draw();
  const KtRnQuadList& q = bars.quads();
  ASSERT_EQ(q.count, 6u * (6 + 2 * 13));
  // Widths are shares of 0.5: 250 / 1000 gives 0.125, 100 / 1000 gives 0.05 and 40 / 1000 gives
  // 0.02. Bar 2 starts where bar 1 ends, at -0.9 + 0.125 = -0.775, and bar 3 lies over it. Bars 4
  // and 5 are the forward light's, with 50 / 200 of 0.5.
  const struct {
    uint32_t i;
    Bar expect;
  } fixed[] = {{0, {-0.9f, 0.9f, 0.5f, 0xFF660000u}}, {1, {-0.9f, 0.9f, 0.125f, 0xFF00FFFFu}},
               {2, {-0.775f, 0.9f, 0.05f, 0xFF00FF00u}}, {3, {-0.775f, 0.9f, 0.02f, 0xFF0000FFu}},
               {4, {-0.9f, -0.1f, 0.5f, 0xFF660000u}}, {5, {-0.9f, -0.1f, 0.125f, 0xFF0000FFu}}};
  for (const auto& f : fixed) {
    const Bar b = bar(q, f.i);
    EXPECT_FLOAT_EQ(b.x, f.expect.x) << f.i;
    EXPECT_FLOAT_EQ(b.y, f.expect.y) << f.i;
    EXPECT_NEAR(b.w, f.expect.w, 1e-6f) << f.i;
    EXPECT_EQ(b.colour, f.expect.colour) << f.i;
  }
  float row = 1.0f;
  for (uint32_t e = 0; e < 12; ++e) {
    // The row is summed step by step because the test for back.y below is exact. Working it out as
    // 0.85 - 0.15 * e rounds differently, which is why that form gets a tolerance.
    row += -0.15f;
    const Bar back = bar(q, 6 + 2 * e), used = bar(q, 7 + 2 * e);
    EXPECT_EQ(back.x, 0.0f) << e;
    EXPECT_EQ(back.y, row) << e;
    EXPECT_NEAR(back.y, 0.85f - 0.15f * float(e), 1e-5f) << e;
    // Half of each area is in use, so the used bar is half of a 0.3 wide one.
    EXPECT_FLOAT_EQ(used.w, 0.15f) << e;
    EXPECT_EQ(used.colour, KtRnMemoryBars::kInUseColour);
  }
  EXPECT_NEAR(bar(q, 6 + 2 * 11).y, -0.8f, 1e-5f);
  // The thirteenth entry starts again at the top row, 0.85, in a column at x = 0.35.
  EXPECT_FLOAT_EQ(bar(q, 6 + 2 * 12).x, 0.35f);
  EXPECT_FLOAT_EQ(bar(q, 6 + 2 * 12).y, 0.85f);
  // The 350 used is the pool's 250 plus the whole draw-call size of 100, not the 40 taken from it.
  EXPECT_STREQ(bars.caption(), "SCB Memory \nSize: 1000\nUsed: 350\nPrebuilt: 250\nDrawcall: 100\nUsed: 40");
  EXPECT_STREQ(bars.forwardLightCaption(), "Forward Light Memory \nSize: 200\nUsed: 50");
}

TEST(RnMemoryBars, NamedEntriesStopAtFiftyBarsAndLogOnce) {
  // The capture has to exist before the first draw, which is when the message is logged.
  KtCaptureLog log;
  FixedPool source(1000, 250);
  KtRnMemoryBars bars;
  bars.initialise(pool(), &source, 256);
  // Thirty entries would need 6 + 60 = 66 bars. With fifty allowed, (50 - 6) / 2 = 22 entries fit.
  std::vector<KtRnMemoryBars::NamedEntry> named(30, {"area", 0, 0});  // size 0 draws an empty bar
  bars.setNamedTable(named.data(), 30);
  bars.draw();
  // The second draw shows two things: the quads are rebuilt and not appended, and the message is
  // not repeated.
  bars.draw();
  EXPECT_EQ(bars.quads().count, KtRnMemoryBars::kVertices);
  const std::string text = log.text();
  const size_t first = text.find("only the first 22 drawn");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("only the first 22 drawn", first + 1), std::string::npos);
}

TEST(RnMemoryBars, NoSourcePoolDrawsNothing) {
  KtRnMemoryBars bars;
  bars.initialise(pool(), nullptr, 256);
  bars.draw();
  // Not even the background bars are drawn when there is no pool to measure.
  EXPECT_EQ(bars.quads().count, 0u);
  KtRnPoolBar plain;
  plain.initialise(pool(), nullptr, 4);
  plain.draw();
  EXPECT_EQ(plain.quads().count, 0u);
}

TEST(RnPoolBar, BarAndCaptionOfOnePool) {
  FixedPool source(400, 100);
  KtRnPoolBar bar1;
  bar1.initialise(pool(), &source, 4);
  bar1.setPosition(0.1f, 0.2f);
  bar1.setSize(0.8f, 0.1f);
  bar1.draw();
  ASSERT_EQ(bar1.quads().count, 12u);
  // Bar 0 is the background and bar 1 the used share: 100 / 400 of 0.8 is 0.2.
  const Bar used = bar(bar1.quads(), 1);
  EXPECT_FLOAT_EQ(used.w, 0.2f);
  EXPECT_EQ(used.colour, 0xFF00FF00u);
  // corners in the order the triangles take them
  const float(*p)[4] = bar1.quads().positions;
  // Vertex 1 carries the far y, 0.2 + 0.1, and vertex 5 the far x, 0.1 + 0.8. Another corner order
  // could turn the triangles or leave part of the bar empty.
  EXPECT_FLOAT_EQ(p[1][1], 0.3f);
  EXPECT_FLOAT_EQ(p[5][0], 0.9f);
  EXPECT_FLOAT_EQ(p[5][3], 1.0f);
  EXPECT_NE(std::string(bar1.caption()).find("Size: 400\nUsed: 100"), std::string::npos);
}

} // namespace
