// The AI lines: racing lines from AI spline data, route lines from the track's routes, the build
// that prepares them six segments a frame, and the AI world system's timers and shortcut node.
#include "ai/ai_action_selector.h"
#include "ai/ai_route_source.h"
#include "ai/ai_shortcut_event_node.h"
#include "ai/ai_spline_data_component.h"
#include "ai/ai_spline_set.h"
#include "ai/ai_world_system.h"
#include "ai/spline.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/io/kt_memory_read_stream.h"
#include "base/xml/kt_xml_reader.h"
#include "message_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "support/kt_value_package_writer.h"
#include "ui/scripting/visual_scripting_system.h"
#include "ui/utils/spline_path.h"
#include "world/kt_component_init_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
KtIAllocPool* heap() { return &KtMemorySystem::getDefault(); }

// Volumes 50 units long along x, and routes of a given kind each with a path of a few points.
class StripRoutes : public AIRouteSource {
public:
  // Each route i gets a straight path of four points from x 0 to 30 at z 3i, so the paths of
  // different routes never coincide. The paths sit behind unique_ptr because getAIRoute hands out
  // raw pointers to them.
  explicit StripRoutes(std::vector<int32_t> kinds) : m_kinds(std::move(kinds)) {
    for (size_t i = 0; i < m_kinds.size(); ++i) {
      auto path = std::make_unique<SplinePath>(heap());
      for (int p = 0; p < 4; ++p)
        EXPECT_EQ(path->addPoint({10.0f * static_cast<float>(p), 0.0f, 3.0f * static_cast<float>(i), 1.0f}, {0, 1, 0, 0}), 0);
      m_paths.push_back(std::move(path));
    }
    // One slot per route, null until a line is written back, so a test can tell a route that was
    // given no line from one that was.
    lines.resize(m_kinds.size(), nullptr);
  }
  // The upper bound is exclusive because x 800 would give index 16, one past the last cell; x 799
  // gives 15. Writing the range test negated also turns away a NaN, which fails both comparisons.
  TrackSpaceVolume* findSplineVolumeAt(const KtVector3& p) const override {
    if (!(p.x >= 0.0f && p.x < 800.0f)) return nullptr;
    return cell(static_cast<int>(p.x / 50.0f));
  }
  TrackSpaceVolume* testSplineVolumeContains(const KtVector3& p, TrackSpaceVolume* v) const override {
    return findSplineVolumeAt(p) == v ? v : nullptr;
  }
  uint32_t getRouteVolumeCount(const TrackSpaceVolume*) const override { return 16; }
  // The mask wraps the index, so 16 comes back to cell 0 and no index can leave the array.
  TrackSpaceVolume* getRouteVolume(const TrackSpaceVolume*, uint32_t i) const override { return cell(static_cast<int>(i & 15)); }
  uint32_t getAIRouteCount() const override { return static_cast<uint32_t>(m_kinds.size()); }
  // Writes kind and path and leaves the other fields of out as the caller had them. An index past
  // the end returns false with out untouched.
  bool getAIRoute(uint32_t index, AIRoute& out) const override {
    if (index >= m_kinds.size()) return false;
    out.kind = m_kinds[index];
    out.path = m_paths[index].get();
    return true;
  }
  void setAIRouteLine(uint32_t index, Spline* line) override { lines[index] = line; }

  std::vector<Spline*> lines;

private:
  // The address of a byte in m_cells serves as the identity of a volume. These pointers may be
  // compared but not dereferenced, since no TrackSpaceVolume exists behind them.
  TrackSpaceVolume* cell(int i) const { return reinterpret_cast<TrackSpaceVolume*>(const_cast<char*>(&m_cells[i])); }
  std::vector<int32_t> m_kinds;
  std::vector<std::unique_ptr<SplinePath>> m_paths;
  char m_cells[16] = {};
};

// An AI spline document of lines, each (name, knot count) along x.
std::string document(const std::vector<std::pair<std::string, int>>& lines, const char* dds = " dds=\"0.5\"") {
  // The empty Other element comes before AI_Splines so that the loader has to pass over an
  // unrelated sibling to find its section. Passing an empty dds leaves the attribute out.
  std::string text = std::string("<rootnode><Other/><AI_Splines") + dds + ">";
  for (const auto& [name, knots] : lines) {
    text += "<AI_Spline name=\"" + name + "\" count=\"" + std::to_string(knots) + "\">";
    // Knots lie 7 units apart on z 1, so a line of n knots is 7(n - 1) units long and has n - 1
    // segments.
    for (int k = 0; k < knots; ++k) text += "<Knot x=\"" + std::to_string(7 * k) + "\" y=\"0\" z=\"1\"/>";
    text += "</AI_Spline>";
  }
  return text + "</AI_Splines></rootnode>";
}

bool load(AISplineSet& set, const std::string& text) {
  KtMemoryReadStream stream(text.data(), static_cast<uint32_t>(text.size()));
  KtXmlReader reader(&stream, heap(), 4096);
  return set.loadRacingLines(reader);
}

// Updates until the set is ready (at most limit); the number taken.
int updatesUntilReady(AISplineSet& set, int limit = 1000) {
  // Counting from 1 includes the update that reports ready. A build that gets stuck ends in -1,
  // which no prediction can equal, so the comparison fails instead of the test hanging.
  for (int n = 1; n <= limit; ++n)
    if (set.update()) return n;
  return -1;
}

// The updates the build takes: one to wait, then a preparation step per five segments and one
// more per line, one to finish the queue, and one to see it finished.
int predictedUpdates(const AISplineSet& set) {
  // The sum is taken from the lines the set holds now, so call this after the racing and route
  // lines are in and before anything clears them.
  int steps = 0;
  // Adding 4 before the division rounds up: 23 knots make 22 segments, (22 + 4) / 5 = 5 steps,
  // plus the line's closing step = 6. A line of 7 knots has 6 segments and takes 2 + 1 = 3.
  const auto count = [&steps](const Spline* line) { steps += static_cast<int>((line->getSegmentCount() + 4) / 5) + 1; };
  for (uint32_t i = 0; i < set.getRacingLineCount(); ++i) count(set.getRacingLine(i));
  for (uint32_t i = 0; i < set.getPitLaneCount(); ++i) count(set.getPitLane(i));
  for (uint32_t i = 0; i < set.getShortcutCount(); ++i) count(set.getShortcut(i));
  return 1 + steps + 1 + 1;
}

TEST(AiSplineSet, RacingLinesAndTheMainLine) {
  AISplineSet set(heap());
  // Two lines share a name on purpose. Both are kept, so the count is 3, and the main line's 5
  // segments identify it as the one with 6 knots.
  ASSERT_TRUE(load(set, document({{"ai_line_0", 4}, {"ai_line_1", 5}, {"ai_line_0", 6}})));
  ASSERT_EQ(set.getRacingLineCount(), 3u);
  EXPECT_EQ(set.getMainLine(), set.getRacingLine(2));  // the last "ai_line_0" wins
  EXPECT_EQ(set.getMainLine()->getSegmentCount(), 5u);
  EXPECT_FLOAT_EQ(set.getDds(), 0.5f);

  KtCaptureLog log;
  // A failed load still drops the lines of the earlier one, and the main line pointer goes with
  // them. The set then counts as loaded although it is empty, so the loaded flag does not tell
  // whether the load succeeded.
  EXPECT_FALSE(load(set, "<rootnode><AI_Spline name=\"ai_line_0\"/></rootnode>"));  // no "AI_Splines"
  EXPECT_EQ(set.getRacingLineCount(), 0u);
  EXPECT_EQ(set.getMainLine(), nullptr);
  EXPECT_TRUE(set.areRacingLinesLoaded());
  // A document without an "ai_line_0" loads successfully but leaves the main line null, so callers
  // have to check the pointer even after a load that returned true.
  EXPECT_TRUE(load(set, document({{"ai_line_3", 3}}, "")));
  EXPECT_EQ(set.getDds(), 0.0f);  // no "dds" attribute
  EXPECT_EQ(set.getMainLine(), nullptr);
  // The text ends inside an attribute value, so the reader runs out of input in the middle of an
  // element. The message is looked for in the log opened before the first failing load.
  EXPECT_FALSE(load(set, "<rootnode><AI_Splines dds=\"1\"><AI_Spline name=\"cut"));  // broken: refused, logged
  EXPECT_TRUE(log.contains("AISplineSet: the AI spline document is broken or cut short"));
}

TEST(AiSplineSet, RouteLinesNumberedPerFamily) {
  // Kind 2 makes a shortcut, 1 a pit lane and 0 no line. Each family counts from zero in route
  // order: routes 0, 3 and 5 become shortcuts 00, 01 and 02, and routes 1 and 4 become pit lanes
  // 00 and 01.
  StripRoutes routes({2, 1, 0, 2, 1, 2});
  AISplineSet set(heap());
  set.buildRouteLines();
  EXPECT_FALSE(set.areRouteLinesLoaded());  // no track space yet
  set.setRouteSource(&routes);
  set.buildRouteLines();
  ASSERT_EQ(set.getShortcutCount(), 3u);
  ASSERT_EQ(set.getPitLaneCount(), 2u);
  EXPECT_STREQ(set.getShortcut(2)->getName(), "shortcut_02");
  EXPECT_STREQ(set.getPitLane(1)->getName(), "pitlane_01");
  EXPECT_EQ(set.getShortcut(0)->getKind(), kSplineShortcut);
  EXPECT_EQ(set.getPitLane(0)->getKind(), kSplinePitLane);
  EXPECT_EQ(routes.lines[5], set.getShortcut(2));  // written back into its route
  EXPECT_EQ(routes.lines[2], nullptr);             // the main route is not the AI's
  // Clearing has to reset the pointers written into the routes as well, or a route would keep the
  // address of a line that the set has dropped.
  set.clearRouteLines();
  EXPECT_EQ(routes.lines[5], nullptr);
  EXPECT_FALSE(set.areRouteLinesLoaded());
}

TEST(AiSplineSet, BuildStatesAndTheFramesItTakes) {
  StripRoutes routes({2, 1});
  AISplineSet set(heap());
  set.setRouteSource(&routes);
  ASSERT_TRUE(load(set, document({{"ai_line_0", 23}, {"ai_line_1", 7}})));
  // The racing lines alone move the machine from idle to waiting. It stays there however often it
  // is updated until the route lines have been built too.
  EXPECT_FALSE(set.update());
  EXPECT_EQ(set.getBuildState(), AISplineSet::kWaiting);  // the routes are not in yet
  EXPECT_FALSE(set.update());
  EXPECT_EQ(set.getBuildState(), AISplineSet::kWaiting);
  set.buildRouteLines();
  // Taken after buildRouteLines because the shortcut and the pit lane add their own steps to the
  // sum.
  const int expected = predictedUpdates(set) - 1;  // the wait is behind us
  EXPECT_EQ(updatesUntilReady(set), expected);
  EXPECT_EQ(set.getBuildState(), AISplineSet::kReady);
  // Length and grid are checked to show that the preparation steps did their work on the line and
  // that the state did not merely advance.
  EXPECT_GT(set.getMainLine()->getLength(), 0.0f);
  EXPECT_GT(set.getMainLine()->getGridCellCount(), 0u);

  // From ready, losing one of the two groups of lines is enough to start unloading, but idle is
  // reached after the racing lines are gone as well. Each change shows after the next update, not
  // at the clear itself.
  set.clearRouteLines();
  set.update();
  EXPECT_EQ(set.getBuildState(), AISplineSet::kUnloading);
  set.clearRacingLines();
  set.update();
  EXPECT_EQ(set.getBuildState(), AISplineSet::kIdle);

  // Racing lines on a track without pit lanes or shortcuts still get ready.
  StripRoutes none({0});
  // The single route is of kind 0 and yields no line, so the racing line is the whole queue: 11
  // segments take 3 + 1 steps, and with the three fixed updates that makes 7. The machine starts
  // from idle here, so the waiting update counts again.
  set.setRouteSource(&none);
  ASSERT_TRUE(load(set, document({{"ai_line_0", 12}})));
  set.buildRouteLines();
  EXPECT_EQ(updatesUntilReady(set), predictedUpdates(set));
}

TEST(AiSplineSet, AClearDuringTheBuildStartsItOver) {
  StripRoutes routes({2});
  AISplineSet set(heap());
  set.setRouteSource(&routes);
  ASSERT_TRUE(load(set, document({{"ai_line_0", 40}})));
  set.buildRouteLines();
  // The racing line alone needs (39 + 4) / 5 + 1 = 9 steps, so four updates are sure to stop in
  // the middle of the build.
  for (int i = 0; i < 4; ++i) set.update();
  ASSERT_EQ(set.getBuildState(), AISplineSet::kBuilding);
  set.clearRacingLines();  // the queue held this line: it must not be prepared after its deletion
  // In the middle of a build the clear itself sets the state back to idle, without waiting for an
  // update as it does from ready.
  EXPECT_EQ(set.getBuildState(), AISplineSet::kIdle);
  // The shortcut's line outlived the clear, and the prediction counts it in full again beside the
  // new line's 2 + 1 steps. A restarted build therefore goes through the whole queue and does not
  // resume where it stopped.
  ASSERT_TRUE(load(set, document({{"ai_line_0", 9}})));
  EXPECT_EQ(updatesUntilReady(set), predictedUpdates(set));
  set.clearRouteLines();  // from ready: unloads by the machine
  // No update has run since the clear, so the state still reads ready although the route lines are
  // gone.
  EXPECT_EQ(set.getBuildState(), AISplineSet::kReady);
}

TEST(AiSplineSet, EveryFailedAllocationDropsALineAndLeaksNothing) {
  StripRoutes routes({2, 1, 2});
  const std::string text = document({{"ai_line_0", 12}, {"ai_line_1", 6}});
  // Each round moves the failure to a later allocation. The loop has no bound of its own: it ends
  // with the first round that finishes without the pool having had to fail one.
  for (int64_t n = 0;; ++n) {
    // The pool is declared outside the inner block so that the set is destroyed before the live
    // blocks are counted. Inside the block, the set's own memory would be taken for a leak.
    KtFailingPool pool(KtMemorySystem::getDefault(), n);
    {
      KtCaptureLog log;
      AISplineSet set(&pool);
      set.setRouteSource(&routes);
      (void)load(set, text);
      set.buildRouteLines();
      // The bound is there because a round with a failed allocation is not required to reach
      // ready, and without it such a round could loop for ever.
      for (int i = 0; i < 100 && set.getBuildState() != AISplineSet::kReady; ++i) set.update();
      // A full result is demanded of the undisturbed round alone: 2 racing lines, 2 shortcuts and
      // 1 pit lane make 5. The other rounds only have to survive and give back their memory.
      if (!pool.injected()) {
        EXPECT_EQ(set.getRacingLineCount() + set.getShortcutCount() + set.getPitLaneCount(), 5u);
        EXPECT_EQ(set.getBuildState(), AISplineSet::kReady);
      }
    }
    EXPECT_EQ(pool.liveBlocks(), 0u) << "allocation " << n;
    if (!pool.injected()) break;
  }
}

TEST(AiSplineSet, TheTestTracksLinesAreReadyAfterThePredictedFrames) {
  std::ifstream file(std::string(KOVA_SOURCE_DIR) + "/data/tracks/kart_test/ai_splines.xml", std::ios::binary);
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  // The one route is of kind 0 and gets no line, so the predicted frames come from the racing
  // lines in the data file alone.
  StripRoutes routes({0});
  AIWorldSystem world(heap());
  ASSERT_EQ(world.create(heap(), heap()), 0);
  world.setRouteSource(&routes);
  // str() returns a new string at each call, so the text is stored once. Taking data() and size()
  // from two calls would pair a pointer into one temporary with the length of another.
  const std::string document = text.str();
  KtMemoryReadStream stream(document.data(), static_cast<uint32_t>(document.size()));
  KtXmlReader reader(&stream, heap(), 4096);
  ASSERT_TRUE(world.loadSplineData(reader));
  AISplineSet& set = *world.getSplineSet();
  ASSERT_NE(set.getMainLine(), nullptr);
  EXPECT_STREQ(set.getMainLine()->getName(), "ai_line_0");
  set.buildRouteLines();  // as "TRACKSPACEPOSTINITIALISE" does
  const int expected = predictedUpdates(set);
  // The capture starts after the load and the route build, so both messages looked for below have
  // to come from the updates.
  KtCaptureLog log;
  // The world's update drives the set's, one build step per frame. Running exactly the predicted
  // number and then finding the set ready shows that the build took no longer, and the ready frame
  // shows that it was no quicker.
  for (int n = 0; n < expected; ++n) ASSERT_EQ(world.update(1.0f / 60.0f), 0);
  EXPECT_EQ(set.getBuildState(), AISplineSet::kReady);
  EXPECT_EQ(world.getReadyFrame(), static_cast<uint32_t>(expected));
  EXPECT_TRUE(log.contains("AIWorldSystem: line ai_line_0 kind 0 (main)"));
  EXPECT_TRUE(log.contains("AIWorldSystem: the AI lines are ready at frame " + std::to_string(expected)));
  AINearbySpline found[AIWorldSystem::kMaxNearbySplines];
  EXPECT_EQ(world.findNearbySplines({0.0f, 0.0f, 0.0f, 0.0f}, 1e12f, found, AIWorldSystem::kMaxNearbySplines), 1u);
  EXPECT_EQ(found[0].spline, set.getMainLine());
  ASSERT_EQ(world.shutdown(), 0);
}

namespace {
// A main route of sixteen 50-unit volumes along x and a shortcut of two volumes beside it
// (x 50..150, z 2..4) with its line at z 3.
class MainAndShortcut : public AIRouteSource {
public:
  // Five points 25 units apart run from x 50 to x 150, the whole length of the shortcut's two
  // volumes.
  MainAndShortcut() : m_path(heap()) {
    for (int p = 0; p < 5; ++p) EXPECT_EQ(m_path.addPoint({50.0f + 25.0f * static_cast<float>(p), 0.0f, 3.0f, 1.0f}, {0, 1, 0, 0}), 0);
  }
  // Returns main route volumes alone, even for a point inside the shortcut's box. Whoever wants to
  // know about the shortcut has to test its volumes one by one with testSplineVolumeContains.
  TrackSpaceVolume* findSplineVolumeAt(const KtVector3& p) const override {
    return p.x >= 0.0f && p.x < 800.0f ? cell(static_cast<int>(p.x / 50.0f)) : nullptr;
  }
  // The volume must be one of this class's cells, since its index is worked out from the address.
  // Cells 0 to 15 ignore z, so the main route also holds the points beside it; cell 16 covers x 50
  // to 100 and cell 17 x 100 to 150. At x 110, z 3 the point lies in both cell 2 and cell 17.
  TrackSpaceVolume* testSplineVolumeContains(const KtVector3& p, TrackSpaceVolume* v) const override {
    const int i = indexOf(v);
    if (i < 16) return findSplineVolumeAt(p) == v ? v : nullptr;
    const bool inside = p.z >= 2.0f && p.z <= 4.0f && p.x >= 50.0f + 50.0f * static_cast<float>(i - 16) && p.x < 100.0f + 50.0f * static_cast<float>(i - 16);
    return inside ? v : nullptr;
  }
  // A route is recognised by any of its volumes: an index below 16 means the main route with 16
  // volumes, otherwise the shortcut with 2.
  uint32_t getRouteVolumeCount(const TrackSpaceVolume* v) const override { return indexOf(v) < 16 ? 16 : 2; }
  TrackSpaceVolume* getRouteVolume(const TrackSpaceVolume* v, uint32_t i) const override {
    return indexOf(v) < 16 ? cell(static_cast<int>(i & 15)) : cell(16 + static_cast<int>(i & 1));
  }
  uint32_t getAIRouteCount() const override { return 2; }
  bool getAIRoute(uint32_t index, AIRoute& out) const override {
    if (index > 1) return false;
    // Starts from a fresh route so that nothing of a previous query stays in out. The main route
    // gives a null path because its line comes from the racing lines.
    out = AIRoute{};
    out.kind = index == 0 ? 0 : 2;
    out.path = index == 0 ? nullptr : &m_path;
    out.entry = index == 0 ? cell(1) : cell(16);
    out.exit = index == 0 ? cell(15) : cell(17);
    return true;
  }
  void setAIRouteLine(uint32_t, Spline*) override {}

private:
  // The inverse of cell(). It is meaningful only for pointers into m_cells, so null must not be
  // passed.
  int indexOf(const TrackSpaceVolume* v) const { return static_cast<int>(reinterpret_cast<const char*>(v) - m_cells); }
  TrackSpaceVolume* cell(int i) const { return reinterpret_cast<TrackSpaceVolume*>(const_cast<char*>(&m_cells[i])); }
  SplinePath m_path;
  char m_cells[18] = {};
};
} // namespace

// Each route node holding the point gives one point: the shortcut's own line there, and on the
// main route the racing line; too far or past the count they are left out.
TEST(AiDriverLines, NearbyLinePointsComeOnePerRouteNodeHoldingThePoint) {
  MainAndShortcut routes;
  AIWorldSystem world(heap());
  ASSERT_EQ(world.create(heap(), heap()), 0);
  world.setRouteSource(&routes);
  // The racing line runs straight along z 1 and the shortcut's line along z 3, so a point on the
  // shortcut is 2 units from the racing line, a squared distance of 4. That lies between the
  // limits 1 and 10 used in the cases.
  const std::string lines = "<rootnode><AI_Splines><AI_Spline name=\"ai_line_0\" count=\"5\">"
                            "<Knot x=\"0\" y=\"0\" z=\"1\"/><Knot x=\"100\" y=\"0\" z=\"1\"/><Knot x=\"200\" y=\"0\" z=\"1\"/>"
                            "<Knot x=\"300\" y=\"0\" z=\"1\"/><Knot x=\"400\" y=\"0\" z=\"1\"/></AI_Spline></AI_Splines></rootnode>";
  KtMemoryReadStream stream(lines.data(), static_cast<uint32_t>(lines.size()));
  KtXmlReader reader(&stream, heap(), 4096);
  ASSERT_TRUE(world.loadSplineData(reader));
  AISplineSet& set = *world.getSplineSet();
  set.buildRouteLines();
  // The limit of 200 frames keeps a stalled build from hanging the test; the assertion after the
  // loop reports it.
  for (int n = 0; n < 200 && set.getBuildState() != AISplineSet::kReady; ++n) ASSERT_EQ(world.update(1.0f / 60.0f), 0);
  ASSERT_EQ(set.getBuildState(), AISplineSet::kReady);
  ASSERT_EQ(set.getShortcutCount(), 1u);
  AIDriverLines driverLines;
  driverLines.splineSet = &set;
  struct Case {
    const char* what;
    KtVector4 point;
    float maxDistanceSquared;
    uint32_t maxCount;
    std::vector<const Spline*> expected;
  };
  // Results come in route order, main route first, and not by distance. With room for one, the
  // racing line at squared distance 4 is returned although the shortcut's line runs through the
  // point. The case off the shortcut is 0.5 from the racing line, squared 0.25, and outside the
  // shortcut's box.
  const Case cases[] = {
      {"on the shortcut", {110.0f, 0.0f, 3.0f, 0.0f}, 10.0f, 4, {set.getRacingLine(0), set.getShortcut(0)}},
      {"the racing line too far", {110.0f, 0.0f, 3.0f, 0.0f}, 1.0f, 4, {set.getShortcut(0)}},
      {"room for one", {110.0f, 0.0f, 3.0f, 0.0f}, 10.0f, 1, {set.getRacingLine(0)}},
      {"off the shortcut", {300.0f, 0.0f, 1.5f, 0.0f}, 10.0f, 4, {set.getRacingLine(0)}},
      {"outside every route", {-50.0f, 0.0f, 1.0f, 0.0f}, 10.0f, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AINearbySpline found[4];
    const uint32_t n = driverLines.findNearbyLinePoints(c.point, c.maxDistanceSquared, found, c.maxCount);
    // This one has to stop the test, because the loop below indexes the expected list with n.
    ASSERT_EQ(n, c.expected.size());
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(found[i].spline, c.expected[i]) << i;
      EXPECT_LT(found[i].distanceSquared, c.maxDistanceSquared) << i;
    }
  }
  // A null array gives no results even when the count claims room for four.
  EXPECT_EQ(driverLines.findNearbyLinePoints({110.0f, 0.0f, 3.0f, 0.0f}, 10.0f, nullptr, 4), 0u) << "no room";
  // The volume passed in belongs to a route of another kind, so the answer must be null and not
  // the shortcut's line.
  EXPECT_EQ(driverLines.findPitLaneLine(set.getShortcut(0)->getEntryVolume()), nullptr) << "the set has no pit lane";
  ASSERT_EQ(world.shutdown(), 0);
}

TEST(AiSplineDataComponent, WithoutItsAssetPropertyIsRefusedWith87) {
  AIWorldSystem world(heap());
  // The context is given no properties, which is what makes the component fail to initialise.
  KtComponentInitContext ctx(heap());
  KtComponentAssetResolver assets(nullptr);
  AISplineDataComponent component(&world);
  KtCaptureLog log;
  EXPECT_EQ(component.initialise(ctx, assets), KtErr::kBadNumber);
  EXPECT_TRUE(log.contains("AISplineData: no splineDataAsset property"));
  EXPECT_EQ(component.getAsset(), nullptr);
  // The world was not created here, so it may have no set at all. Both a missing set and a set
  // without racing lines pass, and the null test comes first to guard the call.
  EXPECT_FALSE(world.getSplineSet() != nullptr && world.getSplineSet()->areRacingLinesLoaded());
}

TEST(AiWorldSystem, ShortcutTimers) {
  AIWorldSystem world(heap());
  for (int32_t i = 0; i < 10; ++i) EXPECT_TRUE(world.isShortcutOpen(i));
  world.closeShortcut(4, 2.5f);
  // The last check in the loop comes after 23 updates, at 2.3 s, and the loop ends at 2.4 s. The
  // next step goes to 2.6 s and not to exactly 2.5 s, where the rounding of repeated tenths could
  // decide the result.
  for (int step = 0; step < 24; ++step) {
    EXPECT_FALSE(world.isShortcutOpen(4)) << "after " << step << " tenths";
    ASSERT_EQ(world.update(0.1f), 0);
  }
  ASSERT_EQ(world.update(0.2f), 0);
  EXPECT_TRUE(world.isShortcutOpen(4));  // 2.6 s of updates
  world.closeShortcut(4, 5.0f);
  world.openShortcut(4);
  EXPECT_TRUE(world.isShortcutOpen(4));
  // A duration of zero or less does not close the shortcut, even for a moment.
  world.closeShortcut(2, 0.0f);
  world.closeShortcut(3, -1.0f);
  EXPECT_TRUE(world.isShortcutOpen(2));
  EXPECT_TRUE(world.isShortcutOpen(3));
  // There are ten timers, 0 to 9. Closing an index outside them does nothing, and asking about one
  // answers open.
  world.closeShortcut(10, 5.0f);  // ignored
  world.closeShortcut(-1, 5.0f);
  EXPECT_TRUE(world.isShortcutOpen(10));
  world.resetKartSlots();
  // There are twelve kart slots, so 11 is the last and 12 gives null. A reset slot has no kart,
  // and its start transform keeps a 1 in the w of its last column.
  EXPECT_EQ(world.getKartSlot(11)->kart, nullptr);
  EXPECT_EQ(world.getKartSlot(11)->startTransform.col[3].w, 1.0f);
  EXPECT_EQ(world.getKartSlot(12), nullptr);
}

// The node in a one-node graph: output word 0 reaches its open input, word 2 its closing input.
class ShortcutGraph {
public:
  explicit ShortcutGraph(bool withDuration) {
    // Names and ids are parallel lists. The ids 0 and 4 match the offsets in data at which fire()
    // writes the index and the seconds.
    std::vector<uint32_t> names = {w.text("ShortcutID")}, ids = {w.int32(0)};
    // The comma puts both pushes under the one condition, so the two lists keep the same length
    // with or without the duration.
    if (withDuration) names.push_back(w.text("Timer")), ids.push_back(w.int32(4));
    image = w.finish(w.dict({{"inputnames", w.textList({"In", "DeactivateTimed"})},
                             {"inputids", w.list({w.int32(0), w.int32(1)})},
                             {"outputnames", w.textList({})},
                             {"outputids", w.list({})},
                             {"datanames", w.list(names)},
                             {"dataids", w.list(ids)}}));
    EXPECT_EQ(package.bind(image.data(), uint32_t(image.size())), 0);
    // The section is looked up from the package's root, so the package has to be bound first.
    EXPECT_EQ(KtValuePackage::getIdSection(package.root(), node), 0);
    EXPECT_EQ(context.initialise(kTable, 2), 0);
  }
  KtErrorCode bind(KtEventNode& n) {
    KtEventNodeSetup setup(&package, node, &context, data, sizeof(data));
    return n.bind(setup);
  }
  // The values are written before the output is fired, so they are in place when propagate()
  // brings the signal to the node. They are copied as bytes because data is a plain byte array.
  // The opening signal passes a duration too, which has no effect on it.
  void fire(int32_t output, int32_t index, float seconds) {
    std::memcpy(data, &index, 4);
    std::memcpy(data + 4, &seconds, 4);
    EXPECT_EQ(context.fireOutput(output), 0);
    EXPECT_EQ(context.propagate(), 0);
  }

private:
  static constexpr uint32_t kTable[4] = {1, 0, 1, 1};
  KtValuePackageWriter w;
  // Declared before package, so the bytes the package was bound to are destroyed after it.
  std::vector<uint8_t> image;
  KtValuePackage package;
  KtValuePackageSection node{};
  KtEventSignalContext context{heap()};
  uint8_t data[8] = {};
};

TEST(AiShortcutEventNode, PostsTheOpeningAndClosingEvents) {
  MessageSystem bus(heap());
  AIWorldSystem world(heap());
  std::vector<std::string> posted;
  // Applies the posted events to the world, so the checks below cover the whole way from the
  // graph's signal to the timer, and notes each event's size to show which event type was sent.
  struct Listener {
    AIWorldSystem* world;
    std::vector<std::string>* posted;
    void onOpen(MessageRecord* r) {
      // The cast relies on the event beginning with its message record. The closing event is 4
      // bytes longer than the opening one, 16 against 12.
      auto* e = reinterpret_cast<AIShortcutActivateEvent*>(r);
      posted->push_back("open " + std::to_string(e->shortcutIndex) + " size " + std::to_string(r->size));
      world->openShortcut(e->shortcutIndex);
    }
    void onClose(MessageRecord* r) {
      auto* e = reinterpret_cast<AIShortcutDeactivateEvent*>(r);
      posted->push_back("close " + std::to_string(e->shortcutIndex) + " size " + std::to_string(r->size));
      world->closeShortcut(e->shortcutIndex, e->duration);
    }
  } listener{&world, &posted};
  MessageDelegate open(MessageDelegate::Callback::fromMember(&listener, &Listener::onOpen));
  MessageDelegate close(MessageDelegate::Callback::fromMember(&listener, &Listener::onClose));
  ASSERT_EQ(bus.subscribe(AIShortcutActivateEvent::kName, &open), 0);
  ASSERT_EQ(bus.subscribe(AIShortcutDeactivateEvent::kName, &close), 0);

  game::VisualScriptingSystem scripts;  // what the node registers with
  ASSERT_EQ(scripts.initialiseWith(&KtMemorySystem::getDefault()), 0);
  ShortcutGraph graph(true);
  AIShortcutEventNode node;
  ASSERT_EQ(graph.bind(node), 0);
  EXPECT_TRUE(node.isRegisteredWithSystem());
  graph.fire(2, 3, 4.0f);
  EXPECT_FALSE(world.isShortcutOpen(3));
  // Three of the four seconds pass before the second closing, which asks for two. At 1.5 s more
  // the first timer would have run out, so being closed shows the restart. At 2.5 s more it is
  // open, which it would not be if the new time had been added to the second still left.
  ASSERT_EQ(world.update(3.0f), 0);
  graph.fire(2, 3, 2.0f);  // closing again restarts the timer with the new time
  ASSERT_EQ(world.update(1.5f), 0);
  EXPECT_FALSE(world.isShortcutOpen(3));
  ASSERT_EQ(world.update(1.0f), 0);
  EXPECT_TRUE(world.isShortcutOpen(3));
  // Nine seconds are closed and no update follows, so the shortcut can be open afterwards only
  // because of the opening event.
  graph.fire(2, 3, 9.0f);
  graph.fire(0, 3, 0.0f);
  EXPECT_TRUE(world.isShortcutOpen(3));  // open at once
  const std::vector<std::string> expected = {"close 3 size 16", "close 3 size 16", "close 3 size 16", "open 3 size 12"};
  EXPECT_EQ(posted, expected);
  ASSERT_EQ(node.unbind(), 0);
  EXPECT_FALSE(node.isRegisteredWithSystem());
  // The delegates are locals and the bus was given their addresses, so they are taken off before
  // they go out of scope.
  bus.unsubscribe(open.hash, &open);
  bus.unsubscribe(close.hash, &close);

  // Without a duration variable the node refuses to bind rather than read through nothing.
  ShortcutGraph partial(false);
  AIShortcutEventNode refused;
  KtCaptureLog log;
  EXPECT_EQ(partial.bind(refused), KtErr::kMissingObject);
  EXPECT_TRUE(log.contains("AIShortcutEventNode: the template has no duration variable"));
  // A refused bind must not leave the node registered, since the test does not unbind it before it
  // is destroyed.
  EXPECT_FALSE(refused.isRegisteredWithSystem());
}
} // namespace
