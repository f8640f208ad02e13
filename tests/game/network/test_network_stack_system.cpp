// The network system over a real UDP socket on 127.0.0.1: no link until networking starts, a lone
// device that hosts after the election hears its own race messages over the link, and a stop
// gives single-player delivery back.
#include "network_stack_test_kit.h"

#include "framework/network/network_messaging.h"
#include "network/network_stack_system.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

using namespace network_test;

namespace {
// Apart from the session tests' ports; the device takes the first free one of the range.
constexpr uint32_t kStackTestPorts = 16;
uint16_t stackTestPorts() { return static_cast<uint16_t>(33000 + (getpid() % 100) * kStackTestPorts); }

struct StackCounter {
  std::vector<uint32_t> senders;
  void on(const NetworkMessage& message) { senders.push_back(message.sender); }
};

struct NetworkStackFixture : ::testing::Test {
  NetworkStackFixture()
      : system(&messaging, NetworkDeviceUDP::Settings{"lo", stackTestPorts(), kStackTestPorts},
               loopbackDiscovery(static_cast<uint16_t>(stackNetPorts() + kStackNetPorts / 2), 1, 0)) {
    system.setClock(ManualClock::read, &clock);
    EXPECT_EQ(messaging.router().registerHandler(90, NetworkMessageRouter::Handler::fromMember(&heard, &StackCounter::on)), 0);
    NetworkMessaging::install(&messaging);
  }
  ~NetworkStackFixture() override { NetworkMessaging::install(nullptr); }
  void run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 16) {
      clock.now += 16;
      (void)system.update(0.016f);
    }
  }
  // Every send of game code once, with and without local delivery.
  size_t sendAll() {
    heard.senders.clear();
    const std::vector<uint8_t> payload{90};
    for (bool local : {false, true}) {
      messaging.sendToHost(90, payload, 5, local);
      messaging.sendToAll(90, payload, 5, local);
      messaging.sendToPeer(0, 90, payload, 5, local);
    }
    return heard.senders.size();
  }

  ManualClock clock;
  NetworkMessaging messaging;
  network::NetworkStackSystem system;
  StackCounter heard;
};
} // namespace

TEST_F(NetworkStackFixture, ALoneDeviceRacesOverTheLinkOnceItHosts) {
  ASSERT_EQ(system.initialise(), 0);
  // The game's real time is the stack's clock from now on.
  EXPECT_EQ(&NetworkSynchronizedClock::get(), &system.clock());
  EXPECT_FALSE(system.isNetworking());
  EXPECT_EQ(network::NetworkStackSystem::getGameRole(), 2);
  // No link yet: single player, every send runs here.
  EXPECT_EQ(sendAll(), 6u);

  EXPECT_FALSE(system.startNetworking(network::NetworkStackSystem::kModeGameKit));
  EXPECT_FALSE(system.isNetworking());
  ASSERT_TRUE(system.startNetworking(network::NetworkStackSystem::kModeLan));
  EXPECT_TRUE(messaging.isSessionActive());
  // Electing: no game host, so nothing goes to the host; sends to all and to this device run
  // here only when asked.
  run(4000);
  EXPECT_EQ(system.session().role(), kNetworkSessionDisconnected);
  EXPECT_EQ(network::NetworkStackSystem::getGameRole(), 1);
  EXPECT_EQ(sendAll(), 2u);

  run(4200);
  ASSERT_EQ(system.session().role(), kNetworkSessionHost);
  EXPECT_EQ(network::NetworkStackSystem::getGameRole(), 0);
  EXPECT_EQ(messaging.localPeerId(), 1u);  // network id 0
  EXPECT_EQ(sendAll(), 3u);
  // Local delivery names this device as listed, so the host's own orders come from the host.
  EXPECT_EQ(heard.senders, (std::vector<uint32_t>{1, 1, 1}));

  system.stopNetworking(true);
  EXPECT_FALSE(system.isNetworking());
  EXPECT_TRUE(system.session().isClosed());
  EXPECT_EQ(network::NetworkStackSystem::getGameRole(), 2);
  EXPECT_EQ(sendAll(), 6u);
  EXPECT_EQ(system.shutdown(), 0);
}

TEST_F(NetworkStackFixture, StartingAgainReopensAndShutdownStops) {
  ASSERT_TRUE(system.startNetworking(network::NetworkStackSystem::kModeLan));
  run(8100);
  ASSERT_EQ(system.session().role(), kNetworkSessionHost);
  // A second start begins a new session: an election again.
  ASSERT_TRUE(system.startNetworking(network::NetworkStackSystem::kModeLan));
  EXPECT_EQ(system.session().role(), kNetworkSessionDisconnected);
  run(8100);
  EXPECT_EQ(system.session().role(), kNetworkSessionHost);
  EXPECT_EQ(system.shutdown(), 0);
  EXPECT_FALSE(system.isNetworking());
  EXPECT_EQ(sendAll(), 6u);
}
