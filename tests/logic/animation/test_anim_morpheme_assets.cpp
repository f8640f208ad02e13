// Morpheme network and animation assets over the animation kit: bundle objects shared through the
// kit's registry, animation ids to assets, animations prepared once on request, load faults.
#include "logic/animation/kt_anim_morpheme_assets.h"

#include "base/core/memory/kt_memory_system.h"
#include "kt_anim_kit_builder.h"
#include "platform/host/kt_anim_kit.h"
#include "platform/host/kt_anim_kit_network.h"
#include "storage/asset/kt_dst_asset_manager.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs the network and animation factories against a started animation kit, with payloads built in
// memory, and watches what they leave in the kit's object registry. The fixture starts the kit on
// malloc-backed hooks, registers a "test" animation format that counts its prepare and unprepare
// calls, and notes the object count. A test then feeds a payload through the network factory,
// looks at the resulting asset, and destroys what it created. TearDown compares the object count
// before it stops the kit, so an object left registered fails the test that left it.
KtIAllocPool& heap() { return KtMemorySystem::getDefault(); }

void* hookAlloc(uint64_t size) { return std::malloc(size); }
// std::aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded up
// first: 130 bytes at alignment 128 become (130 + 127) / 128 * 128 = 256.
void* hookAllocAligned(uint64_t size, uint32_t a) { return std::aligned_alloc(a, (size + a - 1) / a * a); }
void hookFree(void* block) { std::free(block); }
void* hookCopy(void* to, const void* from, uint64_t size) { return std::memcpy(to, from, size); }
uint64_t hookUsable(void*) { return 0; }

namespace B = KtAnimKitBuilder;

// One node "Root|Idle" playing animation 100, no message, control or transition.
std::vector<uint8_t> definition() { return B::definition({{"Root|Idle", 100}}, {}, {}, {}); }

// "idle" is animation 100 of format "test", asset {5, 0}.
const std::vector<B::Animation> kAnimations = {{"idle", 100, "test", 5}};
std::vector<uint8_t> lookup() { return B::lookup(kAnimations); }

using Entry = B::Entry;

// The payload of network "dancer" in a 128-byte aligned buffer, as the loader hands it over.
struct Payload {
  alignas(128) uint8_t bytes[2048] = {};
  uint32_t size = 0;
  explicit Payload(const std::vector<Entry>& entries) {
    const std::vector<uint8_t> p = B::payload("dancer", kAnimations, B::bundle(entries));
    std::memcpy(bytes, p.data(), p.size());
    size = uint32_t(p.size());
  }
};

// Global because the format's callbacks are captureless lambdas and cannot reach the fixture.
// SetUp sets both back to zero, so counts do not carry over between tests.
int g_prepared = 0;
int g_unprepared = 0;

struct MorphemeAssets : testing::Test {
  void SetUp() override {
    ASSERT_EQ(KtAnimKit::start({hookAlloc, hookAllocAligned, hookAlloc, hookFree, hookCopy, hookCopy, hookUsable}), 0);
    // The product with zero turns the counted call into the success code 0, whatever the count has
    // reached.
    ASSERT_EQ(KtAnimKit::registerAnimationFormat({"test", [](void*) { return KtErrorCode{++g_prepared * 0}; },
                                                  [](void*) { ++g_unprepared; }}),
              0);
    g_prepared = g_unprepared = 0;
    // The baseline is taken once the kit runs and the format is registered, so TearDown compares
    // just what the test itself added.
    objectsBefore = KtAnimKit::getObjectCount();
  }
  void TearDown() override {
    // Must come before the kit stops, while the registry still holds what the test left in it.
    EXPECT_EQ(KtAnimKit::getObjectCount(), objectsBefore) << "the registry back where it was";
    KtAnimKit::unregisterAnimationFormat("test");
    KtAnimKit::stop();
  }
  KtDSTAsset* create(KtDSTAssetFactory& factory, Payload& p) {
    // The buffer points into p instead of owning a copy, so the callers keep the Payload alive for
    // as long as they use the asset.
    KtDSTDataBuffer data{p.bytes, p.size};
    return factory.createAsset(&data, nullptr, nullptr, nullptr);
  }
  uint32_t objectsBefore = 0;
  KtDSTAssetManager assets{&heap(), 16};
  // Takes the address of assets, which is declared above it and therefore constructed earlier and
  // destroyed later. These members exist before SetUp starts the kit and outlive TearDown.
  KtAnimMorphemeNetworkFactory networks{&heap(), &assets};
  KtAnimMorphemeAnimationFactory animations{&heap()};
};

TEST_F(MorphemeAssets, AnimationRequestsFindTheirAssetByIdAndPrepareItOnce) {
  // Stands in for animation data. Its address is what matters: a request for animation 100 must
  // hand back this very pointer.
  int clip = 0;
  KtDSTDataBuffer clipData{&clip, 4};
  KtDSTAsset* anim = animations.createAsset(&clipData, nullptr, nullptr, nullptr);
  const KtAssetGuid guid{5, 0};
  // The animation is published before the network is created, because the network resolves it
  // while loading. Created the other way round, the count of 1 checked below would not be reached
  // at that point.
  ASSERT_EQ(assets.addAsset(&guid, 0, anim, nullptr), 0);
  // The third entry has type 7 and three arbitrary bytes. The bundle is still accepted with it,
  // unlike the type 3 entry in the table of refusals further down.
  Payload p({{KtAnimKit::kTypeNetworkDefinition, 1, definition()}, {KtAnimKit::kTypeAnimationLookup, 2, lookup()},
             {7, 3, {1, 2, 3}}});
  auto* first = static_cast<KtAnimMorphemeNetworkAsset*>(create(networks, p));
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->networkName, "dancer");
  EXPECT_NE(first->networkDefinition, nullptr);
  KtAssetGuid found;
  // Id 100 goes through the lookup to guid {5, 0}, the key the animation was added under. Id 101
  // is not in the lookup and gives kNotFound here and null from requestAnimation.
  ASSERT_EQ(first->findAnimationGuid(100, &found), 0);
  EXPECT_EQ(found, guid);
  EXPECT_EQ(first->findAnimationGuid(101, &found), KtErr::kNotFound);
  EXPECT_EQ(g_prepared, 1) << "resolved while loading";
  EXPECT_EQ(KtAnimMorphemeNetworkAsset::requestAnimation(100, first), &clip);
  EXPECT_EQ(KtAnimMorphemeNetworkAsset::requestAnimation(101, first), nullptr);
  EXPECT_EQ(g_prepared, 1) << "prepared once";
  // The network goes first, since it resolved the animation. The animation then leaves the manager
  // before it is destroyed, so the manager does not keep an entry for a dead asset.
  networks.destroyAsset(first, nullptr);
  KtDSTAssetManager::Entry removed;
  EXPECT_EQ(assets.removeAsset(&guid, removed), 1);
  animations.destroyAsset(anim, nullptr);
  EXPECT_EQ(g_unprepared, 1);
}

TEST_F(MorphemeAssets, AnObjectSharedByTwoNetworkAssetsLivesUntilBothUnload) {
  // Both assets are created from this one payload, so both bundles carry object id 41 and the
  // second load must find the object the first one registered.
  Payload p({{KtAnimKit::kTypeNetworkDefinition, 41, definition()}});
  KtCaptureLog log;  // the animation is not published: requests answer null
  KtDSTAsset* first = create(networks, p);
  KtDSTAsset* second = create(networks, p);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const void* shared = static_cast<KtAnimMorphemeNetworkAsset*>(first)->networkDefinition;
  EXPECT_EQ(static_cast<KtAnimMorphemeNetworkAsset*>(second)->networkDefinition, shared);
  networks.destroyAsset(first, nullptr);
  // The pointer is compared, not just checked for null: the object must survive in place, because
  // the second asset still points at it.
  EXPECT_EQ(KtAnimKit::findObject(41), shared);
  networks.destroyAsset(second, nullptr);
  EXPECT_EQ(KtAnimKit::findObject(41), nullptr);
}

TEST_F(MorphemeAssets, BundlesTheKitCannotTakeAreRefusedWith22AndLeaveNothingBehind) {
  std::vector<uint8_t> badDefinition = definition();
  badDefinition[4] = 0;  // no node
  const std::pair<const char*, std::vector<Entry>> cases[] = {
      {"a type without a prepare function", {{KtAnimKit::kTypeNetworkDefinition, 1, definition()}, {3, 2, {1, 2}}}},
      {"a definition that does not hold", {{KtAnimKit::kTypeNetworkDefinition, 1, badDefinition}}},
      {"a lookup that does not hold", {{KtAnimKit::kTypeAnimationLookup, 2, {1, 2, 3, 4}}}},
  };
  for (const auto& [what, entries] : cases) {
    Payload p(entries);
    KtCaptureLog log;
    // createAsset reports failure just by returning null, so the error code is read from this
    // scope. A fresh scope and log for each case keep one case's error from passing for the next
    // one's.
    KtErrorScope scope;
    EXPECT_EQ(create(networks, p), nullptr) << what;
    EXPECT_EQ(scope.code, KtErr::kInvalid) << what;
    // Checked inside the loop to name the case that leaks. The first case matters most, as its
    // valid definition comes before the entry that is refused.
    EXPECT_EQ(KtAnimKit::getObjectCount(), objectsBefore) << what;
  }
  Payload past({{KtAnimKit::kTypeNetworkDefinition, 1, definition()}});
  // 65535 bytes is far more than the whole 2048-byte buffer, so the entry must end past its
  // bundle.
  const uint32_t huge = 0xFFFF;
  std::memcpy(past.bytes + 128 + 16, &huge, 4);  // the entry's size, the bundle starting at 128
  KtCaptureLog log;
  EXPECT_EQ(create(networks, past), nullptr) << "an entry past the bundle";
  EXPECT_TRUE(log.contains("animation kit"));
  Payload cut({{KtAnimKit::kTypeNetworkDefinition, 1, definition()}});
  // The bytes stay as they are and just the reported size shrinks, so the bundle's stated end lies
  // two bytes past the payload.
  cut.size -= 2;
  EXPECT_EQ(create(networks, cut), nullptr) << "a bundle past the payload";
  EXPECT_TRUE(log.contains("morpheme network"));
}

} // namespace
