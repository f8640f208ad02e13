// The send-rate limiter: each kind's window at its tuned interval stretched by the link's send
// rate, the first tick's grants, early grants for tickets that ask, grants kept until a send, the
// flush request, the debug command, and tickets that outlive or leave the queues.
#include "framework/network/net_rate_limit_manager.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/gamevalues/game_value.h"
#include "framework/gamevalues/game_value_database.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct FakeLink final : NetRateLimitLink {
  float rate = 1.0f;
  uint32_t flushes = 0;
  float getSendRate() override { return rate; }
  void requestFlush() override { ++flushes; }
};

class NetRateLimitManagerTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(manager.initialise(), 0); }
  void TearDown() override {
    (void)manager.shutdown();
    NetRateLimitManager::setLink(nullptr);
  }
  // Ticks of dt until the ticket is granted; the manager time of the grant (-1: none in limit s).
  float timeOfNextGrant(NetRateLimitTicket& ticket, float dt, float limit) {
    for (float waited = 0.0f; waited <= limit; waited += dt) {
      manager.tick(dt);
      if (ticket.maySend != 0) return manager.getTime();
    }
    return -1.0f;
  }

  NetRateLimitManager manager;
};

// send_rate_0 in milliseconds divided by the link's rate; a rate outside [0.01, 1], or no link at
// all, counts as 0.01; before the game values are looked up a kind runs every 0.01 s.
TEST_F(NetRateLimitManagerTest, AKindGrantsAtItsIntervalStretchedByTheSendRate) {
  struct Case {
    const char* what;
    const char* sendRate;  // null: activate not run
    bool linked;
    float linkRate;
    float interval;
    int32_t kind = 0;
    const char* settingsName = "kart";
  } const cases[] = {
      {"100 ms at half rate", "100", true, 0.5f, 0.2f},
      {"100 ms at full rate", "100", true, 1.0f, 0.1f},
      {"no peer: the slowest rate", "100", false, 0.0f, 10.0f},
      {"a rate below 0.01 is taken as 0.01", "100", true, 0.001f, 10.0f},
      {"not yet looked up", nullptr, true, 1.0f, 0.01f},
      // the perks' kind reads its settings by another name than its console word
      {"the perks' readable values", "50", true, 1.0f, 0.05f, 11, "perk_readable_values"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameValueDatabase values(&KtMemorySystem::getDefault(), nullptr);
    if (c.sendRate != nullptr) {
      const std::string key = std::string("network.send_rate_limiting.") + c.settingsName + ".send_rate_0";
      ASSERT_EQ(values.setValue(GameValueDatabase::hashName(key.c_str()), GameValueCode::kFloat,
                                c.sendRate, GameValueDatabase::kMain),
                0);
    }
    (void)manager.shutdown();
    ASSERT_EQ(manager.initialise(), 0);
    if (c.sendRate != nullptr) manager.activate();
    FakeLink link;
    link.rate = c.linkRate;
    NetRateLimitManager::setLink(c.linked ? &link : nullptr);
    NetRateLimitTicket ticket(c.kind);
    ASSERT_EQ(ticket.registerTicket(), 1);
    const float dt = c.interval / 50.0f;
    const float first = timeOfNextGrant(ticket, dt, 1.0f);
    ASSERT_GE(first, 0.0f);
    ticket.markSent();
    const float second = timeOfNextGrant(ticket, dt, 2.0f * c.interval);
    ASSERT_GE(second, 0.0f);
    EXPECT_NEAR(second - first, c.interval, 1.5f * dt);
  }
}

TEST_F(NetRateLimitManagerTest, TheFirstTickGrantsEveryWaitingTicketOfEveryKind) {
  NetRateLimitTicket tickets[NetRateLimitManager::kKinds * 2];
  for (int32_t i = 0; i < NetRateLimitManager::kKinds * 2; ++i) {
    tickets[i].kind = i % NetRateLimitManager::kKinds;
    ASSERT_EQ(tickets[i].registerTicket(), 1);
  }
  manager.tick(0.001f);
  for (const NetRateLimitTicket& t : tickets) EXPECT_EQ(t.maySend, 1) << "kind " << t.kind;
  for (int32_t k = 0; k < NetRateLimitManager::kKinds; ++k) {
    EXPECT_EQ(manager.grantedCount(k), 2u);
    EXPECT_EQ(manager.waitingCount(k), 0u);
  }
}

// Between ticks only a ticket that asked is granted, on the next frame; a grant is kept across
// any number of ticks until the holder reports a send, which puts it back to waiting.
TEST_F(NetRateLimitManagerTest, AskingTicketsAreGrantedNextFrameAndKeepTheirGrantUntilTheySend) {
  NetRateLimitTicket left(1), asking(1), right(1);
  for (NetRateLimitTicket* t : {&left, &asking, &right}) ASSERT_EQ(t->registerTicket(), 1);
  manager.tick(0.0f);
  for (NetRateLimitTicket* t : {&left, &asking, &right}) t->markSent();
  EXPECT_EQ(manager.waitingCount(1), 3u);
  EXPECT_FLOAT_EQ(asking.lastSent, 0.0f);

  asking.requestSend();
  EXPECT_EQ(asking.maySend, 0) << "not before the next frame";
  manager.tick(0.001f);
  EXPECT_EQ(asking.maySend, 1);
  EXPECT_EQ(left.maySend, 0);
  EXPECT_EQ(right.maySend, 0);
  for (int i = 0; i < 100; ++i) manager.tick(0.001f);
  EXPECT_EQ(asking.maySend, 1) << "kept until a send is reported";
  EXPECT_EQ(manager.grantedCount(1), 1u);
  asking.markSent();
  EXPECT_EQ(asking.maySend, 0);
  EXPECT_EQ(asking.sendWanted, 0);
  EXPECT_NEAR(asking.lastSent, 0.101f, 1e-4f);
  EXPECT_EQ(manager.waitingCount(1), 3u);
}

// Holders that pace themselves when no limiter runs (oil splat, safety car, perks) join the live
// limiter's queue instead; there their own pace changes nothing and the kind's ticks grant them.
TEST_F(NetRateLimitManagerTest, PacedHoldersJoinTheLiveLimiterAndPaceThemselvesWithoutIt) {
  NetRateLimitTicket queued;
  queued.registerPaced(2);
  EXPECT_EQ(queued.queued, 1);
  EXPECT_EQ(manager.waitingCount(2), 1u);
  queued.pace(1.0f, 0.1f);
  EXPECT_EQ(queued.maySend, 0) << "its own pace does not grant a queued ticket";
  manager.tick(0.016f);
  EXPECT_EQ(queued.maySend, 1) << "the kind's tick does";

  (void)manager.shutdown();
  NetRateLimitTicket alone;
  alone.registerPaced(3);
  EXPECT_EQ(alone.registered, 1);
  EXPECT_EQ(alone.queued, 0);
  alone.requestSend();
  alone.pace(0.016f, 0.1f);
  EXPECT_EQ(alone.maySend, 1) << "the first at once";
  alone.markSent();
  alone.requestSend();
  alone.pace(0.05f, 0.1f);
  EXPECT_EQ(alone.maySend, 0);
  alone.pace(0.05f, 0.1f);
  EXPECT_EQ(alone.maySend, 1) << "then every interval";
  ASSERT_EQ(manager.initialise(), 0);
}

// After the systems, the transport is asked to flush once when kind 0 ticked, never otherwise.
TEST_F(NetRateLimitManagerTest, TheKartKindsTickRequestsOneFlush) {
  FakeLink link;
  NetRateLimitManager::setLink(&link);
  manager.flushIfRequested();
  EXPECT_EQ(link.flushes, 0u);
  manager.tick(0.016f);  // the first tick of every kind
  EXPECT_TRUE(manager.isFlushRequested());
  manager.flushIfRequested();
  manager.flushIfRequested();
  EXPECT_EQ(link.flushes, 1u);
  manager.tick(0.001f);  // 0.01 s not yet over
  EXPECT_FALSE(manager.isFlushRequested());
}

TEST_F(NetRateLimitManagerTest, TheDebugCommandSetsOneKindOrAllAndRefusesOtherWords) {
  ASSERT_EQ(manager.runDebugCommand("enable", "all"), 0);
  for (int32_t k = 0; k < NetRateLimitManager::kKinds; ++k) EXPECT_TRUE(manager.getDebugFlag(k)) << k;
  ASSERT_EQ(manager.runDebugCommand("0", "spectator_race_state"), 0);
  EXPECT_FALSE(manager.getDebugFlag(8));
  EXPECT_TRUE(manager.getDebugFlag(7));
  ASSERT_EQ(manager.runDebugCommand("disable", "no_such_kind"), 0);
  EXPECT_TRUE(manager.getDebugFlag(7)) << "an unknown kind changes nothing";
  KtCaptureLog log;
  EXPECT_EQ(manager.runDebugCommand("maybe", "all"), KtErr::kFailed);
  EXPECT_TRUE(manager.getDebugFlag(0)) << "a bad switch word changes nothing";
}

// Unregistering and destruction leave both queues; a manager that goes first leaves its tickets
// unregistered, so they never reach for freed queues; without a manager nothing registers.
TEST_F(NetRateLimitManagerTest, TicketsLeaveTheQueuesAndOutliveTheManager) {
  NetRateLimitTicket kept(3);
  {
    NetRateLimitTicket brief(3);
    ASSERT_EQ(brief.registerTicket(), 1);
    ASSERT_EQ(kept.registerTicket(), 1);
    EXPECT_EQ(kept.registerTicket(), 1) << "again: nothing more";
    EXPECT_EQ(manager.waitingCount(3), 2u);
    manager.tick(0.0f);
    EXPECT_EQ(manager.grantedCount(3), 2u);
  }
  EXPECT_EQ(manager.grantedCount(3), 1u) << "the destroyed ticket left";
  EXPECT_EQ(kept.unregister(), 0);
  EXPECT_EQ(manager.grantedCount(3), 0u);
  EXPECT_EQ(kept.registered, 0);

  ASSERT_EQ(kept.registerTicket(), 1);
  (void)manager.shutdown();
  EXPECT_EQ(kept.registered, 0);
  EXPECT_EQ(NetRateLimitManager::get(), nullptr);
  EXPECT_EQ(kept.registerTicket(), 0) << "no manager";
  kept.requestSend();
  kept.markSent();
  EXPECT_EQ(kept.sendWanted, 0);
  ASSERT_EQ(manager.initialise(), 0);
}

} // namespace
