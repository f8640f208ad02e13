// The platform user layer of this platform: one always signed-in local user, listeners told of
// the active user, an empty player list, empty identities, the presence stack and the identity
// cache that never takes a record.
#include "online/kt_platform_identity.h"
#include "online/kt_platform_player_list.h"
#include "online/kt_platform_user.h"
#include "online/kt_platform_user_listener.h"
#include "online/kt_platform_user_manager.h"
#include "online/kt_presence_stack.h"
#include "online/kt_vyrnet_identity_cache.h"

#include "base/core/memory/kt_memory_system.h"
#include "support/kt_capture_log.h"
#include "support/kt_failing_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records every call as one short line.
struct Heard : KtPlatformUserListener {
  Heard(KtIAllocPool* pool, KtPlatformUserManager* manager) : KtPlatformUserListener(pool, manager) {}
  void onActiveUserChanged(KtPlatformUser* user) override {
    KtPlatformUserListener::onActiveUserChanged(user);
    calls.push_back(user != nullptr ? "active user" : "active none");
  }
  void onUserSignedIn(KtPlatformUser*) override { calls.push_back("signed in"); }
  void onUserSignedOut(KtPlatformUser*) override { calls.push_back("signed out"); }
  void onUserSlotChanged(uint32_t, KtPlatformUser*) override { calls.push_back("slot"); }
  void onUserStateChanged(KtPlatformUser*, uint32_t, uint32_t) override { calls.push_back("state"); }
  std::vector<std::string> calls;
};

struct PlatformUsers : ::testing::Test {
  PlatformUsers() : pool(KtMemorySystem::getDefault()) {}
  ~PlatformUsers() override { EXPECT_TRUE(ktPoolIsEmpty(pool)); }
  KtFailingPool pool;
};

TEST_F(PlatformUsers, SettingTheActiveUserTellsEveryListenerOnceAndUpdateTellsNobody) {
  KtPlatformUserManager users(&pool);
  Heard a(&pool, &users), b(&pool, &users);
  EXPECT_EQ(nullptr, users.getActiveUser());
  users.setActiveUser(5);  // any index above 0 is slot 0
  EXPECT_EQ(0, users.getActiveIndex());
  ASSERT_NE(nullptr, users.getActiveUser());
  EXPECT_EQ(std::vector<std::string>{"active user"}, a.calls);
  EXPECT_EQ(std::vector<std::string>{"active user"}, b.calls);
  EXPECT_EQ(users.getActiveUser(), a.getActiveUser());
  users.setActiveUser(0);  // the same slot: nobody hears
  for (int i = 0; i < 3; ++i) users.update();  // the local user stays signed in
  EXPECT_EQ(1u, a.calls.size());
  users.setActiveUser(-3);
  EXPECT_EQ(nullptr, users.getActiveUser());
  EXPECT_EQ("active none", b.calls.back());
  EXPECT_EQ(nullptr, b.getActiveUser());
}

TEST_F(PlatformUsers, TheLocalUserIsSignedInWithAFixedNameAndAnEmptyIdentity) {
  KtPlatformUserManager users(&pool);
  KtPlatformUser* user = users.getUser(0);
  ASSERT_NE(nullptr, user);
  EXPECT_EQ(nullptr, users.getUser(1));
  EXPECT_EQ(nullptr, users.getUser(-1));
  EXPECT_EQ(4u, user->getState());
  EXPECT_EQ(1u, user->isSignedIn());
  char name[32] = "x";
  EXPECT_EQ(0u, user->getName(name, sizeof(name)));
  EXPECT_EQ(15u, std::string(name).size());
  char cut[5];
  EXPECT_EQ(0u, user->getName(cut, sizeof(cut)));
  EXPECT_EQ(std::string(name, 4), cut);
  char untouched = 'q';
  EXPECT_EQ(0u, user->getName(&untouched, 0));
  EXPECT_EQ('q', untouched);
  KtPlatformIdentity identity;
  user->getIdentity(identity);
  EXPECT_EQ(0u, identity.isValid());
  KtPlatformUser* list[2] = {};
  EXPECT_EQ(1u, users.getUsers(list, 2));
  EXPECT_EQ(user, list[0]);
  EXPECT_EQ(1u, users.getUsers(nullptr, 0));
}

TEST_F(PlatformUsers, ListenerRegistrationAnswersOneTwiceTwelvePastTwelveAndTwoForAStranger) {
  KtCaptureLog log;
  KtPlatformUserManager users(&pool);
  std::vector<std::unique_ptr<Heard>> listeners;
  for (uint32_t i = 0; i < KtPlatformUserManager::kMaxListeners; ++i) listeners.push_back(std::make_unique<Heard>(&pool, &users));
  EXPECT_EQ(12u, users.getListenerCount());
  EXPECT_EQ(1, users.addListener(listeners[3].get()));
  Heard extra(&pool, nullptr);
  EXPECT_EQ(12, users.addListener(&extra));
  EXPECT_EQ(2, users.removeListener(&extra));
  Heard refused(&pool, &users);  // the thirteenth stays unregistered, logged
  EXPECT_TRUE(log.contains("could not register"));
  // removal keeps the order of the rest: the last one is still told last
  EXPECT_EQ(0, users.removeListener(listeners[0].get()));
  users.setActiveUser(0);
  EXPECT_TRUE(listeners[0]->calls.empty());
  EXPECT_TRUE(refused.calls.empty());
  EXPECT_EQ(1u, listeners[11]->calls.size());
  listeners.clear();  // each leaves as it goes
  EXPECT_EQ(0u, users.getListenerCount());
}

TEST_F(PlatformUsers, NoRoomForTheLocalUserLeavesTheSlotEmpty) {
  KtCaptureLog log;
  pool.failAt(1);  // the listener list first, then the user
  KtPlatformUserManager users(&pool);
  EXPECT_EQ(nullptr, users.getUser(0));
  Heard a(&pool, &users);
  users.setActiveUser(0);
  EXPECT_EQ(std::vector<std::string>{"active none"}, a.calls);
  users.update();
  EXPECT_TRUE(log.contains("no room for the local user"));
}

struct CountingObserver : KtPlatformPlayerListObserver {
  void onPlayerListChanged() override { ++told; }
  int told = 0;
};

TEST_F(PlatformUsers, ThePlayerListIsEmptyAndTellsItsObserversOnceAfterAUserChange) {
  KtPlatformUserManager users(&pool);
  KtPlatformPlayerList players(&pool, &users);
  CountingObserver observer;
  ASSERT_EQ(0, players.addObserver(&observer));
  EXPECT_EQ(1, players.addObserver(&observer));
  EXPECT_EQ(6u, players.query().kind);
  EXPECT_EQ(0u, players.getCountUpTo(0, 50));
  EXPECT_EQ(1, observer.told);  // dirty from the start
  EXPECT_EQ(0u, players.getCount());
  EXPECT_EQ(1, observer.told);
  users.setActiveUser(0);
  EXPECT_TRUE(players.isDirty());
  EXPECT_EQ(0u, players.getCountUpTo(0, -4));
  EXPECT_EQ(2, observer.told);
  char name[17] = "keep";
  EXPECT_EQ(0u, players.getName(0, name, sizeof(name)));
  EXPECT_EQ(0u, players.getName(-1, name, sizeof(name)));
  EXPECT_EQ(0u, players.findName(KtPlatformIdentity(), name, sizeof(name)));
  EXPECT_STREQ("keep", name);
  KtVector<KtPlatformIdentity> identities(&pool);
  ASSERT_EQ(0, identities.setCapacity(1, KtVector<KtPlatformIdentity>::kUnbounded));
  ASSERT_EQ(0, identities.append(KtPlatformIdentity()));
  EXPECT_EQ(0, players.getIdentities(identities));
  EXPECT_EQ(0u, identities.count());
  identities.clear();
  players.removeObserver(&observer);
}

// A bit writer and reader that count what passes through them.
struct CountingBits {
  uint32_t bits = 0;
};

TEST(PlatformIdentity, AnEmptyIdentityEqualsNothingAndAddsNoBits) {
  KtPlatformIdentity a, b;
  EXPECT_EQ(0u, a.isEqual(b));
  EXPECT_EQ(0u, a.isEqual(a));
  EXPECT_EQ(0u, a.isLess(b));
  EXPECT_EQ(0u, b.isLess(a));
  EXPECT_EQ(0u, a.isPictureReady());
  EXPECT_EQ(0u, a.isValid() + a.isLocal() + a.getHash() + a.getPlatformId());
  CountingBits writer, reader;
  EXPECT_EQ(1u, a.writeBits(writer));
  EXPECT_EQ(0u, writer.bits);
  EXPECT_EQ(0u, b.readBits(reader));
  EXPECT_EQ(0u, reader.bits);
}

TEST(PresenceStack, HoldsTenIdsAndRefusesTheEleventh) {
  KtPresenceStack stack(&KtMemorySystem::getDefault());
  EXPECT_EQ(KtPresenceStack::kNone, stack.getCurrent());
  EXPECT_EQ(2, stack.pop());
  for (uint32_t id = 0; id < KtPresenceStack::kMaxIds; ++id) ASSERT_EQ(0, stack.push(id + 1));
  EXPECT_EQ(12, stack.push(99));
  EXPECT_EQ(10, stack.getCurrent());
  EXPECT_EQ(0, stack.pop());
  EXPECT_EQ(9, stack.getCurrent());
  while (stack.getCount() > 0) ASSERT_EQ(0, stack.pop());
  EXPECT_EQ(KtPresenceStack::kNone, stack.getCurrent());
}

// A platform's identity that carries a number, for the cache's add path.
struct NumberedInner : KtPlatformIdentity::Inner {
  explicit NumberedInner(uint32_t n) : number(n) {}
  uint32_t isValid() const override { return 1; }
  uint32_t isEqual(const Inner& other) const override { return number == static_cast<const NumberedInner&>(other).number; }
  uint32_t isLess(const Inner& other) const override { return number < static_cast<const NumberedInner&>(other).number; }
  uint32_t number;
};

KtVyrnetIdentityRecord recordWithId(uint64_t id) {
  KtVyrnetIdentityRecord record;
  record.id = id;
  record.value = id * 10;
  return record;
}

TEST_F(PlatformUsers, TheIdentityCacheRefusesEveryRecordOfThisPlatform) {
  KtVyrnetIdentityCache cache(&pool, nullptr);
  const KtPlatformIdentity empty;
  EXPECT_EQ(13, cache.add(empty, recordWithId(7)));
  EXPECT_EQ(22, cache.add(empty, recordWithId(0)));
  EXPECT_EQ(0u, cache.getCount());
  KtVyrnetIdentityRecord out = recordWithId(5);
  EXPECT_EQ(22, cache.lookup(empty, out));
  EXPECT_EQ(0u, out.id);
  EXPECT_EQ(0u, cache.findById(7).id);
  KtPlatformUserManager users(&pool);
  EXPECT_EQ(0u, cache.findForUser(*users.getUser(0)).id);
}

TEST_F(PlatformUsers, APlatformWithIdentitiesKeepsTheTwentyFourLastUsedRecords) {
  std::vector<std::unique_ptr<NumberedInner>> inners;
  auto key = [&](uint32_t n) {
    inners.push_back(std::make_unique<NumberedInner>(n));
    return KtPlatformIdentity(inners.back().get());
  };
  KtVyrnetIdentityCache cache(&pool, nullptr);
  for (uint32_t n = 1; n <= 24; ++n) ASSERT_EQ(0, cache.add(key(n), recordWithId(n)));
  EXPECT_EQ(37, cache.add(key(3), recordWithId(3)));
  EXPECT_EQ(0, cache.add(key(3), recordWithId((1ull << 63) | 3)));  // another id replaces it
  KtVyrnetIdentityRecord out;
  EXPECT_EQ(1, cache.lookup(key(3), out));
  EXPECT_EQ(22, cache.lookup(key(4), out));
  EXPECT_EQ(2u, cache.findById(2).id);  // 1 is now the oldest
  ASSERT_EQ(0, cache.add(key(30), recordWithId(30)));
  EXPECT_EQ(24u, cache.getCount());
  EXPECT_EQ(0u, cache.find(key(1)).id);
  EXPECT_EQ(2u, cache.find(key(2)).id);
  EXPECT_EQ(30u, cache.find(key(30)).id);
}

} // namespace
