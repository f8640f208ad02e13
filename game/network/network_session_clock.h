// The synchronised clock over the network: it follows one host by asking for the host's time
// (message 121) and averaging the answers (122), and answers other devices' requests with its own
// running time whatever it follows.
#pragma once

#include "framework/network_synchronized_clock.h"
#include "network/network_peer_address.h"

#include <cstdint>
#include <vector>

class NetworkMessageWire;
class NetworkMessageRouter;
struct NetworkMessage;

class NetworkSessionClock : public NetworkSynchronizedClock {
public:
  static constexpr uint32_t kTimeRequest = 121;
  static constexpr uint32_t kTimeReply = 122;
  static constexpr uint32_t kCategory = 22;

  // A request: the sender's running time. A reply: the request's time echoed and the host's.
  struct TimeMessage {
    uint32_t id = kTimeRequest;
    uint32_t sendTime = 0;
    uint32_t hostTime = 0;
  };

  // Registers 121 and 122 with the router; both stay the caller's.
  NetworkSessionClock(NetworkMessageWire* wire, NetworkMessageRouter* router);
  ~NetworkSessionClock() override;

  // Nothing when following this address already; else from 0, asking it once 1000 ms have run
  // (keepTime: from the time it reads now, asking at once).
  virtual void followHost(const NetworkPeerAddress& address, bool keepTime = false);
  const NetworkPeerAddress& getHost() const { return m_host; }

  // One received clock message from sender, as the router hands it over (tests, fuzzing).
  void receive(uint32_t id, const std::vector<uint8_t>& payload, const NetworkPeerAddress& sender);
  // The message's bytes, id first; empty for another id.
  static std::vector<uint8_t> toBytes(const TimeMessage& message);

protected:
  void sendRequest(uint32_t sendTime) override;

private:
  void onRouted(const NetworkMessage& message);
  void send(const TimeMessage& message, const NetworkPeerAddress& to);

  NetworkMessageWire* m_wire;
  NetworkMessageRouter* m_router;
  NetworkPeerAddress m_host;
};
