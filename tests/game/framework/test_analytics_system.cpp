// The analytics system: the tutorial-step tree and its triggers, and the analytics save data
// (step flags, session counter, time counters) through a save and a load.
#include "analytics_fixture.h"
#include "recording_save_system.h"

#include "framework/analytics/analytics_save_data.h"
#include "framework/analytics/analytics_system.h"
#include "framework/analytics/analytics_tree.h"
#include "framework/message_system.h"
#include "framework/profile/save_tree.h"
#include "support/kt_failing_pool.h"

#include <string>
#include <vector>

namespace {

using Reports = std::vector<std::string>;

// Checks which tutorial steps the analytics system reports for each trigger, and which flags and
// counters survive a save and a load. The fixture builds the system on a counting pool with a
// hand-moved clock. Tests then end a load, either by posting its message or through the recording
// save system, before they post triggers and compare the step reports. In a report, N marks a step
// that was reached and Y one that was passed over. The save-block tests use the same fixture but
// look at the data object directly.
class AnalyticsTree : public AnalyticsHost {
protected:
  void SetUp() override {
    AnalyticsHost::SetUp();
    AnalyticsSaveData::setClock(&fixedNow);
    AnalyticsManager::create(nullptr, nullptr, "1.0");
    // A fatal failure in SetUp keeps the test body from running, so no test works on a system that
    // was not built.
    ASSERT_EQ(system.initialiseWithPool(&pool), 0);
    drain();
  }
  void TearDown() override {
    // The clock is set on the class and not on an object, so it would outlast this test if it were
    // not cleared here.
    AnalyticsSaveData::setClock(nullptr);
    AnalyticsHost::TearDown();
  }
  AnalyticsSaveData& data() { return *system.saveData(); }
  // The save service's end of a load: the tree restored and started.
  void loadingFinished() {
    // Only for tests that load nothing: loadWithStepsDone gets the same message from saves.load().
    MessageRecord record;
    bus.post(&record, "SaveLoadingFinished", sizeof(record));
  }
  // A load of the text saved with only these steps done.
  void loadWithStepsDone(std::initializer_list<uint32_t> steps) {
    // The flags only have to reach the saved text. The load then builds the tree's position from
    // that text, not from these calls.
    for (uint32_t step : steps) data().setStepDone(step);
    saves.save();
    saves.load();  // resets the tree, reads the flags, then posts the end of loading
  }
  // Returns only the reports caused since the last call, so an empty list means that the trigger
  // moved nothing.
  Reports post(int32_t trigger, const void* payload = nullptr) {
    AnalyticsSystem::postTrigger(trigger, payload);
    return stepReports();
  }

  MessageSystem bus{&KtMemorySystem::getDefault()};
  RecordingSaveSystem saves;
  // Declared before the system, so it is destroyed after it: the system's blocks go back to a pool
  // that still exists.
  KtFailingPool pool{KtMemorySystem::getDefault()};
  AnalyticsSystem system;
};

TEST_F(AnalyticsTree, AFreshInstallReportsStartAppOnce) {
  loadingFinished();  // no save file: the sections read nothing
  EXPECT_EQ(post(0), (Reports{"TUT_V4_01_StartApp N"})) << "both roots hold the step; one report";
  EXPECT_EQ(post(0), Reports{});
  EXPECT_TRUE(data().isStepDone(0));
  EXPECT_EQ(post(41), (Reports{"TUT_V4_03_MpNetworkModeSelection N"})) << "root 2 moved past its copy";
}

TEST_F(AnalyticsTree, APassedOptionalGroupReportsItsStepsSkipped) {
  loadingFinished();
  post(0);
  // Trigger 4 belongs to the group after the optional one. Steps 2 and 3 are therefore reported
  // first as skipped, in tree order, and then step 4 itself as reached.
  EXPECT_EQ(post(4), (Reports{"TUT_V4_02_ControlsTutorial Y", "TUT_V4_03_ControlsSelected Y", "TUT_V4_04_OverdriveTutorial N"}));
  EXPECT_EQ(post(2), Reports{}) << "the closed group stays closed";
  EXPECT_EQ(post(6), Reports{}) << "group 3 is not optional: its step 5 comes first";
  EXPECT_EQ(post(5), (Reports{"TUT_V4_05_OverdriveTutorialComplete N"}));
  EXPECT_EQ(post(6), (Reports{"TUT_V4_06_BoostTutorial N"}));
}

TEST_F(AnalyticsTree, TriggersOutOfOrderOrUnknownChangeNothing) {
  loadingFinished();
  post(0);
  // Doing step 2 enters the optional group. Step 3 is still open, which the refused triggers below
  // must not change.
  post(2);
  EXPECT_EQ(post(6), Reports{}) << "waiting on group 3 (after group 2's first step)";
  EXPECT_EQ(post(5), Reports{}) << "a later step of group 3";
  EXPECT_EQ(post(33), Reports{});
  EXPECT_EQ(post(3), (Reports{"TUT_V4_03_ControlsSelected N"}));
  EXPECT_EQ(post(4), (Reports{"TUT_V4_04_OverdriveTutorial N"}));
}

TEST_F(AnalyticsTree, TheLap2StepWantsLapOne) {
  // These are the steps that stand before the lap step, so that trigger 34 is the next one the
  // tree waits for after the load.
  for (uint32_t step : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 48u, 49u, 50u, 54u, 55u, 13u, 61u, 17u, 18u, 19u}) data().setStepDone(step);
  saves.save();
  saves.load();
  const int32_t lapTwo[] = {2, 0}, lapOne[] = {1, 0};
  // A payload that does not match leaves the step waiting. That is why the same trigger with a
  // first value of 1 still reports it on the next line.
  EXPECT_EQ(post(34, lapTwo), Reports{});
  EXPECT_EQ(post(34, lapOne), (Reports{"TUT_V4_18_FirstRaceLap2Started N"}));
}

TEST_F(AnalyticsTree, ASaveWithFiveStepsDoneRestoresToTheNextGroup) {
  loadWithStepsDone({0, 2, 3, 4, 5});
  EXPECT_EQ(post(0), Reports{}) << "done steps never report again";
  EXPECT_EQ(post(4), Reports{});
  EXPECT_EQ(post(6), (Reports{"TUT_V4_06_BoostTutorial N"}));
  // The restored tree goes on with the skip rule: step 7 was open, so trigger 34 reports it with Y
  // before its own step.
  EXPECT_EQ(post(34), (Reports{"TUT_V4_07_BoostTutorialComplete Y", "TUT_V4_08_Lap1Complete N"}));
  EXPECT_EQ(post(41), (Reports{"TUT_V4_03_MpNetworkModeSelection N"})) << "root 2 restored past step 0";
}

TEST_F(AnalyticsTree, AFailedAllocationFailsInitialiseWith12AndFreesEverything) {
  AnalyticsSystem::postTrigger(0);
  system.~AnalyticsSystem();
  // The system is a fixture member that will be destroyed at the end of the test, so after each
  // explicit destructor call a new object must be built in the same storage.
  new (&system) AnalyticsSystem;
  ASSERT_EQ(pool.liveBlocks(), 0u);
  pool.failAt(KtFailingPool::kNever);
  ASSERT_EQ(system.initialiseWithPool(&pool), 0);
  // The pass without a refusal gives the number of allocations. The loop then refuses them one at
  // a time, from 0 to allocations - 1.
  const int64_t allocations = pool.allocationsSeen();
  ASSERT_GT(allocations, 40) << "the dispatcher, 13 nodes, 39 steps and their lists";
  for (int64_t n = 0; n < allocations; ++n) {
    SCOPED_TRACE(n);
    system.~AnalyticsSystem();
    new (&system) AnalyticsSystem;
    EXPECT_EQ(pool.liveBlocks(), 0u);
    pool.failAt(n);
    const KtErrorCode rc = system.initialiseWithPool(&pool);
    if (!pool.injected()) continue;  // the flag bytes: the data works without them
    if (rc == 0) {
      EXPECT_FALSE(data().hasFlags()) << "only the flag bytes may be refused";
      continue;
    }
    EXPECT_EQ(rc, 12);
    EXPECT_EQ(system.enabled, 0);
    EXPECT_EQ(pool.liveBlocks(), 0u) << "what was built is given back";
    // The global dispatcher pointer must be cleared too, or a later trigger would reach freed
    // memory.
    EXPECT_EQ(AnalyticsTriggerDispatcher::get(), nullptr);
  }
  system.~AnalyticsSystem();
  new (&system) AnalyticsSystem;
  EXPECT_EQ(system.initialiseWithPool(nullptr), 12) << "no pool";
  EXPECT_EQ(system.initialise(), 12) << "no memory map";
}

// Adds nothing to the fixture; it gives the save data tests a suite name of their own.
class AnalyticsSaveBlock : public AnalyticsTree {};

TEST_F(AnalyticsSaveBlock, SeventyOneFlagsRoundTripThroughThreeWords) {
  // Picks both ends of the 32-bit words: 0 and 31, 32 and 63, 64 and the last flag 70. In the
  // third word, 64, 67 and 70 are bits 0, 3 and 6, so its value is 1 + 8 + 64 = 73.
  for (uint32_t step : {0u, 7u, 31u, 32u, 63u, 64u, 67u, 70u}) data().setStepDone(step);
  data().sessionCounter = 41;
  data().totalLifetimeSpins = 9;
  data().lastDailyPrizeEarned = -3;
  data().hasUsedGemReel = 1;
  saves.save();
  EXPECT_NE(saves.text.find("TutorialEventStates_2 = uint 73"), std::string::npos) << saves.text;  // 64, 67, 70
  // With all flags set beforehand, the load must also clear those that were saved as clear, not
  // just set the others.
  for (uint32_t step = 0; step < AnalyticsSaveData::kStepCount; ++step) data().setStepDone(step);
  saves.load();
  for (uint32_t step = 0; step < AnalyticsSaveData::kStepCount; ++step) {
    const bool set = step == 0 || step == 7 || step == 31 || step == 32 || step == 63 || step == 64 || step == 67 || step == 70;
    EXPECT_EQ(data().isStepDone(step), set) << step;
  }
  EXPECT_EQ(data().sessionCounter, 42u) << "one above the saved value after loading finished";
  EXPECT_EQ(data().totalLifetimeSpins, 9u);
  EXPECT_EQ(data().lastDailyPrizeEarned, -3);
  EXPECT_EQ(data().hasUsedGemReel, 1);
}

TEST_F(AnalyticsSaveBlock, OlderBlocksAndNoBlockMarkEveryStepDone) {
  // The cases share one data object and run in order. In the first, the text has only step 0 done,
  // yet without Version2 all steps count as done, and the counter goes from 5 to 6.
  const struct Case {
    const char* what;
    const char* text;  // the whole save text
    uint32_t sessions;  // after loading finished
  } kCases[] = {
      {"no Version2", "AnalyticsSaveData {\n   TutorialEventStates_0 = uint 1\n   SessionCounter = uint 5\n}\n", 6},
      {"no SessionCounter", "AnalyticsSaveData {\n   TutorialEventStates_0 = uint 0\n   Version2 = bool true\n}\n", 1},
      {"no block", "Other {\n   Value = uint 1\n}\n", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    saves.text = c.text;
    saves.load();
    // Only the middle case has Version2, so only there are the stored flags believed: none is set.
    const bool allSet = std::string(c.what) != "no SessionCounter";
    for (uint32_t step = 0; step < AnalyticsSaveData::kStepCount; ++step) EXPECT_EQ(data().isStepDone(step), allSet) << step;
    EXPECT_EQ(data().sessionCounter, c.sessions);
  }
}

TEST_F(AnalyticsSaveBlock, TenMinutesAwayShowInTheNextPauseReport) {
  s_now += 30;
  data().onPause();
  EXPECT_EQ(data().secondsSpentIngame, 30u);
  EXPECT_EQ(data().secondsSinceLastPause, 0u);
  s_now += 600;
  data().onResume();
  EXPECT_EQ(data().sessionCounter, 1u);
  // Five seconds after the resume separate the counters: the total is 30 + 5 = 35 without the 600
  // away, while the session's own count starts again at the resume and reads 5.
  s_now += 5;
  EXPECT_GE(data().updateTimeSinceLastPause(), 600u) << "what the next pause report reads";
  EXPECT_EQ(data().updateTimeInGame(), 35u) << "the time away is not time in the game";
  EXPECT_EQ(data().secondsThisSession, 5u);
}

} // namespace
