// Section queues: the per-update time budget, pending assets, assets withdrawn while still
// referenced, the answers a queue gives on its own, and the loader under refused allocations.
#include "kt_bundle_fixture.h"

#include "base/messaging/kt_message_task.h"
#include "storage/bundle/kt_dst_bundle_messages.h"
#include "support/kt_capture_log.h"

#include <thread>

using SectionQueue = KtBundleFixture;

namespace {
// The index makes each name distinct, and with it the asset's identifier; the payload is the same
// for all of them.
std::vector<KtBundleAssetDesc> assets(int count) {
  std::vector<KtBundleAssetDesc> out;
  for (int i = 0; i < count; ++i) out.push_back(KtBundleFixture::asset("item" + std::to_string(i), "payload"));
  return out;
}
} // namespace

TEST_F(SectionQueue, WithTheBudgetSpentByOneMessageEachUpdateHandlesExactlyOne) {
  writeBundle(KtBundleDesc{"six", assets(6)});
  // Handling one message takes up a budget of zero, so an update has to stop after the first, yet
  // it must still handle that one or the load would never advance.
  startLoader(0.0f);
  ASSERT_EQ(loader->loadBundle(last, "six"), 0);
  int busyFrames = 0;
  // The frame limit turns a load that never finishes into a failed status check below instead of a
  // hang.
  while (last->getStatus() == KtErr::kPending && frames < 100000) {
    frame(last);
    EXPECT_LE(queue->getLastMessageCount(), 1u);
    // Frames in which the queue had nothing to do are left out, so the total does not depend on
    // how long the loader takes to read the files.
    busyFrames += queue->getLastMessageCount() == 1 ? 1 : 0;
  }
  EXPECT_EQ(last->getStatus(), 0);
  EXPECT_EQ(busyFrames, 12);  // six buffers, six creations
  // The finished request is released and the pointer cleared before the unload, so that the pools
  // can settle at the end.
  last->release();
  last = nullptr;
  ASSERT_EQ(unload("six"), 0);
  EXPECT_TRUE(poolsSettle());
}

// The queue's message area is far too small for 300 assets at once, so the load can finish only if
// the loader waits for room and then carries on from where it stopped.
TEST_F(SectionQueue, ABundleWithMoreAssetsThanTheMessageAreaHoldsLoadsInTurns) {
  writeBundle(KtBundleDesc{"crowd", assets(300)});
  startLoader(15.0f, false, 2048);  // a few dozen messages at a time
  KtCaptureLog log;
  ASSERT_EQ(load("crowd"), 0) << log.text().substr(0, 2000);
  // An exact count shows that no asset was lost or created twice when the area was full.
  EXPECT_EQ(factory.created.size(), 300u);
  ASSERT_EQ(unload("crowd"), 0);
  EXPECT_TRUE(factory.live.empty());
  EXPECT_TRUE(poolsSettle());
}

namespace {
// Creation that takes a few milliseconds, as real asset set-up does.
class SlowFactory : public KtTestAssetFactory {
public:
  using KtTestAssetFactory::KtTestAssetFactory;
  // Spins on the steady clock for at least 4 ms and only then lets the base class create and
  // record the asset, so created grows after the time has been spent.
  KtDSTAsset* createAsset(const KtDSTDataBuffer* data, const KtDSTDataBuffer* info, const KtAssetGuid* guid,
                          uint32_t* slot) override {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(4);
    while (std::chrono::steady_clock::now() < end) std::this_thread::yield();
    return KtTestAssetFactory::createAsset(data, info, guid, slot);
  }
};
} // namespace

TEST_F(SectionQueue, TheFifteenMillisecondBudgetSpreadsCreationOverFrames) {
  SlowFactory slow(&assetObjects);
  // The fixture already has a factory under this type code, so that one is taken out before the
  // slow one goes in.
  ASSERT_EQ(registry.unregisterTypeCode(kXml), 0);
  ASSERT_EQ(registry.registerAssetType(&slow, kXml), 0);
  writeBundle(KtBundleDesc{"slow", assets(12)});
  startLoader(15.0f);
  ASSERT_EQ(loader->loadBundle(last, "slow"), 0);
  std::vector<size_t> perFrame;
  size_t before = 0;
  while (last->getStatus() == KtErr::kPending && frames < 100000) {
    frame(last);
    // Only frames that created something are recorded. Frames spent on reading or on buffers would
    // otherwise add zeros and make the spread look wider than it is.
    if (slow.created.size() != before) perFrame.push_back(slow.created.size() - before);
    before = slow.created.size();
  }
  EXPECT_EQ(last->getStatus(), 0);
  EXPECT_GE(perFrame.size(), 3u);  // 12 creations of 4 ms cannot fit in one 15 ms update
  // Creations can start at about 0, 4, 8 and 12 ms. The fourth ends past 15 ms, so a fifth cannot
  // start in the same update.
  for (size_t n : perFrame) EXPECT_LE(n, 4u);
  last->release();
  last = nullptr;
  ASSERT_EQ(unload("slow"), 0);
  EXPECT_TRUE(poolsSettle());
}

TEST_F(SectionQueue, APendingAssetIsPublishedOnlyWhenItsPendingWordClears) {
  // Set before the load, so that the asset is already pending when the factory hands it over.
  factory.makePending = true;
  writeBundle(KtBundleDesc{"late", {asset("texture", "pixels")}});
  startLoader();
  ASSERT_EQ(loader->loadBundle(last, "late"), 0);
  // Waits until the queue itself counts the asset as pending. Checking earlier would prove
  // nothing, since an asset not yet created is missing from the manager as well.
  ASSERT_TRUE(until([&] { return queue->getPendingCount() == 1; }));
  const KtAssetGuid texture = guid("texture");
  // Ten more frames give the queue ample chance to publish too early. The load request has to stay
  // pending along with its asset.
  for (int i = 0; i < 10; ++i) frame(last);
  EXPECT_EQ(manager.containsAsset(&texture), 0);
  EXPECT_EQ(last->getStatus(), KtErr::kPending);
  (void)factory.live.front()->setPending(0);  // the background work is done
  EXPECT_EQ(run(last), 0);
  EXPECT_EQ(manager.containsAsset(&texture), 1);
  last->release();
  last = nullptr;
  ASSERT_EQ(unload("late"), 0);
  EXPECT_TRUE(poolsSettle());
}

TEST_F(SectionQueue, AWithdrawnAssetStillReferencedDiesOnlyAfterItsLastReference) {
  writeBundle(KtBundleDesc{"car", {asset("body", "paint")}});
  startLoader();
  ASSERT_EQ(load("car"), 0);
  const KtAssetGuid body = guid("body");
  KtDSTAsset* held = manager.findAsset(&body);
  ASSERT_NE(held, nullptr);
  // Two references are taken so that the test can tell losing one from losing the last. findAsset
  // adds none of its own: the two releases below are enough to let the asset go.
  held->addRef();
  held->addRef();
  // Started without waiting for the end, because the unload cannot finish while the references are
  // held.
  ASSERT_EQ(loader->unloadBundle(last, "car"), 0);
  ASSERT_TRUE(until([&] { return queue->getUnpluggedCount() == 1; }));
  EXPECT_EQ(manager.containsAsset(&body), 0);  // withdrawn at once
  EXPECT_EQ(factory.unplugged, std::vector<uint64_t>{body.toU64()});
  // One reference remains, so ten more frames must neither destroy the asset nor complete the
  // unload.
  held->release();
  for (int i = 0; i < 10; ++i) frame(last);
  EXPECT_TRUE(factory.destroyed.empty());
  EXPECT_EQ(last->getStatus(), KtErr::kPending);
  // The last reference goes here, and the pending unload can now run to its end.
  held->release();
  EXPECT_EQ(run(last), 0);
  EXPECT_EQ(factory.destroyed, std::vector<uint64_t>{body.toU64()});
  last->release();
  last = nullptr;
  EXPECT_TRUE(poolsSettle());
}

namespace {
// The loader's side of the protocol, recording the answers.
struct AnswerLog {
  // The handlers are registered with this object's address, so it must stay where it was built for
  // as long as the task can deliver messages.
  explicit AnswerLog(KtIAllocPool* pool) : task(pool, pool, "testLoader") {
    EXPECT_EQ(task.setHandler("bundleAllocated", this, &AnswerLog::onAllocated), 0);
    EXPECT_EQ(task.setHandler("assetCreated", this, &AnswerLog::onCreated), 0);
    EXPECT_EQ(task.setHandler("assetDestroyed", this, &AnswerLog::onDestroyed), 0);
  }
  // The cast is unchecked: the name given to setHandler has to belong to this message type. The
  // message is copied so that the test can read it after processMessages has returned; the other
  // two handlers work the same way.
  int32_t onAllocated(KtMessage* m) {
    allocated.push_back(*static_cast<KtDSTBundleAllocatedMessage*>(m));
    return 0;
  }
  int32_t onCreated(KtMessage* m) {
    created.push_back(*static_cast<KtDSTAssetCreatedMessage*>(m));
    return 0;
  }
  int32_t onDestroyed(KtMessage* m) {
    destroyed.push_back(*static_cast<KtDSTAssetDestroyedMessage*>(m));
    return 0;
  }
  KtMessageTask task;
  std::vector<KtDSTBundleAllocatedMessage> allocated;
  std::vector<KtDSTAssetCreatedMessage> created;
  std::vector<KtDSTAssetDestroyedMessage> destroyed;
};
} // namespace

// Drives one queue by hand, without a loader or files: messages are posted straight to its task, a
// single update handles them, and the answers are collected from the stand-alone task.
TEST(SectionQueueAnswers, BuffersAnswersForMissingFactoriesAndUnknownIdentifiers) {
  KtIAllocPool& heap = KtMemorySystem::getDefault();
  // Serves only the section allocator, so its live block count at the end speaks for payload
  // buffers alone.
  KtCountingPool payloads(heap);
  KtDSTAssetTypeRegistry registry(&heap);
  KtDSTAssetManager manager(&heap, 8);
  KtDSTGeneralSectionAllocator allocator(&payloads);
  AnswerLog loader(&heap);
  // A budget no loaded machine uses up: one update must answer every message here.
  KtDSTBundleSectionQueue queue(&heap, "syst", &allocator, &registry, &manager, 0x20000, 60000.0f);
  ASSERT_TRUE(queue.isValid());
  queue.setLoaderTask(&loader.task);

  KtDSTAllocateBundleMessage allocate;
  allocate.hash = 7;
  allocate.size = 100;
  allocate.alignment = 16;
  ASSERT_EQ(queue.getTask()->post(allocate), 0);
  KtDSTCreateAssetMessage create;
  create.hash = 7;
  // The registry is empty here, so no factory can be found for any type code.
  create.type = ktFourCC("NONE");
  create.guid = KtAssetGuid{1, 2};
  ASSERT_EQ(queue.getTask()->post(create), 0);
  KtDSTUnplugAssetMessage unplug;
  unplug.hash = 7;
  unplug.guid = KtAssetGuid{3, 4};
  ASSERT_EQ(queue.getTask()->post(unplug), 0);
  KtCaptureLog log;
  {
    // Two codes come out of the same failure: this scope sees the one reported during the update,
    // while the answer to the loader carries kMissingObject.
    KtErrorScope scope;
    queue.update();
    EXPECT_EQ(scope.code, KtErr::kNotFound);  // reported for the asset no factory made
  }
  // The answers wait in the loader's task until it is pumped, so the vectors are still empty
  // before this call.
  loader.task.processMessages();
  ASSERT_EQ(loader.allocated.size(), 1u);
  EXPECT_EQ(loader.allocated[0].error, 0);
  // 16 was asked for; the allocator raises it to its minimum, and the answer reports the alignment
  // really used.
  EXPECT_EQ(loader.allocated[0].alignment, KtDSTGeneralSectionAllocator::kMinimumAlignment);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(loader.allocated[0].buffer) % 128, 0u);
  ASSERT_EQ(loader.created.size(), 1u);
  EXPECT_EQ(loader.created[0].error, KtErr::kMissingObject);
  EXPECT_EQ(loader.created[0].asset, nullptr);
  ASSERT_EQ(loader.destroyed.size(), 1u);  // never published: answered at once
  EXPECT_EQ(loader.destroyed[0].guid, (KtAssetGuid{3, 4}));
  // The buffer belongs to the queue's allocator, so it goes back through a message. Until the next
  // update handles it, the block stays live.
  KtDSTFreeBundleMessage back;
  back.buffer = loader.allocated[0].buffer;
  ASSERT_EQ(queue.getTask()->post(back), 0);
  queue.update();
  EXPECT_EQ(payloads.liveBlocks(), 0u);
}

TEST_F(SectionQueue, EachRefusedLoaderAllocationEndsInAnErrorCodeWithoutLeaks) {
  const uint64_t a = KtBundleBuilder::guidOf("a");
  writeBundle(KtBundleDesc{"walk", {asset("a", "1"), asset("b", "2", {a})}});
  KtCaptureLog log;
  int64_t n = 0;
  // Fails the first allocation, then the second, and so on, with a new loader and queue each time.
  // The walk ends at the first run that never reaches its failing allocation; the limit only
  // guards against a walk without end.
  for (; n < 2000; ++n) {
    // Armed before the loader is built, so that its constructor's allocations are refused too.
    objects.failAt(n);
    loader = std::make_unique<KtDSTBundleLoader>("bundleLoader", &tempPool, &objects, &requests, &storage, true,
                                                 "bundles/");
    queue = std::make_unique<KtDSTBundleSectionQueue>(&queuePool, "syst", &allocator, &registry, &manager, 0x20000,
                                                      15.0f);
    // When set-up itself is refused, the load is skipped, but the leak checks further down still
    // apply.
    if (loader->isValid() && loader->registerSectionQueue(queue.get()) == 0 && loader->start() == 0) {
      KtAsyncRequest* request = nullptr;
      const KtErrorCode posted = loader->loadBundle(request, "walk");
      // A request is expected even when loadBundle refuses, and it has to be released on that path
      // as well.
      ASSERT_NE(request, nullptr);
      const KtErrorCode code = posted != 0 ? posted : run(request);
      EXPECT_TRUE(code == 0 || code == KtErr::kNoMemory) << "allocation " << n << " gave " << code;
      request->release();
      // an unload refused for memory leaves the bundle loaded; the next one unloads it
      for (int tries = 0; code == 0 && loader->isBundleLoaded("walk") && tries < 3; ++tries) {
        const KtErrorCode unloaded = unload("walk");
        EXPECT_TRUE(unloaded == 0 || unloaded == KtErr::kNoMemory) << "allocation " << n << " gave " << unloaded;
      }
      EXPECT_EQ(loader->isBundleLoaded("walk"), 0) << "allocation " << n;
      EXPECT_TRUE(poolsSettle()) << "allocation " << n << "\n" << log.text();
    }
    const bool injected = objects.injected();
    log.clear();
    stopLoader();
    ASSERT_EQ(objects.liveBlocks(), 0u) << "allocation " << n;
    ASSERT_TRUE(factory.live.empty()) << "allocation " << n;
    if (!injected) break;
  }
  // Guards against a walk that ends at once because the failures never reached the loader.
  EXPECT_GT(n, 10);
  // Switches the failures off, so that they cannot strike in whatever runs after the walk.
  objects.failAt(KtFailingPool::kNever);
}

TEST(GeneralSectionAllocator, ServesAtLeast128ByteAlignment) {
  KtDSTGeneralSectionAllocator allocator(&KtMemorySystem::getDefault());
  EXPECT_EQ(allocator.getMinimumAlignment(), 128u);
  const struct {
    // Requests below 128, zero included, are raised to it; larger ones are kept as asked.
    uint32_t asked, used;
  } cases[] = {{0, 128}, {16, 128}, {128, 128}, {256, 256}, {1024, 1024}};
  for (const auto& c : cases) {
    uint32_t used = 0;
    void* block = allocator.allocate(64, c.asked, &used);
    ASSERT_NE(block, nullptr) << c.asked;
    EXPECT_EQ(used, c.used) << c.asked;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.used, 0u) << c.asked;
    allocator.free(block, 0);
  }
}

namespace {
// What a memory accountant sees of the queue.
class RecordingObserver : public KtDSTSectionObserver {
public:
  void onAssetCreated(const char* bundle, KtAssetTypeCode type, const KtAssetGuid& guid, uint32_t bytes) override {
    created.push_back({bundle, type, guid, bytes});
  }
  // This call brings no bundle name or size, so those two fields are filled with blanks.
  void onAssetDestroyed(KtAssetTypeCode type, const KtAssetGuid& guid) override { destroyed.push_back({"", type, guid, 0}); }
  struct Call {
    std::string bundle;
    KtAssetTypeCode type;
    KtAssetGuid guid;
    uint32_t bytes;
  };
  std::vector<Call> created, destroyed;
};
} // namespace

TEST_F(SectionQueue, AnObserverSeesEachAssetsBundleSizeAndDestructionOnce) {
  // The prefix has 6 characters, so 25 of the 40 x's survive the cut. Loading and unloading still
  // use the full name.
  const std::string longName = "track_" + std::string(40, 'x');  // cut to 31 characters
  writeBundle(KtBundleDesc{longName, {asset("a", "payload"), asset("b", "0123456789")}});
  startLoader(15.0f);
  RecordingObserver observer;
  // Set once the queue exists and before the load, so that no creation is missed.
  queue->setObserver(&observer);
  ASSERT_EQ(load(longName.c_str()), 0);
  ASSERT_EQ(observer.created.size(), 2u);
  uint32_t bytes = 0;
  for (const auto& call : observer.created) {
    EXPECT_EQ(call.bundle, "track_" + std::string(25, 'x'));
    EXPECT_EQ(call.type, kXml);
    bytes += call.bytes;
  }
  // 7 + 10 bytes. The sum is checked, not the single sizes, because the assets may be created in
  // either order.
  EXPECT_EQ(bytes, 17u);
  EXPECT_TRUE(observer.destroyed.empty());
  ASSERT_EQ(unload(longName.c_str()), 0);
  ASSERT_EQ(observer.destroyed.size(), 2u);
  EXPECT_TRUE((observer.destroyed[0].guid == guid("a") && observer.destroyed[1].guid == guid("b")) ||
              (observer.destroyed[0].guid == guid("b") && observer.destroyed[1].guid == guid("a")));
  // The observer is a local while the queue belongs to the fixture, so it is detached before it
  // goes out of scope.
  queue->setObserver(nullptr);
  EXPECT_TRUE(poolsSettle());
}
