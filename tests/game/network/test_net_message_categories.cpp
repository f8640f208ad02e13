// The message category groups: the registry holds each group's ids once on the router, systems
// bind their handlers through it, and the send policies pick host, all or nobody.
#include "framework/network/net_message_category_registry.h"
#include "framework/network/net_race_coordinator.h"
#include "framework/network/network_messaging.h"
#include "network/net_message_send_policy.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {
// The handler is made from a pointer to this object, so a Received must outlive every dispatch
// that can reach it.
struct Received {
  std::vector<uint32_t> ids;
  std::vector<uint32_t> senders;
  void on(const NetworkMessage& message) {
    ids.push_back(message.id);
    senders.push_back(message.sender);
  }
  NetworkMessageRouter::Handler handler() { return NetworkMessageRouter::Handler::fromMember(this, &Received::on); }
};

NetworkMessage messageOf(uint32_t id) {
  NetworkMessage message;
  message.id = id;
  return message;
}
} // namespace

TEST(NetMessageCategoryRegistry, CreatesTheTwelveGroupsAndHoldsTheirIdsOnce) {
  NetworkMessaging messaging;
  // Filled inside the block and read again after it, once the registry is gone, to check that its
  // destructor took every id off the router.
  std::set<uint32_t> ids;
  {
    NetMessageCategoryRegistry registry(messaging);
    EXPECT_EQ(NetMessageCategoryRegistry::of(messaging.router()), &registry);
    // A row gives a group's first id and its count, not a range: the last row starts at 1 and has
    // 5 ids, yet id 5 is checked as free below, so a group's ids may have gaps.
    const struct {
      uint32_t category;
      const char* name;
      uint32_t first, count;
    } groups[] = {{3, "KartPhysicsNetMessages", 12, 4},   {4, "PowerupNetMessages", 16, 15},
                  {5, "StarPickupNetMessages", 35, 7},    {6, "PurchaseGateNetMessages", 42, 5},
                  {7, "ShortcutGateNetMessages", 47, 3},  {8, "PointsGateNetMessages", 52, 5},
                  {12, "WorldObjectSpawnNetMessages", 76, 5}, {13, "ContactRuleNetMessages", 82, 5},
                  {16, "PerkNetMessages", 91, 7},
                  {17, "MoverNetMessages", 98, 6},        {19, "VisualScriptNetMessages", 106, 4},
                  {20, "KartStateNetMessages", 1, 5}};
    uint32_t withGroup = 0;
    // Counts over all categories, because the loop over the table alone would miss a thirteenth
    // group.
    for (uint32_t category = 0; category < NetMessageCategoryRegistry::kCategories; ++category)
      withGroup += registry.group(category) != nullptr ? 1 : 0;
    EXPECT_EQ(withGroup, 12u);
    EXPECT_EQ(registry.group(NetMessageCategoryRegistry::kCategories), nullptr);
    for (const auto& row : groups) {
      SCOPED_TRACE(row.name);
      const NetMessageCategoryHandler* group = registry.group(row.category);
      ASSERT_NE(group, nullptr);
      EXPECT_STREQ(group->name(), row.name);
      EXPECT_EQ(group->category(), row.category);
      ASSERT_EQ(group->idCount(), row.count);
      EXPECT_EQ(group->idAt(0), row.first);
      for (uint32_t i = 0; i < group->idCount(); ++i) {
        const uint32_t id = group->idAt(i);
        // The set is shared by all rows, and insert reports false for an id it already has, so an
        // id held by two groups fails here.
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " in two groups";
        EXPECT_TRUE(messaging.router().hasHandler(id));
        EXPECT_EQ(registry.groupOf(id), group);
      }
    }
    // Ids of no group stay free: the coordinator's, the session's, the barrier's.
    for (uint32_t id : {5u, 59u, 86u, 90u, 113u, 139u}) {
      EXPECT_FALSE(messaging.router().hasHandler(id)) << id;
      EXPECT_EQ(registry.groupOf(id), nullptr) << id;
    }
    registry.update(0.016f);
  }
  // The counts in the table add up to this: 4 + 15 + 7 + 5 + 3 + 5 + 5 + 5 + 7 + 6 + 4 + 5 = 71. A
  // set drops duplicates, so all 71 ids are distinct.
  EXPECT_EQ(ids.size(), 71u);
  for (uint32_t id : ids) EXPECT_FALSE(messaging.router().hasHandler(id)) << id;
  EXPECT_EQ(NetMessageCategoryRegistry::of(messaging.router()), nullptr);
}

TEST(NetMessageCategoryRegistry, SystemsBindThroughTheGroupThatHoldsTheId) {
  NetworkMessaging messaging;
  NetworkMessageRouter& router = messaging.router();
  NetMessageCategoryRegistry registry(messaging);
  Received star, again, score;

  ASSERT_EQ(NetMessageCategoryRegistry::bind(router, 36, star.handler()), 0);
  EXPECT_EQ(NetMessageCategoryRegistry::bind(router, 36, again.handler()), KtErr::kAlreadyExists);
  // An empty handler is refused as invalid even though id 36 is already taken, so that error wins
  // over kAlreadyExists.
  EXPECT_EQ(NetMessageCategoryRegistry::bind(router, 36, NetworkMessageRouter::Handler()), KtErr::kInvalid);
  // An id of no group goes to the router itself.
  ASSERT_EQ(NetMessageCategoryRegistry::bind(router, 90, score.handler()), 0);
  EXPECT_EQ(router.registerHandler(90, again.handler()), KtErr::kAlreadyExists);
  // A group id cannot be taken past the group.
  EXPECT_EQ(router.registerHandler(37, again.handler()), KtErr::kAlreadyExists);

  // Id 37 is held by its group but no system is bound to it, so its dispatch reaches none of the
  // three recorders.
  for (uint32_t id : {36u, 37u, 90u}) (void)router.dispatch(messageOf(id));
  EXPECT_EQ(star.ids, std::vector<uint32_t>{36});
  EXPECT_EQ(score.ids, std::vector<uint32_t>{90});
  EXPECT_TRUE(again.ids.empty());

  NetMessageCategoryRegistry::unbind(router, 36);
  NetMessageCategoryRegistry::unbind(router, 90);
  // A group id still has a handler on the router after unbind, while an ungrouped id loses it. For
  // a group id, hasHandler therefore does not tell whether a system is bound.
  EXPECT_TRUE(router.hasHandler(36));  // the group keeps its id
  EXPECT_FALSE(router.hasHandler(90));
  (void)router.dispatch(messageOf(36));
  EXPECT_EQ(star.ids.size(), 1u);
  // The same handler was refused for this id while star was bound, so success here shows that
  // unbind freed the place in the group.
  ASSERT_EQ(NetMessageCategoryRegistry::bind(router, 36, again.handler()), 0);
  (void)router.dispatch(messageOf(36));
  EXPECT_EQ(again.ids, std::vector<uint32_t>{36});
}

TEST(NetMessageCategoryRegistry, AnIdHeldBeforeTheRegistryStaysWithItsHolder) {
  NetworkMessaging messaging;
  NetworkMessageRouter& router = messaging.router();
  Received early, late;
  // Without a registry, bind goes straight to the router, so 36 is already taken when the groups
  // are made.
  ASSERT_EQ(NetMessageCategoryRegistry::bind(router, 36, early.handler()), 0);  // no registry yet
  {
    NetMessageCategoryRegistry registry(messaging);
    ASSERT_NE(registry.group(5), nullptr);
    EXPECT_FALSE(registry.group(5)->holds(36));
    EXPECT_TRUE(registry.group(5)->holds(35));
    EXPECT_EQ(registry.groupOf(36), nullptr);
    // No group holds 36, so this bind goes on to the router, which still has the early handler and
    // refuses.
    EXPECT_EQ(NetMessageCategoryRegistry::bind(router, 36, late.handler()), KtErr::kAlreadyExists);
    (void)router.dispatch(messageOf(36));
    EXPECT_EQ(early.ids, std::vector<uint32_t>{36});
    // A second registry on the same router makes no groups.
    NetMessageCategoryRegistry second(messaging);
    EXPECT_EQ(second.group(5), nullptr);
    EXPECT_EQ(NetMessageCategoryRegistry::of(router), &registry);
  }
  // The registry leaves the early holder's id alone; its owner takes it back.
  EXPECT_TRUE(router.hasHandler(36));
  EXPECT_FALSE(router.hasHandler(35));
  NetMessageCategoryRegistry::unbind(router, 36);
  EXPECT_FALSE(router.hasHandler(36));
}

TEST(NetMessageCategoryRegistry, TheRaceCoordinatorOwnsTheRegistry) {
  // This is the router shared by the whole process, so the shutdown below matters beyond this
  // test: ids left on it would make later registrations of the same ids fail.
  NetworkMessageRouter& router = NetworkMessaging::get().router();
  NetRaceCoordinator coordinator;
  EXPECT_EQ(coordinator.getCategories(), nullptr);
  ASSERT_EQ(coordinator.initialise(), 0);
  ASSERT_NE(coordinator.getCategories(), nullptr);
  EXPECT_EQ(NetMessageCategoryRegistry::of(router), coordinator.getCategories());
  EXPECT_TRUE(router.hasHandler(98));
  EXPECT_EQ(coordinator.update(0.016f), 0);
  ASSERT_EQ(coordinator.shutdown(), 0);
  EXPECT_EQ(coordinator.getCategories(), nullptr);
  EXPECT_EQ(NetMessageCategoryRegistry::of(router), nullptr);
  EXPECT_FALSE(router.hasHandler(98));
}

// Spawned objects' ids run 1 to 65534, then 0 and on round again.
TEST(NetRaceCoordinator, ObjectIdsStartAtOneAndWrapAfter65534) {
  NetRaceCoordinator coordinator;
  EXPECT_EQ(coordinator.nextObjectId(), 1u);
  // Asserts instead of expecting, so a wrong id stops the test at once rather than printing a
  // failure for each of some 65,000 turns. The loop covers 2 to 65533; the calls after it check
  // the wrap.
  for (uint32_t id = 2; id < 65534; ++id) ASSERT_EQ(coordinator.nextObjectId(), id);
  EXPECT_EQ(coordinator.nextObjectId(), 65534u);
  EXPECT_EQ(coordinator.nextObjectId(), 0u);
  EXPECT_EQ(coordinator.nextObjectId(), 1u);
}

// The statistics command keeps the mode its word names and says so; another word changes nothing.
TEST(NetRaceCoordinator, StatsCommandSwitchesTheModeByItsWord) {
  // One coordinator serves all rows, so their order counts: "bandwidth" must leave the 1 set by
  // "total_sent", and the empty word must leave the 3 set by "send_num".
  NetRaceCoordinator coordinator;
  const struct {
    const char* word;
    KtErrorCode code;
    uint32_t mode;  // after the word
    const char* said;
  } cases[] = {
      {"send_rate", 0, 2, "Debug rendering for send rate per-message bandwidth stats enabled"},
      {"total_sent", 0, 1, "Debug rendering for total sent per-message bandwidth stats enabled"},
      {"bandwidth", KtErr::kFailed, 1, "\"bandwidth\" is not"},
      {"send_num", 0, 3, "Debug rendering for num messages sent per-frame stats enabled"},
      {"", KtErr::kFailed, 3, "is not total_sent"},
      {"off", 0, 0, "Debug rendering for per-message bandwidth stats disabled"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.word);
    KtCaptureLog log;
    EXPECT_EQ(coordinator.runStatsCommand(row.word), row.code);
    EXPECT_EQ(coordinator.getStatsMode(), row.mode);
    EXPECT_TRUE(log.contains(row.said)) << log.text();
  }
}

TEST(NetMessageSendPolicy, TargetsPickTheHostAllOrNobody) {
  LoopbackNetworkHub hub(1);
  NetworkMessaging host(&hub, 1), client(&hub, 2);
  Received hostGot, clientGot;
  ASSERT_EQ(host.router().registerHandler(90, hostGot.handler()), 0);
  ASSERT_EQ(client.router().registerHandler(90, clientGot.handler()), 0);
  // The policy's send takes no messaging object and goes through the installed one, so the client
  // is the sender in all cases. The checks from here on are non-fatal, so the test reaches the
  // final install(nullptr) and leaves no pointer to the client behind.
  NetworkMessaging::install(&client);
  NetMessageHeader header;
  header.id = 90;
  header.deliverLocally = 1;
  const std::vector<uint8_t> payload{90, 1};

  // Local delivery is on for all four rows, yet the client hears itself only with kAllPeers. kHost
  // reaches the host alone, and targets 1 and 7 return 0 without reaching anyone.
  const struct {
    uint32_t target;
    size_t atHost, atClient;
  } cases[] = {{1, 0, 0}, {7, 0, 0}, {NetMessageSendPolicy::kHost, 1, 0}, {NetMessageSendPolicy::kAllPeers, 1, 1}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.target);
    hostGot.ids.clear(), clientGot.ids.clear();
    EXPECT_EQ(NetMessageSendPolicy::send(header, NetMessageSendPolicy{0, row.target}, payload), 0);
    // Messages between the two peers travel when the hub is pumped, so the counts are read after
    // it.
    hub.pump();
    EXPECT_EQ(hostGot.ids.size(), row.atHost);
    EXPECT_EQ(clientGot.ids.size(), row.atClient);
  }
  // Through target 2 without local delivery only the other peer hears it.
  header.deliverLocally = 0;
  hostGot.ids.clear(), clientGot.ids.clear();
  EXPECT_EQ(NetMessageSendPolicy::send(header, NetMessageSendPolicy::kReliableAll, payload), 0);
  hub.pump();
  EXPECT_EQ(hostGot.ids.size(), 1u);
  EXPECT_TRUE(clientGot.ids.empty());
  NetworkMessaging::install(nullptr);
}
