// The track-space component's load: inline and on a worker, the announcement on the game thread,
// art-only levels, and the unload that waits for a running load and lets the next level load.
#include "ai/ai_world_system.h"
#include "ai/spline.h"
#include "base/jobs/kt_worker_set.h"
#include "base/jobs/kt_worker_thread_task.h"
#include "base/thread/kt_thread.h"
#include "message_system.h"
#include "storage/asset/kt_xml_asset.h"
#include "support/kt_capture_log.h"
#include "track/track_space.h"
#include "track/track_space_component.h"
#include "track/track_space_spline_set.h"
#include "track_space_documents.h"
#include "track_space_fixture.h"
#include "ui/utils/spline_path.h"
#include "ui/utils/utils.h"

#include <list>
#include <memory>
#include <string>
#include <thread>

using namespace track_test;

namespace {

// Runs a track-space component through load, announcement and unload, on the calling thread or on
// a worker. The component takes a spline file, a document for track space 0 and one for track
// space 1, and each may be left out. A finished load is announced by the system's next update, so
// listeners hear of it on the thread that calls update. The track's AI line is handed to the AI
// world system for as long as the level is loaded. Every test unloads its level before the
// component goes out of scope.
const char* const kSplines =
    "<rootnode><TrackSpaceSpline name=\"main\"><Knot x=\"100\"/><Knot z=\"100\"/><Knot x=\"-100\"/><Knot z=\"-100\"/>"
    "</TrackSpaceSpline><AiSpline name=\"main\"><Knot x=\"90\"/><Knot z=\"90\"/><Knot x=\"-90\"/><Knot z=\"-90\"/></AiSpline>"
    "</rootnode>";

class TrackSpaceLoading : public TrackSpaceFixture {
protected:
  struct Listener {
    // The delegate keeps this object's address, so a Listener has to stay where it was built while
    // it is subscribed.
    explicit Listener(const char* event) : delegate(MessageDelegate::Callback::fromMember(this, &Listener::onEvent)) {
      // EXPECT and not ASSERT, because ASSERT returns from its function and cannot be used in a
      // constructor.
      EXPECT_EQ(MessageSystem::get()->subscribe(event, &delegate), 0);
    }
    void onEvent(MessageRecord*) {
      ++count;
      thread = std::this_thread::get_id();
    }
    int count = 0;
    std::thread::id thread;
    MessageDelegate delegate;
  };

  void SetUp() override {
    TrackSpaceFixture::SetUp();
    system.setAIWorld(&ai);
  }
  void TearDown() override {
    // ai is a member of this class and is destroyed before the base fixture's members, so the
    // system must forget it first.
    system.setAIWorld(nullptr);
    TrackSpaceFixture::TearDown();
  }

  // The buffer only points at the text, so the fixture keeps both. A list never moves its
  // elements, so earlier assets stay valid as more are added. The returned pointer remains the
  // fixture's.
  KtXmlAsset* asset(const std::string& text) {
    texts.push_back(text);
    KtDSTDataBuffer buffer{texts.back().data(), static_cast<uint32_t>(texts.back().size())};
    assets.push_back(std::make_unique<KtXmlAsset>(buffer, &KtMemorySystem::getDefault(), 4096));
    return assets.back().get();
  }

  MessageSystem bus{&KtMemorySystem::getDefault()};
  AIWorldSystem ai{&KtMemorySystem::getDefault()};
  std::list<std::string> texts;
  std::list<std::unique_ptr<KtXmlAsset>> assets;
};

TEST_F(TrackSpaceLoading, InlineLoadIsAnnouncedAtTheNextUpdate) {
  Listener loaded(TrackSpaceSystem::kPostInitialiseEvent);
  Listener leaving(TrackSpaceSystem::kPreUninitialiseEvent);
  TrackSpaceComponent component(&system);
  component.setAssets(asset(kSplines), asset(triangleDocument("")), asset(triangleDocument("")));
  // Without a worker set the load runs to its end inside this call.
  ASSERT_EQ(component.startLoad(nullptr), 0);
  EXPECT_EQ(component.getLoadResult(), 0);
  EXPECT_EQ(space(0).getVolumeCount(0, 0), 3u);
  EXPECT_EQ(space(1).getVolumeCount(0, 0), 3u);
  EXPECT_EQ(system.getSplineSet()->getTrackSpaceSplineCount(), 1u);
  ASSERT_NE(ai.getTrackLine(), nullptr);  // the track's AI line went to the AI
  EXPECT_EQ(loaded.count, 0);
  ASSERT_EQ(system.update(0.0f), 0);
  // The second update shows that the announcement is made once per load and not at each update.
  ASSERT_EQ(system.update(0.0f), 0);
  EXPECT_EQ(loaded.count, 1);
  EXPECT_TRUE(system.isAnnounced());

  ASSERT_EQ(component.unloadLevel(), 0);
  EXPECT_EQ(leaving.count, 1);
  EXPECT_EQ(space(0).routes.count(), 0u);
  EXPECT_EQ(space(1).routes.count(), 0u);
  EXPECT_EQ(system.getSplineSet()->getTrackSpaceSplineCount(), 0u);
  // This line came with the track, so it goes with the level; a line given to the AI directly
  // would stay.
  EXPECT_EQ(ai.getTrackLine(), nullptr);
  EXPECT_EQ(system.getName(0), nullptr);
  EXPECT_FALSE(system.isAnnounced());
  // The component has released every asset, so the fixture is free to delete them.
  for (const auto& a : assets) EXPECT_EQ(a->getRefCount(), 0);

  // The next level loads into the emptied system.
  TrackSpaceComponent next(&system);
  next.setAssets(asset(kSplines), asset(triangleDocument("")), nullptr);
  ASSERT_EQ(next.startLoad(nullptr), 0);
  EXPECT_EQ(space(0).getVolumeCount(0, 0), 3u);
  EXPECT_EQ(space(1).routes.count(), 0u);  // no art file: track space 1 stays empty
  ASSERT_EQ(next.unloadLevel(), 0);
}

TEST_F(TrackSpaceLoading, TheRacingLineIsFiledUnderTheGameplayVolumes) {
  KtCaptureLog log;
  TrackSpaceComponent component(&system);
  // An AI line round the triangle's volumes, its first knot at the origin.
  const char* splines = "<rootnode><AiSpline name=\"main\"><Knot/><Knot z=\"50\"/><Knot x=\"40\" z=\"20\"/></AiSpline></rootnode>";
  component.setAssets(asset(splines), asset(triangleDocument("")), asset(triangleDocument("")));
  ASSERT_EQ(component.startLoad(nullptr), 0);
  Spline* line = ai.getTrackLine();
  ASSERT_NE(line, nullptr);
  EXPECT_GT(line->getGridCellCount(), 0u);
  EXPECT_TRUE(log.contains("TrackSpace 0: spline racing_line kind 0 length")) << log.text();
  // Every point of the line inside a gameplay volume is found again through that volume's cell.
  uint32_t found = 0;
  for (float d = 0.0f; d < line->getLength(); d += 7.0f) {
    SplinePoint on;
    ASSERT_TRUE(line->sampleAtDistance(d, on));
    SplineQuery query;
    query.position = on.point;
    // The grid is searched by the volume around the point, so samples that lie in no volume are
    // skipped.
    query.volume = space(0).findSplineVolumeAt(on.point);
    if (query.volume == nullptr) continue;
    SplinePoint near;
    ASSERT_TRUE(line->findNearestInGrid(query, near)) << d;
    // The limit is on the squared distance, so the point found may be about 0.03 away.
    EXPECT_LT(near.distanceSquared, 1e-3f) << d;
    ++found;
  }
  // Had every sample been skipped, the loop would have passed without checking anything.
  EXPECT_GT(found, 0u);
  ASSERT_EQ(component.unloadLevel(), 0);
}

TEST_F(TrackSpaceLoading, AnArtOnlyLevelGeneratesTrackSpaceZero) {
  SplinePath line(&KtMemorySystem::getDefault());
  // i % 8 repeats the first point as the ninth, which closes the line.
  for (int i = 0; i <= 8; ++i) ASSERT_EQ(line.addPoint(onCircle(120.0f, 2.0f * kPi * (i % 8) / 8.0f), {0, 1, 0, 0}), 0);
  ASSERT_EQ(ai.setRacingLine(line), 0);
  TrackSpaceComponent component(&system);
  component.setAssets(nullptr, nullptr, asset(triangleDocument("")));
  ASSERT_EQ(component.startLoad(nullptr), 0);
  EXPECT_EQ(component.getLoadResult(), 0);
  // With neither splines nor a gameplay document, space 0 is generated along the AI's racing line,
  // while space 1 still comes from its own document.
  EXPECT_EQ(space(0).getVolumeCount(0, 0), 150u);
  EXPECT_EQ(space(1).getVolumeCount(0, 0), 3u);
  ASSERT_EQ(component.unloadLevel(), 0);
  EXPECT_NE(ai.getTrackLine(), nullptr);
  ai.clearRacingLine();
}

TEST_F(TrackSpaceLoading, AWorkerLoadsAndTheGameThreadHearsOfIt) {
  Listener loaded(TrackSpaceSystem::kPostInitialiseEvent);
  KtWorkerSet workers(&KtMemorySystem::getDefault(), 4096);
  // Declared outside the inner block so that it outlives the worker thread that works on it.
  TrackSpaceComponent component(&system);
  component.setAssets(asset(kSplines), asset(triangleDocument("")), asset(triangleDocument("")));
  {
    KtThread thread("track_worker", 0);
    KtWorkerThreadTask task("track_worker", &KtMemorySystem::getDefault(), 3, 0);
    workers.addWorker(&task);
    ASSERT_EQ(component.startLoad(&workers), 0);  // queued: the worker has not started
    // The task is not running yet, so busy is certain to be 1 here and does not depend on timing.
    EXPECT_EQ(component.busy.load(), 1);
    ASSERT_EQ(task.startOn(thread), 0);
    // Unloading at once waits for the running load instead of freeing under it.
    ASSERT_EQ(component.unloadLevel(), 0);
    // The load ended normally before its result was freed, so unloading waited for it and did not
    // cancel it.
    EXPECT_EQ(component.getLoadResult(), 0);
    EXPECT_EQ(space(0).routes.count(), 0u);
    ASSERT_EQ(system.update(0.0f), 0);
    EXPECT_EQ(loaded.count, 0);  // the level went before its announcement

    component.setAssets(asset(kSplines), asset(triangleDocument("")), nullptr);
    ASSERT_EQ(component.startLoad(&workers), 0);
    ASSERT_EQ(component.waitIdle(10000), 0);
    // The load is done, but the worker sends nothing itself; the event waits for update.
    EXPECT_EQ(loaded.count, 0);
    ASSERT_EQ(system.update(0.0f), 0);
    EXPECT_EQ(loaded.count, 1);
    EXPECT_EQ(loaded.thread, std::this_thread::get_id());
    ASSERT_EQ(component.unloadLevel(), 0);
    while (component.busy.load() != 0) sched_yield();  // cleared right after execute returns
  }  // the task stops and is waited for before the thread is joined
}

// Stands in for the renderer: it ignores the end points and keeps the number of lines and the last
// colour.
struct CountingLines : Utils::DebugLineTarget {
  void drawLine(const KtVector4&, const KtVector4&, uint32_t colour, const char*) override {
    ++lines;
    last = colour;
  }
  int lines = 0;
  uint32_t last = 0;
};

TEST_F(TrackSpaceLoading, DebugDrawingDrawsTheSplinesOnly) {
  TrackSpaceComponent component(&system);
  component.setAssets(asset(kSplines), asset(triangleDocument("")), nullptr);
  ASSERT_EQ(component.startLoad(nullptr), 0);
  CountingLines target;
  Utils::setDebugLineTarget(&target);
  ASSERT_EQ(system.update(0.0f), 0);
  EXPECT_EQ(target.lines, 0);  // drawing off
  system.debugDrawMode = 2;
  ASSERT_EQ(system.update(0.0f), 0);
  // The closing copy makes five points of the four knots, and five points give four lines. The AI
  // line adds none.
  EXPECT_EQ(target.lines, 4);  // the main spline's four knots and the closing copy: no volumes
  EXPECT_EQ(target.last, 0xff00ffffu);
  // The target is a local object registered globally, so it is taken out before it goes out of
  // scope.
  Utils::setDebugLineTarget(nullptr);
  system.debugDrawMode = 0;
  ASSERT_EQ(component.unloadLevel(), 0);
}

} // namespace
