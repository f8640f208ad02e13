// The achievements task's operation order, its write and idle answers, cancelling, and the
// online-service task requests with their codes.
#include "base/core/memory/kt_memory_system.h"
#include "base/jobs/kt_worker_set.h"
#include "world/net/kt_achievements_module.h"
#include "world/net/kt_presence_watcher.h"
#include "world/net/kt_vyrnet_coordinator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Without workers a worker set runs each job on the submitting thread, so an operation has
// run by the time startNext returns; the task notes what its platform steps saw.
class RecordingTask : public KtAchievementsLive {
public:
  // The default memory system serves as both pools. The worker set and the presence watcher are
  // borrowed, so they have to outlive the task.
  RecordingTask(KtWorkerSet* workers, KtPresenceWatcher* presence)
      : KtAchievementsLive(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault(), workers, presence) {}
  // Runs inside startNext, once for a usable user, while the operation's number is still set: 1
  // for a load and 2 for a sync. What is recorded here is therefore the state in mid-operation.
  void perUserStep(const KtPresenceUser&, bool first) override {
    operationsSeen.push_back(getOperation());
    firsts.push_back(first);
    // The task passes itself merely as a non-null platform context, since a null one answers 1.
    idleDuringRun = checkIdle(this);
    // Asks for another start from inside the running one. Were that not refused, this step would
    // be entered again before the first had finished.
    if (startAgainDuringRun) startedDuringRun = startNext();
  }
  std::vector<uint32_t> operationsSeen;
  std::vector<bool> firsts;
  KtErrorCode idleDuringRun = 0;
  bool startAgainDuringRun = false;
  uint32_t startedDuringRun = 0;
};

class AchievementsTask : public ::testing::Test {
protected:
  // State 2 with readiness 0 is a usable, ready user; without one the platform step would not run
  // and nothing would be recorded.
  void SetUp() override { presence.setLocalUser(2, 0); }
  // The task holds pointers to the other two members, so it is declared last and destroyed first.
  KtWorkerSet workers{&KtMemorySystem::getDefault(), 0x1000};
  KtPresenceWatcher presence{&KtMemorySystem::getDefault()};
  RecordingTask task{&workers, &presence};
};

TEST_F(AchievementsTask, ALoadRunsTheFrameAfterItsRequestAndASyncTheFrameAfterThat) {
  EXPECT_EQ(task.startNext(), 0u) << "nothing requested";
  EXPECT_TRUE(task.operationsSeen.empty());
  task.requestLoad();
  task.requestSync();
  // Both requests are waiting, yet one start runs one operation, and the load goes first.
  EXPECT_EQ(task.startNext(), 0u);
  EXPECT_TRUE(task.isLoaded());
  // A wait of zero cannot block, so the answer 0 means that the operation had already signalled
  // its end.
  EXPECT_EQ(task.wait(0), 0) << "done is set again";
  EXPECT_EQ(task.getOperation(), 0u);
  EXPECT_EQ(task.startNext(), 0u);
  EXPECT_EQ(task.operationsSeen, (std::vector<uint32_t>{1, 2}));
  // There is one user, so the single step of either operation is also its first.
  EXPECT_EQ(task.firsts, (std::vector<bool>{true, true}));
  EXPECT_EQ(task.idleDuringRun, KtErr::kPending) << "an operation was running";
  EXPECT_EQ(task.checkIdle(&task), 0);
  EXPECT_EQ(task.checkIdle(nullptr), 1) << "no platform context";
}

TEST_F(AchievementsTask, OnlyUsableReadyUsersGetThePlatformStep) {
  const struct {
    uint32_t state;
    KtErrorCode readiness;
    size_t steps;
  } cases[] = {{2, 0, 1}, {4, 0, 1}, {3, 0, 0}, {2, 1, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    // A new task for each row starts with no steps recorded and nothing loaded.
    RecordingTask fresh(&workers, &presence);
    // The user changes after the task was built, so the task has to read it when the operation
    // runs.
    presence.setLocalUser(c.state, c.readiness);
    fresh.requestLoad();
    (void)fresh.startNext();
    // The load completes in every row, even where no user gets a step.
    EXPECT_TRUE(fresh.isLoaded());
    EXPECT_EQ(fresh.operationsSeen.size(), c.steps) << "state " << c.state << " readiness " << c.readiness;
  }
}

TEST_F(AchievementsTask, WritesFlushUpToTheirTargetAndTenWaitingGive12) {
  for (int i = 0; i < 3; ++i) task.requestWrite();
  EXPECT_EQ(task.startNext(), 0u) << "not loaded: writes wait";
  EXPECT_EQ(task.getFlushedWrites(), 0u);
  task.requestLoad();
  (void)task.startNext();
  // One start flushes all three waiting writes, because its target is the number requested so far
  // rather than the next one.
  EXPECT_EQ(task.startNext(), 0u) << "a write answers its submission";
  EXPECT_EQ(task.getFlushedWrites(), 3u);
  // A non-zero answer is no error here: with nothing to run, startNext answers the write count,
  // which is why it was 0 for a task without any requests.
  EXPECT_EQ(task.startNext(), 3u) << "nothing left: the write count";
  EXPECT_EQ(task.checkWritable(), 1) << "no platform context";
  // Six more requests bring the total to nine, with three of them flushed, and the task still
  // takes writes. The tenth turns the answer into kNoMemory, with seven unflushed.
  for (int i = 3; i < 9; ++i) task.requestWrite();
  EXPECT_EQ(task.checkWritable(), 1);
  task.requestWrite();
  EXPECT_EQ(task.getRequestedWrites(), 10u);
  EXPECT_EQ(task.checkWritable(), KtErr::kNoMemory);
}

TEST_F(AchievementsTask, StartingWhileAnOperationRunsAnswersItsNumberAndStartsNothing) {
  task.startAgainDuringRun = true;
  task.requestLoad();
  task.requestSync();
  (void)task.startNext();
  // The inner start answers 1, the number of the load in progress, and leaves the requested sync
  // waiting.
  EXPECT_EQ(task.startedDuringRun, 1u);
  EXPECT_EQ(task.operationsSeen, (std::vector<uint32_t>{1})) << "the sync waits for a later start";
}

TEST_F(AchievementsTask, CancelStopsEveryLaterStart) {
  // The cancel comes before the request, so it is a lasting state of the task and not an answer to
  // what was waiting at that moment.
  task.cancel();
  task.requestLoad();
  EXPECT_NE(task.startNext(), 0u);
  EXPECT_FALSE(task.isLoaded());
  EXPECT_TRUE(task.operationsSeen.empty());
}

TEST_F(AchievementsTask, RecordsAreEmptyHereSoIdsAnswer22) {
  // The 7 is a marker: a refused getFlag must leave the caller's variable as it was.
  uint8_t flag = 7;
  uint32_t ids[4] = {};
  EXPECT_EQ(task.applyValue(5, 42), KtErr::kInvalid);
  EXPECT_EQ(task.getFlag(42, 0, flag), KtErr::kInvalid);
  EXPECT_EQ(flag, 7);
  // The answer is the number of ids, so zero means that nothing in the array may be read.
  EXPECT_EQ(task.getIds(ids, 4), 0u);
  EXPECT_EQ(task.findRecord(42), nullptr);
  EXPECT_EQ(task.notSupported(), KtErr::kNotImplemented);
  EXPECT_STREQ(task.getName(), "KtAchievementsLive");
}

// A presence listener that notes every change.
struct Heard : KtIPresenceListener {
  void onPresenceChanged(uint32_t oldState, uint32_t newState) override { changes.push_back({oldState, newState}); }
  std::vector<std::pair<uint32_t, uint32_t>> changes;
};

TEST(PresenceWatcher, TellsItsListenersOfEachChangeOnce) {
  KtPresenceWatcher watcher(&KtMemorySystem::getDefault());
  Heard heard;
  EXPECT_EQ(watcher.addListener(&heard), 0);
  // A repeated listener answers 1 and is not stored twice; otherwise it would hear the change
  // below two times.
  EXPECT_EQ(watcher.addListener(&heard), 1) << "already listening";
  watcher.update();
  EXPECT_TRUE(heard.changes.empty());
  // Setting the state tells nobody. The next update compares it with the last one told, so the
  // first update reports 0 to 2 and the second stays silent.
  watcher.setServiceState(2);
  watcher.update();
  watcher.update();
  EXPECT_EQ(watcher.getState(), 2u);
  EXPECT_EQ(heard.changes, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2}}));
  watcher.removeListener(&heard);
  watcher.setServiceState(4);
  watcher.update();
  EXPECT_EQ(heard.changes.size(), 1u);
}

class Coordinator : public ::testing::Test {
protected:
  void SetUp() override {
    // The coordinator is given the addresses of the fixture's own tasks, which is how a test can
    // compare them with what createTask hands out.
    for (auto& task : tasks) ASSERT_EQ(coordinator.addIdleTask(&task), 0);
  }
  KtVyrnetCoordinator coordinator{&KtMemorySystem::getDefault()};
  KtVyrnetCoordinator::Task tasks[2];
  KtVyrnetSession session;
};

TEST_F(Coordinator, ASessionIsNeededOnlyWhenAskedFor) {
  KtVyrnetCoordinator::Task* out = nullptr;
  EXPECT_EQ(coordinator.createTask(&out, "Stats.CreateRaceID", 0), 0) << "no session needed";
  // Tasks are handed out in the order in which they were added.
  ASSERT_EQ(out, &tasks[0]);
  EXPECT_STREQ(out->methodName.c_str(), "Stats.CreateRaceID");
  EXPECT_EQ(coordinator.getIdleCount(), 1u);
  const struct {
    bool hasSession;
    uint32_t state;
    KtErrorCode code;
  } cases[] = {{false, 0, 80}, {true, 3, 80}, {true, 0, 81}, {true, 1, 81}, {true, 4, 81}};
  for (const auto& c : cases) {
    session.state = c.state;
    coordinator.setSession(c.hasSession ? &session : nullptr);
    KtVyrnetCoordinator::Task* untouched = nullptr;
    EXPECT_EQ(coordinator.createTask(&untouched, "GlobalSettings.GetSettings", 1), c.code) << c.state;
    // A refusal leaves the caller's pointer alone. It also uses up no task: one was idle before
    // these five refusals, and the call after the loop still gets it.
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(coordinator.isSessionEstablished(), 0);
  }
  session.state = 2;
  EXPECT_EQ(coordinator.isSessionEstablished(), 1);
  EXPECT_EQ(coordinator.createTask(&out, "GlobalSettings.GetSettings", 1), 0);
  EXPECT_EQ(out->sessionRequired, 1);
  KtVyrnetCoordinator::Task* none = nullptr;
  EXPECT_EQ(coordinator.createTask(&none, "GlobalSettings.GetSettings", 0), KtErr::kBusy) << "no idle task left";
  EXPECT_EQ(none, nullptr);
  // No task is idle here, yet the answer is kInvalid and not kBusy, so the arguments are checked
  // before the idle tasks.
  EXPECT_EQ(coordinator.createTask(nullptr, "A.B", 0), KtErr::kInvalid);
  EXPECT_EQ(coordinator.createTask(&none, nullptr, 0), KtErr::kInvalid);
}

TEST_F(Coordinator, SubmitCancelAndReleaseFollowTheTaskState) {
  KtVyrnetCoordinator::Task* task = nullptr;
  ASSERT_EQ(coordinator.createTask(&task, "Stats.CreateRaceID", 0), 0);
  EXPECT_EQ(coordinator.submitTask(task, 7), 0);
  EXPECT_EQ(task->state, 1u);
  EXPECT_EQ(task->argument, 7u);
  EXPECT_EQ(coordinator.submitTask(task, 7), KtErr::kInvalid) << "twice";
  EXPECT_EQ(coordinator.submitTask(nullptr, 7), KtErr::kInvalid);
  // No update runs in this test, so the states that an update would bring about are set by hand.
  task->state = KtVyrnetCoordinator::Task::kRunning;
  // A running call cannot end at once: the cancel marks the task with state 3 and answers
  // kPending.
  EXPECT_EQ(coordinator.cancelTask(task), KtErr::kPending);
  EXPECT_EQ(task->state, 3u);
  EXPECT_EQ(coordinator.cancelTask(task), KtErr::kInvalid) << "already cancelled";
  EXPECT_EQ(coordinator.submitTask(task, 7), KtErr::kInvalid) << "a cancelled task";
  task->state = KtVyrnetCoordinator::Task::kCompleted;
  // A completed task keeps its state, and the code tells the caller that the cancel came too late.
  EXPECT_EQ(coordinator.cancelTask(task), KtErr::kAlreadyStarted);
  EXPECT_EQ(task->state, 4u);
  EXPECT_EQ(coordinator.releaseTask(task), 0);
  // Releasing sets a flag and nothing more; the task goes back to the idle ones in a later update.
  EXPECT_EQ(task->release, 1);
  EXPECT_EQ(task->state, 4u) << "release does not look at the state";
  EXPECT_EQ(coordinator.cancelTask(nullptr), KtErr::kInvalid);
  EXPECT_EQ(coordinator.releaseTask(nullptr), KtErr::kInvalid);
}

// A coordinator that refuses every argument.
class PickyCoordinator : public KtVyrnetCoordinator {
public:
  using KtVyrnetCoordinator::KtVyrnetCoordinator;
  int32_t checkArgument(uint32_t) override { return 0; }
};

TEST(CoordinatorArguments, ARefusedArgumentLeavesTheTaskIdle) {
  PickyCoordinator coordinator(&KtMemorySystem::getDefault());
  KtVyrnetCoordinator::Task task;
  EXPECT_EQ(coordinator.submitTask(&task, 1), KtErr::kInvalid);
  // The argument is checked before the state changes, so the task can be submitted again.
  EXPECT_EQ(task.state, 0u);
}

// Counts aborts, so that the table below can tell one abort from none or two.
struct CountingExchange : KtVyrnetExchange {
  void abort() override { ++aborts; }
  int aborts = 0;
};

TEST(StopOperation, EachStateItsEffectAndCode) {
  const struct {
    uint32_t state;
    KtErrorCode code;
    uint32_t after;
    int aborts;
  } cases[] = {{0, 37, 0, 0}, {1, 37, 0, 0}, {2, 0, 3, 1}, {4, 0, 3, 1}, {3, 36, 3, 0}, {5, 37, 0, 0}, {9, 0, 9, 0}};
  for (const auto& c : cases) {
    CountingExchange exchange;
    KtVyrnetOperation operation;
    operation.exchange = &exchange;
    operation.state = c.state;
    // Non-zero values make visible what a stop clears.
    operation.pending[0] = operation.pending[1] = 5;
    operation.auxiliary = 6;
    operation.flag = 1;
    EXPECT_EQ(KtVyrnetCoordinator::stopOperation(operation), c.code) << c.state;
    EXPECT_EQ(operation.state, c.after) << c.state;
    EXPECT_EQ(exchange.aborts, c.aborts) << c.state;
    EXPECT_EQ(operation.auxiliary, 0u);
    EXPECT_EQ(operation.flag, 0);
    // The pending words are cleared in state 1 alone, unlike the auxiliary value and the flag,
    // which are cleared in every row.
    EXPECT_EQ(operation.pending[0], c.state == 1 ? 0u : 5u);
  }
  KtVyrnetOperation running;
  CountingExchange exchange;
  running.exchange = &exchange;
  running.state = 2;
  EXPECT_EQ(KtVyrnetCoordinator::stopOperation(running), 0);
  EXPECT_EQ(KtVyrnetCoordinator::stopOperation(running), KtErr::kPending) << "a second stop";
}

} // namespace
