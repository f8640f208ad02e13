// The bundle loader with its thread live and a "syst" queue updated once per test frame:
// loading and unloading, dependencies, shared assets, deferred loads and the error codes.
#include "kt_bundle_fixture.h"

#include "support/kt_capture_log.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using BundleLoader = KtBundleFixture;

namespace {
// Writes small bundles to the temporary folder, asks the loader thread to load or unload them, and
// runs queue updates on the test thread until the request completes. The files, and the dependency
// table where there is one, are written before the load that reads them. Results are read from
// three places: the request's status and kind, the manager's published assets, and the factory's
// call logs. Scenarios end by running frames until the counting pools are empty, so a leaked
// message, buffer or asset fails the test that caused it.
size_t indexOf(const std::vector<uint64_t>& list, const KtAssetGuid& guid) {
  return static_cast<size_t>(std::find(list.begin(), list.end(), guid.toU64()) - list.begin());
}
} // namespace

TEST_F(BundleLoader, LoadsPublishesAndUnloadsABundle) {
  KtBundleDesc desc{"tracks/desert", {asset("sand", "grains of sand"), asset("sky", "blue"), asset("empty")}};
  writeBundle(desc);
  startLoader();
  uint32_t kind = 0;
  KtCaptureLog log;
  // The name is folded before lookup: outer slashes and upper case drop away, so this is the same
  // bundle as tracks/desert.
  ASSERT_EQ(load("/Tracks/Desert/", &kind), 0) << log.text();
  EXPECT_EQ(kind, KtAsyncRequest::kLoaded);
  EXPECT_EQ(loader->isBundleLoaded("tracks/desert"), 1);
  const KtAssetGuid sand = guid("sand");
  auto* asset = static_cast<KtDSTDataBufferAsset*>(manager.findAsset(&sand));
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(asset->getBuffer()->data), asset->getBuffer()->size), "grains of sand");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(asset->getBuffer()->data) % KtDSTGeneralSectionAllocator::kMinimumAlignment, 0u);
  const KtAssetGuid empty = guid("empty");
  auto* none = static_cast<KtDSTDataBufferAsset*>(manager.findAsset(&empty));
  ASSERT_NE(none, nullptr);
  // An asset with no data is still created and published, with a null buffer.
  EXPECT_EQ(none->getBuffer()->data, nullptr);
  // The prefix has five characters, so the sizes are 5+4, 5+3 and 5+5, in the order the bundle
  // lists its assets.
  EXPECT_EQ(factory.infoSizes, (std::vector<uint32_t>{9, 8, 10}));  // "info:" + name
  EXPECT_EQ(factory.infos, (std::vector<std::string>{"info:sand", "info:sky", "info:empty"}));
  EXPECT_EQ(tempPool.liveBlocks(), 0u);  // table and temporary buffer are gone once loaded

  ASSERT_EQ(unload("tracks/desert", &kind), 0);
  EXPECT_EQ(kind, KtAsyncRequest::kUnloaded);
  EXPECT_EQ(loader->isBundleLoaded("tracks/desert"), 0);
  EXPECT_EQ(manager.findAsset(&sand), nullptr);
  EXPECT_EQ(factory.destroyed.size(), 3u);
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, ABundleWithoutAssetsLoadsAndUnloadsWithoutOtherSections) {
  writeBundle(KtBundleDesc{"empty", {}});
  startLoader();
  EXPECT_EQ(load("empty"), 0);
  EXPECT_EQ(unload("empty"), 0);
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, AMissingDependencyLoadsFirstAndItsUnloadCompletesBeforeTheDependents) {
  writeBundle(KtBundleDesc{"common", {asset("tyre", "rubber")}});
  writeBundle(KtBundleDesc{"kart", {asset("chassis", "steel")}});
  // Only kart is asked for below; common comes in through this table. It must be written before
  // startLoader, which reads it when the second argument is true.
  writeDependencies({{"kart", {"common"}}});
  startLoader(15.0f, true);
  ASSERT_EQ(load("kart"), 0);
  EXPECT_EQ(loader->isBundleLoaded("common"), 1);
  EXPECT_EQ(loader->isBundleLoaded("kart"), 1);
  // indexOf answers the list's size for a guid it can't find, so a tyre that was never created
  // fails here too.
  EXPECT_LT(indexOf(factory.created, guid("tyre")), indexOf(factory.created, guid("chassis")));

  // Posted directly and not through unload(), which would release the request before its kind can
  // be read below.
  ASSERT_EQ(loader->unloadBundle(last, "kart"), 0);
  KtAsyncRequest* request = last;
  // The local pointer now owns the reference, and the release at the end of the test gives it
  // back.
  last = nullptr;
  ASSERT_EQ(run(request), 0);
  // visible only once the dependency it released is gone too
  EXPECT_EQ(loader->isBundleLoaded("common"), 0);
  const KtAssetGuid tyre = guid("tyre");
  EXPECT_EQ(manager.findAsset(&tyre), nullptr);
  EXPECT_EQ(request->getKind(), KtAsyncRequest::kUnloaded);
  request->release();
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, AnAssetInTwoBundlesIsCreatedOnceAndLivesUntilBothAreUnloaded) {
  writeBundle(KtBundleDesc{"a", {asset("shared", "once"), asset("only-a", "a")}});
  writeBundle(KtBundleDesc{"b", {asset("shared", "once"), asset("only-b", "b")}});
  startLoader();
  ASSERT_EQ(load("a"), 0);
  ASSERT_EQ(load("b"), 0);
  const KtAssetGuid shared = guid("shared");
  // Loading b found the asset already published and shared it, so the factory was asked once for
  // two bundles.
  EXPECT_EQ(std::count(factory.created.begin(), factory.created.end(), shared.toU64()), 1);
  ASSERT_EQ(unload("a"), 0);
  // Bundle b still uses the asset, so unloading a must leave it published.
  EXPECT_NE(manager.findAsset(&shared), nullptr);
  ASSERT_EQ(unload("b"), 0);
  EXPECT_EQ(manager.findAsset(&shared), nullptr);
  EXPECT_EQ(std::count(factory.destroyed.begin(), factory.destroyed.end(), shared.toU64()), 1);
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, ALoadedBundleLoadedAgainCompletesAtOnceAndNeedsTwoUnloads) {
  writeBundle(KtBundleDesc{"hud", {asset("font", "glyphs")}});
  startLoader();
  ASSERT_EQ(load("hud"), 0);
  const size_t made = factory.created.size();
  // Upper case names the same bundle, so this adds a second load to hud and starts no new one.
  ASSERT_EQ(loader->loadBundle(last, "HUD"), 0);
  // the loader answers from its tables: no queue frame is needed
  ASSERT_EQ(last->wait(kDeadlineMs), 0);
  EXPECT_EQ(last->getStatus(), 0);
  EXPECT_EQ(last->getKind(), KtAsyncRequest::kLoaded);
  last->release();
  last = nullptr;
  // The count from before the second load is unchanged: nothing was created again.
  EXPECT_EQ(factory.created.size(), made);
  uint32_t kind = 0;
  ASSERT_EQ(unload("hud", &kind), 0);
  // The first unload reports success and kUnloaded although the bundle stays loaded. It only takes
  // back one of the two loads, so callers can't read the kind as proof that the bundle is gone.
  EXPECT_EQ(kind, KtAsyncRequest::kUnloaded);
  EXPECT_EQ(loader->isBundleLoaded("hud"), 1);
  ASSERT_EQ(unload("hud"), 0);
  EXPECT_EQ(loader->isBundleLoaded("hud"), 0);
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, DependencyChainsCreateEveryAssetAfterItsDependencies) {
  const uint64_t a = KtBundleBuilder::guidOf("a"), b = KtBundleBuilder::guidOf("b"), c = KtBundleBuilder::guidOf("c");
  // listed last-first: c needs b and a, b needs a
  writeBundle(KtBundleDesc{"chain", {asset("c", "3", {b, a}), asset("b", "2", {a}), asset("a", "1"), asset("free")}});
  startLoader();
  ASSERT_EQ(load("chain"), 0);
  // Creation runs a, b, c although the bundle lists c, b, a. The asset named free has no
  // dependencies, so its place is not checked.
  EXPECT_LT(indexOf(factory.created, guid("a")), indexOf(factory.created, guid("b")));
  EXPECT_LT(indexOf(factory.created, guid("b")), indexOf(factory.created, guid("c")));
  ASSERT_EQ(unload("chain"), 0);
  // a dependency goes only after its last dependent
  EXPECT_GT(indexOf(factory.destroyed, guid("a")), indexOf(factory.destroyed, guid("b")));
  EXPECT_GT(indexOf(factory.destroyed, guid("b")), indexOf(factory.destroyed, guid("c")));
  (void)c;
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, NewLoadsWaitWhileDestructionsAreInFlight) {
  writeBundle(KtBundleDesc{"old", {asset("held", "x")}});
  writeBundle(KtBundleDesc{"new", {asset("fresh", "y")}});
  startLoader();
  ASSERT_EQ(load("old"), 0);
  const KtAssetGuid held = guid("held");
  KtDSTAsset* keep = manager.findAsset(&held);
  ASSERT_NE(keep, nullptr);
  // The extra reference keeps the asset from being destroyed after it has been unplugged, which
  // holds the unload open for as long as the test needs.
  keep->addRef();
  KtAsyncRequest* gone = nullptr;
  KtAsyncRequest* next = nullptr;
  ASSERT_EQ(loader->unloadBundle(gone, "old"), 0);
  // Wait until the queue has unplugged the asset before posting the next load, so that the load
  // surely arrives while a destruction is outstanding.
  ASSERT_TRUE(until([&] { return queue->getUnpluggedCount() == 1; }));
  ASSERT_EQ(loader->loadBundle(next, "new"), 0);
  // Twenty frames in which the new load could go ahead if it were not held back. Both requests
  // must still be pending afterwards.
  for (int i = 0; i < 20; ++i) frame(next);
  EXPECT_EQ(next->getStatus(), KtErr::kPending);
  EXPECT_EQ(gone->getStatus(), KtErr::kPending);
  EXPECT_TRUE(factory.destroyed.empty());
  // With the last outside reference gone, a later frame can destroy the asset. That completes the
  // unload and then lets the waiting load start.
  keep->release();
  EXPECT_EQ(run(gone), 0);
  EXPECT_EQ(run(next), 0);
  // Only held is listed, since the bundle called new is still loaded at this point.
  EXPECT_EQ(factory.destroyed, std::vector<uint64_t>{held.toU64()});
  gone->release();
  next->release();
  ASSERT_EQ(unload("new"), 0);
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, UnloadingABundleThatIsNotLoadedAnswersNotFound) {
  startLoader();
  uint32_t kind = 0;
  // The unload is still accepted when posted, as finish() expects; the miss arrives later as the
  // request's status.
  EXPECT_EQ(unload("never", &kind), KtErr::kNotFound);
  EXPECT_EQ(kind, KtAsyncRequest::kNotLoaded);
}

namespace {
// One bundle that can't load. The text is both its folder name and the label in failure messages,
// and the code is what the request must end with.
struct Fault {
  const char* what;
  KtErrorCode code;
};
} // namespace

TEST_F(BundleLoader, FaultyBundlesFailWithTheirCodesAndGiveEverythingBack) {
  KtCaptureLog log;
  const Fault faults[] = {
      {"notoc", KtErr::kWrongType},       {"badname", KtErr::kInvalid}, {"emptyfile", KtErr::kNotAllowed},
      {"noqueue", KtErr::kNotAllowed},    {"nofactory", KtErr::kMissingObject},
      {"missing", KtErr::kNotFound},      {"cut", KtErr::kMalformed},   {"notemp", KtErr::kMalformed},
      {"cycle", KtErr::kInvalid},         {"orphan", KtErr::kNotFound},
  };
  writeBundle(KtBundleDesc{"notoc", {asset("n1", "1")}});
  // Replaces the table written just above with one that doesn't start with _toc, so its type is
  // refused before any content counts.
  temp.writeText("data/bundles/notoc/_toc.bundle", "_tox\1\0\0\0");
  writeBundle(KtBundleDesc{"badname", {asset("n2", "2")}});
  temp.writeText("data/bundles/badname/sys.bundle", "x");
  writeBundle(KtBundleDesc{"emptyfile", {asset("n3", "3")}});
  temp.writeText("data/bundles/emptyfile/readme.txt", "");
  KtBundleAssetDesc vram = asset("n4", "4");
  // Only a syst queue is registered, so a payload for vram has nowhere to go.
  vram.section = "vram";
  writeBundle(KtBundleDesc{"noqueue", {vram}});
  KtBundleAssetDesc lua = asset("n5", "5");
  lua.type = "LUA~";
  // The first asset has a registered type and the second doesn't. Whatever was made before the
  // failure must be destroyed again, which the check on factory.live at the end confirms.
  writeBundle(KtBundleDesc{"nofactory", {asset("made-then-dropped", "m"), lua}});
  writeBundle(KtBundleDesc{"cut", {asset("n6", "6")}});
  // The length is given because the text holds zero bytes; without it the string would end after
  // five characters.
  temp.writeText("data/bundles/cut/_toc.bundle", std::string("_toc\2\0\0\0", 8));
  KtBundleDesc notemp{"notemp", {asset("n7", "7")}};
  // These assets carry info blocks, so the file left out here is needed. A bundle without info
  // blocks loads without it, as a later test shows.
  notemp.writeTemp = false;
  writeBundle(notemp);
  const uint64_t x = KtBundleBuilder::guidOf("x"), y = KtBundleBuilder::guidOf("y");
  // Each asset waits for the other, so no creation order exists.
  writeBundle(KtBundleDesc{"cycle", {asset("x", "x", {y}), asset("y", "y", {x})}});
  // The dependency is in no bundle and was never published, so it can't be found.
  writeBundle(KtBundleDesc{"orphan", {asset("o", "o", {KtBundleBuilder::guidOf("elsewhere")})}});
  startLoader();
  // The faulty bundles go through one loader in turn, so anything a failed load left behind could
  // disturb the next. The pool check stops the loop at the first bundle that leaks.
  for (const Fault& f : faults) {
    uint32_t kind = 0;
    EXPECT_EQ(load(f.what, &kind), f.code) << f.what;
    EXPECT_EQ(kind, KtAsyncRequest::kLoadFailed) << f.what;
    EXPECT_EQ(loader->isBundleLoaded(f.what), 0) << f.what;
    // kept for those who asked through others, whether it failed as it started or later
    EXPECT_EQ(loader->loadFailure(f.what), f.code) << f.what;
    ASSERT_TRUE(poolsSettle()) << f.what;
  }
  EXPECT_TRUE(factory.live.empty());
}

TEST_F(BundleLoader, ABundleWithoutTempLoadsWhenNoAssetHasAnInfoBlock) {
  KtBundleAssetDesc bare = asset("bare", "payload");
  // asset() fills the info block from the name, so it has to be cleared here or the missing file
  // would fail the load.
  bare.info.clear();
  KtBundleDesc desc{"bare", {bare}};
  desc.writeTemp = false;
  writeBundle(desc);
  startLoader();
  EXPECT_EQ(load("bare"), 0);
  EXPECT_EQ(unload("bare"), 0);
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, ASectionLargerThanTheTemporaryBufferIsRefused) {
  KtBundleAssetDesc first = asset("big1"), second = asset("big2");
  // Each payload is half the limit plus 64 bytes, so the pair goes past the limit. Two are needed
  // because a lone payload is read straight into its own buffer and skips the temporary one.
  first.data.assign(KtDSTBundleLoader::kTempLimit / 2 + 64, 1);
  second.data.assign(KtDSTBundleLoader::kTempLimit / 2 + 64, 2);
  writeBundle(KtBundleDesc{"huge", {first, second}});
  startLoader();
  KtCaptureLog log;
  EXPECT_EQ(load("huge"), KtErr::kOverflow);
  EXPECT_TRUE(log.contains("exceeds"));
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, ADependencyThatFailsAtOnceFailsItsDependent) {
  writeBundle(KtBundleDesc{"top", {asset("t", "t")}});
  // No bundle called absent is written, so the dependency fails with kNotFound and top ends with
  // that same code.
  writeDependencies({{"top", {"absent"}}});
  startLoader(15.0f, true);
  KtCaptureLog log;
  EXPECT_EQ(load("top"), KtErr::kNotFound);
  EXPECT_EQ(loader->isBundleLoaded("top"), 0);
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, UnloadingWhileLoadingCancelsTheLoad) {
  std::vector<KtBundleAssetDesc> many;
  // Forty assets at one message per frame leave plenty still to create when the unload is posted.
  for (int i = 0; i < 40; ++i) many.push_back(asset("slow" + std::to_string(i), "data"));
  writeBundle(KtBundleDesc{"slow", many});
  startLoader(0.0f);  // one message per frame: the load is still creating when the unload comes
  KtAsyncRequest *loading = nullptr, *unloading = nullptr;
  ASSERT_EQ(loader->loadBundle(loading, "slow"), 0);
  // The first creation shows the load is under way, so the unload meets a half-loaded bundle and
  // not one that has yet to start.
  ASSERT_TRUE(until([&] { return !factory.created.empty(); }));
  ASSERT_EQ(loader->unloadBundle(unloading, "slow"), 0);
  // The two requests end differently: the load is cancelled, while the unload that caused it
  // succeeds.
  EXPECT_EQ(run(loading), KtErr::kCancelled);
  EXPECT_EQ(loading->getKind(), KtAsyncRequest::kLoadCancelled);
  EXPECT_EQ(run(unloading), 0);
  EXPECT_EQ(loader->isBundleLoaded("slow"), 0);
  loading->release();
  unloading->release();
  // Assets created before the cancel were destroyed again, not left published.
  EXPECT_TRUE(factory.live.empty());
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, ARefusedPayloadBufferFailsTheLoadAndLateAnswersGiveTheirBuffersBack) {
  writeBundle(KtBundleDesc{"four", {asset("p1", "1"), asset("p2", "2"), asset("p3", "3"), asset("p4", "4")}});
  startLoader();
  KtCaptureLog log;
  // The index counts from zero, as in failAt(0) for the very first allocation.
  payloads.failAt(1);  // the second buffer is refused, the others arrive around it
  uint32_t kind = 0;
  EXPECT_EQ(load("four", &kind), KtErr::kNoMemory);
  EXPECT_EQ(kind, KtAsyncRequest::kLoadFailed);
  EXPECT_TRUE(poolsSettle());
  // One refused buffer stops the load before any asset is created, even for payloads whose buffers
  // were granted.
  EXPECT_TRUE(factory.created.empty());
  // Allocation must work again before the retry, which uses the same loader and the same bundle
  // name.
  payloads.failAt(KtFailingPool::kNever);
  EXPECT_EQ(load("four"), 0);  // nothing of the failed load is left in the way
  EXPECT_EQ(unload("four"), 0);
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, ALoaderThatCannotTakeMessagesCompletesRequestsAtOnce) {
  // The loader's first allocation from this pool fails, which leaves it constructed but not valid.
  objects.failAt(0);
  {
    KtDSTBundleLoader broken("bundleLoader", &tempPool, &objects, &requests, &storage, true, "bundles/");
    EXPECT_FALSE(broken.isValid());
    KtCaptureLog log;
    KtAsyncRequest* request = nullptr;
    // Even a loader that isn't valid hands out a request, already completed with the same code
    // that is returned. The caller has to release it as usual.
    EXPECT_EQ(broken.loadBundle(request, "any"), KtErr::kFailed);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->getStatus(), KtErr::kFailed);
    EXPECT_EQ(request->getKind(), KtAsyncRequest::kLoadFailed);
    request->release();
  }
  // Counted after the inner block, so the broken loader's destructor has already run.
  EXPECT_EQ(requests.liveBlocks(), 0u);
  EXPECT_EQ(objects.liveBlocks(), 0u);
  objects.failAt(KtFailingPool::kNever);  // (also clears the counts)
}

// A bundle over several destination sections, each with its own queue updated every frame.
class BundleLoaderSections : public KtBundleFixture {
public:
  // startLoader supplies the syst queue, and each name adds one more that shares its allocator,
  // registry and manager. The loader is given plain pointers, so extra must keep the queues alive
  // while they are registered.
  void startWithSections(const std::vector<const char*>& names) {
    startLoader();
    for (const char* name : names) {
      extra.push_back(std::make_unique<KtDSTBundleSectionQueue>(&queuePool, name, &allocator, &registry, &manager,
                                                                0x20000, 15.0f));
      ASSERT_EQ(loader->registerSectionQueue(extra.back().get()), 0);
    }
  }
  // Updates the extra queues and then syst through frame(). The fixture's own frame() would leave
  // the other sections without updates.
  void frameAll() {
    for (auto& q : extra) q->update();
    frame();
  }
  // Takes the place of finish() when there are extra queues, because run() updates syst alone and
  // loads into other sections would wait until the deadline. If time runs out the answer is
  // kPending. The request is released either way.
  KtErrorCode runAll(KtErrorCode posted) {
    EXPECT_EQ(posted, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (last->getStatus() == KtErr::kPending && std::chrono::steady_clock::now() < end) {
      frameAll();
      (void)last->wait(2);
    }
    const KtErrorCode code = last->getStatus();
    last->release();
    last = nullptr;
    return code;
  }
  // The counterpart of poolsSettle() with every queue updated. The last line checks again, so
  // pools that empty right at the deadline still pass.
  bool settleAll() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
    while (!scenarioPoolsEmpty() && std::chrono::steady_clock::now() < end) {
      frameAll();
      std::this_thread::yield();
    }
    return static_cast<bool>(scenarioPoolsEmpty());
  }
  // Runs before the fixture's destructor, while the loader still exists. Each queue is
  // unregistered before it is freed, so the loader is never left with a pointer to a dead one.
  void TearDown() override {
    for (auto& q : extra) (void)loader->unregisterSectionQueue(q.get());
    extra.clear();
  }
  // Fills the payload with one repeated value, so bytes that land in another section's buffer show
  // up in the comparison.
  static KtBundleAssetDesc payload(const std::string& name, const char* section, size_t bytes, uint8_t fill) {
    KtBundleAssetDesc a = asset(name);
    a.section = section;
    a.data.assign(bytes, fill);
    return a;
  }

  std::vector<std::unique_ptr<KtDSTBundleSectionQueue>> extra;
};

// Lone payloads are read straight into their buffers, the next read starting while one runs;
// a section of several payloads goes through the temporary buffer. Every byte arrives.
TEST_F(BundleLoaderSections, ReadsOfSeveralSectionsOverlapAndEveryPayloadArrives) {
  // Four sections hold one payload each, with different sizes and fill values. The two small
  // assets share syst, which sends them through the temporary buffer.
  std::vector<KtBundleAssetDesc> assets = {payload("a", "aaaa", 300000, 1), payload("b", "bbbb", 200000, 2),
                                           payload("c", "cccc", 100000, 3), payload("d", "dddd", 50000, 4),
                                           asset("s1", "first of two"), asset("s2", "second of two")};
  writeBundle(KtBundleDesc{"several", assets});
  startWithSections({"aaaa", "bbbb", "cccc", "dddd"});
  KtCaptureLog log;
  // Each round unloads again at its end, so the next one repeats the reads from the start.
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(runAll(loader->loadBundle(last, "several")), 0) << log.text();
    for (const KtBundleAssetDesc& a : assets) {
      const KtAssetGuid id = KtAssetGuid::fromU64(a.guid);
      auto* found = static_cast<KtDSTDataBufferAsset*>(manager.findAsset(&id));
      ASSERT_NE(found, nullptr);
      ASSERT_EQ(found->getBuffer()->size, a.data.size());
      EXPECT_EQ(std::memcmp(found->getBuffer()->data, a.data.data(), a.data.size()), 0) << "round " << round;
    }
    ASSERT_EQ(runAll(loader->unloadBundle(last, "several")), 0);
  }
  // Six assets over three rounds make 18 creations.
  ASSERT_EQ(factory.infos.size(), 18u);
  for (size_t i = 0; i < factory.infos.size(); ++i) {  // each info block, read last through the temporary buffer
    // Sections can finish in any order, so entries are matched by guid. created and infos share an
    // index, which ties each info block to its asset.
    const auto named = std::find_if(assets.begin(), assets.end(), [&](const KtBundleAssetDesc& a) { return a.guid == factory.created[i]; });
    ASSERT_NE(named, assets.end());
    EXPECT_EQ(factory.infos[i], std::string(named->info.begin(), named->info.end()));
  }
  EXPECT_TRUE(settleAll());
}

// A section refused while reads into other payloads still run: the load fails only once they
// have ended (their buffers stay until then), with the refusal's code. Bundles under other
// names list their files in other orders, so the refused section comes before, between and
// after the running reads.
TEST_F(BundleLoaderSections, ARefusedSectionWaitsForTheReadsStillRunning) {
  const uint32_t half = KtDSTBundleLoader::kTempLimit / 2 + 64;
  startWithSections({"aaaa", "bbbb", "cccc"});
  KtCaptureLog log;
  for (int i = 0; i < 6; ++i) {
    // The number goes into the asset names as well, so the six bundles share no guids and no load
    // can reuse an earlier asset.
    const std::string name = "refused" + std::to_string(i);
    KtBundleAssetDesc big1 = asset(name + "1"), big2 = asset(name + "2");  // "syst": two payloads, too big
    big1.data.assign(half, 1);
    big2.data.assign(half, 2);
    // The three lone payloads are 1 << 20 bytes, or 1048576, to give their reads time to be
    // running when syst is refused.
    writeBundle(KtBundleDesc{name, {payload(name + "a", "aaaa", 1 << 20, 5), big1, big2,
                                    payload(name + "b", "bbbb", 1 << 20, 6), payload(name + "c", "cccc", 1 << 20, 7)}});
    ASSERT_EQ(runAll(loader->loadBundle(last, name.c_str())), KtErr::kOverflow) << name;
    EXPECT_EQ(loader->isBundleLoaded(name.c_str()), 0);
    // Settled after each bundle, so a buffer still held by one refused load can't be hidden by the
    // next.
    EXPECT_TRUE(settleAll()) << name;
  }
  EXPECT_TRUE(log.contains("exceeds"));
  // This message would mean that a payload was given up while a read into it was still running.
  EXPECT_FALSE(log.contains("goes with a payload read running"));
  EXPECT_TRUE(factory.live.empty());
}

// The fixed step's lockstep: the queue lets the loader settle around each update, so a load takes
// the same frames each time however the loader thread was scheduled (a second thread keeps a core
// busy through the repeats), even with a budget that would stop after one message.
TEST_F(BundleLoader, SettlingBeforeEachUpdateMakesALoadTakeTheSameFramesEveryTime) {
  writeBundle(KtBundleDesc{"common", {asset("tyre", "rubber"), asset("bolt", "zinc")}});
  writeBundle(KtBundleDesc{"kart", {asset("chassis", "steel", {KtBundleBuilder::guidOf("tyre")})}});
  writeDependencies({{"kart", {"common"}}});
  // A budget this small would normally end an update after one message, which makes the frame
  // count depend on how much the loader had posted by then.
  startLoader(0.0001f, true);
  queue->setLockstep(true);
  EXPECT_EQ(loader->settle(1000), 0);  // nothing asked yet: at once

  std::atomic<bool> busy{true};
  std::thread spinner([&busy] {
    while (busy.load(std::memory_order_relaxed)) std::this_thread::yield();
  });
  // Counts bare queue updates until the request completes. It avoids frame(), whose wait on the
  // request would give the loader extra time and blur what settling does alone.
  auto lockstep = [this](bool loading) {
    KtAsyncRequest* request = nullptr;
    EXPECT_EQ(loading ? loader->loadBundle(request, "kart") : loader->unloadBundle(request, "kart"), 0);
    int taken = 0;
    // The cap ends a load that never completes; its status is then still kPending and the check on
    // status fails.
    while (request != nullptr && request->getStatus() == KtErr::kPending && taken < 1000) {
      queue->update();
      ++taken;
    }
    const KtErrorCode status = request != nullptr ? request->getStatus() : KtErr::kFailed;
    if (request != nullptr) request->release();
    EXPECT_EQ(status, 0);
    return taken;
  };
  std::vector<int> loads, unloads;
  for (int run = 0; run < 4; ++run) {
    // Each load is followed by its unload, so all four rounds start with neither bundle loaded and
    // their counts can be compared.
    loads.push_back(lockstep(true));
    unloads.push_back(lockstep(false));
  }
  // Cleared before the join, because the spinner loops until it sees false.
  busy = false;
  spinner.join();
  EXPECT_GT(loads[0], 1);  // a round trip to the queue at least
  // All four counts must equal the first. The exact number is left open, since only its repeating
  // matters.
  EXPECT_EQ(std::count(loads.begin(), loads.end(), loads[0]), 4) << ::testing::PrintToString(loads);
  EXPECT_EQ(std::count(unloads.begin(), unloads.end(), unloads[0]), 4) << ::testing::PrintToString(unloads);
  // Only kart was asked for, so its last unload must have taken the dependency along.
  EXPECT_EQ(loader->isBundleLoaded("common"), 0);
  EXPECT_TRUE(poolsSettle());
}

TEST_F(BundleLoader, ALoaderThatWasNeverStartedSettlesAtOnce) {
  KtDSTBundleLoader idle("bundleLoader", &tempPool, &objects, &requests, &storage, true, "bundles/");
  ASSERT_TRUE(idle.isValid());
  // With a wait of zero the answer has to come without help from a loader thread, and 0 means
  // settled, not timed out.
  EXPECT_EQ(idle.settle(0), 0);
}
