// Locked queue (order, removal, two threads) and broadcaster delivery by subscriber name.
#include "base/core/kt_clock.h"
#include "base/core/memory/kt_memory_system.h"
#include "base/messaging/kt_message_broadcaster.h"
#include "base/messaging/kt_object_directory.h"
#include "base/messaging/kt_object_handle.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {
// Exercises the queue by itself and then the broadcaster that delivers through one. Published
// messages are copied into pool memory, wait in the queue until processMessages runs, and are then
// handed to each name subscribed to that message name. The tests follow the copies from outside,
// through a count of destructions, a log written on delivery and counting pools that must be empty
// at the end. The process-wide object directory has to be started before the broadcaster tests
// create named objects.
KtIAllocPool& systemPool() { return KtMemorySystem::getDefault(); }

// The result is dropped because a test that ran earlier in the same process may already have
// started the directory, and a repeated init answers with an error.
void ensureDirectory() { (void)KtObjectDirectory::init(&systemPool(), &systemPool()); }

// Counts every ScoreMessage destroyed, callers' temporaries as well as queued copies, so a test
// sets it to 0 before it starts counting.
int g_destroyed = 0;

struct Recorded {
  std::string subscriber;
  bool found;
};

struct ScoreMessage : KtMessage {
  explicit ScoreMessage(std::vector<Recorded>* log, int value) : log(log), value(value) {}
  // A copy shares the log pointer, so the vector must outlive every copy that may still be
  // delivered.
  ScoreMessage(const ScoreMessage& other) : KtMessage(other), log(other.log), value(other.value) {}
  ~ScoreMessage() override { ++g_destroyed; }
  const char* getName() const override { return "score"; }
  // Also called when no object has the subscriber's name; the handle is then null, and the entry
  // records an empty name with found false.
  void deliverTo(KtObjectHandle* subscriber) override {
    log->push_back({subscriber->get() ? subscriber->get()->getName() : "", subscriber->get() != nullptr});
  }
  std::vector<Recorded>* log;
  int value;
};
} // namespace

TEST(LockedQueue, FifoOrderAndEmptyPop) {
  // Declared outside the block so that it outlives the queue and can be checked once the
  // destructor has given back the leftover node.
  KtFailingPool pool(systemPool());
  {
    KtLockedQueue queue;
    queue.init(&pool);
    int a = 1, b = 2;
    void* out = &a;
    EXPECT_EQ(queue.pop(&out), 0);
    EXPECT_EQ(out, &a);  // untouched
    EXPECT_EQ(queue.isEmpty(), 1);
    ASSERT_EQ(queue.push(&a), 0);
    ASSERT_EQ(queue.push(&b), 0);
    EXPECT_EQ(queue.isEmpty(), 0);
    EXPECT_EQ(queue.pop(&out), 1);
    EXPECT_EQ(out, &a);
    EXPECT_EQ(queue.pop(&out), 1);
    EXPECT_EQ(out, &b);
    ASSERT_EQ(queue.push(&a), 0);  // left queued for the destructor
  }
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(LockedQueue, RemoveRelinksHeadAndTail) {
  KtFailingPool pool(systemPool());
  KtLockedQueue queue;
  queue.init(&pool);
  int v[3] = {0, 1, 2};
  ASSERT_EQ(queue.push(&v[0]), 0);
  // Removing the only node has to clear both ends; otherwise the next push would link behind a
  // node that is gone.
  queue.remove(queue.head());
  EXPECT_EQ(queue.isEmpty(), 1);
  ASSERT_EQ(queue.push(&v[1]), 0);  // head and tail again
  ASSERT_EQ(queue.push(&v[2]), 0);
  queue.remove(queue.head()->next);  // the tail
  // Lands behind v[1] only if removing the tail moved the tail back to it; the order checked below
  // proves this.
  ASSERT_EQ(queue.push(&v[0]), 0);
  // A node that was never queued must be ignored: nothing is unlinked, and the pool does not get
  // it back.
  KtLockedQueue::Node stranger{nullptr, nullptr};
  queue.remove(&stranger);
  void* out;
  std::vector<void*> order;
  while (queue.pop(&out)) order.push_back(out);
  EXPECT_EQ(order, (std::vector<void*>{&v[1], &v[0]}));
  EXPECT_TRUE(ktPoolIsEmpty(pool));
}

TEST(LockedQueue, ExhaustedPoolQueuesNothing) {
  // With 0 the very first allocation fails, so the push finds no memory for its node.
  KtFailingPool pool(systemPool(), 0);
  KtLockedQueue queue;
  queue.init(&pool);
  int a = 0;
  KtErrorScope scope;
  EXPECT_EQ(queue.push(&a), KtErr::kNoMemory);
  EXPECT_EQ(scope.code, KtErr::kNoMemory);
  EXPECT_EQ(queue.isEmpty(), 1);
}

TEST(LockedQueue, ProducerAndConsumerThreads) {
  constexpr uintptr_t kCount = 20000;
  KtLockedQueue queue;
  queue.init(&systemPool());
  std::thread producer([&] {
    // The pointers are plain counters, never dereferenced, and start at 1 so that none is null.
    // One producer and one consumer must see them in exactly this order.
    for (uintptr_t i = 1; i <= kCount; ++i) ASSERT_EQ(queue.push(reinterpret_cast<void*>(i)), 0);
  });
  // Bounds the loop, so a lost item ends as a wrong final count and not as a test that hangs.
  const uint64_t deadline = KtClock::ticks() + 10'000'000'000ull;
  uintptr_t expected = 1;
  while (expected <= kCount && KtClock::ticks() < deadline) {
    void* out;
    if (queue.pop(&out)) {
      ASSERT_EQ(reinterpret_cast<uintptr_t>(out), expected);
      ++expected;
    }
  }
  producer.join();
  EXPECT_EQ(expected, kCount + 1);
}

TEST(MessageBroadcaster, DeliversToEverySubscriberInOrderThenDestroysOnce) {
  ensureDirectory();
  KtFailingPool messages(systemPool());
  KtFailingPool queue(systemPool());
  KtNamedObject hud("hud"), audio("audio");
  std::vector<Recorded> log;
  {
    KtMessageBroadcaster broadcaster("test broadcaster", &messages, &queue);
    ASSERT_EQ(broadcaster.subscribe("score", "hud"), 0);
    ASSERT_EQ(broadcaster.subscribe("score", "nobody"), 0);
    ASSERT_EQ(broadcaster.subscribe("score", "hud"), 0);  // alike names each get their own delivery
    ASSERT_EQ(broadcaster.subscribe("lap", "audio"), 0);
    g_destroyed = 0;
    ASSERT_EQ(broadcaster.publish(ScoreMessage(&log, 7)), 0);
    EXPECT_EQ(g_destroyed, 1);  // the caller's temporary
    EXPECT_EQ(log.size(), 0u);  // nothing before the pass
    EXPECT_EQ(broadcaster.processMessages(), 0);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].subscriber, "hud");
    EXPECT_FALSE(log[1].found);
    EXPECT_EQ(log[2].subscriber, "hud");
    EXPECT_EQ(g_destroyed, 2);
    // Both deliveries have released their handles on the object by the time the pass returns.
    EXPECT_EQ(hud.getRefCount(), 0);
    EXPECT_EQ(broadcaster.unsubscribe("score", "hud"), 0);
    EXPECT_EQ(broadcaster.unsubscribe("score", "audio"), KtErr::kNotFound);
    ASSERT_EQ(broadcaster.publish(ScoreMessage(&log, 8)), 0);  // destroyed undelivered
  }
  // The second publish added two more: its temporary at once, and its queued copy when the
  // broadcaster was destroyed.
  EXPECT_EQ(g_destroyed, 4);
  EXPECT_TRUE(ktPoolIsEmpty(messages));
  EXPECT_TRUE(ktPoolIsEmpty(queue));
}

TEST(MessageBroadcaster, ExhaustedPoolsQueueNothing) {
  ensureDirectory();
  for (int which = 0; which < 2; ++which) {
    // The first round starves the message copy, the second the queue node. In the second, a copy
    // already made has to go back, which the check on the messages pool covers while the
    // broadcaster is still alive.
    KtFailingPool messages(systemPool(), which == 0 ? 0 : KtFailingPool::kNever);
    KtFailingPool queue(systemPool(), which == 1 ? 0 : KtFailingPool::kNever);
    std::vector<Recorded> log;
    KtMessageBroadcaster broadcaster("failing broadcaster", &messages, &queue);
    // Has to succeed with either pool exhausted, so subscriptions must not draw on these two.
    ASSERT_EQ(broadcaster.subscribe("score", "x"), 0);
    EXPECT_EQ(broadcaster.publish(ScoreMessage(&log, 1)), KtErr::kNoMemory);
    EXPECT_EQ(broadcaster.processMessages(), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(ktPoolIsEmpty(messages));
  }
}
