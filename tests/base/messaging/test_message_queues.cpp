// Message targets and tasks: posting, the fence, dispatch results, handler order and removal,
// waiting, and posting from another thread.
#include "base/core/memory/kt_memory_system.h"
#include "base/messaging/kt_message_target.h"
#include "base/messaging/kt_message_task.h"
#include "base/messaging/kt_object_directory.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {
// Drives KtMessageTask and KtMessageTarget with messages that carry a name and a number, and reads
// the outcome from a shared text log. A task keeps one handler for a name and a target keeps a
// list, but both take messages in through post and run them in processMessages, where the
// handler's result decides whether the pass goes on, stops or puts the message back. The fixture
// supplies counting pools and checks after each of its tests that they are empty. Queues are
// therefore locals of the test body, destroyed before that check.
struct NamedMessage : KtMessage {
  NamedMessage(const char* name, int value) : name(name), value(value) {}
  NamedMessage(const NamedMessage& other) : KtMessage(other), name(other.name), value(other.value) {}
  const char* getName() const override { return name; }
  // Copies share this pointer, not the text, so the name must outlive every queued copy; the tests
  // pass string literals.
  const char* name;
  int value;
};

// Records every call as "<handler>:<value>" and answers a scripted result.
struct Recorder {
  std::vector<std::string>* log;
  std::string tag;
  // Read at each call, so a test can change what the handler answers between two passes.
  int32_t result = 0;
  // The cast is unchecked, so a Recorder may only be registered for names that are posted as
  // NamedMessage.
  int32_t handle(KtMessage* message) {
    log->push_back(tag + ":" + std::to_string(static_cast<NamedMessage*>(message)->value));
    return result;
  }
};

struct QueueFixture : ::testing::Test {
  // Runs once before the first test of the suite. The directory may already be running in this
  // process, so the result is ignored.
  static void SetUpTestSuite() {
    (void)KtObjectDirectory::init(&KtMemorySystem::getDefault(), &KtMemorySystem::getDefault());
  }
  KtFailingPool queuePool{KtMemorySystem::getDefault()};
  KtFailingPool handlerPool{KtMemorySystem::getDefault()};
  std::vector<std::string> log;
  Recorder make(const char* tag, int32_t result = 0) { return Recorder{&log, tag, result}; }
  // Runs after the test body's locals are gone but before the pools are destroyed, so any block
  // counted here was leaked by a queue or its handler table.
  void TearDown() override {
    EXPECT_TRUE(ktPoolIsEmpty(queuePool));
    EXPECT_TRUE(ktPoolIsEmpty(handlerPool));
  }
};
} // namespace

TEST_F(QueueFixture, FenceEndsThePassAndLaterMessagesWait) {
  KtMessageTask task(&queuePool, &handlerPool, "update_task_test");
  Recorder work = make("work"), fence = make("fence", KtDispatch::kStop);
  ASSERT_EQ(task.setHandler("work", &work, &Recorder::handle), 0);
  ASSERT_EQ(task.setHandler("fence", &fence, &Recorder::handle), 0);
  ASSERT_EQ(task.post(NamedMessage("work", 1)), 0);
  // Has no handler: it is dropped without a log entry and without ending the pass.
  ASSERT_EQ(task.post(NamedMessage("unhandled", 9)), 0);
  ASSERT_EQ(task.post(NamedMessage("work", 2)), 0);
  ASSERT_EQ(task.post(NamedMessage("fence", 0)), 0);
  ASSERT_EQ(task.post(NamedMessage("work", 3)), 0);
  // Handles 1, drops 9, handles 2 and stops after the fence, so 3 stays queued although it was
  // posted before the pass began.
  task.processMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"work:1", "work:2", "fence:0"}));
  EXPECT_EQ(task.poll(), 0) << "the third message keeps the signal set";
  log.clear();
  task.processMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"work:3"}));
  // The second pass emptied the queue, so the signal must be cleared again and a poll finds
  // nothing.
  EXPECT_EQ(task.poll(), KtErr::kTimedOut);
}

TEST_F(QueueFixture, RequeuedMessageComesFirstNextPass) {
  KtMessageTask task(&queuePool, &handlerPool, "requeue_test");
  // kRequeue puts the message back at the front and ends the pass, which is why other:2 is missing
  // from the first log.
  Recorder later = make("later", KtDispatch::kRequeue), other = make("other");
  ASSERT_EQ(task.setHandler("later", &later, &Recorder::handle), 0);
  ASSERT_EQ(task.setHandler("other", &other, &Recorder::handle), 0);
  ASSERT_EQ(task.post(NamedMessage("later", 1)), 0);
  ASSERT_EQ(task.post(NamedMessage("other", 2)), 0);
  task.processMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"later:1"}));
  // With the old result the same message would come back in each pass and "other" would never get
  // its turn.
  later.result = KtDispatch::kContinue;
  task.processMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"later:1", "later:1", "other:2"}));
}

TEST_F(QueueFixture, TargetCallsNewestFirstAndSkipRestStopsTheList) {
  KtMessageTarget target(&queuePool, &handlerPool, "target_test");
  Recorder a = make("A"), b = make("B", KtDispatch::kSkipRest), c = make("C");
  // added a, b, c: called c, b; a is skipped; the pass goes on
  ASSERT_EQ(target.addHandler("hit", &a, &Recorder::handle), 0);
  ASSERT_EQ(target.addHandler("hit", &b, &Recorder::handle), 0);
  ASSERT_EQ(target.addHandler("hit", &c, &Recorder::handle), 0);
  ASSERT_EQ(target.post(NamedMessage("hit", 1)), 0);
  ASSERT_EQ(target.post(NamedMessage("hit", 2)), 0);
  target.processMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"C:1", "B:1", "C:2", "B:2"}));
}

TEST_F(QueueFixture, ResultOutsideTheTableEndsThePassAfterTheLastHandler) {
  KtMessageTarget target(&queuePool, &handlerPool, "odd_result_test");
  Recorder a = make("A", 7), b = make("B");  // a is called last: its result counts
  ASSERT_EQ(target.addHandler("m", &a, &Recorder::handle), 0);
  ASSERT_EQ(target.addHandler("m", &b, &Recorder::handle), 0);
  ASSERT_EQ(target.post(NamedMessage("m", 1)), 0);
  ASSERT_EQ(target.post(NamedMessage("m", 2)), 0);
  // B runs first and lets the list go on, then A answers 7. The pass ends there, leaving message 2
  // for the next one.
  target.processMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"B:1", "A:1"}));
  target.processMessages();
  // B:2 and A:2 join the two entries of the first pass.
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(QueueFixture, RemoveHandlerTakesEveryEqualOneAndTheEmptyName) {
  KtMessageTarget target(&queuePool, &handlerPool, "remove_test");
  Recorder a = make("A"), b = make("B");
  ASSERT_EQ(target.addHandler("m", &a, &Recorder::handle), 0);
  ASSERT_EQ(target.addHandler("m", &b, &Recorder::handle), 0);
  ASSERT_EQ(target.addHandler("m", &a, &Recorder::handle), 0);
  // A freshly built handler equals the stored ones when object and method match. Both entries for
  // a go in one call, while b stays, having the same method but another object.
  target.removeHandler("m", KtMessageHandler::fromMember(&a, &Recorder::handle));
  EXPECT_EQ(target.getHandlerCount("m"), 1u);
  target.removeHandler("m", KtMessageHandler::fromMember(&b, &Recorder::handle));
  EXPECT_EQ(target.getHandlerCount("m"), 0u);
  // Removing from a name that never had handlers is allowed and does nothing.
  target.removeHandler("never", KtMessageHandler::fromMember(&b, &Recorder::handle));
  ASSERT_EQ(target.post(NamedMessage("m", 1)), 0);
  target.processMessages();
  EXPECT_TRUE(log.empty());
}

TEST_F(QueueFixture, SetHandlerReplacesAndGivesTheOldRecordBack) {
  KtMessageTask task(&queuePool, &handlerPool, "replace_test");
  Recorder a = make("A"), b = make("B");
  ASSERT_EQ(task.setHandler("m", &a, &Recorder::handle), 0);
  // Taken with one handler registered, so an equal count after the replacement means the old
  // record did not stay allocated beside the new one.
  const uint32_t blocks = handlerPool.liveBlocks();
  ASSERT_EQ(task.setHandler("m", &b, &Recorder::handle), 0);
  EXPECT_EQ(handlerPool.liveBlocks(), blocks);
  ASSERT_EQ(task.post(NamedMessage("m", 1)), 0);
  task.processMessages();
  EXPECT_EQ(log, (std::vector<std::string>{"B:1"}));
}

TEST(MessageQueues, ExhaustedPoolsQueueAndRegisterNothing) {
  KtFailingPool queuePool{KtMemorySystem::getDefault()};
  KtFailingPool handlerPool{KtMemorySystem::getDefault()};
  std::vector<std::string> log;
  Recorder a{&log, "A"};
  KtMessageTarget target(&queuePool, &handlerPool, "exhausted_test");
  queuePool.failAt(0);
  NamedMessage message("m", 1);
  KtErrorScope scope;
  EXPECT_EQ(target.post(message), KtErr::kNoMemory);
  // A failed post must not set the signal, or a waiting thread would wake to an empty queue.
  EXPECT_EQ(target.poll(), KtErr::kTimedOut);
  handlerPool.failAt(0);
  EXPECT_EQ(target.addHandler("m", &a, &Recorder::handle), KtErr::kNoMemory);
  handlerPool.failAt(1);  // the record is had, its list is not
  EXPECT_EQ(target.addHandler("m", &a, &Recorder::handle), KtErr::kNoMemory);
  // The record from the half-finished second attempt must not remain registered.
  EXPECT_EQ(target.getHandlerCount("m"), 0u);
  handlerPool.failAt(KtFailingPool::kNever);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
}

namespace {
// Posts into its own queue when destroyed: the queue's destruction destroys it.
struct PostingMessage : KtMessage {
  PostingMessage(KtMessageQueue* queue, KtErrorCode* result) : queue(queue), result(result) {}
  PostingMessage(const PostingMessage& other) : KtMessage(other), queue(other.queue), result(other.result) {}
  ~PostingMessage() override {
    // Posts only if a queue is set, so a copy without one can be destroyed quietly. The result
    // goes out through a pointer because nobody can read the message afterwards.
    if (queue) *result = queue->post(NamedMessage("late", 0));
  }
  const char* getName() const override { return "posting"; }
  KtMessageQueue* queue;
  KtErrorCode* result;
};
} // namespace

TEST_F(QueueFixture, PostDuringDestructionAnswers88) {
  // Lives outside the block, since it is written while the target is being destroyed at the
  // closing brace.
  KtErrorCode result = 0;
  {
    KtMessageTarget target(&queuePool, &handlerPool, "destroy_test");
    // Starts without a queue; it is set just before the post, so that the queued copy is the one
    // that carries it.
    PostingMessage message(nullptr, &result);
    message.queue = &target;
    ASSERT_EQ(target.post(message), 0);
    // This local is destroyed before the target. Without clearing the pointer it would post into a
    // queue that is still alive, which is not the case under test.
    message.queue = nullptr;
  }
  EXPECT_EQ(result, KtErr::kFailed);
}

TEST_F(QueueFixture, QueuedMessagesGoBackWhenTheQueueIsDestroyed) {
  // Nothing processes the two messages; the check is in TearDown, which finds the pool empty only
  // if the task's destructor returned them.
  KtMessageTask task(&queuePool, &handlerPool, "leftover_test");
  ASSERT_EQ(task.post(NamedMessage("m", 1)), 0);
  ASSERT_EQ(task.post(NamedMessage("m", 2)), 0);
}

TEST_F(QueueFixture, PostByNameAndFromAnotherThread) {
  KtMessageTask task(&queuePool, &handlerPool, "threaded_task");
  Recorder counter = make("n");
  ASSERT_EQ(task.setHandler("n", &counter, &Recorder::handle), 0);
  // The target is looked up by name, and an unknown name is reported to the caller instead of the
  // message being kept.
  EXPECT_EQ(ktPostTo("no such queue", NamedMessage("n", 0)), KtErr::kNoSuchEntry);
  constexpr int kCount = 2000;
  std::thread producer([] {
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(ktPostTo("threaded_task", NamedMessage("n", i)), 0);
  });
  // Counts log entries rather than wake-ups, because one pass may handle many messages. The log is
  // filled by processMessages on this same thread, so it needs no lock.
  while (log.size() < kCount) {
    ASSERT_EQ(task.wait(10000), 0) << "no message within 10 s";
    task.processMessages();
  }
  producer.join();
  // There is a single producer, so arrival order must equal posting order, with nothing lost or
  // doubled.
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(log[i], "n:" + std::to_string(i));
}
