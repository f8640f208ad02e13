// The profiler: sample limits, the table it prints, wildcard filters, resets and threads.
#include "base/core/kt_log.h"
#include "base/sync/kt_signal.h"
#include "base/thread/kt_thread.h"
#include "framework/debug_dashboard.h"
#include "framework/game_profiler.h"
#include "framework/game_profiler_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "game_test_world.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// The profiler's tables are dashboard rows, per-frame traces printed only when asked for.
struct FrameTraces {
  // The destructor writes false rather than an earlier value, so scopes don't nest: an inner one
  // would switch the traces off for the rest of the outer one. Declare it after the KtCaptureLog
  // that should receive the rows.
  FrameTraces() { KtLog::setFrameTraces(true); }
  ~FrameTraces() { KtLog::setFrameTraces(false); }
};

// Brings a world to the point where the profiler system is enabled and recording. Tests record
// through the main thread's profiler, then report the panel as shown and call synchronise(), and
// read the printed table back from a captured log.
struct ProfilerFixture : ::testing::Test {
  GameTestWorld world;
  GameProfilerSystem* system = nullptr;

  void SetUp() override {
    // The dashboard is one shared object, so panels left by an earlier test would still be there
    // when a test looks up "gen1".
    DebugDashboard::get().clear();
    ASSERT_EQ(world.boot(), 0);
    world.frame();  // activation: the system is enabled
    system = world.game->getGameProfilerSystem();
    ASSERT_TRUE(system->enabled);
    // The system comes up paused, and this request flips the state in the next frame. It is taken
    // once: later frames keep recording until a test sets it to 1 again.
    system->settings.togglePause = 1;
    world.frame();
    ASSERT_FALSE(system->isPaused());
  }
  // The dashboard cells of the log, "row|column|text" each.
  static std::vector<std::string> cells(const KtCaptureLog& log) {
    std::vector<std::string> out;
    for (const KtLogLine& line : log.lines()) {
      // Other systems may log during the same capture; only dashboard rows count as cells.
      if (line.channel != "DASHBOARD") continue;
      int row = 0;
      float column = 0;
      char text[128] = {};
      // The width 127 leaves room for the terminator in text[128], and the set up to the newline
      // keeps blanks, so "Tag Name" stays whole. A line that doesn't give all three parts, such as
      // a cell with no text, is skipped.
      if (sscanf(line.text.c_str(), "gen1 row %d col %f: %127[^\n]", &row, &column, text) == 3) {
        char cell[192];
        // Two decimals give the column one fixed spelling to compare with: "gen1 row 0 col 4.00:
        // Current(ms)" becomes "0|4.00|Current(ms)".
        snprintf(cell, sizeof(cell), "%d|%.2f|%s", row, static_cast<double>(column), text);
        out.push_back(cell);
      }
    }
    return out;
  }
};

// A profiler of its own: unpaused, frame open.
struct Standalone {
  GameProfiler profiler{&KtMemorySystem::getDefault(), "main"};
  Standalone() {
    profiler.paused = 0;
    // Opens the root sample, which is sample 0 and carries the tag "main". It stays open, so
    // samples begun afterwards become its children and it counts towards the sample limit.
    profiler.startFrame("main");
  }
};
} // namespace

TEST(GameProfilerSamples, The1025thSampleIsNotRecordedAndItsCloseClosesTheEnclosingOne) {
  Standalone s;
  GameProfiler& p = s.profiler;
  // Starts at 1 because the root already holds one place: the root and kMaxSamples - 1 leaves fill
  // the frame exactly.
  for (int i = 1; i < GameProfiler::kMaxSamples; ++i) {
    p.begin("leaf");
    p.end();
  }
  ASSERT_EQ(p.getSampleCount(), GameProfiler::kMaxSamples);
  p.begin("outer");  // the 1025th of the frame
  EXPECT_EQ(p.getSampleCount(), GameProfiler::kMaxSamples);
  EXPECT_EQ(p.findStats("outer"), nullptr);
  // begin("outer") opened nothing, so this end() falls to the innermost sample still open. Every
  // leaf was closed in the loop, which leaves the root, and "main" gets its count of 1.
  p.end();  // closes the root
  ASSERT_NE(p.findStats("main"), nullptr);
  EXPECT_EQ(p.findStats("main")->count, 1);
  EXPECT_EQ(p.findStats("leaf")->count, GameProfiler::kMaxSamples - 1);
}

TEST(GameProfilerSamples, The128thChildIsCountedButNotListed) {
  Standalone s;
  GameProfiler& p = s.profiler;
  for (int i = 0; i < GameProfiler::kMaxChildren + 1; ++i) {
    p.begin("child");
    p.end();
  }
  EXPECT_EQ(p.getSample(0).childCount, GameProfiler::kMaxChildren);
  // The root is index 0, so the children take 1 to kMaxChildren + 1 and this is the last of them.
  // It knows its parent although the parent's list has no entry for it.
  EXPECT_EQ(p.getSample(GameProfiler::kMaxChildren + 1).parent, 0) << "keeps its parent";
  // Statistics are gathered by tag and not through the child list, so the child that was left out
  // is counted too.
  EXPECT_EQ(p.findStats("child")->count, GameProfiler::kMaxChildren + 1);
}

TEST(GameProfilerSamples, StatisticsKeepMinimumMaximumTotalAndCount) {
  Standalone s;
  GameProfiler& p = s.profiler;
  for (int i = 0; i < 3; ++i) {
    p.begin("work");
    p.end();
  }
  const GameProfiler::TagStats* stats = p.findStats("work");
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->count, 3);
  // Durations differ from run to run, so only relations that must hold are checked: the total
  // includes the longest sample and can't be smaller than it.
  EXPECT_LE(stats->minMs, stats->maxMs);
  EXPECT_GE(stats->totalMs, stats->maxMs);
  p.reset();
  // A reset removes the tags themselves instead of zeroing their numbers, and the open root goes
  // too, which gives 0 samples and not 1.
  EXPECT_EQ(p.getTagCount(), 0u);
  EXPECT_EQ(p.getSampleCount(), 0);
}

TEST(GameProfilerFilter, WildcardsMatchWithoutRegardToCase) {
  struct Case {
    const char* filter;
    const char* tag;
    bool shown;
  };
  // An empty filter shows everything, and a filter without wildcards must match the whole tag.
  // Both ? and ! stand for one character: in "vis!ob*" the ! takes the J, while in "vis!!ob*" the
  // pair takes "Jo" and "ob" no longer fits the remaining "bMain".
  const Case cases[] = {
      {"", "visJobMain", true},        {"VIS*", "visJobMain", true},   {"*jobmain", "visJobMain", true},
      {"vis?ob*", "visJobMain", true}, {"vis!ob*", "visJobMain", true}, {"vis!!ob*", "visJobMain", false},
      {"physics*", "visJobMain", false}, {"VISJOBMAIN", "visjobmain", true},
  };
  for (const Case& c : cases) {
    KtCaptureLog log;
    FrameTraces traces;
    DebugDashboardPanel panel;
    (void)snprintf(panel.id, sizeof(panel.id), "gen1");
    Standalone s;
    s.profiler.begin(c.tag);
    s.profiler.end();
    s.profiler.summaryOnly = 1;
    s.profiler.setTagFilter(c.filter);
    // The row counter is static and outlives each Standalone, so without this a case would go on
    // from the row where the previous one stopped.
    GameProfiler::s_printRow = 0;
    s.profiler.print(&panel);
    // The search includes the column, so only a tag cell at the left edge counts, which is where
    // summary rows put it.
    EXPECT_EQ(log.contains(std::string("col 0.00: ") + c.tag), c.shown) << c.filter;
  }
}

TEST_F(ProfilerFixture, TheTablePrintsAHeaderThenTheSampleTreeIndentedByDepth) {
  GameProfiler* main = system->getProfiler();
  ASSERT_NE(main, nullptr);
  world.frame();  // opens this thread's frame
  main->begin("visJobMain");
  main->end();
  // Capturing starts after the sample is recorded, so the log holds only what the table's own pass
  // writes.
  KtCaptureLog log;
  FrameTraces traces;
  system->onPanelShown(DebugDashboard::get().findPanel("gen1"));
  // Called directly instead of through world.frame(), so that the profiler's step runs without the
  // rest of a frame.
  ASSERT_EQ(system->synchronise(), 0);
  const std::vector<std::string> table = cells(log);
  // Must stop the test here, since the next line takes seven elements from the start of the table.
  ASSERT_GE(table.size(), 7u);
  const std::vector<std::string> header(table.begin(), table.begin() + 7);
  EXPECT_EQ(header, (std::vector<std::string>{"0|0.00|Tag Name", "0|4.00|Current(ms)", "0|5.00|Min(ms)",
                                              "0|6.00|Max(ms)", "0|7.00|Total(ms)", "0|8.00|Count",
                                              "0|9.00|Average(ms)"}));
  const std::string all = log.text();
  const std::string thread = main->getName();
  // Each level of depth moves the columns right by 0.05. The thread's root is at depth 1 and
  // starts at 0.05, its child at depth 2 starts at 0.10, and the child's count moves from 8.00 to
  // 8.10.
  EXPECT_NE(all.find("row 1 col 0.05: " + thread), std::string::npos) << all;
  EXPECT_NE(all.find("row 2 col 0.10: visJobMain"), std::string::npos) << all;
  EXPECT_NE(all.find("row 2 col 8.10: 1"), std::string::npos) << "count at depth 2";
}

TEST_F(ProfilerFixture, SummaryRowsSayNotApplicableForTheCurrentTime) {
  GameProfiler* main = system->getProfiler();
  system->settings.showSummaryOnly = 1;
  world.frame();
  main->begin("tick");
  main->end();
  KtCaptureLog log;
  FrameTraces traces;
  system->onPanelShown(DebugDashboard::get().findPanel("gen1"));
  ASSERT_EQ(system->synchronise(), 0);
  // Summary rows stand for tags and not for places in the tree, so nothing is indented and the
  // columns are the header's own: 0.00, 4.00 and 8.00.
  EXPECT_TRUE(log.contains("col 0.00: tick")) << log.text();
  EXPECT_TRUE(log.contains("col 4.00: n/a"));
  EXPECT_TRUE(log.contains("col 8.00: 1"));
}

TEST_F(ProfilerFixture, PausedProfilersRecordNothingAndPrintOnlyTheHeader) {
  GameProfiler* main = system->getProfiler();
  // SetUp left the profiler running, so one more toggle pauses it.
  system->settings.togglePause = 1;
  world.frame();
  EXPECT_TRUE(system->isPaused());
  main->begin("ignored");
  main->end();
  EXPECT_EQ(main->findStats("ignored"), nullptr);
  KtCaptureLog log;
  FrameTraces traces;
  system->onPanelShown(DebugDashboard::get().findPanel("gen1"));
  ASSERT_EQ(system->synchronise(), 0);
  // Seven cells are exactly the header row; a single sample row would add more.
  EXPECT_EQ(cells(log).size(), 7u) << log.text();
}

namespace {
// A worker that makes its profiler, waits for the frame to open, records one sample and ends.
struct ProfiledWorker {
  KtSignal ready{false, false};
  KtSignal go{false, false};
  KtSignal done{false, false};
  // The thread function receives only an index, so the workers are reached through this pointer.
  // It must be set before the first thread starts, and the array must outlive the threads.
  static ProfiledWorker* s_workers;

  static int32_t run(KtSignal* stop, int32_t index) {
    (void)stop;
    ProfiledWorker& self = s_workers[index];
    GameProfiler::beginSample("beforeFrame");  // makes the profiler; paused, so not recorded
    GameProfiler::endSample();
    (void)self.ready.set();
    // Giving up returns without setting done, so the test fails at its own bounded wait instead of
    // hanging.
    if (self.go.wait(10000) != 0) return 1;
    GameProfiler::beginSample("workerJob");
    GameProfiler::endSample();
    (void)self.done.set();
    return 0;
  }
};
ProfiledWorker* ProfiledWorker::s_workers = nullptr;
} // namespace

TEST_F(ProfilerFixture, SamplesFromSeveralThreadsEachGoToTheirOwnProfilerAndOneResetClearsAll) {
  constexpr int kThreads = 3;
  ProfiledWorker workers[kThreads];
  ProfiledWorker::s_workers = workers;
  KtThread* threads[kThreads] = {};
  // Each name serves twice: it names the thread, and findProfiler() later finds that thread's
  // profiler by it.
  char names[kThreads][32];
  for (int i = 0; i < kThreads; ++i) {
    snprintf(names[i], sizeof(names[i]), "profiled_%d", i);
    threads[i] = new KtThread(names[i], 0x10000);
    ASSERT_EQ(threads[i]->start(&ProfiledWorker::run, i), 0);
    ASSERT_EQ(workers[i].ready.wait(10000), 0) << "bounded";
  }
  // The main thread's profiler and one for each worker, 4 in all. Waiting for every ready signal
  // first makes the number certain.
  ASSERT_EQ(system->getProfilerCount(), 1u + kThreads);
  ASSERT_EQ(system->synchronise(), 0);  // opens every thread's frame, unpaused
  // Released only after synchronise() has opened the frames; a worker that went earlier would
  // still find its profiler paused and record nothing.
  for (ProfiledWorker& worker : workers) ASSERT_EQ(worker.go.set(), 0);
  for (int i = 0; i < kThreads; ++i) {
    ASSERT_EQ(workers[i].done.wait(10000), 0) << "bounded";
    ASSERT_EQ(threads[i]->wait(10000), 0);
    delete threads[i];
    // The thread has ended and been deleted by now, yet its profiler and statistics can still be
    // found in the system.
    GameProfiler* profiler = system->findProfiler(names[i]);
    ASSERT_NE(profiler, nullptr) << names[i];
    ASSERT_NE(profiler->findStats("workerJob"), nullptr) << names[i];
    EXPECT_EQ(profiler->findStats("workerJob")->count, 1);
    EXPECT_EQ(profiler->findStats("beforeFrame"), nullptr);
  }
  GameProfiler* main = system->getProfiler();
  EXPECT_EQ(main->findStats("workerJob"), nullptr) << "each thread records into its own";
  // One request on the system reaches every profiler, including those whose threads are gone.
  system->settings.reset = 1;
  ASSERT_EQ(system->synchronise(), 0);
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(system->findProfiler(names[i])->getTagCount(), 0u);
}

TEST(GameProfilerValues, TheFourGameValuesSteerTheProfilerAndTriggersAreTakenOnce) {
  DebugDashboard::get().clear();
  // Declared before the world so that it exists when the systems look for their values and is
  // destroyed after them.
  GameValueDatabase values(testPool(), nullptr);
  const uint32_t main = GameValueDatabase::kMain;
  // A sorted layer takes its entries in ascending hash order.
  struct Value {
    const char* name;
    uint8_t code;
    const char* text;
  };
  std::vector<Value> list = {{"game_profiler.toggle_pause", GameValueCode::kTrigger, ""},
                             {"game_profiler.tag_filter", GameValueCode::kString, "VIS*"},
                             {"game_profiler.show_summary_only", GameValueCode::kBool, "true"}};
  std::sort(list.begin(), list.end(), [](const Value& a, const Value& b) {
    return GameValueDatabase::hashName(a.name) < GameValueDatabase::hashName(b.name);
  });
  for (const Value& v : list)
    ASSERT_EQ(values.setValue(GameValueDatabase::hashName(v.name), v.code, v.text, main), 0) << v.name;
  // Triggers are set at run time (a tool or the console); the data only declares them.
  GameValue* toggle = GameValueDatabase::findValue("game_profiler.toggle_pause")->value;
  ASSERT_NE(toggle, nullptr);
  static_cast<GameValueTrigger*>(toggle)->flag = 1;
  // Activation needs the main data and one later completion. With only one of these two calls the
  // frame below would not activate the profiler system.
  values.onMainDataLoaded();
  values.onOverridesFinished();
  GameTestWorld world;
  ASSERT_EQ(world.boot(), 0);
  world.frame();  // activation takes the entries; synchronise takes the trigger
  GameProfilerSystem* system = world.game->getGameProfilerSystem();
  ASSERT_FALSE(system->isPaused());
  // take() returns the flag and clears it, so false here means that the system has already
  // consumed the 1 set above.
  EXPECT_FALSE(GameValueTrigger::take(GameValueDatabase::findValue("game_profiler.toggle_pause")->value))
      << "the trigger was reset by its reader";
  world.frame();
  GameProfiler* main_ = system->getProfiler();
  main_->begin("visJobMain");
  main_->end();
  main_->begin("physics");
  main_->end();
  KtCaptureLog log;
  FrameTraces traces;
  system->onPanelShown(DebugDashboard::get().findPanel("gen1"));
  ASSERT_EQ(system->synchronise(), 0);
  EXPECT_TRUE(log.contains("col 0.00: visJobMain")) << log.text();
  EXPECT_TRUE(log.contains("col 4.00: n/a")) << "summary rows";
  // "VIS*" lets visJobMain through whatever its case, and physics doesn't match it.
  EXPECT_FALSE(log.contains("physics")) << "filtered out";
  EXPECT_FALSE(system->isPaused()) << "a taken trigger does not toggle again";
}
