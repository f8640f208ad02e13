// Host-link queues: inert without a transport, an ordered ring of messages with one.
#include "devtools/kt_dnet_queue.h"

#include "base/core/memory/kt_memory_system.h"
#include "base/core/memory/kt_pool_hooks.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

KtDnetBuffer bufferOf(void* data, uint32_t size) {
  KtDnetBuffer buffer;
  buffer.data = data;
  buffer.size = size;
  return buffer;
}

TEST(DnetQueue, InertUntilATransportStoresIntoIt) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  {
    // Building the queue takes one block from the pool, the ring's bytes, and destroying it
    // returns that block.
    KtDnetQueue queue(&pool, 256);
    EXPECT_STREQ(queue.getStorage().getName(), "DNET_QUEUE");
    char text[] = "hello";
    // With storing left off, a push answers 0 and yet keeps nothing, so a sender without a
    // transport sees no error. The empty queue then times out on poll.
    EXPECT_EQ(queue.push(KtDnetHeader("a", ""), bufferOf(text, 5)), 0);
    EXPECT_EQ(queue.isEmpty(), 1);
    EXPECT_EQ(queue.poll(), KtErr::kTimedOut);
    KtDnetHeader header("keep", "");
    char out[8] = "x";
    KtDnetBuffer buffer = bufferOf(out, sizeof(out));
    // A pop on an empty queue touches neither argument: the header keeps its old name and
    // buffer.size keeps the capacity the caller passed in.
    EXPECT_EQ(queue.pop(header, buffer, 0), KtErr::kNotFound);
    EXPECT_STREQ(header.name, "keep");
    EXPECT_EQ(buffer.size, sizeof(out));
    EXPECT_EQ(pool.liveBlocks(), 1u) << "the queue's bytes";
  }
  EXPECT_EQ(pool.liveBlocks(), 0u) << "given back to the parent pool";
}

// A memory tracker hears of the queue's ring as a pool inside the parent's memory: once built,
// and once its bytes went back.
std::vector<std::string> g_hooks;
// The live block count of the parent is recorded at the moment the hook runs. That proves the
// order: 1 when the ring is announced after its allocation, 0 when its end is announced after the
// free.
void onSubPool(const char* what, KtIAllocPool* parent, KtIAllocPool* pool, KtFailingPool& expected) {
  g_hooks.push_back(std::string(what) + (parent == &expected ? " in the parent " : " elsewhere ") + pool->getName() + " " +
                    std::to_string(expected.liveBlocks()));
}
// The hooks are plain function pointers made from lambdas that capture nothing, so the test's pool
// has to reach them through a global.
KtFailingPool* g_parent = nullptr;

TEST(DnetQueue, TheSubPoolHooksHearOfTheRingAfterItIsBuiltAndAfterItsBytesWentBack) {
  KtFailingPool pool(KtMemorySystem::getDefault());
  g_parent = &pool;
  g_hooks.clear();
  KtPoolHooks::install(
      KtPoolHooks::Hook::fromFunction(+[](KtIAllocPool* parent, KtIAllocPool* ring) { onSubPool("built", parent, ring, *g_parent); }),
      KtPoolHooks::Hook::fromFunction(+[](KtIAllocPool* parent, KtIAllocPool* ring) { onSubPool("gone", parent, ring, *g_parent); }));
  { KtDnetQueue queue(&pool, 256); }
  // The hooks are process-wide and read g_parent, which points at this test's local pool. They
  // must be removed before the pool goes, or a queue built by a later test would call them with a
  // dangling pointer.
  KtPoolHooks::install(KtPoolHooks::Hook{}, KtPoolHooks::Hook{});
  EXPECT_EQ(g_hooks, (std::vector<std::string>{"built in the parent DNET_QUEUE 1", "gone in the parent DNET_QUEUE 0"}));
  { KtDnetQueue unheard(&pool, 256); }
  EXPECT_EQ(g_hooks.size(), 2u) << "no hooks installed: nobody told";
}

TEST(DnetQueue, StoredMessagesComeOutInOrderAcrossManyWraps) {
  KtDnetQueue queue(&KtMemorySystem::getDefault(), 512);
  queue.setStoring(true);
  uint8_t data[100];
  uint32_t next = 0, expected = 0;
  // Both length and fill byte follow from the message number, so a lost, repeated or reordered
  // message is noticed. Message 300, for instance, has 1 + 300 % 90 = 31 bytes, each 300 & 0xFF =
  // 44.
  auto popOne = [&]() {
    KtDnetHeader header;
    uint8_t out[100];
    KtDnetBuffer buffer = bufferOf(out, sizeof(out));
    ASSERT_EQ(queue.pop(header, buffer, 0), 0);
    ASSERT_EQ(buffer.size, 1 + expected % 90);
    ASSERT_EQ(out[buffer.size - 1], expected & 0xFF);
    ++expected;
  };
  // Messages of varying length fill the ring until it refuses; the oldest then leaves, so
  // the head keeps crossing the ring's end.
  int refusals = 0;
  // Only an accepted push advances next. A refused message is offered again with the same length
  // after the oldest one has left, possibly several times when a long message waits behind short
  // ones.
  while (next < 600) {
    const uint32_t length = 1 + next % 90;
    memset(data, static_cast<int>(next & 0xFF), length);
    const KtErrorCode code = queue.push(KtDnetHeader("m", ""), bufferOf(data, length));
    if (code == 0) {
      ++next;
      continue;
    }
    ASSERT_EQ(code, KtErr::kOverflow);
    ASSERT_GT(queue.getCount(), 0u) << "an empty ring takes any message that can fit";
    ++refusals;
    popOne();
  }
  // Refusals count how often the ring was full. A low number would mean the messages hardly
  // wrapped and the test had proved little.
  EXPECT_GT(refusals, 100);
  EXPECT_EQ(queue.poll(), 0) << "records wait";
  queue.clear();
  EXPECT_EQ(queue.isEmpty(), 1);
  EXPECT_EQ(queue.poll(), 60) << "clear resets the ready signal";
  EXPECT_EQ(queue.getStorage().getUsedSize(), 0u);
}

TEST(DnetQueue, FullRingAsksAgainAndOversizeIsRefused) {
  KtDnetQueue queue(&KtMemorySystem::getDefault(), 256);
  queue.setStoring(true);
  uint8_t data[300] = {};
  int accepted = 0;
  KtErrorCode code = 0;
  while ((code = queue.push(KtDnetHeader("m", ""), bufferOf(data, 40))) == 0) ++accepted;
  // A full ring and a message larger than the ring give different codes, so a sender can tell when
  // trying again later makes sense.
  EXPECT_EQ(code, 84) << "full for now";
  EXPECT_GT(accepted, 1);

  KtCaptureLog log;
  KtErrorScope scope;
  EXPECT_EQ(queue.push(KtDnetHeader("m", ""), bufferOf(data, 300)), 55) << "never fits";
  EXPECT_EQ(scope.code, KtErr::kBufferTooSmall);
  EXPECT_TRUE(log.contains("never fits"));
  // The count still equals the accepted pushes, so neither refusal left a partial record behind.
  EXPECT_EQ(queue.getCount(), static_cast<uint32_t>(accepted));
}

TEST(DnetQueue, ATooSmallBufferKeepsTheMessageUnlessAskedToDropIt) {
  KtDnetQueue queue(&KtMemorySystem::getDefault(), 256);
  queue.setStoring(true);
  uint8_t big[40] = {1};
  uint8_t small[2] = {7, 8};
  ASSERT_EQ(queue.push(KtDnetHeader("big", "p"), bufferOf(big, sizeof(big))), 0);
  ASSERT_EQ(queue.push(KtDnetHeader("small", "p"), bufferOf(small, sizeof(small))), 0);
  uint8_t out[8] = {};
  KtDnetHeader header;
  KtDnetBuffer buffer = bufferOf(out, sizeof(out));
  // Without the drop flag, a failed pop reports the needed size, 40, in buffer.size and leaves the
  // message at the front, so the caller can come back with a larger buffer.
  EXPECT_EQ(queue.pop(header, buffer, 0), KtErr::kBufferTooSmall);
  EXPECT_EQ(buffer.size, 40u);
  EXPECT_EQ(queue.getCount(), 2u) << "kept";
  // The failed pop overwrote size with 40, while out holds 8 bytes. The buffer must be rebuilt
  // before each retry, or pop would be told of room that does not exist.
  buffer = bufferOf(out, sizeof(out));
  EXPECT_EQ(queue.pop(header, buffer, KtDnetQueue::kPopDropTooLarge), KtErr::kBufferTooSmall);
  EXPECT_STREQ(header.name, "big") << "what was dropped";
  EXPECT_EQ(buffer.size, 40u);
  EXPECT_EQ(out[0], 0) << "nothing copied";
  buffer = bufferOf(out, sizeof(out));
  // The drop flag matters only for a message that does not fit. This one has 2 bytes for a buffer
  // of 8 and is delivered normally.
  ASSERT_EQ(queue.pop(header, buffer, KtDnetQueue::kPopDropTooLarge), 0);
  EXPECT_STREQ(header.name, "small");
  EXPECT_EQ(out[1], 8);
  EXPECT_EQ(queue.isEmpty(), 1);
}

TEST(DnetQueue, QueueWithoutBytesRefusesStoredPushes) {
  // This pool grants no allocation at all, so the queue is built without a ring. The constructor
  // has no return value, and the lack of bytes first shows in the push.
  KtFailingPool pool(KtMemorySystem::getDefault(), 0);
  KtCaptureLog log;
  KtDnetQueue queue(&pool, 256);
  queue.setStoring(true);
  uint8_t byte = 1;
  EXPECT_EQ(queue.push(KtDnetHeader("m", ""), bufferOf(&byte, 1)), KtErr::kBufferTooSmall);
  EXPECT_EQ(pool.liveBlocks(), 0u);
}

} // namespace
