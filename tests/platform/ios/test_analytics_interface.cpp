// The analytics glue: consent, developer devices, accounts and the one-time registration.
#include "platform/ios/analytics_interface.h"

#include "platform/host/kt_host_event.h"
#include "platform/host/kt_service_bridge.h"
#include "platform/host/kt_user_defaults.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the analytics glue through its C functions, with defaults held in memory, a null bridge
// that counts what reaches it and a queue for host events. The glue keeps one shared instance
// built on references to these, so TearDown destroys it while the fixture's members still exist.
// Consent and the bridge's behaviour take effect at creation, so tests arrange both before calling
// ktAnalyticsCreate.
class Analytics : public ::testing::Test {
protected:
  void TearDown() override { ktAnalyticsDestroy(); }
  KtUserDefaults defaults{nullptr};
  std::unique_ptr<KtServiceBridge> bridge{KtServiceBridge::create("null")};
  KtHostEventQueue queue;
};

} // namespace

TEST_F(Analytics, AbsentPreferenceMeansEnabled) {
  ktAnalyticsCreate(defaults, *bridge, queue, "Living room");
  EXPECT_TRUE(ktAnalyticsIsEnabled());
  EXPECT_NE(ktAnalyticsGetClient(), nullptr);
  EXPECT_NE(ktAnalyticsGetMessageController(), nullptr);
  EXPECT_EQ(bridge->sessionStarts, 1);
  EXPECT_FALSE(ktAnalyticsIsDevDevice());
  ASSERT_NE(ktAnalyticsGetPlayerId(), nullptr);
  // The text form of a UUID: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(strlen(ktAnalyticsGetPlayerId()), 36u);
  // The vendor id is kept, so the next launch reports the same player.
  EXPECT_STREQ(defaults.getString(AnalyticsInterface::kVendorIdKey), ktAnalyticsGetPlayerId());
}

TEST_F(Analytics, DeclinedPreferenceStartsNothing) {
  ASSERT_EQ(defaults.setBool(AnalyticsInterface::kPreferenceKey, false), 0);
  ktAnalyticsCreate(defaults, *bridge, queue, "Living room");
  EXPECT_FALSE(ktAnalyticsIsEnabled());
  EXPECT_EQ(ktAnalyticsGetClient(), nullptr);
  EXPECT_EQ(ktAnalyticsGetMessageController(), nullptr);
  // Declining stops everything before the bridge: no call at all reaches it, not even one to make
  // a client.
  EXPECT_EQ(bridge->calls, 0);
}

TEST_F(Analytics, ClientThatCannotStartTurnsAnalyticsOff) {
  // No preference is stored, so analytics would be on; the refused client alone turns it off, and
  // no session is started.
  bridge->refuseClient = true;
  KtCaptureLog log;
  ktAnalyticsCreate(defaults, *bridge, queue, "Living room");
  EXPECT_FALSE(ktAnalyticsIsEnabled());
  EXPECT_EQ(ktAnalyticsGetMessageController(), nullptr);
  EXPECT_EQ(bridge->sessionStarts, 0);
}

TEST_F(Analytics, DeveloperDevicesByLowerCasedNamePrefix) {
  EXPECT_TRUE(AnalyticsInterface::isDevDevice("KOVA-DEV iPad 3"));
  EXPECT_TRUE(AnalyticsInterface::isDevDevice("vyrtest-07"));
  // Contains a developer prefix but not at the start, so it does not count. The empty and null
  // names below are ordinary devices as well.
  EXPECT_FALSE(AnalyticsInterface::isDevDevice("my kova-dev"));
  EXPECT_FALSE(AnalyticsInterface::isDevDevice(""));
  EXPECT_FALSE(AnalyticsInterface::isDevDevice(nullptr));
  KtCaptureLog log;
  std::unique_ptr<KtServiceBridge> logging(KtServiceBridge::create("log"));
  ktAnalyticsCreate(defaults, *logging, queue, "QA-Tablet");
  EXPECT_TRUE(ktAnalyticsIsDevDevice());
  // The log variant of the bridge writes down what it is given, which lets the test see the values
  // used for a developer device.
  EXPECT_TRUE(log.contains("game 10001 key KovaDevKey0000001A"));
}

TEST_F(Analytics, CreatedOnceAndRegistrationQueuedOnce) {
  ktAnalyticsRegisterForRemoteNotifications();  // no instance yet: nothing
  ktAnalyticsCreate(defaults, *bridge, queue, "Living room");
  AnalyticsInterface* first = ktAnalyticsGetInstance();
  ktAnalyticsCreate(defaults, *bridge, queue, "Other");
  // The second creation leaves the first instance in place, and its different device name has no
  // effect on which one is returned.
  EXPECT_EQ(ktAnalyticsGetInstance(), first);
  ktAnalyticsRegisterForRemoteNotifications();
  ktAnalyticsRegisterForRemoteNotifications();
  // One event covers three calls: the one before creation queued nothing, and of the two after it
  // only the first did.
  EXPECT_EQ(queue.size(), 1);
  KtHostEvent event;
  ASSERT_TRUE(queue.pop(0, event));
  EXPECT_EQ(event.kind, KtHostEvent::kRegisterRemoteNotifications);
}

TEST_F(Analytics, ThePropertySettersReachTheCGettersAndAnOverlongIdIsCut) {
  ktAnalyticsCreate(defaults, *bridge, queue, "player phone");
  AnalyticsInterface* shared = ktAnalyticsGetInstance();
  ASSERT_NE(shared, nullptr);
  // The part before the hyphen is 16 + 16 + 4 = 36 characters, the length that is kept; the tail
  // is cut.
  shared->setPlayerUUID("0123456789ABCDEF0123456789ABCDEF0123-tail");
  EXPECT_STREQ(ktAnalyticsGetPlayerId(), "0123456789ABCDEF0123456789ABCDEF0123");
  shared->setPlayerUUID(nullptr);
  // A null id reads back as an empty string, so callers of the getter still get a pointer they can
  // read.
  EXPECT_STREQ(ktAnalyticsGetPlayerId(), "");
  // Creation without a stored preference left analytics on, with a client and a message
  // controller. The getters below can only change if they read the instance's present state.
  shared->setEnabled(false);
  shared->setIsDevDevice(true);
  shared->setABTesting(nullptr);
  shared->setABTestingMessages(nullptr);
  EXPECT_FALSE(ktAnalyticsIsEnabled());
  EXPECT_TRUE(ktAnalyticsIsDevDevice());
  EXPECT_EQ(ktAnalyticsGetClient(), nullptr);
  EXPECT_EQ(ktAnalyticsGetMessageController(), nullptr);
}
