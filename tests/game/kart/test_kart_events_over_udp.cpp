// The karts' relayed events between two network stacks on real loopback UDP: each goes out on the
// sending stack's session and reaches its operation on the other; a reset also applies on the
// sender. In single player the same calls apply only what is delivered locally.
#include "kart_test_world.h"

#include "framework/network/network_messaging.h"
#include "framework/race_flow_requests.h"
#include "game/network/network_stack_test_kit.h"
#include "kart/kart_net_messages.h"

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
  }
  void TearDown() override {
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
         [this](Kart* k) { return k->netSmoothing.getHistoryCount() > history; }, false},
        {"7 boost", [](Kart* k) { KartNetMessages::sendKartBoost(k, kPadBoost); },
         [](Kart* k) { return k->lastBoostRequest == kPadBoost || k->boostType != 0; }, false},
        {"8 launch", [](Kart* k) { KartNetMessages::sendKartLaunch(k, 2); },
         [](Kart* k) { return k->handling.lastStartOutcome == 2; }, true},
        {"6 damage state", [](Kart* k) { KartNetMessages::sendDamageState(k, KartDamage::kWrecked); },
         [](Kart* k) { return k->damage.getState() == KartDamage::kWrecked; }, false},
        {"9 reset", [](Kart* k) { KartNetMessages::sendKartReset(k, k->worldTransform); },
         [this](Kart* k) { return k->getResetCounter() == (counter + 2) % 4; }, true},
        {"10 ghost", [](Kart* k) { KartNetMessages::sendKartGhost(k, true); }, [](Kart* k) { return k->netGhost; }, false},
        {"11 spline jump", [](Kart* k) { KartNetMessages::sendKartSplineJump(k, true, false); },
         [](Kart* k) { return k->splineJumpActive; }, false},
    };
  }
  // Before a send: the kart a replica here, in its resting state.
  void prepare(Kart* kart) {
    kart->setLocal(false);
    kart->netGhost = false;
    kart->damage.state = KartDamage::kDriveable;
    kart->lastBoostRequest = kart->boostType = 0;
    kart->handling.lastStartOutcome = -1;
    history = kart->netSmoothing.getHistoryCount();
    counter = kart->getResetCounter();
  }

  NetRateLimitManager limiter;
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
  NetworkMessaging::install(net.messaging[1].get());  // the client sends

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
  onHost.unregisterHandlers(net.messaging[0]->router());
  onClient.unregisterHandlers(net.messaging[1]->router());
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
  NetworkMessaging::install(&offline);
  Kart* kart = karts[2];
  for (const Event& e : events()) {
    SCOPED_TRACE(e.what);
    prepare(kart);
    e.send(kart);
    if (e.inSinglePlayer) {
      if (e.what[0] == '9') EXPECT_EQ(kart->getResetCounter(), (counter + 1) % 4) << "once, on this device";
      else EXPECT_TRUE(e.arrived(kart));
    } else {
      EXPECT_FALSE(e.arrived(kart));
    }
  }
  messages.unregisterHandlers(offline.router());
}

} // namespace
