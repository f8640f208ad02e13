// The UDP device and transports over real sockets on 127.0.0.1: ports, opening, handshakes and
// a lossy stream.
#include "network_transport_test_kit.h"

#include "base/config/kt_config_store.h"
#include "base/core/memory/kt_memory_system.h"
#include "network/network_device_udp.h"
#include "network/network_transport_peer.h"
#include "support/kt_capture_log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>

using namespace network_test;

namespace {
// A port range of this process's own, so that parallel test runs do not meet, below the
// ephemeral ports (32768 up) that other sockets take at random.
uint16_t udpTestBase(uint32_t slot) { return static_cast<uint16_t>(20000 + (getpid() % 250) * 50 + slot * 12); }

NetworkDeviceUDP::Settings loopbackSettings(uint16_t first) {
  NetworkDeviceUDP::Settings settings = {"lo", first, 11};
  return settings;
}

TEST(NetworkDeviceUdp, DefaultsAndConfiguredSettings) {
  const NetworkDeviceUDP::Settings defaults = NetworkDeviceUDP::settingsFrom(nullptr);
  EXPECT_STREQ(defaults.interfaceName, "en0");
  EXPECT_EQ(defaults.firstPort, 5000);
  EXPECT_EQ(defaults.portCount, 11u);
  KtConfigStore store;
  ASSERT_EQ(store.create(&KtMemorySystem::getDefault()), 0);
  ASSERT_EQ(store.setValue("Network.Interface", "lo"), 0);
  ASSERT_EQ(store.setValue("Network.FirstPort", "6000"), 0);
  ASSERT_EQ(store.setValue("Network.PortCount", "3"), 0);
  const NetworkDeviceUDP::Settings configured = NetworkDeviceUDP::settingsFrom(&store);
  EXPECT_STREQ(configured.interfaceName, "lo");
  EXPECT_EQ(configured.firstPort, 6000);
  EXPECT_EQ(configured.portCount, 3u);
  ASSERT_EQ(store.setValue("Network.FirstPort", "65530"), 0);  // runs past the last port
  ASSERT_EQ(store.setValue("Network.PortCount", "11"), 0);
  EXPECT_EQ(NetworkDeviceUDP::settingsFrom(&store).firstPort, 5000);
}

TEST(NetworkDeviceUdp, BindsTheNextPortWhenTheFirstIsTaken) {
  const uint16_t base = udpTestBase(0);
  KtCaptureLog log;
  KtUdpSocket blocker;
  ASSERT_TRUE(blocker.open(2048, 4096, 1));  // opens though Linux refuses the low-water mark
  EXPECT_TRUE(log.contains("send low-water mark not set"));
  ASSERT_TRUE(blocker.bindFirstFree(base, 1));
  NetworkDeviceUDP device(loopbackSettings(base));
  ASSERT_TRUE(device.open());
  NetworkPeerAddress local;
  device.getLocalAddress(local);
  EXPECT_EQ(local.port, base + 1);
  EXPECT_TRUE(NetworkPeerAddress::equals(local, NetworkPeerAddress::fromIpv4(127, 0, 0, 1, base + 1)));
  // a second open fails and leaves the socket as it was
  EXPECT_FALSE(device.open());
  NetworkPeerAddress again;
  device.getLocalAddress(again);
  EXPECT_TRUE(NetworkPeerAddress::equals(local, again));
  // a datagram carries kind 0 and the sender's port in host order
  const char text[] = "hello";
  ASSERT_EQ(blocker.sendTo(local.ipv4, local.port, text, sizeof(text)), KtUdpSocket::kSent);
  uint8_t buffer[64];
  NetworkPeerAddress from;
  uint32_t size = 0;
  for (int i = 0; i < 1000 && size == 0; ++i) {
    size = sizeof(buffer);
    if (!device.receive(from, buffer, size)) size = 0, usleep(1000);
  }
  ASSERT_EQ(size, sizeof(text));
  EXPECT_EQ(from.kind, kNetworkPeerIpv4);
  EXPECT_EQ(from.port, base);
}

TEST(NetworkDeviceUdp, RefusesWhatItCannotUse) {
  const uint16_t base = udpTestBase(1);
  NetworkDeviceUDP::Settings settings = loopbackSettings(base);
  std::strcpy(settings.interfaceName, "kova-none0");
  NetworkDeviceUDP missing(settings);
  EXPECT_FALSE(missing.open());  // no such interface: the socket is closed again
  NetworkDeviceUDP device(loopbackSettings(base));
  EXPECT_TRUE(device.open());  // the port was let go
  settings = loopbackSettings(base);
  settings.portCount = 1;
  NetworkDeviceUDP busy(settings);
  EXPECT_FALSE(busy.open());  // the one port is taken
}

// Transports on their own sockets, moved by one hand-held clock.
struct SocketMesh {
  explicit SocketMesh(uint32_t count, uint16_t base) {
    for (uint32_t i = 0; i < count; ++i) {
      devices.push_back(std::make_unique<NetworkDeviceUDP>(loopbackSettings(base)));
      transports.push_back(std::make_unique<NetworkTransport>(devices.back().get(), nullptr));
      transports.back()->setClock(ManualClock::read, &clock);
      EXPECT_TRUE(transports.back()->open(NetworkTransport::kModeUdp));
      NetworkPeerAddress local;
      transports.back()->getLocalAddress(local);
      addresses.push_back(local);
    }
  }
  void step() {
    clock.now += 16;
    for (auto& t : transports) t->update();
    usleep(200);  // loopback delivery is quick but not instant
  }

  ManualClock clock;
  std::vector<std::unique_ptr<NetworkDeviceUDP>> devices;
  std::vector<std::unique_ptr<NetworkTransport>> transports;
  std::vector<NetworkPeerAddress> addresses;
};

TEST(NetworkDeviceUdp, TransportsShakeHandsAndExchange) {
  for (uint32_t count : {2u, 3u}) {
    SocketMesh mesh(count, udpTestBase(2));
    for (uint32_t i = 0; i < count; ++i) EXPECT_EQ(mesh.addresses[i].port, udpTestBase(2) + i);
    // every transport sends each other one reliable message a step until all have arrived
    std::vector<std::vector<uint32_t>> heard(count, std::vector<uint32_t>(count, 0));
    const uint32_t kEach = 50;
    uint32_t sent = 0;
    for (int s = 0; s < 3000; ++s) {
      if (sent < kEach) {
        for (uint32_t i = 0; i < count; ++i) {
          for (uint32_t j = 0; j < count; ++j) {
            if (i == j) continue;
            const uint32_t body[2] = {i, sent};
            mesh.transports[i]->send(body, sizeof(body), mesh.addresses[j], 4, 0);
          }
        }
        ++sent;
      }
      mesh.step();
      bool all = true;
      for (uint32_t j = 0; j < count; ++j) {
        uint32_t body[2], length = 0, channel = 0;
        uint8_t buffer[NetworkTransport::kMaxMessageBytes];
        NetworkPeerAddress from;
        while (mesh.transports[j]->receive(buffer, length, sizeof(buffer), from, channel)) {
          std::memcpy(body, buffer, sizeof(body));
          ASSERT_TRUE(NetworkPeerAddress::equals(from, mesh.addresses[body[0]]));
          ASSERT_EQ(body[1], heard[j][body[0]]) << "in send order";
          ++heard[j][body[0]];
        }
        for (uint32_t i = 0; i < count; ++i) all = all && (i == j || heard[j][i] == kEach);
      }
      if (all) break;
    }
    for (uint32_t j = 0; j < count; ++j) {
      for (uint32_t i = 0; i < count; ++i) {
        if (i == j) continue;
        EXPECT_EQ(heard[j][i], kEach) << i << " to " << j << " of " << count;
      }
    }
  }
}

// A peer whose program ended answers through the system that nothing listens there: it is
// dropped within a few steps, not after 15 s of silence. A peer never heard from is not dropped
// that way: it may simply not have started yet.
TEST(NetworkDeviceUdp, APeerWhoseProgramEndedIsDroppedAtOnce) {
  KtCaptureLog log;
  SocketMesh mesh(2, udpTestBase(4));
  NetworkTransport& a = *mesh.transports[0];
  const NetworkPeerAddress b = mesh.addresses[1];
  a.send("hi", 2, b, 4, 0);
  mesh.transports[1]->send("hi", 2, mesh.addresses[0], 4, 0);
  for (int i = 0; i < 500 && !(a.findPeer(b) != nullptr && a.findPeer(b)->connected); ++i) mesh.step();
  ASSERT_TRUE(a.findPeer(b) != nullptr && a.findPeer(b)->connected);
  mesh.transports[1]->close(false);
  a.send("still there?", 12, b, 4, 0);
  int steps = 0;
  for (; steps < 200 && a.findPeer(b) != nullptr; ++steps) {
    mesh.step();
    a.checkPeers();
  }
  EXPECT_EQ(a.findPeer(b), nullptr);
  EXPECT_LT(steps * 16, 1000);
  EXPECT_TRUE(log.contains("nothing listens at 127.0.0.1:"));
  // nobody has answered from this port yet: kept until the silence says otherwise
  NetworkPeerAddress unstarted = b;
  unstarted.port = static_cast<uint16_t>(b.port + 5);
  a.send("hello", 5, unstarted, 4, 0);
  for (int i = 0; i < 60; ++i) {
    mesh.step();
    a.checkPeers();
  }
  EXPECT_NE(a.findPeer(unstarted), nullptr);
}

TEST(NetworkDeviceUdp, LossyStreamArrivesWholeAndInOrder) {
  ManualClock clock;
  const uint16_t base = udpTestBase(3);
  NetworkDeviceUDP udpA(loopbackSettings(base)), udpB(loopbackSettings(base));
  LossyDevice lossyA(udpA, 21, 0.2, 0.1, 0.1), lossyB(udpB, 22, 0.2, 0.1, 0.1);
  NetworkTransport a(&lossyA, nullptr), b(&lossyB, nullptr);
  a.setClock(ManualClock::read, &clock);
  b.setClock(ManualClock::read, &clock);
  ASSERT_TRUE(a.open(0) && b.open(0));
  NetworkPeerAddress addressA, addressB;
  a.getLocalAddress(addressA);
  b.getLocalAddress(addressB);
  auto step = [&] {
    clock.now += 16;
    a.update();
    usleep(100);
    b.update();
    usleep(100);
  };
  a.send("hi", 2, addressB, 0, 0);
  b.send("hi", 2, addressA, 0, 0);
  for (int i = 0; i < 2000; ++i) {
    const auto* pa = a.findPeer(addressB);
    const auto* pb = b.findPeer(addressA);
    if (pa && pb && pa->connected && pb->connected) break;
    step();
  }
  for (int i = 0; i < 10; ++i) step();
  ASSERT_TRUE(a.findPeer(addressB)->connected && b.findPeer(addressA)->connected);
  constexpr uint32_t kMessages = 3000;
  uint32_t nextToSend = 0, received = 0, nextExpected[10] = {};
  uint8_t buffer[NetworkTransport::kMaxMessageBytes];
  uint32_t length = 0, channel = 0;
  NetworkPeerAddress from;
  while (b.receive(buffer, length, sizeof(buffer), from, channel)) {}
  for (int i = 0; i < 60000 && received < kMessages; ++i) {
    for (int k = 0; k < 8 && nextToSend < kMessages && a.messagesInUse() < 200; ++k, ++nextToSend) {
      const uint32_t ch = 2 + nextToSend % 8;
      uint32_t body[25] = {ch, nextToSend};
      a.send(body, sizeof(body), addressB, ch, 0);
    }
    step();
    while (b.receive(buffer, length, sizeof(buffer), from, channel)) {
      if (channel == 0) continue;
      uint32_t body[2];
      std::memcpy(body, buffer, sizeof(body));
      ASSERT_EQ(body[0], channel);
      ASSERT_EQ(body[1], channel - 2 + 8 * nextExpected[channel]) << "channel " << channel;
      ++nextExpected[channel];
      ++received;
    }
  }
  EXPECT_EQ(received, kMessages);
  EXPECT_FALSE(a.findPeer(addressB)->dropped);
  EXPECT_GT(lossyA.dropped, 50u);
  EXPECT_GT(lossyA.duplicated, 10u);
  EXPECT_GT(lossyA.reordered, 10u);
}
} // namespace
