// The session over real transports on 127.0.0.1: election, joining, the shared list, time-outs,
// locking, names and ids; several stacks in one process, one clock moved by hand.
#include "network_transport_test_kit.h"

#include "framework/network/network_messaging.h"
#include "network/network_device_udp.h"
#include "network/network_message_wire.h"
#include "network/network_session.h"
#include "network/network_session_link.h"
#include "network/network_session_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace network_test;

namespace {
namespace M = NetworkSessionMessages;

// A range of ports by process, apart from the other UDP tests' ranges; each device takes the first
// free one, so runs that meet in a range still start.
constexpr uint32_t kSessionTestPorts = 48;
uint16_t sessionTestPorts() { return static_cast<uint16_t>(30000 + (getpid() % 50) * kSessionTestPorts); }

NetworkSessionPeerInfo namedInfo(const char* name) {
  NetworkSessionPeerInfo info;
  std::strncpy(info.name, name, sizeof(info.name) - 1);
  return info;
}

// One device's stack: socket, transport, router, wire and session.
struct SessionStack {
  explicit SessionStack(ManualClock& clock)
      : device(NetworkDeviceUDP::Settings{"lo", sessionTestPorts(), kSessionTestPorts}), transport(&device, nullptr), wire(&transport, &messaging.router()),
        session(&transport, &wire, &messaging.router()), link(&session, &wire) {
    messaging.setLink(&link);
    transport.setClock(ManualClock::read, &clock);
    session.setClock(ManualClock::read, &clock);
    EXPECT_TRUE(transport.open(NetworkTransport::kModeUdp));
    transport.getLocalAddress(address);
  }
  NetworkDeviceUDP device;
  NetworkTransport transport;
  NetworkMessaging messaging;
  NetworkMessageWire wire;
  NetworkSession session;
  NetworkSessionMessagingLink link;
  NetworkPeerAddress address;
  bool silent = false;  // the device no longer runs (a host gone quiet)
  bool mute = false;    // its session sends nothing more, its transport still runs (announcements lost)
};

struct SessionNet {
  explicit SessionNet(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) stacks.push_back(std::make_unique<SessionStack>(clock));
  }
  SessionStack& operator[](uint32_t i) { return *stacks[i]; }
  void openWithOthers(uint32_t i) {
    std::vector<NetworkPeerAddress> others;
    for (uint32_t j = 0; j < stacks.size(); ++j)
      if (j != i) others.push_back(stacks[j]->address);
    stacks[i]->session.open(others.data(), static_cast<uint32_t>(others.size()));
  }
  // One frame of every device: transports, then receive and session update.
  void step(uint32_t ms = 16) {
    clock.now += ms;
    for (auto& s : stacks)
      if (!s->silent) s->transport.update();
    for (auto& s : stacks) {
      if (s->silent) continue;
      s->wire.receive();
      if (!s->mute) s->session.update();
    }
  }
  void run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 16) step();
  }
  std::vector<std::string> names(uint32_t i) {
    std::vector<std::string> out;
    NetworkSession& s = stacks[i]->session;
    for (uint32_t k = 0; k < s.getPeerCount(); ++k) out.emplace_back(s.getPeer(k).info.name);
    return out;
  }
  // Both see the same entries (addresses, ids, host flags) in the same order.
  bool sameList(uint32_t i, uint32_t j) {
    NetworkSession& a = stacks[i]->session;
    NetworkSession& b = stacks[j]->session;
    if (a.getPeerCount() != b.getPeerCount()) return false;
    for (uint32_t k = 0; k < a.getPeerCount(); ++k) {
      const NetworkSessionPeer& p = a.getPeer(k);
      const NetworkSessionPeer& q = b.getPeer(k);
      if (!NetworkPeerAddress::equals(p.address, q.address) || p.networkId != q.networkId ||
          p.gameHost != q.gameHost || p.sessionHost != q.sessionHost || std::strcmp(p.info.name, q.info.name) != 0)
        return false;
    }
    return true;
  }

  ManualClock clock;
  std::vector<std::unique_ptr<SessionStack>> stacks;
};

TEST(NetworkSession, ALoneDeviceBecomesHostAfter8000Ms) {
  SessionNet net(1);
  NetworkSession& s = net[0].session;
  s.setLocalInfo(namedInfo("Solo"));
  EXPECT_TRUE(s.isClosed());
  s.open(nullptr, 0);
  EXPECT_FALSE(s.isClosed());
  EXPECT_EQ(s.role(), kNetworkSessionDisconnected);
  net.run(8000 - 16);
  EXPECT_EQ(s.role(), kNetworkSessionDisconnected);
  EXPECT_EQ(s.getPeerCount(), 0u);
  net.run(32);
  ASSERT_EQ(s.role(), kNetworkSessionHost);
  ASSERT_EQ(s.getPeerCount(), 1u);
  const NetworkSessionPeer& me = s.getPeer(0);
  EXPECT_EQ(me.networkId, 0u);
  EXPECT_TRUE(me.sessionHost && me.gameHost && me.isLocal);
  EXPECT_STREQ(me.info.name, "Solo");
  EXPECT_TRUE(s.isLocalPeerGameHost());
  EXPECT_TRUE(s.isLocalPeerSessionHost());
  EXPECT_EQ(s.findGameHostPeer(), s.findLocalPeer());
  EXPECT_EQ(s.hostChanges(), 1u);  // Disconnected was the start; Host is the one change
  EXPECT_EQ(NetworkSession::get(), &s);
}

TEST(NetworkSession, TheFirstHostIsFollowedAndBothListTheSamePeers) {
  SessionNet net(2);
  net[0].session.setLocalInfo(namedInfo("Ann"));
  net[1].session.setLocalInfo(namedInfo("Bob"));
  net.openWithOthers(0);
  net.run(3000);
  net.openWithOthers(1);
  net.run(5200);  // the first passes 8000 ms
  EXPECT_EQ(net[0].session.role(), kNetworkSessionHost);
  net.run(1000);
  EXPECT_EQ(net[1].session.role(), kNetworkSessionClient);
  EXPECT_TRUE(NetworkPeerAddress::equals(net[1].session.hostAddress(), net[0].address));
  EXPECT_EQ(net.names(0), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_TRUE(net.sameList(0, 1));
  EXPECT_FALSE(net[1].session.isLocalPeerGameHost());
  EXPECT_TRUE(net[1].session.findLocalPeer() != nullptr);
  EXPECT_EQ(net[1].session.findLocalPeer()->networkId, 1u);
  // the client adopted ids 0 and 1: its own next id moved past them
  EXPECT_EQ(net[1].session.peerTable().nextNetworkId, 2u);
  // and it stays: announcements keep coming
  net.run(15000);
  EXPECT_EQ(net[1].session.role(), kNetworkSessionClient);
  EXPECT_TRUE(net.sameList(0, 1));
}

TEST(NetworkSession, TwoHostsMeetAndTheGreaterAddressJoins) {
  SessionNet net(2);
  net[0].session.setLocalInfo(namedInfo("Low"));
  net[1].session.setLocalInfo(namedInfo("High"));
  net[0].session.open(nullptr, 0);
  net[1].session.open(nullptr, 0);
  net.run(8100);
  ASSERT_EQ(net[0].session.role(), kNetworkSessionHost);
  ASSERT_EQ(net[1].session.role(), kNetworkSessionHost);
  // they learn of each other while open
  net.openWithOthers(0);
  net.openWithOthers(1);
  net.run(20000);
  const bool zeroLower = NetworkPeerAddress::isLess(net[0].address, net[1].address);
  const uint32_t host = zeroLower ? 0 : 1, client = 1 - host;
  EXPECT_EQ(net[host].session.role(), kNetworkSessionHost);
  EXPECT_EQ(net[client].session.role(), kNetworkSessionClient);
  EXPECT_EQ(net[host].session.getPeerCount(), 2u);
  EXPECT_TRUE(net.sameList(0, 1));
}

TEST(NetworkSession, AClientTimesOutUnlessLocked) {
  SessionNet net(2);
  net.openWithOthers(0);
  net.run(3000);
  net.openWithOthers(1);
  net.run(7000);
  ASSERT_EQ(net[1].session.role(), kNetworkSessionClient);
  // locked: the host stops announcing and the client waits for good
  net[0].session.lock();
  EXPECT_TRUE(net[0].session.isLocked());
  net.run(500);
  EXPECT_TRUE(net[1].session.isLocked());
  net[0].silent = true;
  net.run(12000);
  EXPECT_EQ(net[1].session.role(), kNetworkSessionClient);
  EXPECT_EQ(net[1].session.getPeerCount(), 2u);
  net[0].silent = false;
  net[0].session.unlock();
  net.run(500);
  EXPECT_FALSE(net[1].session.isLocked());
  // unlocked, its announcements lost while its transport still talks: it stays
  net[0].mute = true;
  net.run(12000);
  EXPECT_EQ(net[1].session.role(), kNetworkSessionClient);
  net[0].mute = false;
  net.run(2500);
  // unlocked and silent: gone after 10 s without an announcement
  net[0].silent = true;
  net.run(9000);
  EXPECT_EQ(net[1].session.role(), kNetworkSessionClient);
  net.run(2500);
  EXPECT_EQ(net[1].session.role(), kNetworkSessionDisconnected);
  EXPECT_EQ(net[1].session.getPeerCount(), 0u);
  EXPECT_FALSE(net[1].session.isLocked());
}

// The game tells peers apart by their devices: both devices name each other's the same, and a
// device that hosts alone once its host went quiet keeps its key under its new number.
TEST(NetworkSession, EachPeersDeviceKeepsItsKeyThroughANewNumber) {
  SessionNet net(2);
  net.openWithOthers(0);
  net.run(3000);
  net.openWithOthers(1);
  net.run(7000);
  const NetworkSessionView host = net[0].messaging.session(), client = net[1].messaging.session();
  ASSERT_EQ(client.peers.size(), 2u);
  EXPECT_EQ(client.devices, host.devices);
  EXPECT_EQ(client.deviceOf(client.hostPeer), NetworkPeerAddress::key(net[0].address));
  const uint64_t own = client.deviceOf(client.localPeer);
  EXPECT_EQ(own, NetworkPeerAddress::key(net[1].address));
  EXPECT_NE(own, client.deviceOf(client.hostPeer));
  net[0].silent = true;
  net.run(20000);
  const NetworkSessionView alone = net[1].messaging.session();
  ASSERT_EQ(alone.hostPeer, alone.localPeer);
  EXPECT_NE(alone.localPeer, client.localPeer) << "a session of its own numbers it anew";
  EXPECT_EQ(alone.devices, std::vector<uint64_t>{own});
  EXPECT_FALSE(alone.hasDevice(client.deviceOf(client.hostPeer)));
  EXPECT_EQ(alone.deviceOf(99), 0u);
}

TEST(NetworkSession, SameNamesAreToldApartOnEveryDevice) {
  SessionNet net(3);
  net[0].session.setLocalInfo(namedInfo("Sam"));
  net[1].session.setLocalInfo(namedInfo("sam"));
  net[2].session.setLocalInfo(namedInfo("Ann"));
  net.openWithOthers(0);
  net.run(8100);
  net.openWithOthers(1);
  net.run(1500);
  net.openWithOthers(2);
  net.run(3000);
  const std::vector<std::string> expected{"Sam (1)", "sam (2)", "Ann"};
  EXPECT_EQ(net.names(0), expected);
  EXPECT_TRUE(net.sameList(0, 1));
  EXPECT_TRUE(net.sameList(0, 2));
  // an info update changes the settings, never the display name
  NetworkSessionPeerInfo update = namedInfo("Zed");
  std::strcpy(update.pictureUrl, "http://pic/2");
  update.driver = 7;
  net[1].session.setLocalInfo(update);
  net.run(500);
  EXPECT_EQ(net.names(0), expected);
  EXPECT_STREQ(net[0].session.getPeer(1).info.pictureUrl, "http://pic/2");
  EXPECT_EQ(net[2].session.getPeer(1).info.driver, 7u);
  // while locked the list serves, a leaving peer still leaves both lists
  net[0].session.lock();
  net.run(500);
  net[2].session.close(true);
  net.run(500);
  EXPECT_EQ(net.names(0), (std::vector<std::string>{"Sam (1)", "sam (2)"}));
  EXPECT_EQ(net[0].session.peerTable().count, 2u);
  EXPECT_TRUE(net.sameList(0, 1));
}

TEST(NetworkSession, ClosingAHostDisconnectsItsClients) {
  SessionNet net(2);
  net.openWithOthers(0);
  net.run(3000);
  net.openWithOthers(1);
  net.run(7000);
  ASSERT_EQ(net[1].session.role(), kNetworkSessionClient);
  net[0].session.close(true);
  EXPECT_TRUE(net[0].session.isClosed());
  EXPECT_EQ(net[0].session.getPeerCount(), 0u);
  net.run(200);
  EXPECT_EQ(net[1].session.role(), kNetworkSessionDisconnected);
  EXPECT_EQ(net[1].session.getPeerCount(), 0u);
}

// A description as the given host would send it, listing the client and the host.
std::vector<uint8_t> describe(const NetworkPeerAddress& host, const NetworkPeerAddress& client) {
  M::Description d;
  d.peerCount = 2;
  d.peers[0].address = host, d.peers[0].networkId = 0, std::strcpy(d.peers[0].info.name, "H");
  d.peers[1].address = client, d.peers[1].networkId = 1, d.peers[1].index = 1, std::strcpy(d.peers[1].info.name, "C");
  d.sessionHostIndex = d.gameHostIndex = 0;
  return M::toBytes(&d, M::schemaOf(M::kDescription));
}

TEST(NetworkSession, HandlersIgnoreWhatTheirRoleDoesNotTake) {
  SessionNet net(1);
  NetworkSession& s = net[0].session;
  const NetworkPeerAddress host = NetworkPeerAddress::fromIpv4(127, 0, 0, 1, 9), other = NetworkPeerAddress::fromIpv4(127, 0, 0, 1, 8);
  const std::vector<uint8_t> bare{};
  // closed: nothing at all
  s.receive(M::kHostAnnounce, bare, host);
  EXPECT_EQ(s.role(), kNetworkSessionDisconnected);
  EXPECT_EQ(s.neighbourCount(), 0u);
  s.open(nullptr, 0);
  // disconnected: a description changes nothing
  s.receive(M::kDescription, describe(host, net[0].address), host);
  EXPECT_EQ(s.getPeerCount(), 0u);
  // a client follows host; a description from another peer changes nothing
  s.receive(M::kHostAnnounce, bare, host);
  ASSERT_EQ(s.role(), kNetworkSessionClient);
  s.receive(M::kDescription, describe(other, net[0].address), other);
  EXPECT_EQ(s.getPeerCount(), 0u);
  // from the followed host it is taken, and the next id moves past 0 and 1
  s.receive(M::kDescription, describe(host, net[0].address), host);
  ASSERT_EQ(s.getPeerCount(), 2u);
  EXPECT_TRUE(s.getPeer(1).isLocal);
  EXPECT_TRUE(s.getPeer(0).gameHost);
  EXPECT_EQ(s.peerTable().nextNetworkId, 2u);
  // a malformed description keeps the list
  s.receive(M::kDescription, std::vector<uint8_t>{0xee, 0x01}, host);
  EXPECT_EQ(s.getPeerCount(), 2u);
  // a join request or a leave reaches only a host
  s.receive(M::kLeave, bare, host);
  EXPECT_EQ(s.getPeerCount(), 2u);
  // a neighbour list from the host drops the client to searching
  M::NeighbourList empty;
  s.receive(M::kNeighbourList, M::toBytes(&empty, M::schemaOf(M::kNeighbourList)), host);
  EXPECT_EQ(s.role(), kNetworkSessionDisconnected);
  EXPECT_EQ(s.getPeerCount(), 0u);
  // the host's loss does the same
  s.receive(M::kHostAnnounce, bare, host);
  s.receive(M::kDescription, describe(host, net[0].address), host);
  s.onTransportPeerDisconnect(host);
  EXPECT_EQ(s.role(), kNetworkSessionDisconnected);
  EXPECT_EQ(s.getPeerCount(), 0u);
}

TEST(NetworkSession, NeighboursSkipOwnAddressDuplicatesAndAFifth) {
  SessionNet net(1);
  NetworkSession& s = net[0].session;
  std::vector<NetworkPeerAddress> list{net[0].address};
  for (uint16_t port = 1; port <= 5; ++port) list.push_back(NetworkPeerAddress::fromIpv4(127, 0, 0, 1, port));
  list.push_back(list[1]);
  s.open(list.data(), static_cast<uint32_t>(list.size()));
  ASSERT_EQ(s.neighbourCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(s.neighbour(i).port, i + 1);
}

TEST(NetworkSession, AHostNeverDropsItselfOnAMessageClaimingItsAddress) {
  SessionNet net(1);
  NetworkSession& s = net[0].session;
  s.open(nullptr, 0);
  net.run(8100);
  ASSERT_EQ(s.role(), kNetworkSessionHost);
  s.receive(M::kLeave, {}, net[0].address);
  s.onTransportPeerDisconnect(net[0].address);
  s.receive(M::kHostAnnounce, {}, net[0].address);
  EXPECT_EQ(s.role(), kNetworkSessionHost);
  ASSERT_EQ(s.getPeerCount(), 1u);
  EXPECT_TRUE(s.getPeer(0).isLocal);
}

TEST(NetworkSession, WhileLockedQueriesAnnouncementsAndJoinsAreIgnored) {
  SessionNet net(1);
  NetworkSession& s = net[0].session;
  s.open(nullptr, 0);
  net.run(8100);
  ASSERT_EQ(s.role(), kNetworkSessionHost);
  s.lock();
  ASSERT_TRUE(s.isLocked());
  const NetworkPeerAddress lower = NetworkPeerAddress::fromPeerId("1");  // session addresses go first
  M::Info join{M::kJoinRequest, namedInfo("Late")};
  const std::vector<uint8_t> joinBytes = M::toBytes(&join, M::schemaOf(M::kJoinRequest));
  s.receive(M::kJoinRequest, joinBytes, lower);
  s.receive(M::kHostAnnounce, {}, lower);
  s.receive(M::kHostQuery, {}, lower);
  EXPECT_EQ(s.role(), kNetworkSessionHost);
  EXPECT_EQ(s.getPeerCount(), 1u);
  EXPECT_EQ(s.neighbourCount(), 0u);
  // unlocked, the same join lists the peer under the next id
  s.unlock();
  s.receive(M::kJoinRequest, joinBytes, lower);
  ASSERT_EQ(s.getPeerCount(), 2u);
  EXPECT_EQ(s.getPeer(1).networkId, 1u);
  EXPECT_STREQ(s.getPeer(1).info.name, "Late");
}

TEST(NetworkSession, TheDebugPageShowsRoleListsAndNeighbours) {
  SessionNet net(1);
  NetworkSession& s = net[0].session;
  std::vector<std::string> lines;
  s.setDebugPrinter([](void* out, const char* line) { static_cast<std::vector<std::string>*>(out)->push_back(line); }, &lines);
  s.setDebugPageVisible(true);
  const NetworkPeerAddress neighbour = NetworkPeerAddress::fromIpv4(127, 0, 0, 1, 7);
  s.open(&neighbour, 1);
  net.run(8100);
  lines.clear();
  s.update();
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Network Session");
  EXPECT_EQ(lines[1], "Role: Host");
  EXPECT_EQ(lines[2], "Locked: No");
  EXPECT_EQ(lines[3], "Session:");
  EXPECT_NE(lines[4].find("Host Local"), std::string::npos);
  EXPECT_EQ(lines[5], "Locked Session:");
  EXPECT_EQ(lines[6], "Neighbours:");
  EXPECT_NE(lines[7].find("127.0.0.1:7"), std::string::npos);
}

// How a host leaves: its close tells the others (an empty neighbour list), or its transport goes
// quiet and the others' transports report it lost.
enum class HostLeaves { kTellsThem, kFallsQuiet };

struct HostLeavesCase {
  const char* name;
  uint32_t peers;
  bool locked;  // the lobby's race locks the session
  bool told;    // the game says a race runs (a race started without the lobby stays unlocked)
  HostLeaves how;
};

class NetworkSessionHostLeaves : public ::testing::TestWithParam<HostLeavesCase> {};

// While a race runs, the racers left agree on the new host at once: the lowest address of the
// frozen list, each keeping its id, so the departed host's computer drivers drive on within a
// frame instead of after 8 s of election. Outside a race the session searches as before.
TEST_P(NetworkSessionHostLeaves, TheRacersLeftAgreeOnTheLowestAddressAtOnce) {
  const HostLeavesCase& c = GetParam();
  const bool racing = c.locked || c.told;
  SessionNet net(c.peers);
  net.openWithOthers(0);
  net.run(3000);
  for (uint32_t i = 1; i < c.peers; ++i) net.openWithOthers(i);
  net.run(7000);
  ASSERT_EQ(net[0].session.role(), kNetworkSessionHost);
  ASSERT_EQ(net[0].session.getPeerCount(), c.peers);
  if (c.locked) net[0].session.lock();
  for (uint32_t i = 0; i < c.peers; ++i) net[i].session.setRaceRunning(c.told);
  net.run(500);
  for (uint32_t i = 1; i < c.peers; ++i) ASSERT_EQ(net[i].session.isLocked(), c.locked);
  // a closed session's transport still sends what it was given
  if (c.how == HostLeaves::kTellsThem) net[0].session.close(true);
  if (c.how == HostLeaves::kFallsQuiet) {
    net[0].silent = true;
    for (uint32_t i = 1; i < c.peers; ++i) net[i].session.onTransportPeerDisconnect(net[0].address);
  }
  net.run(500);  // a lone small message waits up to 330 ms for company in the transport
  uint32_t successor = 1;
  for (uint32_t i = 2; i < c.peers; ++i)
    if (NetworkPeerAddress::isLess(net[i].address, net[successor].address)) successor = i;
  for (uint32_t i = 1; i < c.peers; ++i) {
    NetworkSession& s = net[i].session;
    SCOPED_TRACE(i);
    if (!racing) {
      EXPECT_EQ(s.role(), kNetworkSessionDisconnected);
      EXPECT_EQ(s.getPeerCount(), 0u);
      continue;
    }
    EXPECT_EQ(s.role(), i == successor ? kNetworkSessionHost : kNetworkSessionClient);
    EXPECT_TRUE(NetworkPeerAddress::equals(s.hostAddress(), net[successor].address));
    EXPECT_FALSE(s.isLocked());
    ASSERT_EQ(s.getPeerCount(), c.peers - 1);
    ASSERT_NE(s.findGameHostPeer(), nullptr);
    EXPECT_TRUE(NetworkPeerAddress::equals(s.findGameHostPeer()->address, net[successor].address));
    EXPECT_EQ(s.findGameHostPeer(), s.findSessionHostPeer());
    // the ids the race knows its peers by stay
    for (uint32_t k = 0; k < s.getPeerCount(); ++k) EXPECT_EQ(s.getPeer(k).networkId, k + 1);
    ASSERT_NE(s.findLocalPeer(), nullptr);
    EXPECT_EQ(s.findLocalPeer()->networkId, i);
    EXPECT_TRUE(net.sameList(i, successor));
  }
  if (!racing) return;
  // and it holds: the new host announces and describes, its clients follow it
  net.run(15000);
  for (uint32_t i = 1; i < c.peers; ++i) {
    EXPECT_EQ(net[i].session.role(), i == successor ? kNetworkSessionHost : kNetworkSessionClient);
    EXPECT_TRUE(net.sameList(i, successor));
  }
  // a new peer id is one nobody holds
  EXPECT_EQ(net[successor].session.peerTable().nextNetworkId, c.peers);
}

INSTANTIATE_TEST_SUITE_P(
    NetworkSession, NetworkSessionHostLeaves,
    ::testing::Values(HostLeavesCase{"ThreeRacingToldByItsClose", 3, true, false, HostLeaves::kTellsThem},
                      HostLeavesCase{"ThreeRacingLostByTheTransport", 3, true, false, HostLeaves::kFallsQuiet},
                      HostLeavesCase{"FourRacingToldByItsClose", 4, true, false, HostLeaves::kTellsThem},
                      HostLeavesCase{"TwoRacingTheOneLeftHostsItself", 2, true, false, HostLeaves::kFallsQuiet},
                      HostLeavesCase{"ThreeRacingUnlockedToldByItsClose", 3, false, true, HostLeaves::kTellsThem},
                      HostLeavesCase{"ThreeRacingUnlockedLostByTheTransport", 3, false, true, HostLeaves::kFallsQuiet},
                      HostLeavesCase{"ThreeInTheLobbySearchAgain", 3, false, false, HostLeaves::kTellsThem},
                      HostLeavesCase{"ThreeInTheLobbyLostSearchAgain", 3, false, false, HostLeaves::kFallsQuiet}),
    [](const ::testing::TestParamInfo<HostLeavesCase>& info) { return std::string(info.param.name); });

// A racer that alone took its host for gone follows the successor it names and asks to join it;
// a successor that never describes the session (it does not host) is left after 10 s, and the
// racer searches again instead of following a non-host for good.
TEST(NetworkSession, ASuccessorThatDoesNotHostIsNotFollowed) {
  SessionNet net(3);
  net.openWithOthers(0);
  net.run(3000);
  net.openWithOthers(1);
  net.openWithOthers(2);
  net.run(7000);
  ASSERT_EQ(net[0].session.getPeerCount(), 3u);
  net[0].session.lock();
  net.run(500);
  const uint32_t successor = NetworkPeerAddress::isLess(net[1].address, net[2].address) ? 1 : 2, other = 3 - successor;
  net[other].session.onTransportPeerDisconnect(net[0].address);
  ASSERT_EQ(net[other].session.role(), kNetworkSessionClient);
  ASSERT_TRUE(NetworkPeerAddress::equals(net[other].session.hostAddress(), net[successor].address));
  net.run(NetworkSession::kHostSilenceMs - 500);
  EXPECT_EQ(net[other].session.role(), kNetworkSessionClient);
  net.run(1000);
  EXPECT_EQ(net[other].session.role(), kNetworkSessionDisconnected);
  // the others never noticed
  EXPECT_EQ(net[successor].session.role(), kNetworkSessionClient);
  EXPECT_EQ(net[0].session.role(), kNetworkSessionHost);
}

// A race started without the lobby runs unlocked: its host's announcements, lost among its many
// packets under heavy loss, do not time it out; its transport's report of the loss does.
TEST(NetworkSession, WhileARaceRunsAQuietHostIsLeftToItsTransport) {
  SessionNet net(2);
  net.openWithOthers(0);
  net.run(3000);
  net.openWithOthers(1);
  net.run(7000);
  ASSERT_EQ(net[1].session.role(), kNetworkSessionClient);
  net[1].session.setRaceRunning(true);
  net[0].silent = true;
  net.run(NetworkSession::kHostSilenceMs + 2000);
  EXPECT_EQ(net[1].session.role(), kNetworkSessionClient);
  EXPECT_EQ(net[1].session.getPeerCount(), 2u);
  net[1].session.onTransportPeerDisconnect(net[0].address);
  EXPECT_EQ(net[1].session.role(), kNetworkSessionHost);
  ASSERT_EQ(net[1].session.getPeerCount(), 1u);
  EXPECT_EQ(net[1].session.getPeer(0).networkId, 1u);
  // closed, the race is over for the session too
  net[1].session.close(false);
  EXPECT_FALSE(net[1].session.isRaceRunning());
}

// What each device's handler of id 50 heard: (sender, payload size).
struct HeardLog {
  std::vector<std::pair<uint32_t, size_t>> heard;
  void onMessage(const NetworkMessage& m) { heard.emplace_back(m.sender, m.payload.size()); }
};

TEST(NetworkSessionMessaging, SendsFollowTheSessionAndItsHost) {
  SessionNet net(2);
  HeardLog logs[2];
  for (uint32_t i = 0; i < 2; ++i)
    ASSERT_EQ(net[i].messaging.router().registerHandler(50, NetworkMessageRouter::Handler::fromMember(&logs[i], &HeardLog::onMessage)), 0);
  NetworkMessaging& host = net[0].messaging;
  NetworkMessaging& client = net[1].messaging;
  // message streams as a schema writes them: mode bit 0, then id 50
  std::vector<uint8_t> small(10, 7), large(1200, 9);
  for (std::vector<uint8_t>* bytes : {&small, &large}) (*bytes)[0] = 50 << 1, (*bytes)[1] &= 0xfe;
  // no session: only what is asked to be delivered locally, with an empty sender
  client.sendToAll(50, small, 5, false);
  EXPECT_TRUE(logs[1].heard.empty());
  client.sendToAll(50, small, 5, true);
  ASSERT_EQ(logs[1].heard.size(), 1u);
  EXPECT_EQ(logs[1].heard[0].first, 0u);
  EXPECT_FALSE(client.isSessionActive());
  // open but without a host yet: sendToHost sends nothing, not even here
  net.openWithOthers(0);
  net.run(3000);
  net.openWithOthers(1);
  client.sendToHost(50, small, 5, true);
  EXPECT_EQ(logs[1].heard.size(), 1u);
  net.run(7000);
  ASSERT_TRUE(host.isGameHost());
  ASSERT_FALSE(client.isGameHost());
  ASSERT_EQ(client.peerCount(), 2u);
  EXPECT_EQ(host.localPeerId(), 1u);
  EXPECT_EQ(client.localPeerId(), 2u);
  logs[0].heard.clear(), logs[1].heard.clear();
  // the host's own sendToHost runs here and sends nothing
  host.sendToHost(50, small, 5, true);
  net.run(500);  // a lone small message waits up to 330 ms for company in the transport
  ASSERT_EQ(logs[0].heard.size(), 1u);
  EXPECT_TRUE(logs[1].heard.empty());
  // a client's long message reaches the host in fragments, named by the client's id
  client.sendToHost(50, large, 5, false);
  net.run(500);
  ASSERT_EQ(logs[0].heard.size(), 2u);
  EXPECT_EQ(logs[0].heard[1], (std::pair<uint32_t, size_t>{2u, 1200u}));
  EXPECT_TRUE(logs[1].heard.empty());
  // to all with local delivery: here once and there once
  host.sendToAll(50, small, 0, true);
  net.run(500);  // a lone small message waits up to 330 ms for company in the transport
  EXPECT_EQ(logs[0].heard.size(), 3u);
  ASSERT_EQ(logs[1].heard.size(), 1u);
  EXPECT_EQ(logs[1].heard[0].first, 1u);
  // to no peer in particular: only here, when asked
  host.sendToPeer(0, 50, small, 5, true);
  host.sendToPeer(0, 50, small, 5, false);
  client.sendToPeer(1, 50, small, 5, false);
  net.run(1000);
  EXPECT_EQ(logs[0].heard.size(), 5u);
  EXPECT_EQ(logs[1].heard.size(), 1u);
  // an id nobody handles is skipped, here and there
  host.sendToAll(51, small, 5, true);
  client.sendToHost(51, small, 5, true);
  net.run(500);  // a lone small message waits up to 330 ms for company in the transport
  EXPECT_EQ(logs[0].heard.size(), 5u);
  EXPECT_EQ(logs[1].heard.size(), 1u);
}
} // namespace


TEST(NetworkSession, HostsThatMeetAfterALongQuietAgreeSoonAfterTheNextAnnounce) {
  // Both alone for 8 s, then they meet: after the next announce (every 2 s) the join, the
  // description and the channel opens go through at once, not after seconds held in the transport.
  SessionNet net(2);
  net[0].session.open(nullptr, 0);
  net[1].session.open(nullptr, 0);
  net.run(8100);
  net.openWithOthers(0);
  net.openWithOthers(1);
  net.run(3500);
  EXPECT_EQ(net[0].session.getPeerCount(), 2u);
  EXPECT_TRUE(net.sameList(0, 1));
}
