// Several network stacks of one process on 127.0.0.1, each with its own messaging, on one bus and
// one clock moved by hand; discovery queries go to the stacks' own loopback ports, never to the
// broadcast address.
#pragma once

#include "network_transport_test_kit.h"

#include "base/core/memory/kt_memory_system.h"
#include "framework/message_system.h"
#include "framework/network/network_messaging.h"
#include "network/network_stack_system.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace network_test {
// A range of ports by process, apart from the other UDP tests' ranges: transports take the first
// free of the first half, discovery sockets the second half by their place.
constexpr uint32_t kStackNetPorts = 32;
inline uint16_t stackNetPorts() { return static_cast<uint16_t>(40000 + (getpid() % 200) * kStackNetPorts); }

// Discovery on port first + own, queries to first .. first + count - 1 on 127.0.0.1.
inline NetworkLANDiscoverySocket::Settings loopbackDiscovery(uint16_t first, uint32_t count, uint32_t own) {
  NetworkLANDiscoverySocket::Settings settings;
  settings.port = static_cast<uint16_t>(first + own);
  settings.targetCount = count;
  for (uint32_t i = 0; i < count; ++i) settings.targets[i] = {htonl(INADDR_LOOPBACK), static_cast<uint16_t>(first + i)};
  return settings;
}

struct StackNet {
  explicit StackNet(uint32_t count) {
    const uint16_t base = stackNetPorts();
    for (uint32_t i = 0; i < count; ++i) {
      messaging.push_back(std::make_unique<NetworkMessaging>());
      stacks.push_back(std::make_unique<network::NetworkStackSystem>(
          messaging.back().get(), NetworkDeviceUDP::Settings{"lo", base, kStackNetPorts / 2},
          loopbackDiscovery(static_cast<uint16_t>(base + kStackNetPorts / 2), count, i)));
      stacks.back()->setClock(ManualClock::read, &clock);
    }
  }
  network::NetworkStackSystem& operator[](uint32_t i) { return *stacks[i]; }
  // One frame of every stack: its synchronised clock, then the system.
  void step(uint32_t ms = 16) {
    clock.now += ms;
    for (auto& stack : stacks) {
      if (!stack->isNetworking()) continue;
      stack->clock().update(ms / 1000.0);
      (void)stack->update(ms / 1000.0f);
    }
  }
  void run(uint32_t ms) {
    for (uint32_t t = 0; t < ms; t += 16) step();
  }
  // Every stack lists count peers under the same session host.
  bool oneSession(uint32_t count) {
    const NetworkSessionPeer* host = stacks[0]->session().findSessionHostPeer();
    if (host == nullptr) return false;
    for (auto& stack : stacks) {
      const NetworkSessionPeer* seen = stack->session().findSessionHostPeer();
      if (stack->session().getPeerCount() != count || seen == nullptr ||
          !NetworkPeerAddress::equals(seen->address, host->address))
        return false;
    }
    return true;
  }

  MessageSystem bus{&KtMemorySystem::getDefault()};
  ManualClock clock;
  std::vector<std::unique_ptr<NetworkMessaging>> messaging;
  std::vector<std::unique_ptr<network::NetworkStackSystem>> stacks;
};
} // namespace network_test
