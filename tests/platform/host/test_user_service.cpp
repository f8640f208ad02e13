// The platform user service: the host's signed-in slots and events, and the null variant that
// has no users.
#include "platform/host/kt_user_service.h"

#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Checks user services made by name: the host variant keeps slots, an active user and a listener,
// the null variant refuses changes and raises nothing, and an unknown name gives nullptr. Events
// keeps a count and the last arguments, so a test can see whether an event arrived and with what.
// The return value of raiseUserEvent tells whether a listener received it.
struct Events {
  int32_t count = 0, user = 0, kind = 0, state = 0;
  void on(int32_t u, int32_t k, int32_t s) { ++count, user = u, kind = k, state = s; }
};
} // namespace

TEST(UserService, TheHostKeepsItsSlotsAndHandsEventsToItsListener) {
  std::unique_ptr<KtUserService> users(KtUserService::create("host"));
  ASSERT_NE(users, nullptr);
  EXPECT_EQ(users->getActiveUser(), KtUserService::kNoUser);
  EXPECT_EQ(users->setActiveUser(1), 0);
  EXPECT_EQ(users->getActiveUser(), 1);
  // A slot that was never set answers its own index as its user.
  EXPECT_EQ(users->getUser(2), 2);
  EXPECT_EQ(users->setUser(2, 77), 0);
  EXPECT_EQ(users->getUser(2), 77);
  EXPECT_FALSE(users->raiseUserEvent(77, 4, 2));  // nobody listens yet
  Events events;
  users->setListener(KtUserService::Listener::fromMember(&events, &Events::on));
  EXPECT_TRUE(users->raiseUserEvent(77, 4, 2));
  // One and not two: the event raised before there was a listener was dropped, not kept for later.
  EXPECT_EQ(events.count, 1);
  EXPECT_EQ(events.user, 77);
  EXPECT_EQ(events.kind, 4);
  EXPECT_EQ(events.state, 2);
  users->clearListener();
  EXPECT_FALSE(users->raiseUserEvent(77, 4, 2));
  EXPECT_EQ(events.count, 1);
}

TEST(UserService, SlotsOutsideTheRangeAreRefusedWithALogLine) {
  std::unique_ptr<KtUserService> users(KtUserService::create("host"));
  KtCaptureLog log;
  // The values just outside each end of the range. The log text below spells out 4, so it has to
  // change together with kMaxUsers.
  for (int32_t slot : {-1, KtUserService::kMaxUsers}) {
    EXPECT_EQ(users->setActiveUser(slot), KtErr::kInvalid);
    EXPECT_EQ(users->setUser(slot, 5), KtErr::kInvalid);
    // getUser has no error code to give, so a bad slot reads as kNoUser.
    EXPECT_EQ(users->getUser(slot), KtUserService::kNoUser);
  }
  EXPECT_TRUE(log.contains("No user slot 4 to make active"));
  EXPECT_EQ(users->getActiveUser(), KtUserService::kNoUser);
}

TEST(UserService, TheNullVariantHasNoUsersAndRaisesNothing) {
  std::unique_ptr<KtUserService> users(KtUserService::create("null"));
  ASSERT_NE(users, nullptr);
  EXPECT_TRUE(users->isNull());
  EXPECT_EQ(users->setActiveUser(0), KtErr::kInvalid);
  EXPECT_EQ(users->setUser(0, 3), KtErr::kInvalid);
  EXPECT_EQ(users->getUser(0), KtUserService::kNoUser);
  Events events;
  users->setListener(KtUserService::Listener::fromMember(&events, &Events::on));
  EXPECT_FALSE(users->raiseUserEvent(0, 4, 2));
  EXPECT_EQ(events.count, 0);
  EXPECT_EQ(KtUserService::create("cloud"), nullptr);
}

TEST(UserService, TheStandardServiceLeavesItsPlaceWhenDestroyed) {
  auto* users = KtUserService::create("host");
  KtUserService::setStandard(users);
  EXPECT_EQ(KtUserService::standard(), users);
  // A raw pointer, since the deletion is what is tested: the destructor must clear the standard
  // service, or standard() would return a dangling pointer.
  delete users;
  EXPECT_EQ(KtUserService::standard(), nullptr);
}
