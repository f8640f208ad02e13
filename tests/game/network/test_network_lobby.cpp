// The lobby over loopback stacks: the session host's ready rule, the readiness a client sends,
// rows that survive a join, the all-ready reset on every peer, and state messages from anyone but
// the session host.
#include "network_stack_test_kit.h"

#include "network/network_lobby.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace network_test;

namespace {
using Lobby = NetworkLobby;

// count stacks in one session: the first hosts, the others join it one by one.
struct LobbyNet : StackNet {
  explicit LobbyNet(uint32_t count) : StackNet(count) {
    EXPECT_TRUE(stacks[0]->startNetworking(network::NetworkStackSystem::kModeLan));
    run(8200);
    for (uint32_t i = 1; i < count; ++i) join(i);
  }
  void join(uint32_t i) {
    ASSERT_TRUE(stacks[i]->startNetworking(network::NetworkStackSystem::kModeLan));
    for (int k = 0; k < 500 && !oneSessionOf(i + 1); ++k) step();
    ASSERT_TRUE(oneSessionOf(i + 1)) << "stack " << i << " did not join";
    run(200);  // the host's rows reach the newcomer
  }
  // The first count stacks list count peers under one host.
  bool oneSessionOf(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
      if (stacks[i]->session().getPeerCount() != count || stacks[i]->session().findSessionHostPeer() == nullptr) return false;
    return true;
  }
  Lobby& lobby(uint32_t i) { return stacks[i]->lobby(); }
  // Steps with the gauges held at the values given (negative: the page sets nothing).
  void hold(const std::vector<float>& gauges, uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 16) {
      for (uint32_t i = 0; i < gauges.size(); ++i)
        if (gauges[i] >= 0.0f) lobby(i).setLocalReadiness(gauges[i]);
      step();
    }
  }
  const NetworkLobbyEntry* row(uint32_t device, uint32_t networkId) {
    for (uint32_t i = 0; i < lobby(device).getEntryCount(); ++i)
      if (lobby(device).getEntry(i).peer.networkId == networkId) return &lobby(device).getEntry(i);
    return nullptr;
  }
};
} // namespace

TEST(NetworkLobby, APlayerAloneIsNeverAllReady) {
  LobbyNet net(1);
  ASSERT_EQ(net.lobby(0).getEntryCount(), 1u);
  net.hold({1.0f}, 4000);
  EXPECT_TRUE(net.lobby(0).getEntry(0).ready);
  EXPECT_EQ(net.lobby(0).progressions(), 0u);
  EXPECT_TRUE(net.lobby(0).isActive());

  std::vector<std::string> lines;
  net.lobby(0).setDebugPrinter([](void* out, const char* line) { static_cast<std::vector<std::string>*>(out)->push_back(line); }, &lines);
  net.lobby(0).setDebugPageVisible(true);
  net.step();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Network Lobby");
  EXPECT_EQ(lines[1].rfind("Player  0 (", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("127.0.0.1:"), std::string::npos);
  EXPECT_NE(lines[1].find(") 1.000000 Ready         Host Local"), std::string::npos) << lines[1];
}

TEST(NetworkLobby, AGaugeHeldAtNinetyFiveBecomesReadyAfter1500MsAndADropClearsIt) {
  LobbyNet net(1);
  Lobby& lobby = net.lobby(0);
  net.hold({0.95f}, 16);  // this update sees 0.9 reached
  const uint32_t reached = net.clock.now;
  while (net.clock.now - reached <= Lobby::kReadyHoldMs - 16) {
    net.hold({0.95f}, 16);
    ASSERT_FALSE(lobby.getEntry(0).ready) << net.clock.now - reached;
  }
  net.hold({0.95f}, 16);  // the first update more than 1500 ms after
  EXPECT_TRUE(lobby.getEntry(0).ready);
  EXPECT_GT(net.clock.now - reached, Lobby::kReadyHoldMs);

  net.hold({0.85f}, 16);
  EXPECT_FALSE(lobby.getEntry(0).ready);
  net.hold({0.95f}, 1000);
  EXPECT_FALSE(lobby.getEntry(0).ready);  // the wait starts over, once the 200 ms pause let 0.95 go
  net.hold({0.95f}, 800);
  EXPECT_TRUE(lobby.getEntry(0).ready);
}

// Reliable messages take a few frames each way here: every check waits a second for them.
TEST(NetworkLobby, AClientSendsMovesOfATenthAtMostEvery200Ms) {
  LobbyNet net(2);
  const uint32_t clientId = net.lobby(1).getEntry(1).peer.networkId;
  ASSERT_TRUE(net.lobby(1).getEntry(1).peer.isLocal);
  net.hold({-1.0f, 0.30f}, 1000);
  ASSERT_NE(net.row(0, clientId), nullptr);
  EXPECT_FLOAT_EQ(net.row(0, clientId)->readiness, 0.3f);
  ASSERT_FLOAT_EQ(net.row(1, clientId)->readiness, 0.3f);  // the host's rows came back

  const uint32_t changes = net.lobby(0).changes();
  net.hold({-1.0f, 0.35f}, 1000);
  EXPECT_EQ(net.lobby(0).changes(), changes);
  EXPECT_FLOAT_EQ(net.row(0, clientId)->readiness, 0.3f);

  net.hold({-1.0f, 0.40f}, 16);
  net.run(1000);
  EXPECT_EQ(net.lobby(0).changes(), changes + 1);
  EXPECT_FLOAT_EQ(net.row(0, clientId)->readiness, 0.4f);

  // Inside the pause only the latest value waits, and goes once the pause has passed: the host
  // sees 0.6 and 0.8, never 0.7.
  net.lobby(1).setLocalReadiness(0.6f);
  net.step();
  net.lobby(1).setLocalReadiness(0.7f);
  net.step();
  net.lobby(1).setLocalReadiness(0.8f);
  net.run(1000);
  EXPECT_EQ(net.lobby(0).changes(), changes + 3);
  EXPECT_FLOAT_EQ(net.row(0, clientId)->readiness, 0.8f);
}

TEST(NetworkLobby, ReadyPlayersKeepTheirFlagsWhenAnotherJoinsAndAllReadyWaitsForIt) {
  LobbyNet net(3);
  net.hold({1.0f, 1.0f, 0.0f}, 2000);
  ASSERT_TRUE(net.lobby(0).getEntry(0).ready);
  ASSERT_TRUE(net.lobby(0).getEntry(1).ready);
  ASSERT_FALSE(net.lobby(0).getEntry(2).ready);
  net.stacks.push_back(std::make_unique<network::NetworkStackSystem>(
      net.messaging.emplace_back(std::make_unique<NetworkMessaging>()).get(),
      NetworkDeviceUDP::Settings{"lo", stackNetPorts(), kStackNetPorts / 2},
      loopbackDiscovery(static_cast<uint16_t>(stackNetPorts() + kStackNetPorts / 2), 3, 3)));
  net.stacks.back()->setClock(ManualClock::read, &net.clock);
  net.join(3);
  ASSERT_EQ(net.lobby(0).getEntryCount(), 4u);
  EXPECT_TRUE(net.lobby(0).getEntry(0).ready);
  EXPECT_TRUE(net.lobby(0).getEntry(1).ready);
  EXPECT_TRUE(net.row(3, net.lobby(0).getEntry(1).peer.networkId)->ready);
  net.hold({1.0f, 1.0f, 1.0f, 0.0f}, 2000);
  EXPECT_EQ(net.lobby(0).progressions(), 0u);
  EXPECT_TRUE(net.lobby(0).getEntry(2).ready);
}

TEST(NetworkLobby, AllReadyResetsEveryRowOnEveryPeerAndProgressesOnceEach) {
  LobbyNet net(3);
  net.hold({1.0f, 1.0f, 1.0f}, 2500);
  net.run(200);
  for (uint32_t d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(net.lobby(d).progressions(), 1u);
    EXPECT_FALSE(net.lobby(d).isActive());
    uint32_t rows = 0;
    for (NetworkLobbyIterator it = NetworkLobbyIterator::begin(&net.lobby(d)); !it.atEnd(); it.next(), ++rows) {
      EXPECT_EQ(it.current().readiness, 0.0f);
      EXPECT_FALSE(it.current().ready);
    }
    EXPECT_EQ(rows, 3u);
  }
  // Inactive until started again: the host ignores the gauges.
  net.hold({1.0f, 1.0f, 1.0f}, 2500);
  EXPECT_EQ(net.lobby(0).progressions(), 1u);
  EXPECT_EQ(net.lobby(0).getEntry(0).readiness, 0.0f);
}

TEST(NetworkLobby, AStateMessageFromAClientChangesNothing) {
  LobbyNet net(3);
  net.hold({-1.0f, 0.5f, -1.0f}, 400);
  const uint32_t clientB = net.lobby(0).getEntry(2).peer.networkId;
  Lobby::StateMessage forged;
  forged.rows.count = 1;
  forged.storage[0] = {clientB, 1, 1.0f};
  const std::vector<uint8_t> bytes = NetFieldSchema::toBytes(&forged, Lobby::schemaOf(Lobby::kState));
  for (uint32_t d : {0u, 1u}) {
    SCOPED_TRACE(d);
    const uint32_t changes = net.lobby(d).changes();
    net.lobby(d).receive(Lobby::kState, bytes, clientB + 1);
    EXPECT_EQ(net.lobby(d).changes(), changes);
    EXPECT_EQ(net.lobby(d).getEntryCount(), 3u);
    EXPECT_FALSE(net.row(d, clientB)->ready);
  }
  // A readiness for a network id nobody has is ignored; an all-ready from a client too.
  Lobby::ReadinessMessage stray;
  stray.networkId = 999;
  stray.readiness = 1.0f;
  const uint32_t changes = net.lobby(0).changes();
  net.lobby(0).receive(Lobby::kReadiness, NetFieldSchema::toBytes(&stray, Lobby::schemaOf(Lobby::kReadiness)), clientB + 1);
  net.lobby(1).receive(Lobby::kAllReady, {Lobby::kAllReady}, clientB + 1);
  EXPECT_EQ(net.lobby(0).changes(), changes);
  EXPECT_EQ(net.lobby(1).progressions(), 0u);
  EXPECT_TRUE(net.lobby(1).isActive());
}
