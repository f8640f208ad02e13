// The gamer-picture slots and their fetch queue over this platform's empty identities, and the
// slots' render-side textures through the command channel.
#include "network/gamer_pic_texture_interface.h"

#include "framework/player.h"
#include "network/network_bit_reader.h"
#include "network/network_bit_writer.h"

#include "base/core/memory/kt_memory_system.h"
#include "online/kt_platform_user_manager.h"
#include "render/kt_rn_command_channel.h"
#include "render/kt_rn_command_processor.h"
#include "render/kt_rn_services.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// The channel of the tests: every posted command kind, by proxy.
class RecordingChannel : public KtRnCommandChannel {
public:
  RecordingChannel() : KtRnCommandChannel(&KtMemorySystem::getDefault(), 64, 65536) {}
  KtRnProxyObject* createProxy(const KtObjectTypeInfo* type) override {
    KtRnProxyObject* proxy = KtRnCommandChannel::createProxy(type);
    if (proxy != nullptr) proxyTypes.push_back(type);
    return proxy;
  }
  // The kind is noted under its proxy before the base posts it, so each list keeps the posting
  // order and also holds a command the base could not post.
  void* postCommand(uint32_t kind, KtRnProxyObject* proxy, uint32_t payloadSize) override {
    kinds[proxy].push_back(kind);
    return KtRnCommandChannel::postCommand(kind, proxy, payloadSize);
  }
  std::vector<const KtObjectTypeInfo*> proxyTypes;
  std::map<KtRnProxyObject*, std::vector<uint32_t>> kinds;
};

// A platform identity equal to every other of its number.
struct NumberedInner : KtPlatformIdentity::Inner {
  explicit NumberedInner(uint32_t n) : number(n) {}
  uint32_t isValid() const override { return 1; }
  // The cast is unchecked, so both sides must be NumberedInner. Two objects with number 7 are
  // equal although their addresses differ.
  uint32_t isEqual(const Inner& other) const override { return number == static_cast<const NumberedInner&>(other).number; }
  uint32_t number;
};

// Shared setup of the slot tests. Each update() is called by hand, so a test can look at the slot
// states between two steps.
struct GamerPictures : ::testing::Test {
  GamerPictures() : pool(KtMemorySystem::getDefault()), users(&KtMemorySystem::getDefault()) {}
  ~GamerPictures() override {
    // The members are destroyed only after this body, so pictures is dropped here first; otherwise
    // whatever it still holds from the pool would fail the check.
    pictures.reset();
    EXPECT_TRUE(ktPoolIsEmpty(pool));
  }
  void SetUp() override {
    pictures = std::make_unique<GamerPicTextureInterface>(&channel);
    // Started here and not in the constructor, because a fatal assertion returns from its
    // function, which googletest allows in SetUp but not in a constructor.
    ASSERT_EQ(pictures->start(&pool, nullptr, &services), 0);
  }
  Player& local(uint32_t index, int32_t user) {
    // Players live on the heap, so a reference handed out earlier stays valid when the vector
    // grows. The index need not match the position in the vector: local(3, -1) is the third player
    // made in the first test.
    players.push_back(std::make_unique<Player>());
    players.back()->allIndex = index;
    players.back()->userIndex = user;
    return *players.back();
  }
  Player& remote(uint32_t index, uint32_t networkId) {
    Player& player = local(index, -1);
    player.remote = 1;
    player.kind = Player::kRemote;
    player.networkId = networkId;
    return player;
  }
  // One update: the slot rules over every player made, then the queue's step.
  void update() {
    std::vector<Player*> list;
    for (auto& p : players) list.push_back(p.get());
    // The rules come before the fetcher's step, and a counted slot needs two updates to get into
    // the queue: it is wanted after the first and queued after the second.
    pictures->applySlotRules(list.data(), static_cast<uint32_t>(list.size()), &users, nullptr);
    pictures->stepFetcher();
  }
  std::vector<uint32_t> states() const {
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < GamerPicTextureInterface::kSlotCount; ++i) out.push_back(pictures->slot(i).state);
    return out;
  }

  KtFailingPool pool;
  KtPlatformUserManager users;
  RecordingChannel channel;
  KtRnServices services{&KtMemorySystem::getDefault(), 8};
  std::unique_ptr<GamerPicTextureInterface> pictures;
  std::vector<std::unique_ptr<Player>> players;
};

TEST_F(GamerPictures, CountedSlotsGoWantedThenQueuedAndTheFirstRequestStaysCurrent) {
  local(0, 0);
  local(1, 0);
  local(3, -1);  // no platform user: not counted
  local(4, 1);   // the platform has no user 1
  update();
  EXPECT_EQ(kGamerPicWanted, pictures->slot(0).state);
  EXPECT_EQ(kGamerPicWanted, pictures->slot(1).state);
  EXPECT_EQ(1u, pictures->slot(1).playerIndex);
  EXPECT_EQ(kGamerPicIdle, pictures->slot(3).state);
  EXPECT_EQ(kGamerPicIdle, pictures->slot(4).state);
  update();
  EXPECT_EQ(kGamerPicQueued, pictures->slot(0).state);
  EXPECT_EQ(kGamerPicQueued, pictures->slot(1).state);
  GamerPicFetcher& fetcher = *pictures->fetcher();
  ASSERT_NE(nullptr, fetcher.current());
  EXPECT_EQ(0u, fetcher.current()->slot);
  // Slots 0 and 1 both belong to user 0 and still make two requests: empty identities are not
  // merged the way the equal numbered ones are in TwoSlotsWithEqualIdentitiesQueueOneRequest.
  EXPECT_EQ(1u, fetcher.waitingCount());
  // no picture ever comes: the first request stays current for good, the other waits
  for (int i = 0; i < 50; ++i) update();
  EXPECT_EQ(0u, fetcher.current()->slot);
  EXPECT_EQ(1u, fetcher.waitingCount());
  EXPECT_EQ(kGamerPicQueued, pictures->slot(0).state);
}

TEST_F(GamerPictures, ANetworkPlayerOutsideTheSessionAndSlotTwelveAreLeftAlone) {
  remote(2, 5);  // no session lists peer 5
  local(12, 0);  // slot 12 is disabled
  local(20, 0);  // past the slots
  // Taken before the first update. A counted slot is wanted after one update and queued after two,
  // so three updates are enough to show a slot that moved.
  std::vector<uint32_t> before = states();
  for (int i = 0; i < 3; ++i) update();
  EXPECT_EQ(before, states());
  EXPECT_EQ(kGamerPicDisabled, pictures->slot(12).state);
  EXPECT_EQ(nullptr, pictures->fetcher()->current());
}

TEST_F(GamerPictures, TwoSlotsWithEqualIdentitiesQueueOneRequest) {
  NumberedInner same(7);
  pictures->setSlotIdentity(0, KtPlatformIdentity(&same));
  pictures->setSlotIdentity(1, KtPlatformIdentity(&same));
  local(0, 0);
  local(1, 0);
  update();
  update();
  EXPECT_EQ(kGamerPicQueued, pictures->slot(0).state);
  EXPECT_EQ(kGamerPicQueued, pictures->slot(1).state);
  ASSERT_NE(nullptr, pictures->fetcher()->current());
  // One request in total, the current one: both slots are queued, but they share it instead of
  // each adding their own.
  EXPECT_EQ(0u, pictures->fetcher()->waitingCount());
}

TEST_F(GamerPictures, AFetchEndsByItsResultAndACancelledOneGoesBackToIdle) {
  NumberedInner one(1), two(2);
  pictures->setSlotIdentity(0, KtPlatformIdentity(&one));
  pictures->setSlotIdentity(1, KtPlatformIdentity(&two));
  local(0, 0);
  local(1, 0);
  update();
  update();
  GamerPicFetcher& fetcher = *pictures->fetcher();
  // the platform's picture service fills the buffer
  static const uint32_t rows[4] = {1, 2, 3, 4};
  // The test plays the service: it sets the rows, then the stage, and the next step finds the
  // finished task. The array is static, so it stays readable until the fixture has torn the slots
  // down.
  fetcher.task().picture.rows = rows;
  fetcher.task().stage = GamerPicFetchTask::kPictureAvailable;
  update();
  EXPECT_EQ(kGamerPicFetched, pictures->slot(0).state);
  ASSERT_NE(nullptr, fetcher.current());
  // The step that ends slot 0's request also makes the waiting one current, with no further update
  // needed.
  EXPECT_EQ(1u, fetcher.current()->slot);
  // Cancelling the current request only marks its task. The request stays current until the task
  // ends, and then the slot returns to idle although a picture arrived.
  fetcher.cancel(KtPlatformIdentity(&two));
  EXPECT_TRUE(fetcher.task().cancelled);
  fetcher.task().picture.rows = rows;
  fetcher.task().stage = GamerPicFetchTask::kPictureAvailable;
  pictures->stepFetcher();
  EXPECT_EQ(kGamerPicIdle, pictures->slot(1).state);
  EXPECT_EQ(nullptr, fetcher.current());
  // with nothing current a cancel takes the waiting requests of that identity
  ASSERT_EQ(0, fetcher.queue(KtPlatformIdentity(&two), 1));
  // The repeat reports success but adds nothing: two calls for the same identity and slot leave
  // one waiting request.
  ASSERT_EQ(0, fetcher.queue(KtPlatformIdentity(&two), 1));
  EXPECT_EQ(1u, fetcher.waitingCount());
  fetcher.cancel(KtPlatformIdentity(&two));
  EXPECT_EQ(0u, fetcher.waitingCount());
}

TEST(GamerPictureTextures, TheThirteenProxiesAreCreatedAndReleasedThroughTheChannel) {
  RecordingChannel channel;
  KtRnServices services{&KtMemorySystem::getDefault(), 8};
  KtRnCommandProcessor processor{&channel, &services};
  {
    GamerPicTextureInterface pictures(&channel);
    ASSERT_EQ(pictures.start(&KtMemorySystem::getDefault(), nullptr, &services), 0);
    EXPECT_NE(nullptr, services.findFactory(&GamerPicTextureInterface::s_typeInfo));
    ASSERT_EQ(13u, channel.proxyTypes.size());
    for (const KtObjectTypeInfo* type : channel.proxyTypes) EXPECT_EQ(&GamerPicTextureInterface::s_typeInfo, type);
    // the render side makes each slot's upload object
    channel.queue().swap();
    processor.processCommands();
    for (uint32_t i = 0; i < GamerPicTextureInterface::kSlotCount; ++i)
      EXPECT_NE(nullptr, pictures.slot(i).texture->proxy()->renderObject) << i;
    ASSERT_EQ(pictures.shutdown(), 0);  // the factory goes, and the uploads it made with it
  }
  channel.queue().swap();
  processor.processCommands();  // the releases find no factory: only the proxies go back
  processor.destroyDeferred();
  EXPECT_EQ(13u, channel.kinds.size());
  // Two commands per proxy, kind 0 first and kind 1 second: a missing, repeated or swapped command
  // makes the list differ.
  for (const auto& [proxy, kinds] : channel.kinds) EXPECT_EQ((std::vector<uint32_t>{0, 1}), kinds);
  EXPECT_EQ(nullptr, services.findFactory(&GamerPicTextureInterface::s_typeInfo));
}

TEST(GamerPictureIdentities, AnEmptyIdentityAddsNoBitsToANetworkMessage) {
  uint8_t bytes[8] = {};
  NetworkBitWriter writer;
  writer.init(bytes, sizeof(bytes));
  ASSERT_TRUE(writer.writeRanged(5, 8));
  const uint32_t before = writer.getPosition();
  EXPECT_EQ(1u, KtPlatformIdentity().writeBits(writer));
  EXPECT_EQ(before, writer.getPosition());
  NetworkBitReader reader;
  reader.init(bytes, sizeof(bytes));
  KtPlatformIdentity read;
  // The empty read reports 0 where the write reported 1, and it takes no bits even though the
  // buffer holds the ranged value written above.
  EXPECT_EQ(0u, read.readBits(reader));
  EXPECT_EQ(0u, reader.getPosition());
}

} // namespace
