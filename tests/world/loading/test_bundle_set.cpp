// Bundle sets: reference counts in front of the loader, following its requests, the saved
// "brmg" chunk and its faults, the request set of one owner, and refused allocations.
#include "kt_fake_bundle_loader.h"
#include "kt_switch_pool.h"

#include "base/io/kt_memory_read_stream.h"
#include "base/io/kt_memory_write_stream.h"
#include "storage/archive/kt_archive_reader.h"
#include "storage/archive/kt_archive_tag.h"
#include "storage/archive/kt_archive_writer.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"
#include "world/loading/kt_async_request_list.h"
#include "world/loading/kt_bundle_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Drives a KtBundleSet placed between the tests and a fake loader. The first load of a name starts
// a loader request, further loads only raise its reference count, and dropping the last reference
// starts an unload. The set takes in the outcome of requests in update(), so tests start work,
// complete it through the loader and then update. The set allocates through switcher, which
// normally leads to pool and which through() points at another pool for the length of one
// operation. TearDown destroys the set before it checks pool for leaks.
class BundleSet : public ::testing::Test {
protected:
  KtIAllocPool& heap() { return KtMemorySystem::getDefault(); }
  void TearDown() override {
    set.reset();
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
  std::vector<std::string> names() {
    KtVector<KtBundleSetName> out(&heap());
    (void)out.setCapacity(0, KtVector<KtBundleSetName>::kUnbounded);
    EXPECT_EQ(set->listNames(out), 0);
    std::vector<std::string> result;
    for (const KtBundleSetName& name : out) result.push_back(name.text);
    return result;
  }
  std::vector<uint8_t> save() {
    // 65536 bytes are room enough for these saves; the buffer is then cut to what was written, so
    // that tests can truncate it from its true end.
    std::vector<uint8_t> bytes(1 << 16);
    KtMemoryWriteStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    KtArchiveWriter writer(&stream);
    EXPECT_EQ(set->save(writer), 0);
    bytes.resize(static_cast<size_t>(stream.tell()));
    return bytes;
  }
  KtErrorCode restore(const std::vector<uint8_t>& bytes, KtVector<KtBundleSetName>* out = nullptr,
                      KtAsyncRequestList* requests = nullptr) {
    KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    KtArchiveReader reader(&stream);
    return set->restore(reader, out, requests);
  }

  KtCaptureLog log;
  KtFailingPool pool{KtMemorySystem::getDefault()};
  KtSwitchPool switcher{&pool};
  KtFakeBundleLoader loader;
  // The set keeps hold of switcher rather than pool, so a later change of target reaches a set
  // that already exists.
  std::unique_ptr<KtBundleSet> set = std::make_unique<KtBundleSet>(&switcher, &loader);
  // Runs body with the set's allocations going to the walk's pool.
  std::function<KtErrorCode(KtIAllocPool&)> through(std::function<KtErrorCode()> body) {
    // body is captured by value because the returned function outlives this call's parameter.
    return [this, body](KtIAllocPool& walk) {
      switcher.target = &walk;
      const KtErrorCode code = body();
      // Put back before returning, so that undo steps, updates and teardown allocate normally.
      // Blocks obtained through the walk's pool are later freed through this one, which works
      // because both forward to one heap.
      switcher.target = &pool;
      return code;
    };
  }
};

TEST_F(BundleSet, LoadTwiceUnloadOnceKeepsTheBundleAndStartsNoUnload) {
  ASSERT_EQ(set->load("track"), 0);
  ASSERT_EQ(set->load("track"), 0);
  EXPECT_EQ(loader.count("load"), 1u);
  EXPECT_EQ(set->getReferenceCount("track"), 2u);
  ASSERT_EQ(set->unload("track"), 0);
  EXPECT_EQ(loader.count("unload"), 0u);
  EXPECT_EQ(set->getReferenceCount("track"), 1u);
}

TEST_F(BundleSet, IsEmptyOnlyWhenNothingIsLoadedOrPending) {
  EXPECT_TRUE(set->isEmpty());
  ASSERT_EQ(set->load("track"), 0);
  EXPECT_FALSE(set->isEmpty()) << "a load just started is pending";
  // Nothing is completed yet, so this update leaves the load pending. After completeAll the next
  // update moves it from pending to loaded.
  set->update();
  EXPECT_FALSE(set->isEmpty());
  EXPECT_EQ(set->getPendingLoads(), 1u);
  loader.completeAll(0);
  set->update();
  EXPECT_EQ(set->getLoadedCount(), 1u);
  EXPECT_EQ(set->getPendingLoads(), 0u);
  EXPECT_FALSE(set->isEmpty());
  ASSERT_EQ(set->unload("track"), 0);
  EXPECT_EQ(loader.count("unload"), 1u);
  set->update();
  EXPECT_FALSE(set->isEmpty()) << "the unload is pending";
  loader.completeAll(0);
  set->update();
  EXPECT_TRUE(set->isEmpty());
  // The set became empty only after the unload was completed and taken in by update(), not when
  // the last reference was dropped.
  EXPECT_EQ(set->getNameCount(), 0u);
}

TEST_F(BundleSet, AFailedLoadIsNotCountedButTheNameStaysHeld) {
  ASSERT_EQ(set->load("broken"), 0);
  loader.completeAll(KtErr::kIoError);
  set->update();
  EXPECT_EQ(set->getLoadedCount(), 0u);
  // isEmpty() looks at loaded and pending bundles, not at names: here it is true while "broken"
  // still has one reference.
  EXPECT_TRUE(set->isEmpty());
  EXPECT_EQ(set->getReferenceCount("broken"), 1u);
  EXPECT_TRUE(log.contains("a bundle load failed"));
  // Its unload still goes to the loader and never takes the count below zero.
  ASSERT_EQ(set->unload("broken"), 0);
  // The failed load is already signalled and is skipped, so this completes only the unload.
  loader.completeAll(0);
  set->update();
  EXPECT_EQ(set->getLoadedCount(), 0u);
  EXPECT_TRUE(set->isEmpty());
}

TEST_F(BundleSet, CodesOfTheSetAndOfARequestSet) {
  EXPECT_EQ(set->unload("never"), KtErr::kNotFound);
  KtBundleRequestSet requests(&pool, set.get());
  ASSERT_EQ(requests.add("kart"), 0);
  EXPECT_EQ(requests.add("kart"), KtErr::kAlreadyStarted);
  // The second add was refused without taking a reference, so the one release in clear() is enough
  // to let "kart" go.
  EXPECT_EQ(set->getReferenceCount("kart"), 1u);
  EXPECT_EQ(requests.remove("other"), KtErr::kNotFound);
  ASSERT_EQ(requests.add("wheel"), 0);
  ASSERT_EQ(set->load("wheel"), 0);
  // clear() gives back one reference for each name the request set added: "kart" goes from 1 to 0
  // and "wheel" from 2 to 1.
  requests.clear();
  EXPECT_EQ(set->getReferenceCount("kart"), 0u);
  EXPECT_EQ(set->getReferenceCount("wheel"), 1u) << "the set's own reference stays";
  // A start the loader refuses leaves nothing held.
  loader.refuseWith = KtErr::kNoMemory;
  EXPECT_EQ(set->load("refused"), KtErr::kNoMemory);
  EXPECT_EQ(set->getReferenceCount("refused"), 0u);
}

TEST_F(BundleSet, NamesAreCutAt1023Characters) {
  const std::string longer(1100, 'b');
  const std::string cut = longer.substr(0, 1023);
  ASSERT_EQ(set->load(longer.c_str()), 0);
  // This name has 1026 characters and the one above 1100; both are cut to the same 1023 before the
  // lookup, so they share one entry and one load.
  ASSERT_EQ(set->load((cut + "zzz").c_str()), 0) << "the same first 1023 characters";
  EXPECT_EQ(loader.count("load"), 1u);
  EXPECT_EQ(loader.calls[0].name, cut);
  EXPECT_EQ(set->getReferenceCount(cut.c_str()), 2u);
  EXPECT_EQ(names(), std::vector<std::string>{cut});
}

TEST_F(BundleSet, BatchesStartNewNamesInOneCallAndFillTheRequestList) {
  ASSERT_EQ(set->load("shared"), 0);
  KtAsyncRequestList list(&heap());
  const char* batch[] = {"shared", "a", "b"};
  ASSERT_EQ(set->loadBatch(batch, 3, &list), 0);
  EXPECT_EQ(list.count(), 2u) << "a bundle already held adds no request";
  EXPECT_EQ(set->getReferenceCount("shared"), 2u);
  EXPECT_EQ(list.getStatus(), KtErr::kPending);
  // Also completes the earlier request for "shared", which is not in the list. The list reports 0
  // without an update() on the set.
  loader.completeAll(0);
  EXPECT_EQ(list.getStatus(), 0);
  const char* gone[] = {"a", "missing"};
  KtAsyncRequestList unloads(&heap());
  // The unknown name does not stop the batch: "a" is still released and its unload request is
  // added to the list, while the call returns kNotFound.
  EXPECT_EQ(set->unloadBatch(gone, 2, &unloads), KtErr::kNotFound);
  EXPECT_EQ(unloads.count(), 1u);
  EXPECT_EQ(set->getReferenceCount("a"), 0u);
}

TEST_F(BundleSet, RequestListStatusIsPendingThenTheFailedCode) {
  KtAsyncRequestList list(&heap());
  EXPECT_EQ(list.getStatus(), 0) << "an empty list";
  const char* batch[] = {"bad", "slow"};
  ASSERT_EQ(set->loadBatch(batch, 2, &list), 0);
  loader.calls[0].request->complete(KtErr::kIoError, KtAsyncRequest::kLoadFailed);
  // An open request outweighs a failed one; the failure code shows only once both requests are
  // signalled.
  EXPECT_EQ(list.getStatus(), KtErr::kPending);
  loader.calls[1].request->complete(0, KtAsyncRequest::kLoaded);
  EXPECT_EQ(list.getStatus(), KtErr::kIoError);
}

TEST_F(BundleSet, SaveAndRestoreRoundTrip) {
  ASSERT_EQ(set->load("track"), 0);
  ASSERT_EQ(set->load("karts"), 0);
  const std::vector<uint8_t> bytes = save();
  // A second loader, so that its load count leaves out the loads made before the save.
  KtFakeBundleLoader other;
  set = std::make_unique<KtBundleSet>(&pool, &other);
  ASSERT_EQ(set->load("track"), 0);
  KtVector<KtBundleSetName> restored(&heap());
  (void)restored.setCapacity(0, KtVector<KtBundleSetName>::kUnbounded);
  KtAsyncRequestList list(&heap());
  ASSERT_EQ(restore(bytes, &restored, &list), 0);
  // Both saved names are listed, although only "karts" started a request; "track" was already held
  // and went from 1 reference to 2.
  EXPECT_EQ(restored.count(), 2u);
  EXPECT_EQ(set->getReferenceCount("track"), 2u) << "a held name gains a reference";
  EXPECT_EQ(set->getReferenceCount("karts"), 1u);
  EXPECT_EQ(other.count("load"), 2u) << "track once before the restore, karts once by it";
  EXPECT_EQ(list.count(), 1u);
  set.reset();  // before the loader whose requests it follows
}

TEST_F(BundleSet, MalformedSavesAreRefusedAndHoldNothing) {
  ASSERT_EQ(set->load("track"), 0);
  const std::vector<uint8_t> good = save();
  set = std::make_unique<KtBundleSet>(&pool, &loader);
  std::vector<uint8_t> wrongTag = good;
  // One flipped bit in the first byte is enough to spoil the chunk tag.
  wrongTag[0] ^= 0x20;
  std::vector<uint8_t> hugeCount = good;
  const uint32_t count = 0x7FFFFFFF;
  // The name count is the four bytes after the four-byte tag.
  std::memcpy(hugeCount.data() + 4, &count, 4);
  std::vector<uint8_t> longName;
  {
    std::vector<uint8_t> bytes(4096);
    KtMemoryWriteStream stream(bytes.data(), 4096);
    KtArchiveWriter writer(&stream);
    KtFakeBundleLoader scratch;
    KtBundleSet source(&pool, &scratch);
    // Saving an empty set gives a well-formed chunk with a count of 0, into which a single
    // oversized name is then patched.
    ASSERT_EQ(source.save(writer), 0);
    bytes.resize(static_cast<size_t>(stream.tell()));
    longName = bytes;
    // count 1, then a stored name of 1500 characters
    const uint32_t one = 1;
    std::memcpy(longName.data() + 4, &one, 4);
    const uint16_t length = 1500;
    std::vector<uint8_t> text(2 + length, 'x');
    std::memcpy(text.data(), &length, 2);
    // Goes in at offset 8, behind tag and count: a two-byte length and 1500 characters, 1502 bytes
    // in all. The text is complete, so the refusal comes from its length (kMalformed) and not from
    // missing data (kIoError).
    longName.insert(longName.begin() + 8, text.begin(), text.end());
  }
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    KtErrorCode code;
  } cases[] = {
      {"wrong chunk tag", wrongTag, KtErr::kIoError},
      {"truncated in the name", std::vector<uint8_t>(good.begin(), good.end() - 8), KtErr::kIoError},
      {"truncated in the count", std::vector<uint8_t>(good.begin(), good.begin() + 6), KtErr::kIoError},
      {"count past the data", hugeCount, KtErr::kIoError},
      {"name longer than 1023", longName, KtErr::kMalformed},
      {"empty", {}, KtErr::kIoError},
  };
  for (const auto& c : cases) {
    // All cases share one set, so each must leave it without names for the next one to start
    // clean.
    EXPECT_EQ(restore(c.bytes), c.code) << c.what;
    EXPECT_EQ(set->getNameCount(), 0u) << c.what;
  }
  // The one load is from the start of the test; the replacement set uses the same loader and added
  // none.
  EXPECT_EQ(loader.count("load"), 1u) << "only the first load reached the loader";
}

TEST_F(BundleSet, RefusedAllocationsChangeNothing) {
  ASSERT_EQ(set->load("held"), 0);
  ASSERT_EQ(set->load("other"), 0);
  const std::vector<uint8_t> bytes = save();
  // The state that must survive a refused allocation: two names with one reference each. It is
  // also the state that each undo has to bring back.
  auto unchanged = [&]() -> ::testing::AssertionResult {
    if (set->getNameCount() != 2 || set->getReferenceCount("held") != 1 || set->getReferenceCount("other") != 1)
      return ::testing::AssertionFailure() << set->getNameCount() << " names";
    return ::testing::AssertionSuccess();
  };
  // Each walk runs one operation; after its full run the state is put back by hand.
  const struct {
    std::function<KtErrorCode()> run;
    std::function<KtErrorCode()> undo;
  } walks[] = {
      {[&] { return set->load("fresh"); }, [&] { return set->unload("fresh"); }},
      {[&] { return set->unload("other"); }, [&] { return set->load("other"); }},
      {[&] {
         const char* batch[] = {"fresh"};
         return set->loadBatch(batch, 1, nullptr);
       },
       [&] {
         const char* batch[] = {"fresh"};
         return set->unloadBatch(batch, 1, nullptr);
       }},
      {[&] {
         KtMemoryReadStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
         KtArchiveReader reader(&stream);
         return set->restore(reader, nullptr, nullptr);
       },
       [&] {
         // The full restore raises both names from 1 reference to 2, so releasing each once
         // returns to the starting state without starting an unload.
         const char* restored[] = {"held", "other"};
         return set->unloadBatch(restored, 2, nullptr);
       }},
  };
  for (const auto& walk : walks) {
    // Walks go through the fixture's counting pool: the blocks they leave are seen at the end.
    EXPECT_GE(ktRunWithEachAllocationFailing(pool, through(walk.run), unchanged, false), 0);
    // Runs after through() has set the target back to pool, so the walk's refusals cannot reach
    // it.
    EXPECT_EQ(walk.undo(), 0);
    loader.completeAll(0);
    // Takes in the requests just completed, so that the next walk does not begin with loads or
    // unloads still pending.
    set->update();
    EXPECT_TRUE(unchanged());
  }
}
} // namespace
