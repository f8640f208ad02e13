// Engine threads: runs, stop requests, destruction, current-thread records and priorities.
#include "base/thread/kt_thread.h"

#include "base/thread/kt_system.h"
#include "base/core/kt_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <thread>

namespace {

KtSignal* g_gate = nullptr;     // entries that must be let go wait on this
KtSignal* g_entered = nullptr;  // set when such an entry has begun
std::atomic<int> g_attached{0};
std::atomic<int> g_detached{0};

int32_t doubleIt(KtSignal*, int32_t argument) { return argument * 2; }

int32_t pollStop(KtSignal* stop, int32_t) { return stop->poll(); }

// Waits for its stop request, then for the gate.
int32_t stopThenGate(KtSignal* stop, int32_t) {
  g_entered->set();
  KtErrorCode stopped = stop->wait(5000);
  (void)g_gate->wait(5000);
  return stopped;
}

// Ignores its stop signal: only the gate ends it.
int32_t gateOnly(KtSignal*, int32_t) {
  g_entered->set();
  return g_gate->wait(5000);
}

int32_t stackSize(KtSignal*, int32_t) {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return -1;
  pthread_attr_getstacksize(&attr, &size);
  pthread_attr_destroy(&attr);
  return static_cast<int32_t>(size);
}

int32_t currentInfo(KtSignal*, int32_t) {
  KtThreadInfo* info = KtThread::getCurrentInfo();
  return info->id == 0 && std::string(info->name) == "Loader" ? 1 : 0;
}

struct Gates : ::testing::Test {
  KtSignal gate{false, false};
  KtSignal entered{false, false};
  void SetUp() override {
    g_gate = &gate;
    g_entered = &entered;
  }
};

} // namespace

TEST(Thread, RunsAnEntryAndSignalsItsEnd) {
  KtThread thread("Worker", 0);
  EXPECT_STREQ(thread.getName(), "Worker");
  ASSERT_EQ(thread.start(doubleIt, 21), 0);
  ASSERT_EQ(thread.wait(5000), 0);
  EXPECT_EQ(thread.getExitCode(), 42);
  EXPECT_EQ(thread.getState(), KtThread::kIdle);
  // The finished signal is manual-reset: it stays set for every waiter until the next start.
  EXPECT_EQ(thread.poll(), 0);
  ASSERT_EQ(thread.start(doubleIt, 5), 0);
  ASSERT_EQ(thread.wait(5000), 0);
  EXPECT_EQ(thread.getExitCode(), 10);
  KtWaitHandle own;
  thread.getOwnHandle(own);
  EXPECT_EQ(own.kind, KtWaitHandle::kThread);
  EXPECT_EQ(static_cast<uint64_t>(own.handle[0]), thread.getNativeId());
}

TEST(Thread, StackSizeZeroMeansSixtyFourKilobytes) {
  KtThread thread("Stack", 0);
  EXPECT_EQ(thread.getStackSize(), 0x10000u);
  ASSERT_EQ(thread.start(stackSize, 0), 0);
  ASSERT_EQ(thread.wait(5000), 0);
  EXPECT_GE(thread.getExitCode(), 0x10000);
}

// A small asked stack (the file stream's 32 KiB) still holds a logged failure: the native
// stack is never below the floor, and a frame as deep as a few formatted lines runs.
int32_t deepFrame(KtSignal*, int32_t bytes) {
  volatile char frame[0x20000];
  for (int32_t i = 0; i < bytes; i += 4096) frame[i] = static_cast<char>(i);
  char line[KtLog::kMaxMessage];
  std::snprintf(line, sizeof(line), "a failure on a small stack: %d", static_cast<int32_t>(frame[bytes - 4096]));
  return static_cast<int32_t>(std::strlen(line));
}

// 16 KiB (a job chain's command thread) is below the system's least stack on some machines, where
// the thread was never made; 32 KiB (the file stream's) overflowed while logging a failure.
TEST(Thread, ASmallAskedStackStillHoldsALoggedFailure) {
  for (uint32_t asked : {0x4000u, 0x8000u}) {
    SCOPED_TRACE(asked);
    KtErrorScope scope;
    KtThread thread("Small", asked);
    EXPECT_EQ(scope.code, 0) << "the system thread is made";
    EXPECT_EQ(thread.getStackSize(), asked);
    ASSERT_EQ(thread.start(stackSize, 0), 0);
    ASSERT_EQ(thread.wait(5000), 0);
    EXPECT_GE(thread.getExitCode(), static_cast<int32_t>(KtThread::kMinNativeStackSize));
    ASSERT_EQ(thread.start(deepFrame, 0x20000), 0);
    ASSERT_EQ(thread.wait(5000), 0);
    EXPECT_GT(thread.getExitCode(), 0);
  }
}

TEST_F(Gates, StartWhileRunningReports37AndStopTwiceReports37) {
  KtThread thread;
  EXPECT_STREQ(thread.getName(), "Vosk Thread");
  ASSERT_EQ(thread.start(stopThenGate, 0), 0);
  ASSERT_EQ(entered.wait(5000), 0);
  KtErrorScope scope;
  EXPECT_EQ(thread.start(doubleIt, 1), KtErr::kAlreadyStarted);
  EXPECT_EQ(thread.getState(), KtThread::kRunning);
  EXPECT_EQ(thread.requestStop(), 0);
  EXPECT_EQ(thread.getState(), KtThread::kStopRequested);
  EXPECT_EQ(thread.requestStop(), KtErr::kAlreadyStarted);
  gate.set();
  ASSERT_EQ(thread.wait(5000), 0);
  EXPECT_EQ(thread.getExitCode(), 0);  // the entry saw its stop signal, not the first start's twin
  EXPECT_EQ(thread.getState(), KtThread::kIdle);
}

TEST(Thread, StopRequestWhileIdleSetsNothing) {
  KtThread thread;
  EXPECT_EQ(thread.requestStop(), 0);
  ASSERT_EQ(thread.start(pollStop, 0), 0);
  ASSERT_EQ(thread.wait(5000), 0);
  EXPECT_EQ(thread.getExitCode(), KtErr::kTimedOut);
  KtErrorScope scope;
  EXPECT_EQ(thread.start(nullptr, 0), KtErr::kInvalid);
}

TEST_F(Gates, DestructionJoinsOnlyAfterAnEntryIgnoringStopReturns) {
  { KtThread idle; }  // an idle thread ends at once
  auto* thread = new KtThread;
  ASSERT_EQ(thread->start(gateOnly, 0), 0);
  ASSERT_EQ(entered.wait(5000), 0);
  KtSignal destroyed(false, false);
  std::thread destroyer([&] {
    delete thread;
    destroyed.set();
  });
  EXPECT_EQ(destroyed.wait(30), KtErr::kTimedOut);
  gate.set();
  EXPECT_EQ(destroyed.wait(5000), 0);
  destroyer.join();
}

TEST(Thread, ThreadsTakePartInWaitsForAny) {
  KtThread a("A", 0), b("B", 0);
  KtWaitable* objects[] = {&a, &b};
  int index = -1;
  EXPECT_EQ(KtWaitable::waitMultiple(objects, 2, 0, false, &index), KtErr::kTimedOut);
  ASSERT_EQ(b.start(doubleIt, 1), 0);
  ASSERT_EQ(KtWaitable::waitMultiple(objects, 2, 5000, false, &index), 0);
  EXPECT_EQ(index, 1);
  KtWaitHandle h;
  b.getWaitHandle(h);
  EXPECT_EQ(h.kind, KtWaitHandle::kManualSignal);
  EXPECT_TRUE(b.isWaitHandle(h));
  EXPECT_FALSE(a.isWaitHandle(h));
}

TEST(ThreadInfo, EngineThreadsCarryTheirNameOthersGetUnnamedOnce) {
  KtThread loader("Loader", 0);
  ASSERT_EQ(loader.start(currentInfo, 0), 0);
  ASSERT_EQ(loader.wait(5000), 0);
  EXPECT_EQ(loader.getExitCode(), 1);

  std::thread([] {
    KtThreadInfo* first = KtThread::getCurrentInfo();
    EXPECT_STREQ(first->name, "Unnamed");
    EXPECT_EQ(first->id, -1);
    EXPECT_EQ(KtThread::getCurrentInfo(), first);
    KtThread::setCurrentName("A rather long thread name over thirty-two");
    EXPECT_STREQ(first->name, "A rather long thread name over ");
    EXPECT_EQ(KtThread::getCurrentNativeId(), static_cast<uint64_t>(pthread_self()));
  }).join();
}

TEST(ThreadPriority, LevelsMapOntoSixthsOfTheRange) {
  const int expected[] = {15, 20, 25, 31, 36, 41, 47, 47};
  for (int level = 0; level < 8; ++level) EXPECT_EQ(KtThread::mapPriority(level, 15, 47), expected[level]) << level;
  KtThread thread;
  EXPECT_EQ(thread.setPriority(3), 0);
  EXPECT_EQ(thread.getPriority(), 3);
  EXPECT_EQ(thread.setCore(1), 0);
}

TEST(ThreadContext, OnlyTheUpdateTaskThreadCallsTheContextHooks) {
  g_attached = 0;
  g_detached = 0;
  KtThread::setContextHooks([] { g_attached.fetch_add(1); }, [] { g_detached.fetch_add(1); });
  {
    KtThread update(KtThread::kUpdateTaskName, 0);
    KtThread other("Render", 0);
    ASSERT_EQ(update.start(doubleIt, 1), 0);
    ASSERT_EQ(update.wait(5000), 0);
  }
  KtThread::setContextHooks(nullptr, nullptr);
  EXPECT_EQ(g_attached.load(), 1);
  EXPECT_EQ(g_detached.load(), 1);
}

TEST(CallStack, CapturesNothing) {
  uintptr_t frames[4] = {1, 2, 3, 4};
  int captured = -1;
  EXPECT_EQ(KtCallStack::capture(frames, 4, 1, &captured), 0);
  EXPECT_EQ(captured, 0);
  for (uintptr_t f : frames) EXPECT_EQ(f, 0u);
  EXPECT_EQ(KtCallStack::getModuleCount(), 0);
}
