// The update-to-render command channel: entry and half sizes, the full/released handshake,
// command dispatch through factories, deferred destruction and where proxies come from.
#include "base/core/memory/kt_memory_system.h"
#include "render/kt_i_rn_interface.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_services.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Render objects that note what happened to them in a shared journal.
struct Journal {
  // Creations, commands and destructions share this one list, so their order relative to each
  // other can be checked. The numbers carried by the commands are kept beside it.
  std::vector<std::string> events;
  std::vector<uint32_t> executedValues;
};

class RecordingObject : public KtRnRenderObject {
public:
  explicit RecordingObject(Journal* journal) : m_journal(journal) {}
  void execute(const KtRnCommandHeader* header, const void* payload) override {
    uint32_t value = 0;
    // Reads four bytes from whatever command arrives, so commands sent to this object must carry
    // at least that much, as send() does.
    std::memcpy(&value, payload, sizeof(value));
    m_journal->events.push_back("execute " + std::to_string(header->kind));
    m_journal->executedValues.push_back(value);
  }

private:
  Journal* m_journal;
};

class RecordingFactory : public KtRnObjectFactory {
public:
  explicit RecordingFactory(Journal* journal) : m_journal(journal) {}
  KtRnRenderObject* create(const void* description) override {
    // Takes at most seven characters and keeps the eighth byte as terminator, so longer names
    // would appear cut in the journal.
    char name[8] = {};
    std::memcpy(name, description, sizeof(name) - 1);
    m_journal->events.push_back(std::string("create ") + name);
    // The creation is noted before the refusal, so a refused create still leaves its line but no
    // object.
    return refuse ? nullptr : new RecordingObject(m_journal);
  }
  void destroy(KtRnRenderObject* object) override {
    m_journal->events.push_back("destroy");
    delete object;
  }
  bool refuse = false;

private:
  Journal* m_journal;
};

// The smallest interface: a name as description and one command carrying a number.
class TestInterface : public KtIRnInterface {
  KT_DECLARE_TYPE()

public:
  // The length includes the terminator, so the description arrives at the factory as a complete
  // string.
  TestInterface(KtRnCommandChannel* channel, const char* name)
      : KtIRnInterface(channel, &s_typeInfo, name, uint32_t(std::strlen(name)) + 1) {}
  void send(uint32_t value) {
    // post() gives null when there is no proxy to address. The command is then dropped without a
    // word to the caller.
    if (void* payload = post(kSend, sizeof(value))) std::memcpy(payload, &value, sizeof(value));
  }
  static constexpr uint32_t kSend = KtRnCommandKind::kFirstInterfaceKind;
};
KT_DEFINE_TYPE(TestInterface, "TestRnIface", &KtIRnInterface::s_typeInfo);

// Deliberately kept out of the services, so commands for this type find no factory.
KtObjectTypeInfo g_unregisteredType;

class RnCommandChannel : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(services.registerFactory(&TestInterface::s_typeInfo, &factory), 0); }
  // Plays one batch as the render side does: the swap makes the posted commands readable, they are
  // executed, and then the objects they marked for destruction go.
  void runBatch() {
    channel.queue().swap();
    processor.processCommands();
    processor.destroyDeferred();
  }

  // The pool comes first because the services and the channel allocate from it and have to be
  // destroyed before it.
  KtFailingPool parent{KtMemorySystem::getDefault()};
  Journal journal;
  RecordingFactory factory{&journal};
  KtRnServices services{&parent, 8};
  // Four proxy slots are few enough for a test to run past them, and a block of 4096 gives halves
  // of 2048 bytes.
  KtRnCommandChannel channel{&parent, 4, 4096};
  KtRnCommandProcessor processor{&channel, &services};
};

} // namespace

// The header takes 16 bytes and the payload is rounded up to the next 16: 17 bytes become 32,
// which makes 48, and 100 become 112, which makes 128.
TEST(RnCommandQueue, EntriesAreTheHeaderPlusThePayloadRoundedToSixteen) {
  struct Case {
    uint32_t payload, entry;
  };
  for (Case c : {Case{0, 16}, Case{1, 32}, Case{16, 32}, Case{17, 48}, Case{100, 128}}) {
    EXPECT_EQ(KtRnCommandQueue::entrySizeFor(c.payload), c.entry) << c.payload;
  }
}

// Half the block is rounded down to a multiple of 64: 1000 gives 500 and then 448. With 127 bytes
// the half is 63 and rounds to 0, so the queue is invalid and refuses to post.
TEST(RnCommandQueue, HalvesAreSixtyFourByteMultiplesOfHalfTheBlock) {
  struct Case {
    uint32_t size, half;
  };
  for (Case c : {Case{1u << 20, 524288}, Case{1000, 448}, Case{128, 64}}) {
    KtRnCommandQueue queue(&KtMemorySystem::getDefault(), c.size);
    EXPECT_EQ(queue.halfSize(), c.half) << c.size;
    EXPECT_TRUE(queue.isValid());
  }
  KtCaptureLog log;
  KtRnCommandQueue tiny(&KtMemorySystem::getDefault(), 127);
  EXPECT_FALSE(tiny.isValid());
  EXPECT_EQ(tiny.post(2, nullptr, 0), nullptr);
}

TEST(RnCommandQueue, CommandsComeOutOfTheSwappedHalfInOrderWithTheirHeaders) {
  KtRnCommandQueue queue(&KtMemorySystem::getDefault(), 1000);
  // An invented address that is stored and compared but not dereferenced, as the queue just
  // carries the proxy.
  auto* proxy = reinterpret_cast<KtRnProxyObject*>(uintptr_t(0x40));
  void* first = queue.post(2, proxy, 1);
  void* second = queue.post(5, nullptr, 17);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
  EXPECT_EQ(static_cast<uint8_t*>(second) - static_cast<uint8_t*>(first), 32);
  EXPECT_EQ(queue.pop(), nullptr);  // nothing readable before the swap
  queue.swap();
  KtRnCommandHeader* a = queue.pop();
  KtRnCommandHeader* b = queue.pop();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->kind, 2u);
  EXPECT_EQ(a->entrySize, 32u);
  EXPECT_EQ(a->proxy, proxy);
  EXPECT_EQ(b->kind, 5u);
  EXPECT_EQ(b->entrySize, 48u);
  EXPECT_EQ(queue.pop(), nullptr);
  EXPECT_EQ(queue.pendingBytes(), 0u);  // the write half starts empty
}

TEST(RnCommandQueue, ACommandThatCanNeverFitIsRefusedWithNoRoom) {
  KtRnCommandQueue queue(&KtMemorySystem::getDefault(), 1000);  // halves of 448
  KtCaptureLog log;
  // A payload of 432 makes an entry of 448, which would fill the half exactly and is already
  // refused. The last size would overflow 32 bits once the header is added, so it must be caught
  // before the sum can wrap to something small.
  for (uint32_t payload : {432u, 448u, 1000u, 0xFFFFFFF0u}) {
    KtErrorScope scope;
    EXPECT_EQ(queue.post(2, nullptr, payload), nullptr) << payload;
    EXPECT_EQ(scope.code, KtErr::kNoRoom) << payload;
  }
  EXPECT_TRUE(log.contains("exceeds the queue half of 448"));
  EXPECT_EQ(queue.pendingBytes(), 0u);
  EXPECT_NE(queue.post(2, nullptr, 416), nullptr);  // 432 bytes: the largest that fits
}

TEST(RnCommandQueue, AnEntryEndingExactlyAtTheHalfsEndWaitsForTheReader) {
  KtRnCommandQueue queue(&KtMemorySystem::getDefault(), 1000);
  // These 26 entries and the next one take 16 bytes each and end at 432. No reader is running yet,
  // so a post that had to wait here would hang the test.
  for (int i = 0; i < 26; ++i) ASSERT_NE(queue.post(2, nullptr, 0), nullptr);
  ASSERT_NE(queue.post(3, nullptr, 0), nullptr);  // ends at 432 of 448: still room
  // Waiting with 0 merely asks: the full signal must not be set while there is still room.
  EXPECT_EQ(queue.fullSignal().wait(0), KtErr::kTimedOut);

  uint32_t drained = 0;
  // The reader's side of the handshake: wait for full, swap, drain, and set released last.
  // Releasing earlier would let the writer go on before the swapped half is empty.
  std::thread reader([&] {
    if (queue.fullSignal().wait(5000) != 0) return;
    queue.swap();
    while (queue.pop() != nullptr) ++drained;
    (void)queue.releasedSignal().set();
  });
  // Does not return until the reader has released the queue, so the reader thread has to be
  // running before this call.
  void* last = queue.post(4, nullptr, 0);  // would end exactly at 448
  reader.join();
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(drained, 27u);
  EXPECT_EQ(queue.pendingBytes(), 16u);  // the command went into the fresh half
  queue.swap();
  EXPECT_EQ(queue.pop()->kind, 4u);
}

TEST(RnCommandQueue, UpdateAndRenderThreadsHandOverAFullQueueWithoutLosingCommands) {
  KtRnServices services(&KtMemorySystem::getDefault(), 4);
  KtRnCommandChannel channel(&KtMemorySystem::getDefault(), 4, 1024);
  KtRnCommandProcessor processor(&channel, &services);
  Journal journal;
  RecordingFactory factory(&journal);
  ASSERT_EQ(services.registerFactory(&TestInterface::s_typeInfo, &factory), 0);
  constexpr uint32_t kCommands = 2000;
  std::atomic<bool> done{false};
  std::thread update([&] {
    {
      // The inner scope makes the interface post its destroy before the done flag is set, while
      // the main thread is still draining.
      TestInterface iface(&channel, "ship");
      for (uint32_t i = 0; i < kCommands; ++i) iface.send(i);
    }  // the destroy may also have to wait for a drain
    done = true;
  });
  uint32_t drains = 0;
  // Drains just when the writer has filled a half. Entries of 32 bytes fit 15 times into 512,
  // since a sixteenth would end exactly at the end, so 2000 commands need many drains.
  while (!done) {
    if (processor.drainIfFull(20) == 0) ++drains;
  }
  update.join();
  // What was posted after the last drain never filled a half and still sits there, so one more
  // batch is run once the writer has ended.
  channel.queue().swap();
  processor.processCommands();
  processor.destroyDeferred();
  ASSERT_EQ(journal.executedValues.size(), kCommands);
  for (uint32_t i = 0; i < kCommands; ++i) ASSERT_EQ(journal.executedValues[i], i);
  EXPECT_GT(drains, 0u);  // 2000 commands of 32 bytes cannot fit halves of 512
  EXPECT_EQ(journal.events.back(), "destroy");
  EXPECT_EQ(channel.proxyPool().usedSlots(), 0u);
}

TEST_F(RnCommandChannel, CreateCommandAndDestroyInOneBatchLeaveTheSlotFree) {
  {
    TestInterface iface(&channel, "kart");
    ASSERT_NE(iface.proxy(), nullptr);
    // The proxy exists at once on the posting side, but its render object appears only when the
    // create command is executed.
    EXPECT_EQ(iface.proxy()->renderObject, nullptr);
    EXPECT_EQ(iface.proxy()->type, &TestInterface::s_typeInfo);
    EXPECT_EQ(channel.proxyPool().usedSlots(), 1u);
    iface.send(7);
  }
  channel.queue().swap();
  processor.processCommands();
  EXPECT_EQ(journal.events, (std::vector<std::string>{"create kart", "execute 2"}));
  // The destroy command has been read but merely queued. Object and slot stay until
  // destroyDeferred(), so commands of the same batch cannot meet a proxy that is already gone.
  EXPECT_EQ(processor.pendingDestructions(), 1u);
  EXPECT_EQ(channel.proxyPool().usedSlots(), 1u);  // still alive until the batch is over
  processor.destroyDeferred();
  EXPECT_EQ(journal.events.back(), "destroy");
  EXPECT_EQ(channel.proxyPool().usedSlots(), 0u);
  EXPECT_EQ(processor.pendingDestructions(), 0u);
}

TEST_F(RnCommandChannel, ProxiesPastTheLimitComeFromTheAllocatorAndGoBackThere) {
  delete new TestInterface(&channel, "warm");  // gives the deferred-destruction list its buffer
  runBatch();
  const uint32_t blocksBefore = parent.liveBlocks();
  std::vector<TestInterface*> live;
  // Four proxies fill the pool's slots and the fifth takes one block from the allocator. After the
  // batch both counts must be back where they were.
  for (int i = 0; i < 5; ++i) live.push_back(new TestInterface(&channel, "k"));
  EXPECT_EQ(channel.proxyPool().usedSlots(), 4u);
  EXPECT_FALSE(channel.proxyPool().contains(live[4]->proxy()));
  EXPECT_EQ(parent.liveBlocks(), blocksBefore + 1);
  for (TestInterface* iface : live) delete iface;
  runBatch();
  EXPECT_EQ(channel.proxyPool().usedSlots(), 0u);
  EXPECT_EQ(parent.liveBlocks(), blocksBefore);
}

TEST_F(RnCommandChannel, WithoutAnyMemoryNoProxyIsMadeAndNothingIsPosted) {
  // With no slots at all, the proxy has to come from the allocator. The channel is built before
  // the failure is armed, so the proxy is the allocation that fails.
  KtRnCommandChannel full(&parent, 0, 1024);
  parent.failAt(0);
  KtCaptureLog log;
  TestInterface iface(&full, "none");
  EXPECT_EQ(iface.proxy(), nullptr);
  iface.send(1);
  EXPECT_EQ(full.queue().pendingBytes(), 0u);
  EXPECT_TRUE(log.contains("no memory for a render proxy"));
}

TEST_F(RnCommandChannel, AFactoryThatRefusesLeavesTheProxyWithoutObjectAndCommandsDropped) {
  factory.refuse = true;
  {
    TestInterface iface(&channel, "nil");
    iface.send(3);
  }
  runBatch();
  // There is neither an execute nor a destroy line: without an object the command is dropped and
  // the factory is not called again, yet the proxy's slot is still given back.
  EXPECT_EQ(journal.events, (std::vector<std::string>{"create nil"}));
  EXPECT_EQ(channel.proxyPool().usedSlots(), 0u);
}

TEST_F(RnCommandChannel, ADestroyForATypeWithoutFactoryFreesTheProxy) {
  KtCaptureLog log;
  // The proxy is made and the commands are posted by hand, because an interface object would bring
  // its own type. Once the batch has run, the pointer must not be used.
  KtRnProxyObject* proxy = channel.createProxy(&g_unregisteredType);
  ASSERT_NE(proxy, nullptr);
  (void)channel.postCommand(KtRnCommandKind::kCreate, proxy, 0);
  (void)channel.postCommand(KtRnCommandKind::kDestroy, proxy, 0);
  runBatch();  // the proxy is gone afterwards: only the pool can tell
  EXPECT_TRUE(log.contains("without factory"));
  EXPECT_EQ(channel.proxyPool().usedSlots(), 0u);
}
