// Manual and independent module threads and the priority names.
#include "base/module/kt_module_thread.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/module/kt_module.h"
#include "base/module/kt_module_update_list.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Signals each update and, when a gate is given, holds the update until the gate opens.
struct SignallingModule : KtModule {
  KtSignal updated{true, false};
  KtSignal* gate = nullptr;
  std::atomic<int> updates{0};
  // 0 is never reached, since the first update counts as 1; a test that wants the reached signal
  // sets its own target before the thread starts.
  std::atomic<int> target{0};
  KtSignal reached{false, false};
  double firstDelta = -1;
  KtErrorCode updateStep(const KtFrameTime& t) override {
    if (updates.load() == 0) firstDelta = t.realDelta;
    // The wait comes before the count, so a run held at the gate is not yet counted.
    if (gate != nullptr) (void)gate->wait(5000);
    // fetch_add answers the old value, so adding 1 gives the number of this update: a target of 3
    // fires when the old value is 2.
    if (updates.fetch_add(1) + 1 == target.load()) (void)reached.set();
    (void)updated.set();
    return 0;
  }
};

struct ThreadFixture : ::testing::Test {
  SignallingModule module;
  KtModuleUpdateList list{&KtMemorySystem::getDefault()};
  void SetUp() override {
    // With so large a step limit a run is never divided, so updates counts whole runs.
    ASSERT_EQ(list.add(1, "m", KtModuleContextSet(KtModuleContextSet::kAlways), 1e9, 0, &module), 0);
  }
};

} // namespace

TEST(ModuleThread, PriorityNamesAreCaseSensitive) {
  EXPECT_EQ(KtModuleThread::parsePriority("highest"), 5);
  EXPECT_EQ(KtModuleThread::parsePriority("idle"), 0);
  EXPECT_EQ(KtModuleThread::parsePriority("timeCritical"), 6);
  KtErrorScope scope;
  // An unknown name falls back to 3 and reports the error on the side.
  EXPECT_EQ(KtModuleThread::parsePriority("Highest"), 3);
  EXPECT_EQ(scope.code, KtErr::kOutOfRange);
}

TEST_F(ThreadFixture, ManualTriggerTwiceAnswers88UntilTheRunFinishes) {
  KtSignal gate(false, false);
  module.gate = &gate;
  KtModuleSystemManualThread thread("KtModuleSystem Manual Thread", &list, 3, 0, 0);
  ASSERT_EQ(thread.start(), 0);
  ASSERT_EQ(thread.waitStarted(), 0);
  KtFrameTime t;
  t.realDelta = 0.016;
  ASSERT_EQ(thread.trigger(t), 0);
  KtErrorScope scope;
  // The closed gate keeps the first run from finishing, so this trigger is sure to meet a busy
  // thread.
  EXPECT_EQ(thread.trigger(t), KtErr::kFailed);
  EXPECT_EQ(scope.code, KtErr::kFailed);
  (void)gate.set();
  ASSERT_EQ(module.updated.wait(5000), 0);
  // The updated signal is set inside the run, before it ends; without this wait the next trigger
  // could still be refused.
  ASSERT_EQ(thread.waitDone(), 0);
  EXPECT_EQ(thread.trigger(t), 0);
  ASSERT_EQ(module.updated.wait(5000), 0);
  ASSERT_EQ(thread.waitDone(), 0);
  EXPECT_EQ(module.updates.load(), 2);
  ASSERT_EQ(thread.requestStop(), 0);
  ASSERT_EQ(thread.waitFinished(), 0);
}

TEST_F(ThreadFixture, ManualStopWhileIdleRunsNothing) {
  KtModuleSystemManualThread thread("KtModuleSystem Manual Thread", &list, 3, 0, 0);
  EXPECT_STREQ(thread.getThread().getName(), "KtModuleSystem Manual Thread");
  ASSERT_EQ(thread.start(), 0);
  ASSERT_EQ(thread.waitStarted(), 0);
  ASSERT_EQ(thread.requestStop(), 0);
  ASSERT_EQ(thread.waitFinished(), 0);
  // With no run ever triggered, waiting must return and not block on the stopped thread.
  EXPECT_EQ(thread.waitDone(), 0);
  EXPECT_EQ(module.updates.load(), 0);
}

TEST_F(ThreadFixture, IndependentThreadIsPacedByItsHeartbeat) {
  module.target = 3;
  // Started before the thread is built, so the measured time covers every period.
  KtTimer clock;
  KtModuleSystemIndependentThread thread("KtModuleSystem Independent Thread", &list, 3, 0, 0, 0.02);
  // The name is cut to 31 characters.
  EXPECT_STREQ(thread.getThread().getName(), "KtModuleSystem Independent Thre");
  ASSERT_EQ(thread.start(), 0);
  ASSERT_EQ(module.reached.wait(5000), 0);
  double elapsed = clock.getElapsedSeconds();
  ASSERT_EQ(thread.requestStop(), 0);
  ASSERT_EQ(thread.waitFinished(), 0);
  // Read after the thread has finished, so it covers all runs; 0.062 seconds, for example, would
  // allow 3 + 1 = 4 of them.
  double stopped = clock.getElapsedSeconds();
  // Three runs take at least three periods; back to back they would take microseconds.
  EXPECT_GE(elapsed, 0.055);
  EXPECT_GE(module.firstDelta, 0.019);  // counted from construction
  // However late this thread asks it to stop, the runs stay a period apart.
  EXPECT_LE(module.updates.load(), static_cast<int>(stopped / 0.019) + 1);
}
