// The karts' and entrants' relayed events between two network stacks on real loopback UDP: each
// goes out on the sending stack's session and reaches its operation on the other; a reset also
// applies on the sender. In single player the same calls apply only what is delivered locally.
#include "kart_test_access.h"
#include "kart_test_world.h"

#include "framework/network/network_messaging.h"
#include "framework/race_flow_requests.h"
#include "game/network/network_stack_test_kit.h"
#include "framework/player.h"
#include "kart/kart_net_messages.h"
#include "progression/entrants/race_sync_messages.h"
#include "progression/entrants/entrant_score.h"
#include "progression/modifiers/play_modifiers.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr uint32_t kUdpRingVolumes = 8;
constexpr float kUdpRingLap = 500.0f;
constexpr uint32_t kPadBoost = 0x8000002u;  // a speed pad's boost

class KartEventsOverUdp : public KartTestWorld {
protected:
  void SetUp() override {
    KartTestWorld::SetUp();
    spawnFrozenGridOnRing(kUdpRingVolumes, kUdpRingLap);
    if (HasFatalFailure()) return;
    RaceFlowRequests::get().raceRunning = true;
    race.raceFlowState = 4;  // boosts apply only while the race runs
    ASSERT_EQ(limiter.initialise(), 0);
    // the client's kart: a local player's, in a race mode that keeps a score
    entrant = karts[2]->getEntrant();
    ASSERT_NE(entrant, nullptr);
    entrant->player = &player;
    entrant->raceScore = &score;
    score.entrant = entrant;
  }
  void TearDown() override {
    entrant->player = nullptr;
    entrant->raceScore = nullptr;
    NetworkMessaging::install(nullptr);
    RaceFlowRequests::get().raceRunning = false;
    (void)limiter.shutdown();
    KartTestWorld::TearDown();
  }

  struct Event {
    const char* what;
    std::function<void(Kart*)> send;
    std::function<bool(Kart*)> arrived;  // on the receiving peer's copy
    bool inSinglePlayer;                // delivered locally as well
  };
  std::vector<Event> events() {
    return {
        {"1 kart state", [](Kart* k) { KartNetMessages::sendKartState(k); },
         [this](Kart* k) { return k->getNetSmoothing().getHistoryCount() > history; }, false},
        {"7 boost", [](Kart* k) { KartNetMessages::sendKartBoost(k, kPadBoost); },
         [](Kart* k) { return KartTestAccess::lastBoostRequest(*k) == kPadBoost || k->getBoostType() != 0; }, false},
        {"8 launch", [](Kart* k) { KartNetMessages::sendKartLaunch(k, 2); },
         [](Kart* k) { return k->getHandling().lastStartOutcome == 2; }, true},
        // delivered here as well: both copies of the kart live in this process
        {"5 out of fuel", [](Kart* k) { KartNetMessages::sendOutOfFuel(k); },
         [this](Kart*) { return outOfFuel != nullptr && outOfFuel->count >= dryPosts + 2; }, true},
        {"6 damage state", [](Kart* k) { KartNetMessages::sendDamageState(k, KartDamage::kWrecked); },
         [](Kart* k) { return k->getDamage().getState() == KartDamage::kWrecked; }, false},
        {"9 reset", [](Kart* k) { KartNetMessages::sendKartTeleport(k, *k->getWorldTransform()); },
         [this](Kart* k) { return k->getResetCounter() == (counter + 2) % 4; }, true},
        {"10 ghost", [](Kart* k) { KartNetMessages::sendKartGhost(k, true); }, [](Kart* k) { return k->isNetGhost(); }, false},
        {"11 spline jump", [](Kart* k) { KartNetMessages::sendKartSplineJump(k, true, false); },
         [](Kart* k) { return k->isSplineJumpActive(); }, false},
        {"81 scare", [](Kart* k) { RaceSyncMessages::sendScare(k); }, [this](Kart*) { return hearing->scares > scares; }, true},
        {"87 points", [](Kart* k) { k->getEntrant()->raceScore->addPoints(5); },
         [this](Kart*) { return score.awardCount > awards; }, true},
        // the host keeps its own copy of the entrant: the sender's is put back so that only the
        // receipt can raise it
        {"89 away",
         [](Kart* k) {
           RaceSyncMessages::setPlayerAway(k, true);
           RaceSyncMessages::storeAway(*k->getEntrant(), false);
         },
         [this](Kart*) { return entrant->idle != 0 && score.away != 0; }, false},
    };
  }
  // Before a send: the kart a replica here, in its resting state.
  void prepare(Kart* kart) {
    kart->setLocal(false);
    kart->setNetGhost(false);
    kart->getDamage().state = KartDamage::kDriveable;
    KartTestAccess::lastBoostRequest(*kart) = KartTestAccess::boostType(*kart) = 0;
    kart->getHandling().lastStartOutcome = -1;
    history = kart->getNetSmoothing().getHistoryCount();
    counter = kart->getResetCounter();
    RaceSyncMessages::storeAway(*entrant, false);
    scares = hearing != nullptr ? hearing->scares : 0;
    awards = score.awardCount = 0;
    dryPosts = outOfFuel != nullptr ? outOfFuel->count : 0;
  }
  // A ScaredyCat entrant on the device of messaging: the scares are heard there.
  void listenForScares(ScaredyCat& cat, NetworkMessaging& messaging) {
    NetworkMessaging::install(&messaging);
    cat.apply(entrant->playModifierData);
  }

  NetRateLimitManager limiter;
  Entrant* entrant = nullptr;
  Player player;  // local
  EntrantScore score;
  ScaredyCat* hearing = nullptr;  // the receiving device's modifier
  uint32_t scares = 0, awards = 0;
  KartEventCount* outOfFuel = nullptr;  // on the bus the kart posts on, which the stacks may replace
  int dryPosts = 0;
  uint32_t history = 0;
  int32_t counter = 0;
};

TEST_F(KartEventsOverUdp, EveryEventReachesItsOperationOnThePeer) {
  network_test::StackNet net(2);
  ASSERT_TRUE(net[0].startNetworking(network::NetworkStackSystem::kModeLan));
  net.run(8200);
  ASSERT_TRUE(net[1].startNetworking(network::NetworkStackSystem::kModeLan));
  for (int k = 0; k < 500 && !net.oneSession(2); ++k) net.step();
  ASSERT_TRUE(net.oneSession(2));
  KartNetMessages onHost, onClient;
  ASSERT_EQ(onHost.registerHandlers(net.messaging[0]->router()), 0);
  ASSERT_EQ(onClient.registerHandlers(net.messaging[1]->router()), 0);
  RaceSyncMessages syncOnHost, syncOnClient;
  ASSERT_EQ(syncOnHost.registerHandlers(net.messaging[0]->router()), 0);
  ASSERT_EQ(syncOnClient.registerHandlers(net.messaging[1]->router()), 0);
  ScaredyCat catOnHost, catOnClient;
  listenForScares(catOnHost, *net.messaging[0]);
  listenForScares(catOnClient, *net.messaging[1]);
  hearing = &catOnHost;
  NetworkMessaging::install(net.messaging[1].get());  // the client sends
  KartEventCount dry(*MessageSystem::get(), "KARTOUTOFFUEL");
  outOfFuel = &dry;

  Kart* kart = karts[2];
  for (const Event& e : events()) {
    SCOPED_TRACE(e.what);
    prepare(kart);
    e.send(kart);
    bool arrived = false;
    for (int k = 0; k < 200 && !arrived; ++k) {
      net.step();
      arrived = e.arrived(kart);
    }
    EXPECT_TRUE(arrived);
  }
  EXPECT_EQ(catOnClient.scares, catOnHost.scares) << "the sender hears its scare too";
  catOnHost.remove(entrant->playModifierData);
  catOnClient.remove(entrant->playModifierData);
  onHost.unregisterHandlers(net.messaging[0]->router());
  onClient.unregisterHandlers(net.messaging[1]->router());
  syncOnHost.unregisterHandlers(net.messaging[0]->router());
  syncOnClient.unregisterHandlers(net.messaging[1]->router());
  outOfFuel = nullptr;
  NetworkMessaging::install(nullptr);
  net[1].stopNetworking(false);
  net[0].stopNetworking(false);
}

// Without a session the reset and the launch still apply here (their local delivery); the events
// for the peers only are not sent and change nothing.
TEST_F(KartEventsOverUdp, InSinglePlayerOnlyLocallyDeliveredEventsApply) {
  NetworkMessaging offline;
  KartNetMessages messages;
  ASSERT_EQ(messages.registerHandlers(offline.router()), 0);
  RaceSyncMessages sync;
  ASSERT_EQ(sync.registerHandlers(offline.router()), 0);
  ScaredyCat cat;
  listenForScares(cat, offline);
  hearing = &cat;
  KartEventCount dry(*MessageSystem::get(), "KARTOUTOFFUEL");
  outOfFuel = &dry;
  Kart* kart = karts[2];
  for (const Event& e : events()) {
    SCOPED_TRACE(e.what);
    prepare(kart);
    e.send(kart);
    if (e.inSinglePlayer) {
      if (e.what[0] == '9') EXPECT_EQ(kart->getResetCounter(), (counter + 1) % 4) << "once, on this device";
      else if (e.what[0] == '5') EXPECT_EQ(outOfFuel->count, dryPosts + 1) << "once, on this device";
      else EXPECT_TRUE(e.arrived(kart));
    } else {
      EXPECT_FALSE(e.arrived(kart));
    }
  }
  cat.remove(entrant->playModifierData);
  messages.unregisterHandlers(offline.router());
  sync.unregisterHandlers(offline.router());
  outOfFuel = nullptr;
}

// Without a session a local player's away state is kept with its entrant at once: its idle state,
// which the race's end conditions read, and its race-mode score's flag.
TEST_F(KartEventsOverUdp, AwayStateIsKeptWithTheEntrant) {
  NetworkMessaging offline;
  NetworkMessaging::install(&offline);
  Kart* kart = karts[2];
  RaceSyncMessages::setPlayerAway(kart, true);
  EXPECT_EQ(entrant->idle, 1);
  EXPECT_EQ(score.away, 1);
  RaceSyncMessages::setPlayerAway(kart, false);
  EXPECT_EQ(entrant->idle, 0);
  EXPECT_EQ(score.away, 0);
}

} // namespace
