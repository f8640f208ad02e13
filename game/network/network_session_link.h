// Game messages over the session: peers are the session's entries under their network id + 1
// (0 stays "none"), messages go by the message wire to the entry's address, and received ones
// name their sender the same way.
#pragma once

#include "framework/network/network_messaging.h"

#include <cstdint>
#include <vector>

class NetworkSession;
class NetworkMessageWire;
struct NetworkPeerAddress;

class NetworkSessionMessagingLink : public NetworkMessagingLink {
public:
  // Both stay the caller's; the wire's senders are named from now on.
  NetworkSessionMessagingLink(NetworkSession* session, NetworkMessageWire* wire);

  NetworkSessionView sessionOf(uint32_t peer) const override;
  void sendOn(uint32_t from, uint32_t to, uint32_t id, const std::vector<uint8_t>& payload, uint32_t channel,
              uint32_t deadlineMs) override;
  void setRaceRunning(bool running) override;

  // The peer id of an address in the session, 0 when it is not listed.
  uint32_t peerOf(const NetworkPeerAddress& address) const;

private:
  static uint32_t senderId(void* self, const NetworkPeerAddress& sender);

  NetworkSession* m_session;
  NetworkMessageWire* m_wire;
};
